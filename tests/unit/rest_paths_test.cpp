#include "client/rest_paths.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace zun::client::rest {
namespace {

TEST(RestPaths, IdentifierIsOneEncodedSegment) {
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
  };
  for (const auto& [id, path] : cases) EXPECT_EQ(role_path(id), path) << id;
}

TEST(RestPaths, UserPathsWrapTheSameSegment) {
  EXPECT_EQ(user_path("u/1"), "/api/users/u%2F1");
  EXPECT_EQ(user_role_path(".."), "/api/users/%2E%2E/role");
  EXPECT_EQ(user_role_path("42"), "/api/users/42/role");
}

// "/api/roles/" would name the whole collection.
TEST(RestPaths, EmptyIdGivesNoPath) {
  EXPECT_EQ(role_path(""), std::nullopt);
  EXPECT_EQ(user_path(""), std::nullopt);
  EXPECT_EQ(user_role_path(""), std::nullopt);
}

}  // namespace
}  // namespace zun::client::rest
