#include "zun/records/permission_bson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zun::records {
namespace {

// Decodes the `permissions` value of a one-key document built by `fill`, through both the
// raw-bytes form and the already decoded value form, and checks they agree.
Result<std::vector<Permission>> decode_both(void (*fill)(bson_t* array)) {
  BsonDoc array;
  fill(array.get());
  BsonDoc doc;
  bson_append_array(doc.get(), "permissions", -1, array.get());
  bson_iter_t it;
  EXPECT_TRUE(bson_iter_init_find(&it, doc.get(), "permissions"));
  auto from_bytes = decode_permission_list_bson(it);
  auto from_value = decode_permission_list_bson(*bson_iter_value(&it));
  EXPECT_EQ(from_bytes.has_value(), from_value.has_value());
  if (from_bytes && from_value) {
    EXPECT_EQ(*from_bytes, *from_value);
  } else if (!from_bytes && !from_value) {
    EXPECT_EQ(from_bytes.error().message, from_value.error().message);
  }
  return from_bytes;
}

TEST(PermissionBson, EncodesKeyTextsInListOrderWithIndexNames) {
  BsonDoc all = encode_permissions_bson(all_permissions);
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init(&it, all.get()));
  std::size_t i = 0;
  while (bson_iter_next(&it)) {
    ASSERT_LT(i, 26u);
    EXPECT_EQ(std::string(bson_iter_key(&it)), std::to_string(i));
    ASSERT_TRUE(BSON_ITER_HOLDS_UTF8(&it));
    EXPECT_EQ(std::string(bson_iter_utf8(&it, nullptr)), kPermissionKeys[i]);
    ++i;
  }
  EXPECT_EQ(i, 26u);

  const Permission some[] = {Permission::kJournalRead, Permission::kDevicesRead,
                             Permission::kJournalRead};
  BsonDoc few = encode_permissions_bson(some);
  char* json = bson_as_relaxed_extended_json(few.get(), nullptr);
  EXPECT_STREQ(json, R"({ "0" : "journal:read", "1" : "devices:read", "2" : "journal:read" })");
  bson_free(json);
  EXPECT_EQ(encode_permissions_bson({}).get()->len, 5u);  // the empty document
}

