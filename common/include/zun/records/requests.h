// The bodies the shell sends for login and for managing users and roles. Each is
// written as compact JSON with every key present, in declaration order, and `null` for
// an absent optional value; the shell never reads them back. (Devices and facilities
// are sent whole, see device.h.)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zun/json/record.h"
#include "zun/records/permission_json.h"

namespace zun::records {

// POST /api/auth/login
struct LoginRequest {
  std::string username;
  std::string password;
};

// POST /api/roles
struct CreateRoleRequest {
  std::string name;
  std::optional<std::string> description;
  std::vector<Permission> permissions;
};

// PATCH /api/roles/{id}
struct UpdateRoleRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::vector<Permission>> permissions;
};

// POST /api/users
struct CreateUserRequest {
  std::string username;
  std::string password;
  std::optional<std::string> display_name;
  std::optional<std::string> role_id;
};

// PATCH /api/users/{id}
struct UpdateUserRequest {
  std::optional<std::string> display_name;
  std::optional<std::string> password;
};

// PUT /api/users/{id}/role; none takes the user's role away.
struct SetRoleRequest {
  std::optional<std::string> role_id;
};

// Only written, so the name text is never shown.
inline auto json_record(std::type_identity<LoginRequest>) {
  using L = LoginRequest;
  return json::record<L>("struct LoginRequest", json::required("username", &L::username),
                         json::required("password", &L::password));
}

inline auto json_record(std::type_identity<CreateRoleRequest>) {
  using C = CreateRoleRequest;
  return json::record<C>("struct CreateRoleRequest", json::required("name", &C::name),
                         json::optional("description", &C::description),
                         json::required("permissions", &C::permissions));
}

inline auto json_record(std::type_identity<UpdateRoleRequest>) {
  using U = UpdateRoleRequest;
  return json::record<U>("struct UpdateRoleRequest", json::optional("name", &U::name),
                         json::optional("description", &U::description),
                         json::optional("permissions", &U::permissions));
}

inline auto json_record(std::type_identity<CreateUserRequest>) {
  using C = CreateUserRequest;
  return json::record<C>("struct CreateUserRequest", json::required("username", &C::username),
                         json::required("password", &C::password),
                         json::optional("display_name", &C::display_name),
                         json::optional("role_id", &C::role_id));
}

inline auto json_record(std::type_identity<UpdateUserRequest>) {
  using U = UpdateUserRequest;
  return json::record<U>("struct UpdateUserRequest",
                         json::optional("display_name", &U::display_name),
                         json::optional("password", &U::password));
}

inline auto json_record(std::type_identity<SetRoleRequest>) {
  return json::record<SetRoleRequest>("struct SetRoleRequest",
                                      json::optional("role_id", &SetRoleRequest::role_id));
}

// Each appends the body's JSON text to `out`; writing cannot fail.
void encode_login_request(const LoginRequest& request, std::string& out);
void encode_create_role_request(const CreateRoleRequest& request, std::string& out);
void encode_update_role_request(const UpdateRoleRequest& request, std::string& out);
void encode_create_user_request(const CreateUserRequest& request, std::string& out);
void encode_update_user_request(const UpdateUserRequest& request, std::string& out);
void encode_set_role_request(const SetRoleRequest& request, std::string& out);

}  // namespace zun::records
