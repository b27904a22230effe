// `login`: asks for a user name and a hidden password, exchanges them at the server for
// a bearer token, puts the token into the session and keeps it, with the user name, in
// the settings file for later runs. Nothing changes unless the server accepts.
#pragma once

#include "client/session.h"

namespace zun::commands {

void run_login(client::ShellSession& session);

}  // namespace zun::commands
