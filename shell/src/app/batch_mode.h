// The batch-mode frame: the last step of start-up. When an import option is on the
// command line it picks one mode, requires the token kept by start-up, runs the mode
// between two empty lines and ends the process with the mode's status.
#pragma once

#include "app/cli.h"
#include "client/session.h"

namespace zun::app {

// Returns only when no import option is present; otherwise ends the process: 0 when
// the import succeeded, 1 when it failed or no token is held.
void run_batch_mode(const app::Cli& cli, client::ShellSession& session);

}  // namespace zun::app
