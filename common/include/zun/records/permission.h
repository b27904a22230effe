// The permission catalogue: the 26 rights a role can grant, each named by a fixed key
// text. One table of key texts serves every form (the JSON form in permission_json.h,
// the BSON form of stored role documents in permission_bson.h); a text outside the table
// is refused with the text it carried.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zun/error.h"

namespace zun::records {

// Declaration order matters: it is the order of `all_permissions` and of the
// administrator role that bootstrap-admin stores.
enum class Permission : std::uint8_t {
  kDevicesRead,
  kDevicesCreate,
  kDevicesUpdate,
  kDevicesDelete,
  kDevicesImport,
  kFacilitiesRead,
  kFacilitiesCreate,
  kFacilitiesUpdate,
  kFacilitiesDelete,
  kSchedulesRead,
  kSchedulesCreate,
  kSchedulesUpdate,
  kSchedulesDelete,
  kSchedulesRun,
  kSchedulerControl,
  kReadingsRead,
  kReadingsExport,
  kArchivesRead,
  kArchivesDelete,
  kUsersRead,
  kUsersManage,
  kRolesRead,
  kRolesManage,
  kJournalRead,
  kServerConfigRead,
  kServerConfigUpdate,
};

inline constexpr std::size_t kPermissionCount = 26;

inline constexpr std::array<std::string_view, kPermissionCount> kPermissionKeys = {
    "devices:read",       "devices:create",       "devices:update",    "devices:delete",
    "devices:import",     "facilities:read",      "facilities:create", "facilities:update",
    "facilities:delete",  "schedules:read",       "schedules:create",  "schedules:update",
    "schedules:delete",   "schedules:run",        "scheduler:control", "readings:read",
    "readings:export",    "archives:read",        "archives:delete",   "users:read",
    "users:manage",       "roles:read",           "roles:manage",      "journal:read",
    "server:config:read", "server:config:update",
};

// Every permission in declaration order.
extern const std::array<Permission, kPermissionCount> all_permissions;

constexpr std::string_view permission_key(Permission p) {
  return kPermissionKeys[static_cast<std::size_t>(p)];
}

// The refusal of parse_permission: the whole text it was given, unchanged.
struct UnknownPermission {
  std::string text;
};

// "unknown permission: <text>", the message every reader reports for a refused key.
Error unknown_permission_error(std::string_view text);

// Exact byte comparison with the key texts: no trimming, no case folding.
std::expected<Permission, UnknownPermission> parse_permission(std::string_view text);

// Appends the key text, the display form of a permission.
void format_permission(Permission p, std::string& out);

}  // namespace zun::records
