#include "bootstrap/bootstrap_admin.h"

#include <optional>
#include <string>

#include "bootstrap/database_module.h"
#include "database/admin_store.h"
#include "term/input.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/config.h"
#include "zun/datetime.h"
#include "zun/records/permission.h"
#include "zun/secrets.h"
#include "zun/unicode.h"
#include "zun/uuid.h"

namespace zun::bootstrap {

namespace {

using records::Permission;
using records::Role;
using term::Line;
using term::styled;

constexpr std::string_view kAdminRoleName = "admin";
constexpr std::string_view kAdminRoleDescription =
    "Системная роль администратора. Все права. Не редактируется.";
// Compared with a count of characters, not bytes: three Cyrillic letters take 6 bytes in UTF-8 but
// count as 3 and are refused.
constexpr unicode::CharCount kMinPasswordChars{6};

// The stamp as the documents built here carry it: the RFC 3339 text of the role writer
// with the numeric offset in place of "Z".
std::string stamp_text(Instant stamp) {
  // A text ending in 12:30:00Z comes out ending in 12:30:00+00:00; one without the Z only gains
  // the offset.
  std::string text = format_rfc3339(stamp);
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text + "+00:00";
}

// The connection string can carry a user name and password, so it passes through mask_address
// before it reaches the terminal.
void print_header(const config::MongoConfig& mongo) {
  term::out_line();
  term::out_line(
      Line()
      << "  " << styled("MongoDB:").dim() << " "
      << styled(secrets::mask_address(mongo.uri, secrets::AddressKind::kConnectionString)).cyan());
  term::out_line(Line() << "  " << styled("База:").dim() << " " << styled(mongo.database).cyan());
}

// The stored system role, or a new one inserted now. None when the command has to end;
// its line is printed already.
std::optional<Role> find_or_create_admin_role(database::AdminStore& store, Instant stamp) {
  // The result has two layers: the outer one tells whether the read worked, the inner one whether
  // the role exists. They must stay apart, or a failed read would be taken for a missing role and
  // lead to an insert.
  auto found = store.find_system_role(kAdminRoleName);
  if (!found) {
    term::print_failure("Ошибка чтения roles:", found.error().message);
    return std::nullopt;
  }
  if (*found) {
    term::out_line(Line() << "  " << styled("•").green() << " Роль 'admin' уже существует ("
                          << std::to_string((*found)->permissions.size()) << " permissions)");
    return std::move(*found);
  }

  Role role;
  role.id = Uuid::new_v4().to_string();
  role.name = kAdminRoleName;
  role.description = std::string(kAdminRoleDescription);
  // A new role starts with the whole catalogue; the later set_role_permissions call in
  // run_bootstrap_admin brings a role that was already stored up to the same set.
  role.permissions.assign(records::all_permissions.begin(), records::all_permissions.end());
  role.is_system = true;
  role.created_at = stamp;
  role.updated_at = stamp;
  if (auto inserted = store.insert_role(role); !inserted) {
    term::print_failure("Не удалось создать роль admin:", inserted.error().message);
    return std::nullopt;
  }
  term::out_line(term::success_line() << "Создана системная роль 'admin'");
  return role;
}

// The id of the named user, created with a typed password when there is none. None
// when the command has to end.
std::optional<std::string> find_or_create_user(const database::DatabaseModule& module,
                                               database::AdminStore& store,
                                               std::string_view username, std::string_view stamp) {
  auto found = store.find_user_id(username);
  if (!found) {
    term::print_failure("Ошибка чтения users:", found.error().message);
    return std::nullopt;
  }
  if (*found) {
    term::out_line(Line() << "  " << styled("•").green() << " Пользователь "
                          << styled(username).cyan() << " найден");
    return std::move(*found);
  }

  term::out_line(Line() << "  " << styled("•").yellow() << " Пользователь "
                        << styled(username).cyan() << " не найден — будет создан");
  auto password = term::input_hidden({.prompt = "Пароль (мин. 6 символов)",
                                      .confirm_prompt = "Подтвердите пароль",
                                      .mismatch_message = "Пароли не совпадают",
                                      .allow_empty = false,
                                      .ctrl_c = term::CtrlC::kInterrupts});
  if (!password) {
    term::print_terminal_failure(password.error());
    return std::nullopt;
  }
  if (!*password) return std::nullopt;
  if (unicode::char_count(**password) < kMinPasswordChars) {
    term::print_refusal("Пароль должен быть не менее 6 символов");
    return std::nullopt;
  }
  auto hash = module.hash_password(**password);
  if (!hash) {
    term::print_failure("Ошибка хеширования пароля:", hash.error().message);
    return std::nullopt;
  }

  database::NewUser user{.id = Uuid::new_v4().to_string(),
                         .username = std::string(username),
                         .password_hash = std::move(*hash),
                         .stamp = std::string(stamp)};
  if (auto inserted = store.insert_user(user); !inserted) {
    term::print_failure("Не удалось создать пользователя:", inserted.error().message);
    return std::nullopt;
  }
  term::out_line(term::success_line() << "Создан пользователь " << styled(username).cyan());
  return std::move(user.id);
}

}  // namespace

Result<uint64_t> normalize_collection_dates(database::AdminStore& store,
                                            std::string_view collection) {
  auto count = store.normalize_dates(collection, [&](const database::KeptDate& kept) {
    term::err_line(term::warning_line()
                   << collection << ": " << kept.key << " документа " << kept.document
                   << " вне 0000..9999 годов, оставлено без изменений");
  });
  // A count of 0 prints nothing. A failed count prints nothing here either and is returned for the
  // caller to report.
  if (count && *count > 0)
    term::out_line(Line() << "  " << styled("•").green() << " " << collection << ": нормализовано "
                          << std::to_string(*count) << " datetime-записей");
  return count;
}

void run_bootstrap_admin(std::span<const std::string_view> words) {
  if (words.empty()) {
    term::print_refusal("Использование: bootstrap-admin <username>");
    return;
  }
  // Only the first word is used and further ones are ignored. This is a view, so the caller's text
  // must outlive the call.
  const std::string_view username = words.front();
  auto module = load_database_module();
  if (!module) {
    term::print_failure(term::kErrorLabel, module.error().message);
    return;
  }

  const config::ServerConfig server = config::load_server_config(std::nullopt);
  // A reference into `server`, which therefore has to stay alive while the settings are in use.
  const config::MongoConfig& mongo = server.mongodb;
  print_header(mongo);

  auto store = (*module)->connect(mongo.uri, mongo.database);
  if (!store) {
    term::print_failure("Не удалось подключиться:", store.error().message);
    return;
  }

  // Each collection is handled by itself: a failure on users is reported and roles is still tried.
  for (std::string_view name : {"users", "roles"})
    if (auto normalized = normalize_collection_dates(**store, name); !normalized)
      term::err_line(term::warning_line()
                     << "миграция " << name << ": " << normalized.error().message);

  // One moment is taken for the whole run, so the records it writes carry the same time; a new
  // role gets it as an Instant, the other writes as text.
  const Instant stamp = Instant::now();
  const std::string stamp_str = stamp_text(stamp);

  // The role comes before the user so that a failure here ends the command before the operator is
  // asked for a password.
  std::optional<Role> role = find_or_create_admin_role(**store, stamp);
  if (!role) return;
  const std::size_t shown_count = role->permissions.size();

  // A role that keeps fewer rights than the catalogue has would make the closing lines
  // a false promise; the run goes on, but says so.
  if (auto refreshed =
          (*store)->set_role_permissions(role->id, records::all_permissions, stamp_str);
      !refreshed)
    term::err_line(term::warning_line()
                   << "не удалось обновить права роли admin: " << refreshed.error().message);

  std::optional<std::string> user_id = find_or_create_user(**module, **store, username, stamp_str);
  // Nothing is rolled back on this exit: a role created above stays stored, and the next run finds
  // it and carries on.
  if (!user_id) return;

  // If this fails, a user created just now stays stored too; running the command again finds the
  // name, asks for no password and retries the assignment.
  if (auto assigned = (*store)->set_user_role(*user_id, role->id, stamp_str); !assigned) {
    term::print_failure("Не удалось назначить роль:", assigned.error().message);
    return;
  }

  term::out_line();
  term::out_line(Line() << "  " << styled("Готово!").green().bold());
  term::out_line(Line() << "  " << styled("•").green() << " " << styled(username).cyan()
                        << " → роль " << styled("admin").magenta() << " ("
                        << std::to_string(shown_count) << " permissions)");
  term::out_line(Line() << "  " << styled("ℹ").dim()
                        << " перелогиньтесь, чтобы получить новый токен с правами admin");
  term::out_line();
}

}  // namespace zun::bootstrap
