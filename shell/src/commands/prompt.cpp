#include "commands/prompt.h"

#include <unistd.h>

#include <optional>

#include "term/input.h"
#include "term/line_editor.h"
#include "term/menu.h"
#include "term/style.h"
#include "term/terminal.h"
#include "zun/unicode.h"

namespace zun::commands {
namespace {

std::string trimmed(std::string_view text) {
  return std::string(unicode::trim(text));
}

std::string answer_or_default(std::string_view line, std::string_view default_value) {
  std::string answer = trimmed(line);
  return answer.empty() ? std::string(default_value) : answer;
}

}  // namespace

std::string prompt_line(std::string_view label) {
  std::string prompt = "  " + std::string(label) + ": ";
  (void)term::write_fd(STDOUT_FILENO, prompt);
  std::optional<std::string> line = term::read_stdin_line();
  if (!line) return std::string(PROMPT_CANCEL_MARK);
  return trimmed(*line);
}

std::string prompt_with_default(std::string_view label, std::string_view default_value) {
  std::string prompt = "  " + std::string(label);
  if (!default_value.empty()) {
    prompt += " [" + term::render(term::styled(default_value).dim()) + "]";
  }
  prompt += ": ";

  // Colour escapes take no width on screen; marking them lets the editor compute the cursor column
  // correctly.
  auto line = term::read_fresh_line(term::mark_escapes_invisible(prompt));
  if (!line) return std::string(PROMPT_CANCEL_MARK);
  return answer_or_default(*line, default_value);
}

std::string prompt_select(std::string_view label, const std::vector<std::string>& items,
                          std::string_view preselected) {
  // Without a match the menu starts on item 0.
  std::size_t start = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == preselected) {
      start = i;
      break;
    }
  }
  term::SelectMenu menu{.prompt = "  " + std::string(label),
                        .items = items,
                        .start = start,
                        .cancellable = true,
                        .ctrl_c = term::CtrlC::kCancels};
  auto chosen = term::select(menu);
  // The outer level is empty on a menu failure, the inner one on a cancel; both must hold a value
  // before the double dereference.
  if (!chosen || !*chosen) return std::string(PROMPT_CANCEL_MARK);
  return items[**chosen];
}

}  // namespace zun::commands
