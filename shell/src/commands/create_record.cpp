/*
 * Holds the steps both creating wizards run at their two ends: the login check with the title
 * before the prompts, and the POST with its report after them.
 */
#include "commands/create_record.h"

#include <utility>

#include "client/request_steps.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::commands {

using term::styled;

// Tests only that a token is stored, so the server can still refuse the request after all prompts
// are answered.
bool open_create_wizard(const client::ShellSession& session, std::string_view title) {
  if (!session.token) {
    print_login_required();
    return false;
  }
  term::out_line();
  term::out_line(term::Line() << "  " << styled(title).bold() << " (Esc/Ctrl-C — отмена)");
  term::out_line();
  return true;
}

std::string bold_label(std::string_view text) {
  return term::render(styled(text).bold());
}

std::string dim_label(std::string_view text) {
  return term::render(styled(text).dim());
}

// Callers must test this before checking for emptiness or parsing, or the mark itself would be
// stored as a name or read as a number.
bool is_cancel(std::string_view answer) {
  return answer == PROMPT_CANCEL_MARK;
}

void post_new_record(client::ShellSession& session, std::string_view path, std::string body,
                     std::string_view noun, std::string_view name, const Uuid& id) {
  if (!client::send(client::api_post(session, path).json_body(std::move(body)),
                    {.transport = term::kErrorLabel, .status = client::StatusForm::kCodeAndBody}))
    return;
  term::out_line();
  term::out_line(term::success_line() << noun << " '" << styled(name).cyan() << "' создан ("
                                      << styled(id.to_string()).dim() << ")");
  term::out_line();
}

}  // namespace zun::commands
