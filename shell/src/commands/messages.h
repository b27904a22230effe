// The lines that several operator commands print in the same form: error lines with a
// red label, refusals, the login requirement of the wizards and their cancel line.
#pragma once

#include <string_view>

namespace zun::commands {

// "  <label> <text>" on standard error, the label red.
void print_error_line(std::string_view label, std::string_view text);

// "  <text>" on standard error, the whole text red.
void print_refusal(std::string_view text);

// "  Ошибка: Сначала выполните login" on standard error, "login" yellow.
void print_login_required();

// "  Отменено." on standard output, dimmed.
void print_cancelled();

}  // namespace zun::commands
