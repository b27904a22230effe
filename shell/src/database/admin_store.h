// What bootstrap-admin asks of the server's database, in records and texts rather than
// BSON: the one interface between the command and the database code. Everything behind
// it (the MongoDB driver, libbson, bcrypt) is needed by this one command only, so the
// interface holds no driver type, and the code behind it can be built and loaded apart
// from the program. Failures are values holding the driver's message, its password
// masked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zun/error.h"
#include "zun/records/auth.h"
#include "zun/records/permission.h"

namespace zun::database {

// A stored date-time that the rewrite had to leave as it is (it has no four-digit year).
struct KeptDate {
  std::string key;       // `created_at` or `updated_at`
  std::string document;  // how the document is named: "_id <hex>", "_id \"<text>\"", ...
};

// A user document as bootstrap-admin creates it; `stamp` is the RFC 3339 text of both
// of its date-times.
struct NewUser {
  std::string id;
  std::string username;
  std::string password_hash;
  std::string stamp;
};

class AdminStore {
 public:
  virtual ~AdminStore() = default;

  // Rewrites every stored BSON date-time of `created_at` and `updated_at` in the
  // collection as RFC 3339 text, telling `kept` of each that has no text. The count of
  // rewritten documents, or the first error (what was rewritten before it stays so).
  virtual Result<uint64_t> normalize_dates(std::string_view collection,
                                           const std::function<void(const KeptDate&)>& kept) = 0;

  // The role named `name` with `is_system` true, or none; a stored role that does not
  // read fails with the reader's message.
  virtual Result<std::optional<records::Role>> find_system_role(std::string_view name) = 0;
  virtual Status insert_role(const records::Role& role) = 0;
  // Sets the role's `permissions` (in list order) and its `updated_at` to `stamp`.
  virtual Status set_role_permissions(std::string_view role_id,
                                      std::span<const records::Permission> permissions,
                                      std::string_view stamp) = 0;

  // The server's id of the user named `username`, or none.
  virtual Result<std::optional<std::string>> find_user_id(std::string_view username) = 0;
  virtual Status insert_user(const NewUser& user) = 0;
  // Sets the user's `role_id` and its `updated_at` to `stamp`.
  virtual Status set_user_role(std::string_view user_id, std::string_view role_id,
                               std::string_view stamp) = 0;
};

// The entry points of the database code.
struct DatabaseModule {
  // Parses the connection string and makes a client; no command reaches the server yet,
  // so an unreachable server shows up at the first operation.
  Result<std::unique_ptr<AdminStore>> (*connect)(std::string_view uri, std::string_view database);
  // bcrypt of the password, in the form the server verifies logins against.
  Result<std::string> (*hash_password)(std::string_view password);
};

// The entry points, for a caller linked with the database code.
const DatabaseModule& database_module();

// The database code built as a module: its file, next to the program, and the function
// it exports that hands out the entry points.
inline constexpr char kModuleFile[] = "zun_shell_database.so";
inline constexpr char kModuleEntry[] = "zun_database_module";
using ModuleEntry = const DatabaseModule* (*)();

}  // namespace zun::database
