#include "database/password.h"

#include <gtest/gtest.h>

namespace zun::database {
namespace {

bool is_bcrypt_base64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '/';
}

TEST(Password, HashIsBcrypt2bCost12AndVerifies) {
  auto hash = hash_password("секрет42");
  ASSERT_TRUE(hash) << hash.error().message;
  ASSERT_EQ(hash->size(), 60u);
  EXPECT_TRUE(hash->starts_with("$2b$12$"));
  for (char c : hash->substr(7)) EXPECT_TRUE(is_bcrypt_base64(c)) << *hash;
  EXPECT_TRUE(verify_password("секрет42", *hash));
  EXPECT_FALSE(verify_password("секрет43", *hash));
  EXPECT_FALSE(verify_password("", *hash));
}

TEST(Password, EachHashHasItsOwnSalt) {
  auto first = hash_password("same password");
  auto second = hash_password("same password");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->substr(7, 22), second->substr(7, 22));
  EXPECT_TRUE(verify_password("same password", *second));
}

TEST(Password, KnownVectorAndMalformedHashes) {
  // A published bcrypt test vector, so the hash is the standard one, not merely self-consistent.
  EXPECT_TRUE(
      verify_password("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
  EXPECT_FALSE(
      verify_password("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeX"));
  for (std::string_view bad : {"", "*0", "plain", "$2b$12$short", "$1$abc$def"})
    EXPECT_FALSE(verify_password("x", bad)) << bad;
}

TEST(Password, NulInsidePasswordIsRefusedNotTruncated) {
  auto hash = hash_password(std::string_view("abc\0def", 7));
  ASSERT_FALSE(hash);
  EXPECT_EQ(hash.error().message, "password contains a NUL character");
}

}  // namespace
}  // namespace zun::database
