/*
 * Builds the marked message lines from plain and styled pieces in a `Line`, which sanitizes each
 * piece's text before styling it, so an escape sequence inside a label cannot change the output.
 */
#include "term/message_lines.h"

#include "term/style.h"

namespace zun::term {

Line success_line() {
  Line line;
  line << "  " << styled("✓").green() << " ";
  return line;
}

Line warning_line() {
  Line line;
  line << "  " << styled("⚠").yellow() << " ";
  return line;
}

Line failure_line(std::string_view label) {
  Line line;
  line << "  " << styled(label).red() << " ";
  return line;
}

void print_failure(std::string_view label, std::string_view text) {
  err_line(failure_line(label) << text);
}

void print_refusal(std::string_view text) {
  err_line(Line() << "  " << styled(text).red());
}

}  // namespace zun::term
