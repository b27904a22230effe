/*
 * Decodes JSON bodies into record types. Each function fixes the type that json::decode is to
 * produce and returns its result as it stands, either the record or the ReadError, keeping no
 * state between calls.
 */
#include "zun/records/auth.h"

namespace zun::records {

std::expected<AuthResponse, json::ReadError> decode_auth_response(std::string_view body) {
  return json::decode<AuthResponse>(body);
}

std::expected<UserInfo, json::ReadError> decode_user_info(std::string_view body) {
  return json::decode<UserInfo>(body);
}

std::expected<UserSummary, json::ReadError> decode_user_summary(std::string_view body) {
  return json::decode<UserSummary>(body);
}

std::expected<UserListResponse, json::ReadError> decode_user_list_response(std::string_view body) {
  return json::decode<UserListResponse>(body);
}

std::expected<Role, json::ReadError> decode_role(std::string_view body) {
  return json::decode<Role>(body);
}

// The target is the vector itself, with no named record type around the list.
std::expected<std::vector<Role>, json::ReadError> decode_role_list(std::string_view body) {
  return json::decode<std::vector<Role>>(body);
}

}  // namespace zun::records
