// The batch-mode frame: the last step of start-up. When an import option is on the
// command line it picks one mode, requires the token kept by start-up, runs the mode
// between two empty lines and gives the status the process ends with.
#pragma once

#include <optional>

#include "app/cli.h"
#include "client/session.h"

namespace zun::app {

// None when no import option is present; otherwise the run is over and this is its
// status: 0 when the import succeeded, 1 when it failed or no token is held.
std::optional<int> run_batch_mode(const app::Cli& cli, client::ShellSession& session);

}  // namespace zun::app
