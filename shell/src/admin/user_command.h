// The `user` command: lists the server's user accounts, creates one (display name and
// role optional), deletes one after a confirmation, gives a user a role or takes it away,
// and sets a new password, all over the REST interface. Users and roles are named on the
// command line and found by name; passwords are only ever read without echo.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/session.h"

namespace zun::admin {

// Runs the sub-command named by the first of `words` (the words after `user`); no word
// or an unknown one prints the usage page. Prints its own results and errors.
void run_user_command(client::ShellSession& session, std::span<const std::string_view> words);

// Offers "(без роли)" and the server's roles in a menu; the chosen role's id, or none
// for "(без роли)", for a role list that cannot be had (its failure has its line) and for
// a menu that fails.
std::optional<std::string> choose_role_id(client::ShellSession& session);

}  // namespace zun::admin
