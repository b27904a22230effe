#include "commands/messages.h"

#include "term/print.h"
#include "term/style.h"

namespace zun::commands {

void print_error_line(std::string_view label, std::string_view text) {
  term::err_line(term::Line() << "  " << term::styled(label).red() << " " << text);
}

void print_refusal(std::string_view text) {
  term::err_line(term::Line() << "  " << term::styled(text).red());
}

void print_login_required() {
  term::err_line(term::Line() << "  " << term::styled("Ошибка:").red() << " Сначала выполните "
                              << term::styled("login").yellow());
}

void print_cancelled() {
  term::out_line(term::Line() << "  " << term::styled("Отменено.").dim());
}

}  // namespace zun::commands
