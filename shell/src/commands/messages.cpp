/*
 * Prints two fixed Russian lines, the login demand as a failure and the cancel notice as plain
 * dimmed text.
 */
#include "commands/messages.h"

#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::commands {

void print_login_required() {
  term::err_line(term::failure_line() << "Сначала выполните " << term::styled("login").yellow());
}

void print_cancelled() {
  term::out_line(term::Line() << "  " << term::styled("Отменено.").dim());
}

}  // namespace zun::commands
