// The server's replies about logging in, users and roles. The shell only reads them:
// the login reply gives the bearer token, the user records feed the `user` command and
// its lookups, and `Role` serves the `role` command. The seven keys of `Role` are also
// those of the stored role documents, which the administration commands match with
// `match_role_field`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/records/permission_json.h"

namespace zun::records {

// The logged-in user as the login reply describes it.
struct UserInfo {
  std::string id;
  std::string username;
  std::optional<std::string> display_name;
  Instant created_at;
  std::optional<std::string> role_id;
  std::optional<std::string> role_name;
  std::vector<Permission> permissions;
  bool operator==(const UserInfo&) const = default;
};

struct AuthResponse {
  std::string token;
  UserInfo user;
  Instant expires_at;
  bool operator==(const AuthResponse&) const = default;
};

// One user as the user list, user creation and role assignment report it.
struct UserSummary {
  std::string id;  // goes into /api/users/{id}
  std::string username;
  std::optional<std::string> display_name;
  Instant created_at;
  Instant updated_at;
  std::optional<std::string> role_id;
  std::optional<std::string> role_name;
  bool operator==(const UserSummary&) const = default;
};

struct UserListResponse {
  std::vector<UserSummary> users;
  uint64_t total = 0;
  bool operator==(const UserListResponse&) const = default;
};

struct Role {
  std::string id;  // goes into /api/roles/{id}
  std::string name;
  std::optional<std::string> description;
  std::vector<Permission> permissions;  // order and repeats as received
  bool is_system = false;               // built-in: not to be edited or deleted
  Instant created_at;
  Instant updated_at;
  bool operator==(const Role&) const = default;
};

// The fields of `Role` in declaration order, named by the keys of `kRoleKeys`.
enum class RoleField : uint8_t {
  id,
  name,
  description,
  permissions,
  is_system,
  created_at,
  updated_at
};

inline constexpr std::array<std::string_view, 7> kRoleKeys = {
    "id", "name", "description", "permissions", "is_system", "created_at", "updated_at"};

// The field a key names: whole key, byte for byte. Any other key (the database's own
// `_id` included) names none and is to be skipped.
constexpr std::optional<RoleField> match_role_field(std::string_view key) {
  for (std::size_t i = 0; i < kRoleKeys.size(); ++i)
    if (kRoleKeys[i] == key) return static_cast<RoleField>(i);
  return std::nullopt;
}

inline auto json_record(std::type_identity<UserInfo>) {
  using U = UserInfo;
  return json::record<U>(
      "struct UserInfo", json::required("id", &U::id), json::required("username", &U::username),
      json::optional("display_name", &U::display_name),
      json::required("created_at", &U::created_at), json::defaulted("role_id", &U::role_id),
      json::defaulted("role_name", &U::role_name), json::defaulted("permissions", &U::permissions));
}

inline auto json_record(std::type_identity<AuthResponse>) {
  using A = AuthResponse;
  return json::record<A>("struct AuthResponse", json::required("token", &A::token),
                         json::required("user", &A::user),
                         json::required("expires_at", &A::expires_at));
}

inline auto json_record(std::type_identity<UserSummary>) {
  using U = UserSummary;
  return json::record<U>(
      "struct UserSummary", json::required("id", &U::id), json::required("username", &U::username),
      json::optional("display_name", &U::display_name),
      json::required("created_at", &U::created_at), json::required("updated_at", &U::updated_at),
      json::optional("role_id", &U::role_id), json::optional("role_name", &U::role_name));
}

inline auto json_record(std::type_identity<UserListResponse>) {
  using L = UserListResponse;
  return json::record<L>("struct UserListResponse", json::required("users", &L::users),
                         json::required("total", &L::total));
}

inline auto json_record(std::type_identity<Role>) {
  using R = Role;
  const auto& k = kRoleKeys;
  return json::record<R>(
      "struct Role", json::required(k[0], &R::id), json::required(k[1], &R::name),
      json::defaulted(k[2], &R::description), json::defaulted(k[3], &R::permissions),
      json::defaulted(k[4], &R::is_system, false), json::required(k[5], &R::created_at),
      json::required(k[6], &R::updated_at));
}

// Whole reply bodies (the whole-body rule applies).
std::expected<AuthResponse, json::ReadError> decode_auth_response(std::string_view body);
std::expected<UserInfo, json::ReadError> decode_user_info(std::string_view body);
std::expected<UserSummary, json::ReadError> decode_user_summary(std::string_view body);
std::expected<UserListResponse, json::ReadError> decode_user_list_response(std::string_view body);
std::expected<Role, json::ReadError> decode_role(std::string_view body);
std::expected<std::vector<Role>, json::ReadError> decode_role_list(std::string_view body);

}  // namespace zun::records
