#include "batch/output.h"

#include "term/print.h"

namespace zun::batch {

void print_remainder_line(std::size_t hidden) {
  term::out_line("    ... и ещё " + std::to_string(hidden));
}

}  // namespace zun::batch
