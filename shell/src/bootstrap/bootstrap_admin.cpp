#include "bootstrap/bootstrap_admin.h"

#include <optional>
#include <string>

#include "bootstrap/database.h"
#include "bootstrap/date_normalize.h"
#include "bootstrap/password.h"
#include "bootstrap/stored_docs.h"
#include "term/input.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/config.h"
#include "zun/datetime.h"
#include "zun/records/permission_bson.h"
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
constexpr unicode::CharCount kMinPasswordChars{6};

// The stamp as the documents built here carry it: the RFC 3339 text of the role writer
// with the numeric offset in place of "Z".
std::string stamp_text(Instant stamp) {
  std::string text = format_rfc3339(stamp);
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  return text + "+00:00";
}

void append_text(bson_t& doc, std::string_view key, std::string_view text) {
  bson_append_utf8(&doc, key.data(), static_cast<int>(key.size()), text.data(),
                   static_cast<int>(text.size()));
}

// {$set: {<key>: <value>, updated_at: <stamp>}}, the value appended by `put`.
template <class Put>
BsonDoc set_with_stamp(Put put, std::string_view stamp) {
  BsonDoc update;
  bson_t set;
  BSON_APPEND_DOCUMENT_BEGIN(update.get(), "$set", &set);
  put(set);
  append_text(set, "updated_at", stamp);
  bson_append_document_end(update.get(), &set);
  return update;
}

BsonDoc by_id(std::string_view id) {
  BsonDoc filter;
  append_text(*filter.get(), "id", id);
  return filter;
}

void print_header(const config::MongoConfig& mongo) {
  term::out_line();
  term::out_line(Line() << "  " << styled("MongoDB:").dim() << " "
                        << styled(mask_connection_string(mongo.uri)).cyan());
  term::out_line(Line() << "  " << styled("База:").dim() << " " << styled(mongo.database).cyan());
}

// The stored system role, or a new one inserted now. None when the command has to end;
// its line is printed already.
std::optional<Role> find_or_create_admin_role(MongoCollection& roles, Instant stamp) {
  BsonDoc filter;
  append_text(*filter.get(), "name", kAdminRoleName);
  BSON_APPEND_BOOL(filter.get(), "is_system", true);
  auto found = roles.find_one(*filter.get());
  if (!found) {
    term::print_failure("Ошибка чтения roles:", found.error().message);
    return std::nullopt;
  }
  if (*found) {
    auto stored = decode_role_bson((*found)->bytes());
    if (!stored) {
      term::print_failure("Ошибка чтения roles:", stored.error().message);
      return std::nullopt;
    }
    term::out_line(Line() << "  " << styled("•").green() << " Роль 'admin' уже существует ("
                          << std::to_string(stored->permissions.size()) << " permissions)");
    return std::move(*stored);
  }

  Role role;
  role.id = Uuid::new_v4().to_string();
  role.name = kAdminRoleName;
  role.description = std::string(kAdminRoleDescription);
  role.permissions.assign(records::all_permissions.begin(), records::all_permissions.end());
  role.is_system = true;
  role.created_at = stamp;
  role.updated_at = stamp;
  BsonDoc doc;
  encode_role_bson(role, *doc.get());
  if (auto inserted = roles.insert_one(*doc.get()); !inserted) {
    term::print_failure("Не удалось создать роль admin:", inserted.error().message);
    return std::nullopt;
  }
  term::out_line(term::success_line() << "Создана системная роль 'admin'");
  return role;
}

