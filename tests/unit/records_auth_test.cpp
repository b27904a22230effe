/*
 * Checks how permissions, roles, users and login replies are read from JSON, mainly through the
 * exact error and where it is placed. Records may be objects with named members or arrays of
 * values in declaration order, and both forms appear in the tables. Tables run through check_cases
 * show whether a text is accepted; separate decodes then look at the values that came out.
 */
#include "zun/records/auth.h"

#include <gtest/gtest.h>

#include "records_case.h"
#include "zun/records/permission_json.h"

namespace zun::records {
namespace {

using testing::Case;
using testing::check_cases;

// Keeps its quotation marks so that it can be spliced into the texts as a JSON string.
const std::string kT = "\"2024-05-01T10:00:00Z\"";

TEST(Permission, JsonFormAndCatalogueRecords) {
  check_cases(decode_permission,
              {
                  {R"("devices:read")", ""},
                  {R"("\u0064evices:read")", ""},
                  {R"("Devices:Read")", "unknown permission: Devices:Read at line 1 column 14"},
                  {"7", "invalid type: integer `7`, expected a string at line 1 column 1"},
              });
  check_cases(
      decode_permission_info,
      {
          {R"({"key":"devices:reed","category":"a","description":"b"})",
           "unknown permission: devices:reed at line 1 column 21"},
          {R"({"key":7,"category":"a","description":"b"})",
           "invalid type: integer `7`, expected a string at line 1 column 8"},
          // The key fails at once, before the missing fields are looked for; the
          // refusal is placed where the record stops, after its `}`.
          {R"({"key":"x"})", "unknown permission: x at line 1 column 11"},
          {R"(["roles:read","c"])",
           "invalid length 2, expected struct PermissionInfo with 3 elements at line 1 column 18"},
      });
  // Inside a list the refusal lands after the list's `]`, or after the comma that
  // the list's end step consumed when more elements follow.
  check_cases(decode_permission_list,
              {
                  {R"(["journal:read","devices:read"])", ""},
                  {R"(["devices:read","x"])", "unknown permission: x at line 1 column 20"},
                  {R"(["x", "devices:read"])", "unknown permission: x at line 1 column 6"},
              });
  // A missing member is known only once its record closes, so column 36 is that record's `}` and
  // not the `]` of the list.
  check_cases(decode_permission_info_list,
              {
                  {"[]", ""},
                  {R"([{"key":"roles:read","category":"c","description":"d"}])", ""},
                  {R"([{"key":"roles:read","category":"c"}])",
                   "missing field `description` at line 1 column 36"},
              });
  check_cases(decode_permission_group_list,
              {
                  {R"([{"category":"c","permissions":[]}])", ""},
                  {R"([{"category":"c"}])", "missing field `permissions` at line 1 column 17"},
              });
  // The last row reaches its bad key through a group and a permission record that are both arrays.
  // At the top, `[]` is refused for its length and not for its type.
  check_cases(
      decode_permissions_response,
      {
          {R"({"groups":[]})", ""},
          {R"({"groups":[{"category":"Устройства","permissions":[]}]})", ""},
          {"{}", "missing field `groups` at line 1 column 2"},
          {"[]",
           "invalid length 0, expected struct PermissionsResponse with 1 element at line 1 column "
           "2"},
          {R"({"groups":[{"category":"c"}]})", "missing field `permissions` at line 1 column 27"},
          {R"({"groups":[["c",[["journal:reed","c","d"]]]]})", "unknown permission: journal:reed"},
      });
  const auto catalogue = decode_permissions_response(
      R"({"groups":[{"category":"Журнал","permissions":[{"key":"journal:read","category":"Журнал","description":"Чтение"}]},{"category":"x","permissions":[]}]})");
  ASSERT_TRUE(catalogue);
  // Fatal, because the next check indexes into groups.
  ASSERT_EQ(catalogue->groups.size(), 2u);
  EXPECT_EQ(catalogue->groups[0].permissions[0],
            (PermissionInfo{Permission::kJournalRead, "Журнал", "Чтение"}));

  std::string out;
  format_permission_json(Permission::kServerConfigUpdate, out);
  EXPECT_EQ(out, R"("server:config:update")");
}

TEST(Role, KindsOfEveryField) {
  // Description, permissions and is_system may be missing, but a null for either of the last two
  // is a type error. In an array they are filled in when the values run out, so ["r","n"] passes
  // over positions 2 to 4 and fails at created_at with length 5, the same as an array that spells
  // them out. Without a name the count stops at 1.
  check_cases(
      decode_role,
      {
          {"{\"id\":\"r\",\"name\":\"n\",\"created_at\":" + kT + ",\"updated_at\":" + kT + "}", ""},
          {"{\"_id\":{\"$oid\":[1]},\"id\":\"r\",\"name\":\"n\",\"created_at\":" + kT +
               ",\"updated_at\":" + kT + "}",
           ""},
          {"{\"id\":\"r\",\"name\":\"n\",\"created_at\":" + kT + "}", "missing field `updated_at`"},
          {"{\"id\":\"r\",\"created_at\":" + kT + "}", "missing field `name`"},
          {"{\"id\":\"r\",\"name\":\"n\",\"is_system\":null}",
           "invalid type: null, expected a boolean"},
          {"{\"id\":\"r\",\"name\":\"n\",\"permissions\":null}",
           "invalid type: null, expected a sequence"},
          {"{\"id\":\"r\",\"name\":\"n\",\"permissions\":[\"roles:rule\"]}",
           "unknown permission: roles:rule at line 1 column 49"},
          {R"(["r"])", "invalid length 1, expected struct Role with 7 elements at line 1 column 5"},
          {R"(["r","n"])", "invalid length 5, expected struct Role with 7 elements"},
          {R"(["r","n",null,[],false])", "invalid length 5, expected struct Role with 7 elements"},
          {"[\"r\",\"n\",null,[],false," + kT + "]",
           "invalid length 6, expected struct Role with 7 elements"},
          {"[\"r\",\"n\",null,[],false," + kT + "," + kT + "]", ""},
          {R"("admin")", "invalid type: string \"admin\", expected struct Role at line 1 column 7"},
      });
  const auto role = decode_role(
      "{\"id\":\"r\",\"name\":\"n\",\"permissions\":[\"devices:read\",\"devices:read\"],"
      "\"created_at\":" +
      kT + ",\"updated_at\":" + kT + "}");
  ASSERT_TRUE(role);
  // A repeated permission is kept twice; the list is not treated as a set.
  EXPECT_EQ(role->permissions,
            (std::vector<Permission>{Permission::kDevicesRead, Permission::kDevicesRead}));
  EXPECT_EQ(role->description, std::nullopt);
  EXPECT_FALSE(role->is_system);

  // The second role lacks created_at, and that refuses the whole list.
  check_cases(decode_role_list,
              {
                  {"[]", ""},
                  {"[{\"id\":\"r\",\"name\":\"n\",\"created_at\":" + kT + ",\"updated_at\":" + kT +
                       "},{\"id\":\"s\",\"name\":\"m\",\"updated_at\":" + kT + "}]",
                   "missing field `created_at`"},
              });
}

TEST(Role, MatchRoleField) {
  EXPECT_EQ(match_role_field("id"), RoleField::id);
  EXPECT_EQ(match_role_field("updated_at"), RoleField::updated_at);
  EXPECT_EQ(match_role_field("is_system"), RoleField::is_system);
  // Names must match in full: a different case, a trailing blank or a missing last letter gives no
  // field.
  for (std::string_view key : {"_id", "ID", "name ", "", "permission"})
    EXPECT_EQ(match_role_field(key), std::nullopt) << key;
}

TEST(UserRecords, InfoSummaryAndList) {
  // In the array form display_name has to be present, if only as null: two values stop at length
  // 2. The members after created_at may be left off, so four values are enough. The duplicate is
  // reported at the end of the second key, column 44, even though the first value was null.
  check_cases(
      decode_user_info,
      {
          {"[\"u\",\"name\",null," + kT + "]", ""},
          {R"(["u","name",null])", "invalid length 3, expected struct UserInfo with 7 elements"},
          {R"(["u","name"])", "invalid length 2, expected struct UserInfo with 7 elements"},
          {"{\"id\":\"u\",\"display_name\":null,\"display_name\":\"x\"}",
           "duplicate field `display_name` at line 1 column 44"},
      });
  // The object may leave out its optional members, but the array may not: six values are refused
  // although the seventh could be null.
  check_cases(
      decode_user_summary,
      {
          {"{\"id\":\"u\",\"username\":\"n\",\"created_at\":" + kT + ",\"updated_at\":" + kT + "}",
           ""},
          {"[\"u\",\"n\",null," + kT + "," + kT + ",null]",
           "invalid length 6, expected struct UserSummary with 7 elements"},
      });
  // Has a role_id and no display_name, so the value checks below see one optional that is set and
  // one that is not.
  const std::string summary = "{\"id\":\"u\",\"username\":\"n\",\"created_at\":" + kT +
                              ",\"updated_at\":" + kT + ",\"role_id\":\"r\"}";
  // An empty second user fails on id, the first required member, and the valid user before it does
  // not save the list.
  check_cases(decode_user_list_response,
              {
                  {"{\"users\":[" + summary + "],\"total\":1}", ""},
                  {"{\"users\":[" + summary + ",{}],\"total\":2}", "missing field `id`"},
                  {"{\"users\":[]}", "missing field `total`"},
              });
  // Here total comes before users: members of an object may arrive in any order.
  const auto list = decode_user_list_response("{\"total\":1,\"users\":[" + summary + "]}");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->users[0].role_id, "r");
  EXPECT_EQ(list->users[0].display_name, std::nullopt);
}

TEST(AuthResponse, NestedUserInEitherForm) {
  // All seven values of a user in declaration order, placed inside a reply that is itself an
  // object.
  const std::string user_array =
      "[\"u\",\"admin\",\"Админ\"," + kT + ",null,null,[\"users:manage\"]]";
  const auto auth = decode_auth_response("{\"token\":\"t.k.n\",\"user\":" + user_array +
                                         ",\"expires_at\":\"2024-05-01T15:00:00+05:00\"}");
  ASSERT_TRUE(auth) << auth.error().display();
  EXPECT_EQ(auth->token, "t.k.n");
  EXPECT_EQ(auth->user.display_name, "Админ");
  EXPECT_EQ(auth->user.permissions, std::vector<Permission>{Permission::kUsersManage});
  // 15:00 at +05:00 is 10:00 UTC, so the offset is applied and not kept.
  EXPECT_EQ(auth->expires_at, (Instant{1714557600, 0}));

  // An unknown permission deep inside the user fails the whole reply.
  check_cases(decode_auth_response,
              {
                  {"{\"token\":\"t\",\"user\":{\"id\":\"u\",\"username\":\"a\",\"created_at\":" +
                       kT + ",\"permissions\":[\"x:y\"]},\"expires_at\":" + kT + "}",
                   "unknown permission: x:y"},
                  {"{\"token\":\"t\",\"expires_at\":" + kT + "}", "missing field `user`"},
              });
}

}  // namespace
}  // namespace zun::records
