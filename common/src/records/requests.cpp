/*
 * Writes login, role and user requests as JSON: each function passes the caller's string and its
 * request to json::encode, so the layout is settled by the request type's codec and not here.
 */
#include "zun/records/requests.h"

namespace zun::records {

void encode_login_request(const LoginRequest& request, std::string& out) {
  json::encode(out, request);
}

void encode_create_role_request(const CreateRoleRequest& request, std::string& out) {
  json::encode(out, request);
}

void encode_update_role_request(const UpdateRoleRequest& request, std::string& out) {
  json::encode(out, request);
}

void encode_create_user_request(const CreateUserRequest& request, std::string& out) {
  json::encode(out, request);
}

void encode_update_user_request(const UpdateUserRequest& request, std::string& out) {
  json::encode(out, request);
}

void encode_set_role_request(const SetRoleRequest& request, std::string& out) {
  json::encode(out, request);
}

}  // namespace zun::records
