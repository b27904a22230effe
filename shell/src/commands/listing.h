// The read-only listings: the server's status, its devices, facilities, polling
// schedules and permission catalogue. Each sends one GET and prints either the listing
// or the failure in the form of that listing; nothing is kept between calls.
#pragma once

#include <span>
#include <string_view>

#include "client/session.h"
#include "term/style.h"
#include "zun/records/device.h"

namespace zun::commands {

void show_status(client::ShellSession& session);
void list_devices(client::ShellSession& session);
void list_facilities(client::ShellSession& session);
void list_schedules(client::ShellSession& session);
void list_permissions(client::ShellSession& session, std::span<const std::string_view> words);

// The coloured short name of a metered resource, as the device table shows it.
term::Styled resource_label(records::ResourceType resource);

}  // namespace zun::commands