// The id of the named user, created with a typed password when there is none. None
// when the command has to end.
std::optional<std::string> find_or_create_user(MongoCollection& users, std::string_view username,
                                               std::string_view stamp) {
  BsonDoc filter;
  append_text(*filter.get(), "username", username);
  auto found = users.find_one(*filter.get());
  if (!found) {
    term::print_failure("Ошибка чтения users:", found.error().message);
    return std::nullopt;
  }
  if (*found) {
    auto user = decode_user_doc_bson((*found)->bytes());
    if (!user) {
      term::print_failure("Ошибка чтения users:", user.error().message);
      return std::nullopt;
    }
    term::out_line(Line() << "  " << styled("•").green() << " Пользователь "
                          << styled(username).cyan() << " найден");
    return std::move(user->id);
  }

  term::out_line(Line() << "  " << styled("•").yellow() << " Пользователь "
                        << styled(username).cyan() << " не найден — будет создан");
  auto password = term::input_hidden({.prompt = "Пароль (мин. 6 символов)",
                                      .confirm_prompt = "Подтвердите пароль",
                                      .mismatch_message = "Пароли не совпадают",
                                      .allow_empty = false,
                                      .ctrl_c = term::CtrlC::kInterrupts});
  if (!password || !*password) return std::nullopt;
  if (unicode::char_count(**password) < kMinPasswordChars) {
    term::print_refusal("Пароль должен быть не менее 6 символов");
    return std::nullopt;
  }
  auto hash = hash_password(**password);
  if (!hash) {
    term::print_failure("Ошибка хеширования пароля:", hash.error().message);
    return std::nullopt;
  }

  std::string id = Uuid::new_v4().to_string();
  BsonDoc doc;
  append_text(*doc.get(), "id", id);
  append_text(*doc.get(), "username", username);
  append_text(*doc.get(), "password_hash", *hash);
  BSON_APPEND_NULL(doc.get(), "display_name");
  append_text(*doc.get(), "created_at", stamp);
  append_text(*doc.get(), "updated_at", stamp);
  if (auto inserted = users.insert_one(*doc.get()); !inserted) {
    term::print_failure("Не удалось создать пользователя:", inserted.error().message);
    return std::nullopt;
  }
  term::out_line(term::success_line() << "Создан пользователь " << styled(username).cyan());
  return id;
}

}  // namespace

void run_bootstrap_admin(std::span<const std::string_view> words) {
  if (words.empty()) {
    term::print_refusal("Использование: bootstrap-admin <username>");
    return;
  }
  const std::string_view username = words.front();

  const config::ServerConfig server = config::load_server_config(std::nullopt);
  const config::MongoConfig& mongo = server.mongodb;
  print_header(mongo);

  auto db = connect_database(mongo.uri, mongo.database);
  if (!db) {
    term::print_failure("Не удалось подключиться:", db.error().message);
    return;
  }

  for (std::string_view name : {"users", "roles"})
    if (auto normalized = normalize_collection_dates(*db, name); !normalized)
      term::err_line(term::warning_line()
                     << "миграция " << name << ": " << normalized.error().message);

  MongoCollection roles = db->collection("roles");
  const Instant stamp = Instant::now();
  const std::string stamp_str = stamp_text(stamp);
  const records::BsonDoc all = records::encode_permissions_bson(records::all_permissions);

  std::optional<Role> role = find_or_create_admin_role(roles, stamp);
  if (!role) return;
  const std::size_t shown_count = role->permissions.size();

  // A role that keeps fewer rights than the catalogue has would make the closing lines
  // a false promise; the run goes on, but says so.
  BsonDoc refresh = set_with_stamp(
      [&](bson_t& set) { BSON_APPEND_ARRAY(&set, "permissions", all.get()); }, stamp_str);
  if (auto refreshed = roles.update_one(*by_id(role->id).get(), *refresh.get()); !refreshed)
    term::err_line(term::warning_line()
                   << "не удалось обновить права роли admin: " << refreshed.error().message);

  MongoCollection users = db->collection("users");
  std::optional<std::string> user_id = find_or_create_user(users, username, stamp_str);
  if (!user_id) return;

  BsonDoc assign =
      set_with_stamp([&](bson_t& set) { append_text(set, "role_id", role->id); }, stamp_str);
  if (auto assigned = users.update_one(*by_id(*user_id).get(), *assign.get()); !assigned) {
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
