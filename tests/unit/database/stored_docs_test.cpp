#include "database/stored_docs.h"

#include <gtest/gtest.h>

#include <functional>

#include "zun/datetime.h"
#include "zun/records/bson_codec.h"

namespace zun::database {
namespace {

using records::BsonDoc;
using records::Permission;
using records::Role;

// A document built element by element, so keys may repeat and every kind can be stored.
struct Doc {
  BsonDoc doc;
  Doc& text(const char* key, std::string_view v) {
    bson_append_utf8(doc.get(), key, -1, v.data(), static_cast<int>(v.size()));
    return *this;
  }
  Doc& binary(const char* key, std::string_view bytes,
              bson_subtype_t subtype = BSON_SUBTYPE_BINARY) {
    bson_append_binary(doc.get(), key, -1, subtype, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()));
    return *this;
  }
  Doc& null(const char* key) {
    bson_append_null(doc.get(), key, -1);
    return *this;
  }
  Doc& boolean(const char* key, bool v) {
    bson_append_bool(doc.get(), key, -1, v);
    return *this;
  }
  Doc& int32(const char* key, int32_t v) {
    bson_append_int32(doc.get(), key, -1, v);
    return *this;
  }
  Doc& date(const char* key, int64_t ms) {
    bson_append_date_time(doc.get(), key, -1, ms);
    return *this;
  }
  Doc& oid(const char* key) {
    bson_oid_t oid;
    bson_oid_init_from_string(&oid, "0123456789abcdef01234567");
    bson_append_oid(doc.get(), key, -1, &oid);
    return *this;
  }
  Doc& sub(const char* key, const Doc& inner) {
    bson_append_document(doc.get(), key, -1, inner.doc.get());
    return *this;
  }
  Doc& array(const char* key, std::initializer_list<std::string_view> items) {
    bson_t arr;
    bson_append_array_begin(doc.get(), key, -1, &arr);
    int i = 0;
    for (auto item : items) {
      const std::string index = std::to_string(i++);
      bson_append_utf8(&arr, index.c_str(), -1, item.data(), static_cast<int>(item.size()));
    }
    bson_append_array_end(doc.get(), &arr);
    return *this;
  }
  std::string_view bytes() const { return doc.bytes(); }
};

Instant at(std::string_view text) {
  auto t = parse_rfc3339(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(Instant{});
}

// A role document as the server stores it, for the cases to alter one key at a time.
Doc stored_role() {
  Doc d;
  d.oid("_id")
      .text("id", "r-1")
      .text("name", "admin")
      .text("description", "Все права")
      .array("permissions", {"devices:read", "users:manage", "devices:read"})
      .boolean("is_system", true)
      .text("created_at", "2024-05-06T07:08:09.500Z")
      .text("updated_at", "2024-05-06T07:08:09.5+00:00");
  return d;
}

std::string role_error_bytes(std::string_view bytes) {
  auto role = decode_role_bson(bytes);
  return role ? "(read)" : role.error().message;
}

std::string role_error(const Doc& d) {
  return role_error_bytes(d.bytes());
}

TEST(DecodeRoleBson, ReadsAStoredRoleAndSkipsOtherKeys) {
  Doc d = stored_role();
  d.text("extra", "x").int32("extra", 2);  // an unknown key may repeat
  auto role = decode_role_bson(d.bytes());
  ASSERT_TRUE(role) << role.error().message;
  EXPECT_EQ(role->id, "r-1");
  EXPECT_EQ(role->name, "admin");
  EXPECT_EQ(role->description, "Все права");
  EXPECT_EQ(role->permissions,
            (std::vector<Permission>{Permission::kDevicesRead, Permission::kUsersManage,
                                     Permission::kDevicesRead}));
  EXPECT_TRUE(role->is_system);
  EXPECT_EQ(role->created_at, at("2024-05-06T07:08:09.5Z"));
  EXPECT_EQ(role->updated_at, role->created_at);
}

TEST(DecodeRoleBson, DefaultsOfTheOptionalKeys) {
  for (bool null_description : {false, true}) {
    Doc d;
    d.text("id", "r").text("name", "n").text("created_at", "2024-01-01T00:00:00Z");
    if (null_description) d.null("description");
    d.text("updated_at", "2024-01-01T00:00:00Z");
    auto role = decode_role_bson(d.bytes());
    ASSERT_TRUE(role) << role.error().message;
    EXPECT_EQ(role->description, std::nullopt);
    EXPECT_TRUE(role->permissions.empty());
    EXPECT_FALSE(role->is_system);
  }
}

TEST(DecodeRoleBson, TextMayBeAGenericBinaryOfUtf8) {
  Doc d;
  d.binary("id", "r-2")
      .binary("name", "админ")
      .binary("created_at", "2024-01-01T00:00:00Z")
      .text("updated_at", "2024-01-01T00:00:00Z");
  auto role = decode_role_bson(d.bytes());
  ASSERT_TRUE(role) << role.error().message;
  EXPECT_EQ(role->name, "админ");
  EXPECT_EQ(role->created_at, at("2024-01-01T00:00:00Z"));
}

TEST(DecodeRoleBson, Refusals) {
  const Doc base;
  struct Case {
    std::function<void(Doc&)> build;
    std::string message;
  };
  auto with = [](const char* key, std::function<void(Doc&)> put) {
    return [key, put](Doc& d) {
      // Rebuilds the stored role with `key` replaced by whatever `put` appends.
      Doc src = stored_role();
      bson_iter_t it;
      bson_iter_init(&it, src.doc.get());
      while (bson_iter_next(&it)) {
        if (std::string_view(bson_iter_key(&it)) == key)
          put(d);
        else
          bson_append_iter(d.doc.get(), nullptr, 0, &it);
      }
    };
  };
  const Case cases[] = {
      {[](Doc& d) { d.text("created_at", "2024-01-01T00:00:00Z"); }, "missing field `id`"},
      {[](Doc& d) { d.text("id", "r").text("name", "n"); }, "missing field `created_at`"},
      {[](Doc& d) {
         d.text("id", "r").text("name", "n").text("created_at", "2024-01-01T00:00:00Z");
       },
       "missing field `updated_at`"},
      {[](Doc& d) { d.text("id", "r").text("created_at", "2024-01-01T00:00:00Z"); },
       "missing field `name`"},
      // A repeated record key fails even with an equal value, before the value is read.
      {[](Doc& d) { d.text("name", "admin").text("name", "admin"); }, "duplicate field `name`"},
      {[](Doc& d) { d.null("description").int32("description", 1); },
       "duplicate field `description`"},
      {with("permissions", [](Doc& d) { d.array("permissions", {"devices:write"}); }),
       "unknown permission: devices:write"},
      {with("permissions", [](Doc& d) { d.sub("permissions", Doc().text("0", "devices:read")); }),
       "invalid type: map, expected a sequence"},
      {with("is_system", [](Doc& d) { d.int32("is_system", 1); }),
       "invalid type: integer `1`, expected a boolean"},
      {with("id", [](Doc& d) { d.oid("id"); }), "invalid type: map, expected a string"},
      {with("name", [](Doc& d) { d.null("name"); }), "invalid type: unit value, expected a string"},
      {with("description", [](Doc& d) { d.boolean("description", false); }),
       "invalid type: boolean `false`, expected a string"},
      {with("name", [](Doc& d) { d.binary("name", "\xff\xfe"); }),
       "invalid value: byte array, expected a string"},
      {with("name", [](Doc& d) { d.binary("name", "abc", BSON_SUBTYPE_UUID); }),
       "invalid type: map, expected a string"},
      {with("created_at", [](Doc& d) { d.date("created_at", 1714979289500); }),
       "invalid type: map, expected an RFC 3339 formatted date and time string"},
      {with("created_at", [](Doc& d) { d.text("created_at", ""); }), "premature end of input"},
      {with("created_at", [](Doc& d) { d.text("created_at", "2024-05-06T07:08:09Zx"); }),
       "trailing input"},
      {with("updated_at", [](Doc& d) { d.text("updated_at", "yesterday"); }),
       "input contains invalid characters"},
      {with("updated_at", [](Doc& d) { d.text("updated_at", "2024-13-06T07:08:09Z"); }),
       "input is out of range"},
      {with("updated_at", [](Doc& d) { d.int32("updated_at", 5); }),
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
      {with("updated_at", [](Doc& d) { d.binary("updated_at", "\xc3"); }),
       "invalid value: byte array, expected a string"},
      {with("updated_at", [](Doc& d) { d.binary("updated_at", "2024", BSON_SUBTYPE_UUID); }),
       "invalid type: map, expected an RFC 3339 formatted date and time string"},
  };
  for (const Case& c : cases) {
    Doc d;
    c.build(d);
    EXPECT_EQ(role_error(d), c.message);
  }
}

TEST(DecodeRoleBson, DateTimeTextsOfEveryWriterAndTheLenientForms) {
  const Instant want = at("2024-05-06T07:08:09.5Z");
  for (std::string_view text :
       {"2024-05-06T07:08:09.500Z", "2024-05-06T07:08:09.5+00:00", "2024-05-06 10:08:09.5+03:00",
        "2024-05-06t07:08:09.5UTC", "2024-05-06T07:08:09.5z", "2024-05-06T07:08:09.5Z  ",
        "2024-05-06T04:08:09.5-0300"}) {
    Doc d;
    d.text("id", "r").text("name", "n").text("created_at", text).text("updated_at", text);
    auto role = decode_role_bson(d.bytes());
    ASSERT_TRUE(role) << text << ": " << role.error().message;
    EXPECT_EQ(role->created_at, want) << text;
  }
}

TEST(DecodeRoleBson, CorruptBytesAreRefused) {
  Doc d = stored_role();
  std::string bytes(d.bytes());
  EXPECT_FALSE(decode_role_bson(bytes.substr(0, bytes.size() - 1)));
  bytes[4] = '\x20';  // the first element's kind: one that does not exist
  EXPECT_FALSE(decode_role_bson(bytes));
  // The last permission's kind broken inside the array: no role with a shortened list.
  std::string inner(d.bytes());
  const std::size_t last = inner.find(std::string{'\x02', '2', '\0'});
  ASSERT_NE(last, std::string::npos);
  inner[last] = '\x20';
  EXPECT_EQ(role_error_bytes(inner), "corrupt BSON array");
  EXPECT_FALSE(decode_user_doc_bson(""));
}

TEST(DecodeUserDocBson, ReadsOnlyIdAndUsername) {
  Doc d;
  d.oid("_id")
      .text("id", "u-1")
      .text("username", "ivan")
      .text("password_hash", "$2b$12$abc")
      .null("display_name")
      .text("role_id", "r-1")
      .date("created_at", 0)
      .int32("updated_at", 3);
  auto user = decode_user_doc_bson(d.bytes());
  ASSERT_TRUE(user) << user.error().message;
  EXPECT_EQ(*user, (UserDoc{"u-1", "ivan"}));

  const std::pair<std::function<void(Doc&)>, std::string> refusals[] = {
      {[](Doc& d) { d.oid("id").text("username", "x"); }, "invalid type: map, expected a string"},
      {[](Doc& d) { d.text("id", "u"); }, "missing field `username`"},
      {[](Doc& d) { d.text("username", "x"); }, "missing field `id`"},
      {[](Doc& d) { d.text("id", "u").text("username", "x").text("username", "x"); },
       "duplicate field `username`"},
      {[](Doc& d) { d.text("id", "u").text("id", "v").text("username", "x"); },
       "duplicate field `id`"},
      {[](Doc& d) { d.binary("id", "u").binary("username", "\x80"); },
       "invalid value: byte array, expected a string"},
  };
  for (const auto& [build, message] : refusals) {
    Doc u;
    build(u);
    auto read = decode_user_doc_bson(u.bytes());
    EXPECT_EQ(read ? "(read)" : read.error().message, message);
  }
}

std::string json_of(const bson_t& doc) {
  char* json = bson_as_canonical_extended_json(&doc, nullptr);
  std::string out = json;
  bson_free(json);
  return out;
}

TEST(EncodeRoleBson, WritesTheSevenKeysInOrder) {
  Role role;
  role.id = "r-9";
  role.name = "admin";
  role.description = "d";
  role.permissions = {Permission::kUsersRead, Permission::kDevicesRead, Permission::kUsersRead};
  role.is_system = true;
  role.created_at = at("2024-05-06T07:08:09Z");
  role.updated_at = at("2024-05-06T07:08:09.5Z");
  BsonDoc doc;
  encode_role_bson(role, *doc.get());
  EXPECT_EQ(
      json_of(*doc.get()),
      R"({ "id" : "r-9", "name" : "admin", "description" : "d", "permissions" : )"
      R"([ "users:read", "devices:read", "users:read" ], "is_system" : true, )"
      R"("created_at" : "2024-05-06T07:08:09Z", "updated_at" : "2024-05-06T07:08:09.500Z" })");
  auto back = decode_role_bson(doc.bytes());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, role);
}

TEST(EncodeRoleBson, NoDescriptionNoKeyAndTheFractionForms) {
  Role role;
  role.id = "r";
  role.name = "n";
  role.created_at = at("2024-05-06T07:08:09.000001Z");
  role.updated_at = at("2024-05-06T07:08:09.000000001Z");
  BsonDoc doc;
  encode_role_bson(role, *doc.get());
  EXPECT_EQ(json_of(*doc.get()),
            R"({ "id" : "r", "name" : "n", "permissions" : [  ], "is_system" : false, )"
            R"("created_at" : "2024-05-06T07:08:09.000001Z", )"
            R"("updated_at" : "2024-05-06T07:08:09.000000001Z" })");
}

TEST(EncodePermissionsRoleBson, ElementsAreNamedByTheirIndex) {
  BsonDoc doc;
  encode_permissions_role_bson(records::all_permissions, *doc.get());
  bson_iter_t it, elements;
  ASSERT_TRUE(bson_iter_init_find(&it, doc.get(), "permissions"));
  ASSERT_TRUE(BSON_ITER_HOLDS_ARRAY(&it));
  ASSERT_TRUE(bson_iter_recurse(&it, &elements));
  std::size_t i = 0;
  while (bson_iter_next(&elements)) {
    EXPECT_EQ(bson_iter_key(&elements), std::to_string(i));
    EXPECT_EQ(bson_iter_utf8(&elements, nullptr), records::kPermissionKeys[i]);
    ++i;
  }
  EXPECT_EQ(i, 26u);
}

}  // namespace
}  // namespace zun::database
