/*
 * Builds the marked status lines and prints failures and refusals through err_line; text added to
 * a Line is sanitized on the way in.
 */
#include "term/message_lines.h"

#include "term/style.h"
#include "term/terminal.h"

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

void print_terminal_failure(const Error& error) {
  // A missing terminal is recognised by its message text, so changing that wording must keep
  // is_missing_terminal matching.
  print_failure(kErrorLabel, is_missing_terminal(error) ? "нужен терминал" : error.message);
}

}  // namespace zun::term
