#include "zun/secrets.h"

#include <gtest/gtest.h>

namespace zun::secrets {
namespace {

constexpr AddressKind kMongo = AddressKind::kConnectionString;
constexpr AddressKind kUrl = AddressKind::kUrl;

TEST(MaskAddress, HidesThePasswordWhereverTheHostsBegin) {
  struct Case {
    AddressKind kind;
    std::string_view address;
    std::string_view shown;
  } cases[] = {
      {kUrl, "http://127.0.0.1:3700", "http://127.0.0.1:3700"},
      {kUrl, "http://ops@127.0.0.1:3700/", "http://ops@127.0.0.1:3700/"},
      {kUrl, "http://ops:s3cret@127.0.0.1:3700/", "http://ops:***@127.0.0.1:3700/"},
      // The password holds what would end the host part for a URL parser.
      {kUrl, "http://user:top/secret@127.0.0.1:1", "http://user:***@127.0.0.1:1"},
      {kUrl, "http://user:top?secret@127.0.0.1:1/x", "http://user:***@127.0.0.1:1/x"},
      {kUrl, "http://user:top#secret@127.0.0.1:1", "http://user:***@127.0.0.1:1"},
      {kUrl, "http://user:p@ss@h:1", "http://user:***@h:1"},
      // A MongoDB driver ends its hosts at "/" only.
      {kMongo, "mongodb://admin:a?b@h:1/zun", "mongodb://admin:***@h:1/zun"},
      {kMongo, "mongodb://admin:a?b/c@127.0.0.1:1/zun", "mongodb://admin:***@127.0.0.1:1/zun"},
      {kMongo, "mongodb://admin:x@MySecretPass@127.0.0.1:1/", "mongodb://admin:***@127.0.0.1:1/"},
      {kMongo, "mongodb://a:b/c@d@h/zun", "mongodb://a:***@h/zun"},
      // The user name itself runs into a delimiter: nothing of the user information shows.
      {kMongo, "mongodb://ad/min:pw@h/zun", "mongodb://***@h/zun"},
      {kUrl, "http://ad?min:pw@h", "http://***@h"},
      // No password: unchanged, an "@" in the options or path included.
      {kMongo, "mongodb://host/db?appName=a@b", "mongodb://host/db?appName=a@b"},
      {kMongo, "mongodb://user@host/zun", "mongodb://user@host/zun"},
      {kUrl, "http://127.0.0.1/a@b", "http://127.0.0.1/a@b"},
      {kUrl, "", ""},
      {kUrl, "not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_address(c.address, c.kind), c.shown) << c.address;
}

TEST(MaskPasswordIn, QuotedOrAsUserInformationInAnyCase) {
  struct Case {
    std::string_view address;
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"mongodb://admin:S3cr%40t@host/zun",
       "Error parsing URI: 'mongodb://ADMIN:s3CR%40T@HOST/zun'",
       "Error parsing URI: 'mongodb://admin:***@host/zun'"},
      {"mongodb://admin:S3cr%40t@host/zun", "Password \"s3cr@t\", 'S3CR%40T'",
       "Password \"***\", '***'"},
      {"mongodb://admin:MySecret@host/zun", "[Failed to resolve 'mysecret@host']",
       "[Failed to resolve 'mysecret@host']"},
      {"mongodb://admin:MySecret@host/zun", "seen admin:mysecret@host", "seen admin:***@host"},
      // The start of a password taken for a port, as the driver quotes a host.
      {"mongodb://localhost:4321/x@h", "hello on 'localhost:4321'", "hello on 'localhost:***'"},
      // The whole user information when the user name cannot be told apart.
      {"mongodb://ad/min:pw@h/zun", "no host in 'mongodb://ad/min:PW@h/zun' at //ad/min:pw@",
       "no host in 'mongodb://***@h/zun' at //***@"},
      // A bare occurrence may be the message's own words.
      {"mongodb://u:pass@h/", "does not accept a password", "does not accept a password"},
      {"mongodb://user@host", "user@host", "user@host"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mask_password_in(c.text, c.address, kMongo), c.shown) << c.text;
}

TEST(HasUnescapedAt, MoreThanOneAtAheadOfTheHosts) {
  const std::pair<std::string_view, bool> cases[] = {
      {"mongodb://admin:x@MySecretPass@127.0.0.1:1/", true},
      {"mongodb://admin@x@127.0.0.1:1/", true},
      {"mongodb://admin:x%40y@127.0.0.1:1/", false},
      {"mongodb://admin:xy@127.0.0.1:1/?appName=a@b", false},
      {"mongodb://127.0.0.1:1/zun?appName=a@b@c", false},
      {"mongodb://127.0.0.1:1", false},
  };
  for (auto [uri, refused] : cases) EXPECT_EQ(has_unescaped_at(uri, kMongo), refused) << uri;
}

}  // namespace
}  // namespace zun::secrets
