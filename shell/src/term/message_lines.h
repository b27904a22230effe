// The lines that tell the operator how a step went, in one form everywhere: two spaces,
// a coloured mark or label, a blank, then the text. A green "✓" marks a step done, a
// yellow "⚠" one that went on past a fault, a red label such as "Ошибка:" one that
// failed, and a line red all through a request the shell turns down.
//
// The builders give the line up to its text; the caller adds the text, styled pieces and
// all, and writes it to its stream (a warning is on standard output in the import
// reports, on standard error elsewhere). A failure or a refusal always goes to standard
// error, so these two also have printers of their own.
#pragma once

#include <string_view>

#include "term/print.h"
#include "zun/error.h"

namespace zun::term {

inline constexpr std::string_view kErrorLabel = "Ошибка:";

// "  ✓ ", the tick green.
Line success_line();
// "  ⚠ ", the sign yellow.
Line warning_line();
// "  <label> ", the label red.
Line failure_line(std::string_view label = kErrorLabel);

// "  <label> <text>" on standard error, the label red.
void print_failure(std::string_view label, std::string_view text);
// "  <text>" on standard error, all of it red.
void print_refusal(std::string_view text);

// Why a menu or input could not run, on standard error: "  Ошибка: нужен терминал" when
// there is no terminal for it, "  Ошибка: <message>" when the terminal failed.
void print_terminal_failure(const Error& error);

}  // namespace zun::term