TEST(PermissionBson, DecodeKeepsOrderAndRepeats) {
  auto list = decode_both([](bson_t* a) {
    BSON_APPEND_UTF8(a, "0", "users:read");
    BSON_APPEND_UTF8(a, "1", "devices:read");
    BSON_APPEND_UTF8(a, "2", "users:read");
  });
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector{Permission::kUsersRead, Permission::kDevicesRead,
                                Permission::kUsersRead}));
  auto empty = decode_both([](bson_t*) {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(PermissionBson, GenericBinaryOfUtf8IsText) {
  auto list = decode_both([](bson_t* a) {
    const char key[] = "roles:manage";
    bson_append_binary(a, "0", -1, BSON_SUBTYPE_BINARY, reinterpret_cast<const uint8_t*>(key),
                       std::strlen(key));
  });
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, std::vector{Permission::kRolesManage});
}

TEST(PermissionBson, BadElementsFailWithTheReadersMessage) {
  struct Case {
    const char* name;
    void (*fill)(bson_t*);
    const char* message;
  };
  const Case cases[] = {
      {"unknown key",
       [](bson_t* a) {
         BSON_APPEND_UTF8(a, "0", "devices:read");
         BSON_APPEND_UTF8(a, "1", "devices:write");
       },
       "unknown permission: devices:write"},
      {"wrong case", [](bson_t* a) { BSON_APPEND_UTF8(a, "0", "Devices:read"); },
       "unknown permission: Devices:read"},
      {"integer", [](bson_t* a) { BSON_APPEND_INT32(a, "0", 7); },
       "invalid type: integer `7`, expected a string"},
      {"int64", [](bson_t* a) { BSON_APPEND_INT64(a, "0", -9000000000); },
       "invalid type: integer `-9000000000`, expected a string"},
      {"double", [](bson_t* a) { BSON_APPEND_DOUBLE(a, "0", 1.0); },
       "invalid type: floating point `1.0`, expected a string"},
      {"fraction", [](bson_t* a) { BSON_APPEND_DOUBLE(a, "0", 0.1); },
       "invalid type: floating point `0.1`, expected a string"},
      {"boolean", [](bson_t* a) { BSON_APPEND_BOOL(a, "0", true); },
       "invalid type: boolean `true`, expected a string"},
      {"null", [](bson_t* a) { BSON_APPEND_NULL(a, "0"); },
       "invalid type: unit value, expected a string"},
      {"document",
       [](bson_t* a) {
         bson_t sub;
         BSON_APPEND_DOCUMENT_BEGIN(a, "0", &sub);
         bson_append_document_end(a, &sub);
       },
       "invalid type: map, expected a string"},
      {"array",
       [](bson_t* a) {
         bson_t sub;
         BSON_APPEND_ARRAY_BEGIN(a, "0", &sub);
         bson_append_array_end(a, &sub);
       },
       "invalid type: sequence, expected a string"},
      {"date-time", [](bson_t* a) { BSON_APPEND_DATE_TIME(a, "0", 0); },
       "invalid type: map, expected a string"},
      {"object id",
       [](bson_t* a) {
         bson_oid_t oid;
         bson_oid_init_from_string(&oid, "0123456789abcdef01234567");
         BSON_APPEND_OID(a, "0", &oid);
       },
       "invalid type: map, expected a string"},
      {"uuid binary",
       [](bson_t* a) {
         const uint8_t bytes[16] = {};
         bson_append_binary(a, "0", -1, BSON_SUBTYPE_UUID, bytes, sizeof bytes);
       },
       "invalid type: map, expected a string"},
      {"binary not utf-8",
       [](bson_t* a) {
         const uint8_t bytes[] = {0xff, 0xfe};
         bson_append_binary(a, "0", -1, BSON_SUBTYPE_BINARY, bytes, sizeof bytes);
       },
       "invalid value: byte array, expected a string"},
  };
  for (const Case& c : cases) {
    auto list = decode_both(c.fill);
    ASSERT_FALSE(list) << c.name;
    EXPECT_EQ(list.error().message, c.message) << c.name;
  }
}

TEST(PermissionBson, ValueThatIsNoArrayIsNotASequence) {
  BsonDoc doc;
  bson_t sub;
  BSON_APPEND_DOCUMENT_BEGIN(doc.get(), "permissions", &sub);
  BSON_APPEND_UTF8(&sub, "0", "devices:read");
  bson_append_document_end(doc.get(), &sub);
  BSON_APPEND_UTF8(doc.get(), "text", "devices:read");
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init_find(&it, doc.get(), "permissions"));
  EXPECT_EQ(decode_permission_list_bson(it).error().message,
            "invalid type: map, expected a sequence");
  ASSERT_TRUE(bson_iter_init_find(&it, doc.get(), "text"));
  EXPECT_EQ(decode_permission_list_bson(*bson_iter_value(&it)).error().message,
            "invalid type: string \"devices:read\", expected a sequence");
}

TEST(PermissionBson, OneElementReadsAsItsKey) {
  BsonDoc doc;
  BSON_APPEND_UTF8(doc.get(), "0", "server:config:update");
  BSON_APPEND_UTF8(doc.get(), "1", "server:config:updat");
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init_find(&it, doc.get(), "0"));
  EXPECT_EQ(decode_permission_bson(it), Permission::kServerConfigUpdate);
  EXPECT_EQ(decode_permission_bson(*bson_iter_value(&it)), Permission::kServerConfigUpdate);
  ASSERT_TRUE(bson_iter_init_find(&it, doc.get(), "1"));
  EXPECT_EQ(decode_permission_bson(it).error().message, "unknown permission: server:config:updat");
}

// A stored array whose second element is malformed (an element kind that does not exist,
// or a string length past the end) must fail, not read as a one-element list.
TEST(PermissionBson, MalformedElementFailsTheList) {
  BsonDoc array;
  BSON_APPEND_UTF8(array.get(), "0", "devices:read");
  BSON_APPEND_UTF8(array.get(), "1", "users:read");
  const std::string bytes(array.bytes());
  const std::size_t second = bytes.find(std::string{'\x02', '1', '\0'});
  ASSERT_NE(second, std::string::npos);
  for (std::size_t offset : {second, second + 3}) {
    std::string broken = bytes;
    broken[offset] = '\x20';
    bson_value_t value{};
    value.value_type = BSON_TYPE_ARRAY;
    value.value.v_doc.data = reinterpret_cast<uint8_t*>(broken.data());
    value.value.v_doc.data_len = static_cast<uint32_t>(broken.size());
    auto list = decode_permission_list_bson(value);
    ASSERT_FALSE(list) << offset;
    EXPECT_EQ(list.error().message, "corrupt BSON array");
  }
}

}  // namespace
}  // namespace zun::records
