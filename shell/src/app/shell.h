// The main task: start-up, then the hand-over to a batch mode or the interactive loop.
// It never ends the process itself: it gives back the status for `main` to end with.
#pragma once

#include "zun/error.h"

namespace zun::app {

// The exit status of a run that ended on its own terms (the interactive loop left, a
// batch mode done, the command-line help or a parse error printed), or the error that
// stopped start-up.
Result<int> run_shell(int argc, char** argv);

}  // namespace zun::app
