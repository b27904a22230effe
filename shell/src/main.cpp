// Process entry: run the main task and turn its result into the exit status.
#include "core/report.h"
#include "core/shell.h"
#include "term/print.h"
#include "term/style.h"

int main(int argc, char** argv) {
  zun::term::init_printer();
  zun::term::init_styles();
  auto result = zun::core::run_shell(argc, argv);
  if (result) return 0;
  zun::term::write_err(zun::core::error_report(result.error()));
  return 1;
}
