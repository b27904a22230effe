#include "admin/role_command.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "admin/permission_picker.h"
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

// Indexed by the numeric value of records::Permission, so the order here must follow that enum. A
// surplus label does not compile, but a shortage would leave empty labels at the end, and a swap
// would go unnoticed.
constexpr std::array<std::string_view, records::kPermissionCount> kPermissionLabels = {
    "Просмотр приборов",
    "Создание приборов",
    "Изменение приборов",
    "Удаление приборов",
    "Импорт приборов из XLS",
    "Просмотр объектов",
    "Создание объектов",
    "Изменение объектов",
    "Удаление объектов",
    "Просмотр правил опроса",
    "Создание правил",
    "Изменение правил",
    "Удаление правил",
    "Запуск правил вручную",
    "Управление планировщиком (старт/стоп)",
    "Просмотр показаний",
    "Экспорт показаний",
    "Просмотр архивов",
    "Удаление архивов",
    "Просмотр пользователей",
    "Управление пользователями",
    "Просмотр ролей",
    "Управление ролями",
    "Просмотр журнала событий",
    "Просмотр конфигурации сервера",
    "Изменение конфигурации сервера",
};

// An empty piece is left out rather than written as a bare pair of escape sequences.
Line& append_styled(Line& line, term::Styled piece) {
  if (!piece.text.empty()) line << piece;
  return line;
}

void list_roles(client::ShellSession& session) {
  auto roles = client::fetch(client::api_get(session, "/api/roles"), client::kReportEveryFailure,
                             records::decode_role_list);
  if (!roles) return;

  term::out_line();
  term::out_line(Line() << "  " << styled("Роли:").bold());
  // The heading is printed even for an empty list, so this line tells "no roles" apart from a
  // failed fetch, which has already returned.
  if (roles->empty()) term::out_line(Line() << "    " << styled("Нет ролей").dim());
  for (const records::Role& role : *roles) {
    Line line;
    line << "    " << styled(role.name).cyan().bold() << " ";
    if (role.is_system) line << styled("[system]").magenta();
    line << "  " << styled(std::to_string(role.permissions.size())).yellow() << " permissions  ";
    // A missing description and an empty one look the same here: both become an empty piece, which
    // append_styled leaves out.
    append_styled(line, styled(role.description.value_or("")).dim());
    term::out_line(line);
  }
  term::out_line();
}

void show_role(client::ShellSession& session, Words args) {
  if (args.empty()) return term::print_refusal("Использование: role show <name>");
  const std::optional<records::Role> role = client::find_role_by_name(session, args[0]);
  if (!role) return;

  term::out_line();
  term::out_line(Line() << "  " << styled("Роль:").bold() << " "
                        << styled(role->name).cyan().bold());
  if (role->is_system)
    term::out_line(Line() << "  " << styled("[системная — нельзя редактировать]").magenta());
  if (role->description) {
    Line line;
    line << "  " << styled("Описание:").dim() << " " << *role->description;
    term::out_line(line);
  }
  term::out_line(Line() << "  " << styled("Permissions:").dim() << " "
                        << styled(std::to_string(role->permissions.size())).yellow());
  // Each permission is shown as its key, followed by the label from kPermissionLabels.
  for (records::Permission permission : role->permissions) {
    std::string key;
    records::format_permission(permission, key);
    term::out_line(Line() << "    " << styled(key).green() << "  "
                          << styled(permission_label(permission)).dim());
  }
  term::out_line();
}

// Shared by create and edit. The role passed in is the one decoded from the server's reply, so the
// name and count shown are what the server reports, not what was sent.
void print_role_saved(std::string_view verb, const records::Role& role) {
  term::out_line(term::success_line()
                 << verb << " " << styled(role.name).cyan() << " ("
                 << std::to_string(role.permissions.size()) << " permissions)");
}

void create_role(client::ShellSession& session, Words args) {
  std::string name;
  if (!args.empty()) {
    name = std::string(args[0]);
  } else {
    auto answer = term::input_text({.prompt = "Имя роли", .allow_empty = false});
    if (!answer) return term::print_terminal_failure(answer.error());
    if (!*answer) return;
    name = std::move(**answer);
  }
  std::optional<std::string> description =
      term::input_skippable_text("Описание (Enter — пропустить)");
  auto permissions = pick_permissions(session, {});
  if (!permissions) return;

  records::CreateRoleRequest body{
      .name = std::move(name),
      .description = std::move(description),
      .permissions = std::move(*permissions),
  };
  auto role =
      client::fetch(client::api_post(session, "/api/roles")
                        .json_body(client::encoded(records::encode_create_role_request, body)),
                    client::kReportEveryFailure, records::decode_role);
  if (!role) return;
  print_role_saved("Создана роль", *role);
}

