/*
 * Pins the mapping between permissions and their key texts: the numeric value of a permission is
 * its index in all_permissions, and formatting followed by parsing gives the same permission back.
 * Refused texts must come back unchanged in the error.
 */
#include "zun/records/permission.h"

#include <gtest/gtest.h>

namespace zun::records {
namespace {

TEST(Permission, EveryKeyRoundTripsInDeclarationOrder) {
  ASSERT_EQ(all_permissions.size(), 26u);
  for (std::size_t i = 0; i < all_permissions.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(all_permissions[i]), i);
    std::string text;
    format_permission(all_permissions[i], text);
    auto parsed = parse_permission(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, all_permissions[i]);
  }
  EXPECT_EQ(parse_permission("devices:read"), Permission::kDevicesRead);
  EXPECT_EQ(parse_permission("journal:read"), Permission::kJournalRead);
  EXPECT_EQ(parse_permission("server:config:update"), Permission::kServerConfigUpdate);
  EXPECT_EQ(permission_key(Permission::kSchedulerControl), "scheduler:control");
}

TEST(Permission, RefusalKeepsTheTextUnchanged) {
  using namespace std::string_view_literals;
  // Matching is exact, without case folding or trimming. The sv suffix on the last text keeps its
  // embedded zero byte; a plain literal would end there and equal the valid key.
  for (std::string_view text : std::initializer_list<std::string_view>{
           "Devices:Read"sv, "DEVICES:READ", "devices:read ", " devices:read", "", "devices:write",
           "server:config", "devices:readx", "devices:read\0"sv}) {
    auto parsed = parse_permission(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text, text);
  }
  EXPECT_EQ(unknown_permission_error("devices:write").message, "unknown permission: devices:write");
}

}  // namespace
}  // namespace zun::records
