// `bootstrap-admin <username>`: makes a user the system administrator by writing straight
// into the server's MongoDB database, without the REST interface, so it works on a new
// database and while the server is down. It rewrites stored BSON date-times as text,
// makes sure the system role "admin" exists and holds every permission, finds the user
// or creates it with a password typed by the operator, and gives it the role. It prints
// everything it has to say itself; a failure ends the command, never the shell.
#pragma once

#include <span>
#include <string_view>

namespace zun::bootstrap {

void run_bootstrap_admin(std::span<const std::string_view> words);

}  // namespace zun::bootstrap
