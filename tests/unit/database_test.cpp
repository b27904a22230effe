#include "admin/database.h"

#include <gtest/gtest.h>

namespace zun::admin {
namespace {

TEST(ConnectionStringMask, HidesOnlyThePassword) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mongodb://127.0.0.1:27017", "mongodb://127.0.0.1:27017"},
      {"mongodb://user@host/zun", "mongodb://user@host/zun"},
      {"mongodb://user:pass@host", "mongodb://user:***@host"},
      {"mongodb://user:pass@h1:27017,h2:27018/zun?authSource=admin",
       "mongodb://user:***@h1:27017,h2:27018/zun?authSource=admin"},
      {"mongodb+srv://admin:s3cr%40t@cluster.example.net/?retryWrites=true",
       "mongodb+srv://admin:***@cluster.example.net/?retryWrites=true"},
      {"mongodb://user:a-very-long-password-indeed@host", "mongodb://user:***@host"},
      {"mongodb://user:@host", "mongodb://user:***@host"},
      {"mongodb://user:pa:ss@host", "mongodb://user:***@host"},
      // Unescaped '@' and '/' in a password: still hidden, never shown in part.
      {"mongodb://user:p@ss@host/db", "mongodb://user:***@host/db"},
      {"mongodb://user:pa/ss@host/db", "mongodb://user:***@host/db"},
      {"mongodb://host/db?appName=a@b", "mongodb://host/db?appName=a@b"},
      {"user:pass@host", "user:***@host"},
      {"", ""},
  };
  for (auto [uri, shown] : cases) EXPECT_EQ(mask_connection_string(uri), shown) << uri;
}

TEST(ConnectionStringMask, DriverMessagesLoseThePassword) {
  const std::string_view uri = "mongodb://admin:s3cr%40t@host/zun";
  EXPECT_EQ(mask_password_in("bad uri mongodb://admin:s3cr%40t@host/zun, and s3cr@t", uri),
            "bad uri mongodb://admin:***@host/zun, and ***");
  EXPECT_EQ(mask_password_in("nothing secret here", uri), "nothing secret here");
  EXPECT_EQ(mask_password_in("user@host", "mongodb://user@host"), "user@host");
}

}  // namespace
}  // namespace zun::admin
