/*
 * Checks how the REST client describes its calls: path building from identifiers, the method and
 * token flag of request types, and the bodies and replies they encode and decode. Requests on a
 * fixed address expose path as a value, while those on one role or user build it from the
 * identifier.
 */
#include "client/rest_api.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace zun::client::rest {
namespace {

TEST(RestPaths, IdentifierIsOneEncodedSegment) {
  // An identifier must not add segments, a query or a fragment to the path. Dots stay literal in
  // longer text, so "../users" only has its slash encoded, but a lone "." or ".." is encoded whole
  // because it would otherwise be a relative path step. Non-ASCII text is encoded per UTF-8 byte:
  // four Cyrillic letters give eight escapes.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6", "/api/roles/6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6"},
      {"a.b_c~d", "/api/roles/a.b_c~d"},
      {"../users", "/api/roles/..%2Fusers"},
      {"..", "/api/roles/%2E%2E"},
      {".", "/api/roles/%2E"},
      {"...", "/api/roles/..."},
      {"x?admin=1#f", "/api/roles/x%3Fadmin%3D1%23f"},
      {"a b%", "/api/roles/a%20b%25"},
      {"роль", "/api/roles/%D1%80%D0%BE%D0%BB%D1%8C"},
      {"", "/api/roles/"},
  };
  for (const auto& [id, path] : cases) EXPECT_EQ(role_path(id), path) << id;
}

TEST(RestPaths, UserPathsWrapTheSameSegment) {
  EXPECT_EQ(user_path("u/1"), "/api/users/u%2F1");
  EXPECT_EQ(user_role_path(".."), "/api/users/%2E%2E/role");
  EXPECT_EQ(user_role_path("42"), "/api/users/42/role");
}

TEST(RestRequests, MethodsPathsAndTokens) {
  EXPECT_EQ(GetStatus::path, "/api/status");
  EXPECT_FALSE(GetStatus::with_token);
  EXPECT_EQ(Login::method, HttpMethod::kPost);
  EXPECT_FALSE(Login::with_token);
  EXPECT_TRUE(ListDevices::with_token);
  EXPECT_EQ(ImportDevicesXls::path, "/api/devices/import-xls");
  EXPECT_EQ(UpdateRole::method, HttpMethod::kPatch);
  EXPECT_EQ(UpdateRole::path("r/1"), "/api/roles/r%2F1");
  EXPECT_EQ(DeleteUser::method, HttpMethod::kDelete);
  EXPECT_EQ(SetUserRole::method, HttpMethod::kPut);
  EXPECT_EQ(SetUserRole::path("u"), "/api/users/u/role");
  EXPECT_EQ(UpdateUser::path("u"), "/api/users/u");
}

TEST(RestRequests, BodiesAndReplies) {
  EXPECT_EQ(body_of<SetUserRole>({}), R"({"role_id":null})");
  EXPECT_EQ(body_of<ImportDevices>({}), "[]");
  records::Facility f;
  f.name = "n";
  // The single-object body serves as the expected element, so the import check does not depend on
  // which fields a facility writes.
  const std::string one = body_of<CreateFacility>(f);
  EXPECT_EQ(body_of<ImportFacilities>({f, f}), "[" + one + "," + one + "]");

  const auto status = GetStatus::decode_reply(
      R"({"version":"1.0","uptime_secs":5,"active_connections":0,"devices_total":2,"devices_online":1})");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->devices_total, 2u);
  EXPECT_TRUE(ListRoles::decode_reply("[]"));
  EXPECT_FALSE(ListPermissions::decode_reply("{}"));
}

}  // namespace
}  // namespace zun::client::rest
