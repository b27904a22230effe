// The JSON side of the permission catalogue: one permission as its key text (a text
// outside the catalogue fails the enclosing record with "unknown permission: <text>"),
// and the records of the catalogue reply of `GET /api/permissions`, which the
// `permissions` command lists and the permission picker offers.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zun/json/record.h"
#include "zun/records/permission.h"

namespace zun::json {

template <>
struct Codec<records::Permission> {
  // The string is decoded first, so an escaped letter still matches its key.
  static bool read(Reader& r, records::Permission& out);
  static void write(std::string& out, records::Permission p) {
    write_string(out, records::permission_key(p));
  }
};

}  // namespace zun::json

namespace zun::records {

// One permission of the catalogue as the server words it.
struct PermissionInfo {
  Permission key{};
  std::string category;
  std::string description;
  bool operator==(const PermissionInfo&) const = default;
};

struct PermissionGroup {
  std::string category;
  std::vector<PermissionInfo> permissions;  // in the server's order
  bool operator==(const PermissionGroup&) const = default;
};

struct PermissionsResponse {
  std::vector<PermissionGroup> groups;  // in the server's order
  bool operator==(const PermissionsResponse&) const = default;
};

inline auto json_record(std::type_identity<PermissionInfo>) {
  using P = PermissionInfo;
  return json::record<P>("struct PermissionInfo", json::required("key", &P::key),
                         json::required("category", &P::category),
                         json::required("description", &P::description));
}

inline auto json_record(std::type_identity<PermissionGroup>) {
  using G = PermissionGroup;
  return json::record<G>("struct PermissionGroup", json::required("category", &G::category),
                         json::required("permissions", &G::permissions));
}

inline auto json_record(std::type_identity<PermissionsResponse>) {
  return json::record<PermissionsResponse>("struct PermissionsResponse",
                                           json::required("groups", &PermissionsResponse::groups));
}

// Appends the key text as a JSON string: the element form of the request bodies' lists.
void format_permission_json(Permission p, std::string& out);

// Whole texts (the whole-body rule applies).
std::expected<Permission, json::ReadError> decode_permission(std::string_view text);
std::expected<std::vector<Permission>, json::ReadError> decode_permission_list(
    std::string_view text);
std::expected<PermissionInfo, json::ReadError> decode_permission_info(std::string_view text);
std::expected<PermissionGroup, json::ReadError> decode_permission_group(std::string_view text);
std::expected<std::vector<PermissionInfo>, json::ReadError> decode_permission_info_list(
    std::string_view text);
std::expected<std::vector<PermissionGroup>, json::ReadError> decode_permission_group_list(
    std::string_view text);
// The reply of `GET /api/permissions`; an unknown key anywhere fails the whole reply.
std::expected<PermissionsResponse, json::ReadError> decode_permissions_response(
    std::string_view body);

}  // namespace zun::records