void edit_role(client::ShellSession& session, Words args) {
  if (args.empty()) return term::print_refusal("Использование: role edit <name>");
  const std::optional<records::Role> found = client::find_role_by_name(session, args[0]);
  if (!found) return;
  // Refused before the picker opens, so nobody fills in a menu for a role that cannot be changed.
  if (found->is_system) return term::print_refusal("Системную роль нельзя редактировать");
  // The path is built from the id found by the lookup, not from the typed name. Without one there
  // is nothing to address the request to, so the command stops before asking anything.
  const std::optional<std::string> path = client::rest::role_path(found->id);
  if (!path) return client::rest::print_empty_id("роли", found->name);
  auto permissions = pick_permissions(session, found->permissions);
  if (!permissions) return;

  // The list is the full new set, not the difference: a role holding A and B where B is unchecked
  // and C checked sends A and C. A permission the role holds but the catalogue does not list is
  // therefore missing from it. Name and description stay none, as this command edits permissions
  // only.
  records::UpdateRoleRequest body{
      .name = std::nullopt, .description = std::nullopt, .permissions = std::move(*permissions)};
  auto role =
      client::fetch(client::api_patch(session, *path)
                        .json_body(client::encoded(records::encode_update_role_request, body)),
                    client::kReportEveryFailure, records::decode_role);
  if (!role) return;
  print_role_saved("Обновлена роль", *role);
}

void delete_role(client::ShellSession& session, Words args) {
  if (args.empty()) return term::print_refusal("Использование: role delete <name>");
  const std::string_view name = args[0];
  const std::optional<records::Role> found = client::find_role_by_name(session, name);
  if (!found) return;
  if (found->is_system) return term::print_refusal("Системную роль нельзя удалить");
  const std::optional<std::string> path = client::rest::role_path(found->id);
  if (!path) return client::rest::print_empty_id("роли", found->name);

  std::string prompt = "Удалить роль ";
  prompt += name;
  prompt += "? У всех пользователей с этой ролью права будут сняты.";
  const term::ConfirmAnswer answer =
      term::confirm({.prompt = std::move(prompt), .default_yes = false});
  if (answer.kind == term::ConfirmAnswer::kFailed)
    return term::print_terminal_failure(answer.error);
  if (answer.kind != term::ConfirmAnswer::kYes) return;

  if (!client::send(client::api_delete(session, *path), client::kReportEveryFailure)) return;
  term::out_line(term::success_line() << "Удалена роль " << styled(name).cyan());
}

}  // namespace

// Declared outside the unnamed namespace so that other files can call it. The index is not
// checked, so the value must be below records::kPermissionCount. The view returned points at a
// string literal and stays valid for the whole run.
std::string_view permission_label(records::Permission permission) {
  return kPermissionLabels[static_cast<std::size_t>(permission)];
}

namespace {

// The usage page shows the rows in this order.
constexpr SubCommand kSubCommands[] = {
    {"list", "ls", [](client::ShellSession& session, Words) { list_roles(session); }, "", 18,
     "список ролей"},
    {"show", "", show_role, "<name>", 6, "детали роли"},
    {"create", "add", create_role, "<name>", 4, "создать"},
    {"edit", "", edit_role, "<name>", 6, "редактировать permissions"},
    {"delete", "rm", delete_role, "<name>", 4, "удалить"},
};

// Ties the command's name to its rows. Handlers share one signature, session and words; list_roles
// takes no words, so its row wraps it in a lambda. A new sub-command needs a handler of that form
// and a row above.
constexpr SubCommandTable kRoleCommand{"role", kSubCommands};

}  // namespace

// The handlers report their own outcome on the terminal, so nothing is returned to the caller.
void run_role_command(client::ShellSession& session, Words words) {
  run_sub_command(kRoleCommand, session, words);
}

}  // namespace zun::admin
