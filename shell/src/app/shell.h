// The main task: start-up, then the hand-over to a batch mode or the interactive loop.
#pragma once

#include "zun/error.h"

namespace zun::app {

Status run_shell(int argc, char** argv);

}  // namespace zun::app
