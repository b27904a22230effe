#include "commands/login.h"

#include <string>

#include "client/request_steps.h"
#include "client/settings.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "term/input.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/records/auth.h"
#include "zun/records/requests.h"
#include "zun/unicode.h"

namespace zun::commands {

void run_login(client::ShellSession& session) {
  using term::styled;
  term::out_line();
  std::string username = prompt_line(term::render(styled("Пользователь").bold()));
  // A name that could not be read is no name: the empty fields are told as for a blank one.
  if (username == PROMPT_CANCEL_MARK) username.clear();
  const std::string password_prompt =
      (term::Line() << "  " << styled("Пароль").bold() << ": ").str();
  // Sent as typed: `user create` and `user reset-password` store a password with its
  // blanks, so trimming it here would lock such a user out.
  const std::string password = term::read_hidden_line(password_prompt);
  if (username.empty() || unicode::trim(password).empty()) {
    term::print_refusal("Пустые поля.");
    return;
  }

  // Built on the client itself: a login never carries the token it is replacing.
  auto auth = client::fetch(
      session.client.request(client::HttpMethod::kPost, session.base_url + "/api/auth/login")
          .json_body(client::encoded(records::encode_login_request, {username, password})),
      {.transport = term::kErrorLabel,
       .status = client::StatusForm::kCodeAndBody,
       .parse = term::kErrorLabel},
      records::decode_auth_response);
  if (!auth) return;

  session.token = auth->token;
  client::ShellConfig config = client::load_shell_config();
  config.auth_token = auth->token;
  config.username = auth->user.username;
  const Status saved = client::save_shell_config(config);
  term::out_line(term::success_line() << "Авторизован как " << styled(auth->user.username).cyan());
  // The session holds the token all the same; only the next start will not find it.
  if (!saved)
    term::err_line(term::warning_line() << "Токен не сохранён в " << client::shell_config_path()
                                        << ": " << saved.error().message);
  term::out_line();
}

}  // namespace zun::commands
