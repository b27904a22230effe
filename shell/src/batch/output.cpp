#include "batch/output.h"

#include <string>

#include "term/print.h"

namespace zun::batch {

void print_unreadable_file(std::string_view path, std::string_view error) {
  // The name came from outside: it may hold escape sequences that would drive the terminal.
  term::err_line(term::Line() << "  Не удалось прочитать " << path << ": " << error);
}

void print_remainder_line(std::size_t hidden) {
  term::out_line("    ... и ещё " + std::to_string(hidden));
}

}  // namespace zun::batch
