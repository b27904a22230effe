// `add-device`: a fixed run of prompts that builds one complete device record with a
// fresh identifier and sends it to the server. Any prompt can be cancelled, which ends
// the wizard with nothing sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/session.h"
#include "zun/records/device.h"

namespace zun::commands {

void run_add_device(client::ShellSession& session);

// The models the wizard offers, in menu order: every device type but `custom`.
const std::vector<std::string>& device_model_items();
// The resources in menu order, which differs from their declaration order.
const std::vector<std::string>& resource_items();

// Exact key texts of the menus back to their values; `custom` is none.
std::optional<records::DeviceType> parse_device_type(std::string_view text);
std::optional<records::ResourceType> parse_resource_type(std::string_view text);

}  // namespace zun::commands
