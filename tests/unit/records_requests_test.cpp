/*
 * Compares the JSON bodies of login, role and user requests byte by byte, so field order, spacing,
 * escapes and nulls are all fixed. Each case passes an encoder and a request to written, which
 * returns just the text the encoder added.
 */
#include "zun/records/requests.h"

#include <gtest/gtest.h>

namespace zun::records {
namespace {

template <class R>
std::string written(void (*encode)(const R&, std::string&), const R& request) {
  // Starting from a non-empty string proves that encoders append instead of overwriting; the 7
  // below is the length of this prefix.
  std::string out = "prefix:";
  encode(request, out);
  EXPECT_TRUE(out.starts_with("prefix:"));
  return out.substr(7);
}

TEST(RequestBodies, ExactBytes) {
  EXPECT_EQ(written(encode_login_request, LoginRequest{"admin", "pa\"ss\\\x01\n"}),
            R"({"username":"admin","password":"pa\"ss\\\u0001\n"})");
  EXPECT_EQ(written(encode_create_role_request, CreateRoleRequest{"Операторы", std::nullopt, {}}),
            R"({"name":"Операторы","description":null,"permissions":[]})");
  EXPECT_EQ(
      written(encode_create_role_request,
              CreateRoleRequest{"r", "", {Permission::kDevicesRead, Permission::kJournalRead}}),
      R"({"name":"r","description":"","permissions":["devices:read","journal:read"]})");
  // An empty list and an absent one must stay distinct: a present but empty vector is written as
  // [], while nullopt in the next case is written as null.
  EXPECT_EQ(written(encode_update_role_request,
                    UpdateRoleRequest{std::nullopt, std::nullopt, std::vector<Permission>{}}),
            R"({"name":null,"description":null,"permissions":[]})");
  EXPECT_EQ(written(encode_update_role_request, UpdateRoleRequest{}),
            R"({"name":null,"description":null,"permissions":null})");
  EXPECT_EQ(written(encode_update_role_request,
                    UpdateRoleRequest{std::nullopt, std::nullopt,
                                      std::vector<Permission>{Permission::kServerConfigRead}}),
            R"({"name":null,"description":null,"permissions":["server:config:read"]})");
  EXPECT_EQ(written(encode_create_user_request,
                    CreateUserRequest{"ivan", "p", std::nullopt, std::nullopt}),
            R"({"username":"ivan","password":"p","display_name":null,"role_id":null})");
  EXPECT_EQ(written(encode_create_user_request, CreateUserRequest{"ivan", "p", "Иван", "r1"}),
            R"({"username":"ivan","password":"p","display_name":"Иван","role_id":"r1"})");
  // The slash and the 0x7f byte pass through unescaped, unlike the 0x01 byte in the login case. An
  // ordinary literal is used because a raw string would not interpret \x7f.
  EXPECT_EQ(written(encode_update_user_request, UpdateUserRequest{std::nullopt, "new/pw\x7f"}),
            "{\"display_name\":null,\"password\":\"new/pw\x7f\"}");
  EXPECT_EQ(written(encode_set_role_request, SetRoleRequest{}), R"({"role_id":null})");
  EXPECT_EQ(written(encode_set_role_request, SetRoleRequest{"r"}), R"({"role_id":"r"})");
}

}  // namespace
}  // namespace zun::records
