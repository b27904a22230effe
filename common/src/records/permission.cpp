/*
 * Maps permissions to their text keys and back, with kPermissionKeys indexed by the enumerator's
 * value.
 */
#include "zun/records/permission.h"

namespace zun::records {

namespace {

// Relies on the enumerators running from 0 to kPermissionCount - 1 without gaps.
constexpr std::array<Permission, kPermissionCount> make_all() {
  std::array<Permission, kPermissionCount> all{};
  for (std::size_t i = 0; i < kPermissionCount; ++i) all[i] = static_cast<Permission>(i);
  return all;
}

}  // namespace

const std::array<Permission, kPermissionCount> all_permissions = make_all();

Error unknown_permission_error(std::string_view text) {
  return Error("unknown permission: " + std::string(text));
}

// The match is exact, case included; a refusal carries its own copy of the text.
std::expected<Permission, UnknownPermission> parse_permission(std::string_view text) {
  for (std::size_t i = 0; i < kPermissionCount; ++i)
    if (kPermissionKeys[i] == text) return static_cast<Permission>(i);
  return std::unexpected(UnknownPermission{std::string(text)});
}

void format_permission(Permission p, std::string& out) {
  out += permission_key(p);
}

}  // namespace zun::records
