// The prompts with which operator commands ask for input while they run, outside the
// interactive loop's line editor: a plain line prompt, an input with a shown default
// through a line editor of its own, and a single-choice menu. They answer
// `PROMPT_CANCEL_MARK` when the user cancels or the answer cannot be used; callers
// compare with it before anything else. None of them prints a message of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zun::commands {

// The escape character followed by "_CANCEL_": no answer typed at a prompt can hold it.
inline constexpr std::string_view PROMPT_CANCEL_MARK = "\x1b_CANCEL_";

// Writes "  <label>: " to standard output and reads one line of standard input, echoed
// by the terminal. Returns the line trimmed; end of input gives the empty text, and a line
// that is not UTF-8 the mark.
std::string prompt_line(std::string_view label);

// Reads one answer after "  <label> [<default>]: " (the default dimmed; "  <label>: "
// without a default) with a fresh line editor that has no history and no completion.
// Returns the trimmed answer, the default for a blank one, or the mark for Ctrl-C, Esc,
// Ctrl-D on an empty line, an answer that is not UTF-8 and any other editor failure.
// Like the loop's editor, it reads plain lines without a prompt when standard input is
// not a terminal, and with the prompt on a terminal that cannot edit; end of input there
// is a cancel too.
std::string prompt_with_default(std::string_view label, std::string_view default_value);

// A cancellable single-choice menu "  <label>" over `items`, starting on the first item
// equal to `preselected`. Returns a copy of the chosen item, or the mark for Esc, q,
// Ctrl-C and every failure of the menu (an empty list among them).
std::string prompt_select(std::string_view label, const std::vector<std::string>& items,
                          std::string_view preselected);

}  // namespace zun::commands
