// The lines that several operator commands print in the same words: the login
// requirement of the wizards and their cancel line. The forms all commands share (marks,
// red labels, refusals) are term/message_lines.h.
#pragma once

#include <string_view>

namespace zun::commands {

// "  Ошибка: Сначала выполните login" on standard error, "login" yellow.
void print_login_required();

// "  Отменено." on standard output, dimmed.
void print_cancelled();

}  // namespace zun::commands
