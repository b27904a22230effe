/*
 * Builds each line whole before handing it on: read failures go to standard error, the
 * hidden-entry count to standard output.
 */
#include "batch/output.h"

#include <string>

#include "term/print.h"

namespace zun::batch {

void print_unreadable_file(std::string_view path, std::string_view error) {
  std::string line = "  Не удалось прочитать ";
  line += path;
  line += ": ";
  line += error;
  term::err_line(line);
}

void print_remainder_line(std::size_t hidden) {
  term::out_line("    ... и ещё " + std::to_string(hidden));
}

}  // namespace zun::batch
