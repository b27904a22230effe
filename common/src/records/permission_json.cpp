#include "zun/records/permission_json.h"

namespace zun::json {

bool Codec<records::Permission>::read(Reader& r, records::Permission& out) {
  std::string_view text;
  if (!r.read_str(text, "a string")) return false;
  auto parsed = records::parse_permission(text);
  // The refusal comes after the string was read, so it lands where the enclosing
  // record or list stops: after a list's `]`, or after the string when another member
  // follows it in a record.
  if (!parsed) return r.fail_unplaced(records::unknown_permission_error(text).message);
  out = *parsed;
  return true;
}

}  // namespace zun::json

namespace zun::records {

void format_permission_json(Permission p, std::string& out) {
  json::Codec<Permission>::write(out, p);
}

std::expected<Permission, json::ReadError> decode_permission(std::string_view text) {
  // With no container around it, a refused key is placed just after its string.
  json::Reader r(text);
  Permission p{};
  if (!json::Codec<Permission>::read(r, p)) {
    r.place_error();
    return std::unexpected(r.error());
  }
  if (!r.expect_end()) return std::unexpected(r.error());
  return p;
}

std::expected<std::vector<Permission>, json::ReadError> decode_permission_list(
    std::string_view text) {
  return json::decode<std::vector<Permission>>(text);
}

std::expected<PermissionInfo, json::ReadError> decode_permission_info(std::string_view text) {
  return json::decode<PermissionInfo>(text);
}

std::expected<PermissionGroup, json::ReadError> decode_permission_group(std::string_view text) {
  return json::decode<PermissionGroup>(text);
}

std::expected<std::vector<PermissionInfo>, json::ReadError> decode_permission_info_list(
    std::string_view text) {
  return json::decode<std::vector<PermissionInfo>>(text);
}

std::expected<std::vector<PermissionGroup>, json::ReadError> decode_permission_group_list(
    std::string_view text) {
  return json::decode<std::vector<PermissionGroup>>(text);
}

std::expected<PermissionsResponse, json::ReadError> decode_permissions_response(
    std::string_view body) {
  return json::decode<PermissionsResponse>(body);
}

}  // namespace zun::records
