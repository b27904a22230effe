/*
 * Takes each non-blank line through the history, the leave check and the dispatcher, in that
 * order, on one shared session.
 */
#include "app/loop.h"

#include "app/dispatcher.h"
#include "term/line_editor.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/unicode.h"

namespace zun::app {
std::string build_prompt(bool has_token) {
  term::Styled word = term::styled("zun>").bold();
  word = has_token ? std::move(word).green() : std::move(word).yellow();
  return term::mark_escapes_invisible(term::render(word)) + " ";
}

void run_interactive_loop(client::ShellSession& session, term::LineEditor& editor) {
  using term::styled;
  term::out_line();
  term::out_line(term::Line() << "  Введите " << styled("help").yellow() << " для списка команд");
  term::out_line();

  while (true) {
    // Rebuilt each round, as the last command may have set or dropped the token.
    auto line = editor.read_line(build_prompt(session.token.has_value()));
    if (!line) {
      // Other kinds of failure end the loop with no error line.
      if (line.error().kind == term::ReadFailure::kOther)
        term::err_line(term::Line() << styled("Ошибка:").red() << " " << line.error().text);
      break;
    }
    const std::string_view command = unicode::trim(*line);
    if (command.empty()) continue;
    // Comes before the leave check, so exit and quit enter the history too.
    editor.add_history(command);
    if (is_leave_word(command)) break;
    execute_command(session, command);
  }

  term::out_line(term::Line() << styled("Выход.").dim());
}

}  // namespace zun::app
