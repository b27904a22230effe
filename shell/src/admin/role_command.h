// The `role` command: lists, shows, creates, edits and deletes the server's roles over
// the REST interface. Roles are named on the command line and found by name; the
// permissions of a new or edited role are chosen in the permission picker. System roles
// are shown with a mark and are neither edited nor deleted from the shell.
#pragma once

#include <span>
#include <string_view>

#include "client/session.h"
#include "zun/records/permission.h"

namespace zun::admin {

// Runs the sub-command named by the first of `words` (the words after `role`); no word
// or an unknown one prints the usage page. Prints its own results and errors.
void run_role_command(client::ShellSession& session, std::span<const std::string_view> words);

// The Russian label shown beside a permission key.
std::string_view permission_label(records::Permission permission);

}  // namespace zun::admin
