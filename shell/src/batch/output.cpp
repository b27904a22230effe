#include "batch/output.h"

#include "term/print.h"
#include "term/style.h"

namespace zun::batch {

void print_error(std::string_view text) {
  term::err_line(term::Line() << "  " << term::styled("Ошибка:").red() << " " << text);
}

void print_remainder_line(std::size_t hidden) {
  term::out_line("    ... и ещё " + std::to_string(hidden));
}

}  // namespace zun::batch
