#include "core/shell.h"

#include "core/cli.h"

namespace zun::core {

Status run_shell(int argc, char** argv) {
  Cli cli = parse_command_line(argc, argv);
  (void)cli;
  return {};
}

}  // namespace zun::core
