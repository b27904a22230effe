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
      {kUrl, "http://ad min?x:pw@h", "http://***@h"},
      // No password: unchanged, an "@" in the options or path included.
      {kMongo, "mongodb://host/db?appName=a@b", "mongodb://host/db?appName=a@b"},
      {kMongo, "mongodb://user@host/zun", "mongodb://user@host/zun"},
      {kUrl, "http://127.0.0.1/a@b", "http://127.0.0.1/a@b"},
      {kUrl, "", ""},
      {kUrl, "not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_address(c.address, c.kind), c.shown) << c.address;
}

// An address that reads as a URL keeps its path, query and fragment: an "@" there ends no
// user information. One that does not read so (a port that is no number, a host with a
// space) is masked as above.
TEST(MaskAddress, AUrlShowsAllButItsPassword) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:1/p@x", "http://127.0.0.1:1/p@x"},
      {"http://127.0.0.1:1/?q=a:b@c", "http://127.0.0.1:1/?q=a:b@c"},
      {"http://127.0.0.1:1#a:b@c", "http://127.0.0.1:1#a:b@c"},
      {"http://user:pw@127.0.0.1:1/a@b", "http://user:***@127.0.0.1:1/a@b"},
      {"https://user:pw@host.example/?q=a:b@c#d:e@f",
       "https://user:***@host.example/?q=a:b@c#d:e@f"},
      {"http://[::1]:1/p@x", "http://[::1]:1/p@x"},
      {"http://[::1]/?q=a:b@c", "http://[::1]/?q=a:b@c"},
      {"http://user:pw@[::1]:1/a@b", "http://user:***@[::1]:1/a@b"},
      {"http://user:pw@[fe80::1%25eth0]:8080/a:b@c", "http://user:***@[fe80::1%25eth0]:8080/a:b@c"},
      {"http://user@[::1]:1/a:b@c", "http://user@[::1]:1/a:b@c"},
      {"http://user:p@ss@h:1/x@y", "http://user:***@h:1/x@y"},
      {"http://user:@h/x@y", "http://user:***@h/x@y"},
      {"http://ad?min:pw@h", "http://ad?min:pw@h"},
      // Not a URL: a port beyond 65535, an unclosed bracket, no host.
      {"http://user:99999/x@h", "http://user:***@h"},
      {"http://user:pw@[::1/a@b", "http://user:***@[::1/a@b"},
      {"http://user:pw@/a@b", "http://user:***@/a@b"},
  };
  for (auto [address, shown] : cases) EXPECT_EQ(mask_address(address, kUrl), shown) << address;
}

// The options that carry secrets are masked like the password, their names in any case,
// percent-encoded or not; the session token inside authMechanismProperties too, wherever
// it stands among the properties. Every other option shows as given.
TEST(MaskAddress, ConnectionStringOptionsThatCarrySecrets) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"mongodb://h/?tlsCertificateKeyFilePassword=abc&appName=x",
       "mongodb://h/?tlsCertificateKeyFilePassword=***&appName=x"},
      {"mongodb://u:p@h:1/db?TLSCERTIFICATEKEYFILEPASSWORD=a%26b",
       "mongodb://u:***@h:1/db?TLSCERTIFICATEKEYFILEPASSWORD=***"},
      {"mongodb://h/?proxyHost=p&proxyPassword=s3cret&proxyUsername=u",
       "mongodb://h/?proxyHost=p&proxyPassword=***&proxyUsername=u"},
      {"mongodb://h/?sslclientcertificatekeypassword=x=y&tls=true",
       "mongodb://h/?sslclientcertificatekeypassword=***&tls=true"},
      {"mongodb://h/?proxy%50assword=x", "mongodb://h/?proxy%50assword=***"},
      {"mongodb://h/?proxyPassword=", "mongodb://h/?proxyPassword=***"},
      {"mongodb://h1,h2/?proxyPassword=a&proxyPassword=b",
       "mongodb://h1,h2/?proxyPassword=***&proxyPassword=***"},
      {"mongodb://h/?authMechanism=MONGODB-AWS&authMechanismProperties=SERVICE_NAME:a,"
       "AWS_SESSION_TOKEN:tok/en+=,X:y",
       "mongodb://h/?authMechanism=MONGODB-AWS&authMechanismProperties=SERVICE_NAME:a,"
       "AWS_SESSION_TOKEN:***,X:y"},
      {"mongodb://h/?AUTHMECHANISMPROPERTIES=aws_session_token:t:u",
       "mongodb://h/?AUTHMECHANISMPROPERTIES=aws_session_token:***"},
      {"mongodb://h/?authMechanismProperties=AWS_SESSION_TOKEN%3Atok%2CSERVICE_NAME%3Ax",
       "mongodb://h/?authMechanismProperties=AWS_SESSION_TOKEN%3A***%2CSERVICE_NAME%3Ax"},
      {"mongodb://h/?authMechanismProperties=SERVICE_NAME:AWS_SESSION_TOKEN",
       "mongodb://h/?authMechanismProperties=SERVICE_NAME:AWS_SESSION_TOKEN"},
      // A password holding "?" and the options' names: only the options that follow the
      // user information are options.
      {"mongodb://u:a?proxyPassword=b@h/?proxyPassword=c", "mongodb://u:***@h/?proxyPassword=***"},
      {"mongodb://us?er@h/?proxyPassword=c", "mongodb://us?er@h/?proxyPassword=***"},
      {"mongodb://h/?appName=proxyPassword=x&replicaSet=rs&proxyPasswords=y",
       "mongodb://h/?appName=proxyPassword=x&replicaSet=rs&proxyPasswords=y"},
      {"mongodb://h/proxyPassword=x", "mongodb://h/proxyPassword=x"},
  };
  for (auto [address, shown] : cases) EXPECT_EQ(mask_address(address, kMongo), shown) << address;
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
      // A secret option's value, with the address or quoted on its own.
      {"mongodb://h/?proxyPassword=S%40cret&appName=a",
       "Error parsing URI: 'mongodb://H/?proxyPassword=S%40cret&appName=a'",
       "Error parsing URI: 'mongodb://h/?proxyPassword=***&appName=a'"},
      {"mongodb://h/?proxyPassword=S%40cret", "value \"s@cret\" refused; 'S%40CRET'",
       "value \"***\" refused; '***'"},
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
