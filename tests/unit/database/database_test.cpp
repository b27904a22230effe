#include "database/database.h"

#include <gtest/gtest.h>

namespace zun::database {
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
  EXPECT_EQ(mask_password_in("Error parsing URI: 'mongodb://admin:s3cr%40t@host/zun'", uri),
            "Error parsing URI: 'mongodb://admin:***@host/zun'");
  EXPECT_EQ(mask_password_in("Password \"s3cr@t\" must not have unescaped chars, 's3cr%40t'", uri),
            "Password \"***\" must not have unescaped chars, '***'");
  EXPECT_EQ(mask_password_in("seen admin:s3cr%40t@host", uri), "seen admin:***@host");
  // The driver's own words are no quote of the password: masking "pass" in them would
  // leave "***word" and so tell the password.
  EXPECT_EQ(mask_password_in("'MONGODB-X509' authentication mechanism does not accept a password",
                             "mongodb://u:pass@h/?authMechanism=MONGODB-X509"),
            "'MONGODB-X509' authentication mechanism does not accept a password");
  EXPECT_EQ(mask_password_in("nothing secret here", uri), "nothing secret here");
  EXPECT_EQ(mask_password_in("user@host", "mongodb://user@host"), "user@host");
}

}  // namespace
}  // namespace zun::database
