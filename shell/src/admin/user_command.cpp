#include "admin/user_command.h"

#include <utility>
#include <vector>

#include "admin/sub_commands.h"
#include "client/lookups.h"
#include "client/request_steps.h"
#include "client/rest_paths.h"
#include "term/input.h"
#include "term/menu.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/records/auth.h"
#include "zun/records/requests.h"

namespace zun::admin {
namespace {

using term::Line;
using term::styled;
using Words = std::span<const std::string_view>;

constexpr std::string_view kDash = "—";

// Creating an account and resetting a password share these settings, so both ask for the password
// twice and refuse an empty one. Only the prompt differs.
term::HiddenInput password_input(std::string prompt) {
  return {.prompt = std::move(prompt),
          .confirm_prompt = "Подтвердите",
          .mismatch_message = "Пароли не совпадают",
          .allow_empty = false};
}

void list_users(client::ShellSession& session) {
  auto list = client::fetch(client::api_get(session, "/api/users"), client::kReportEveryFailure,
                            records::decode_user_list_response);
  // The failure has been left to `fetch` to report, so returning without a message is enough here
  // and after the other requests.
  if (!list) return;

  term::out_line();
  term::out_line(Line() << "  " << styled("Пользователи:").bold()
                        << " (всего: " << styled(std::to_string(list->total)).cyan() << ")");
  if (list->users.empty()) term::out_line(Line() << "  " << styled("Нет пользователей").dim());
  for (const records::UserSummary& user : list->users) {
    std::string role = "[";
    // A user without a role is shown as "[—]", so the brackets are printed either way.
    role += user.role_name ? std::string_view(*user.role_name) : kDash;
    role += "]";
    term::out_line(Line() << "    " << styled(user.username).bold().cyan() << "  "
                          << styled(role).magenta() << "  "
                          << styled(user.display_name.value_or(std::string(kDash))).dim() << "  "
                          << styled(user.id).dim());
  }
  term::out_line();
}

void create_user(client::ShellSession& session) {
  auto username = term::input_text({.prompt = "Username", .allow_empty = false});
  if (!username) return term::print_terminal_failure(username.error());
  if (!*username) return;
  std::optional<std::string> display_name =
      term::input_skippable_text("Display name (Enter — пропустить)");
  auto password = term::input_hidden(password_input("Пароль (мин. 6)"));
  if (!password) return term::print_terminal_failure(password.error());
  if (!*password) return;
  std::optional<std::string> role_id = choose_role_id(session);

  records::CreateUserRequest body{
      .username = std::move(**username),
      .password = std::move(**password),
      .display_name = std::move(display_name),
      .role_id = std::move(role_id),
  };
  auto user =
      client::fetch(client::api_post(session, "/api/users")
                        .json_body(client::encoded(records::encode_create_user_request, body)),
                    client::kReportEveryFailure, records::decode_user_summary);
  if (!user) return;
  term::out_line(term::success_line() << "Создан " << styled(user->username).cyan()
                                      << " (id=" << styled(user->id).dim() << ")");
}

void delete_user(client::ShellSession& session, Words args) {
  if (args.empty()) return term::print_refusal("Использование: user delete <username>");
  const std::string_view username = args[0];
  const std::optional<records::UserSummary> user = client::find_user_by_username(session, username);
  if (!user) return;
  const std::optional<std::string> path = client::rest::user_path(user->id);
  if (!path) return client::rest::print_empty_id("пользователя", user->username);

  std::string prompt = "Удалить пользователя ";
  prompt += username;
  prompt += "?";
  const term::ConfirmAnswer answer =
      term::confirm({.prompt = std::move(prompt), .default_yes = false});
  if (answer.kind != term::ConfirmAnswer::kYes) {
    term::out_line(Line() << "  " << styled("Отменено").dim());
    return;
  }
  if (!client::send(client::api_delete(session, *path), client::kReportEveryFailure)) return;
  term::out_line(term::success_line() << "Удалён " << styled(username).cyan());
}

void set_user_role(client::ShellSession& session, Words args) {
  // Both words are required. Leaving out the role is refused rather than taken as a wish to clear
  // it.
  if (args.size() < 2)
    return term::print_refusal("Использование: user set-role <username> <role|--clear>");
  const std::optional<records::UserSummary> user = client::find_user_by_username(session, args[0]);
  if (!user) return;
  const std::optional<std::string> path = client::rest::user_role_path(user->id);
  if (!path) return client::rest::print_empty_id("пользователя", user->username);
  const std::string_view role_word = args[1];
  // Stays empty for "-" and "--clear", and the request then takes the role away. Any other word
  // must name an existing role: a mistyped name returns before the request, so it cannot clear the
  // role by accident. A role whose name is "-" or "--clear" cannot be assigned through this
  // command.
  std::optional<std::string> role_id;
  if (role_word != "-" && role_word != "--clear") {
    std::optional<records::Role> role = client::find_role_by_name(session, role_word);
    if (!role) return;
    role_id = std::move(role->id);
  }

  records::SetRoleRequest body{.role_id = std::move(role_id)};
  auto updated =
      client::fetch(client::api_put(session, *path)
                        .json_body(client::encoded(records::encode_set_role_request, body)),
                    client::kReportEveryFailure, records::decode_user_summary);
  if (!updated) return;
  // The role shown is the one in the server's reply, with a dash when the reply has none, as after
  // "--clear".
  term::out_line(term::success_line()
                 << styled(updated->username).cyan() << " → роль: "
                 << styled(updated->role_name.value_or(std::string(kDash))).magenta());
}

void reset_user_password(client::ShellSession& session, Words args) {
  if (args.empty()) return term::print_refusal("Использование: user reset-password <username>");
  const std::string_view username = args[0];
  const std::optional<records::UserSummary> user = client::find_user_by_username(session, username);
  if (!user) return;
  const std::optional<std::string> path = client::rest::user_path(user->id);
  if (!path) return client::rest::print_empty_id("пользователя", user->username);
  auto password = term::input_hidden(password_input("Новый пароль"));
  if (!password) return term::print_terminal_failure(password.error());
  if (!*password) return;

  records::UpdateUserRequest body{.display_name = std::nullopt, .password = std::move(**password)};
  if (!client::send(client::api_patch(session, *path)
                        .json_body(client::encoded(records::encode_update_user_request, body)),
                    client::kReportEveryFailure))
    return;
  term::out_line(term::success_line() << "Пароль для " << styled(username).cyan() << " обновлён");
}

}  // namespace

std::optional<std::string> choose_role_id(client::ShellSession& session) {
  auto roles = client::fetch(client::api_get(session, "/api/roles"), client::kReportEveryFailure,
                             records::decode_role_list);
  if (!roles) return std::nullopt;

  term::SelectMenu menu{.prompt = "Роль", .items = {"(без роли)"}};
  for (const records::Role& role : *roles)
    menu.items.push_back(role.is_system ? role.name + " [system]" : role.name);
  auto chosen = term::select(menu);
  if (!chosen || !*chosen || **chosen == 0) return std::nullopt;
  return std::move((*roles)[**chosen - 1].id);
}

namespace {

// The usage page shows the rows in this order.
constexpr SubCommand kSubCommands[] = {
    {"list", "ls", [](client::ShellSession& session, Words) { list_users(session); }, "", 26,
     "список пользователей"},
    {"create", "add", [](client::ShellSession& session, Words) { create_user(session); }, "", 23,
     "создать пользователя"},
    {"delete", "rm", delete_user, "<username>", 13, "удалить"},
    {"set-role", "", set_user_role, "<username> <role|--clear>", 4, "назначить/снять роль"},
    {"reset-password", "", reset_user_password, "<username>", 4, "сбросить пароль"},
};

// `list` and `create` are wrapped in lambdas that drop the remaining words, so extra words after
// them are ignored. The table only views kSubCommands, which is static and so outlives every use.
constexpr SubCommandTable kUserCommand{"user", kSubCommands};

}  // namespace

void run_user_command(client::ShellSession& session, Words words) {
  run_sub_command(kUserCommand, session, words);
}

}  // namespace zun::admin
