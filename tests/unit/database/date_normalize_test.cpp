#include "database/date_normalize.h"

#include <gtest/gtest.h>

namespace zun::database {
namespace {

std::string json_of(const bson_t& doc) {
  char* json = bson_as_canonical_extended_json(&doc, nullptr);
  std::string out = json;
  bson_free(json);
  return out;
}

BsonDoc from_json(std::string_view json) {
  bson_error_t error;
  bson_t* doc = bson_new_from_json(reinterpret_cast<const uint8_t*>(json.data()),
                                   static_cast<ssize_t>(json.size()), &error);
  EXPECT_NE(doc, nullptr) << error.message;
  return BsonDoc(doc);
}

TEST(BsonDateText, WritesMillisecondsWithoutTrailingZeros) {
  const std::pair<int64_t, std::optional<std::string>> cases[] = {
      {1709622489000, "2024-03-05T07:08:09Z"},
      {1709622489250, "2024-03-05T07:08:09.25Z"},
      {1709622489120, "2024-03-05T07:08:09.12Z"},
      {1709622489123, "2024-03-05T07:08:09.123Z"},
      {1709622489500, "2024-03-05T07:08:09.5Z"},
      {1709622489007, "2024-03-05T07:08:09.007Z"},
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-62167219200000, "0000-01-01T00:00:00Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, std::nullopt},  // the year 10000
      {-62167219200001, std::nullopt},  // the last moment of the year -1
      {INT64_MAX, std::nullopt},
      {INT64_MIN, std::nullopt},
  };
  for (const auto& [millis, text] : cases) EXPECT_EQ(bson_date_text(millis), text) << millis;
}

TEST(RewriteDocumentDates, OnlyDateTimesOfTheTwoKeysChangeInPlace) {
  BsonDoc doc = from_json(R"({"_id": {"$oid": "0123456789abcdef01234567"},
      "created_at": {"$date": {"$numberLong": "1709622489250"}},
      "name": "admin",
      "updated_at": "2024-01-01T00:00:00Z",
      "deleted_at": {"$date": {"$numberLong": "0"}}})");
  DateRewrite rewrite = rewrite_document_dates(*doc.get());
  ASSERT_TRUE(rewrite.changed);
  EXPECT_TRUE(rewrite.kept.empty());
  EXPECT_EQ(json_of(*rewrite.changed->get()),
            json_of(*from_json(R"({"_id": {"$oid": "0123456789abcdef01234567"},
      "created_at": "2024-03-05T07:08:09.25Z",
      "name": "admin",
      "updated_at": "2024-01-01T00:00:00Z",
      "deleted_at": {"$date": {"$numberLong": "0"}}})")
                         .get()));
}

TEST(RewriteDocumentDates, OtherKindsAreNoReasonToWrite) {
  for (std::string_view value :
       {R"("2024-01-01T00:00:00Z")", "null", "7", R"({"$numberLong": "7"})", "1.5", R"({"t": 1})",
        "[1]", R"({"$timestamp": {"t": 1, "i": 1}})"}) {
    BsonDoc doc = from_json("{\"_id\": 1, \"created_at\": " + std::string(value) + "}");
    DateRewrite rewrite = rewrite_document_dates(*doc.get());
    EXPECT_FALSE(rewrite.changed) << value;
    EXPECT_TRUE(rewrite.kept.empty()) << value;
  }
}

TEST(RewriteDocumentDates, ADateWithoutTextIsKeptAndTheOtherStillRewritten) {
  BsonDoc doc = from_json(R"({"_id": 1,
      "created_at": {"$date": {"$numberLong": "253402300800000"}},
      "updated_at": {"$date": {"$numberLong": "0"}}})");
  DateRewrite rewrite = rewrite_document_dates(*doc.get());
  ASSERT_TRUE(rewrite.changed);
  EXPECT_EQ(rewrite.kept, std::vector<std::string>{"created_at"});
  EXPECT_EQ(json_of(*rewrite.changed->get()), json_of(*from_json(R"({"_id": 1,
      "created_at": {"$date": {"$numberLong": "253402300800000"}},
      "updated_at": "1970-01-01T00:00:00Z"})")
                                                           .get()));

  BsonDoc alone =
      from_json(R"({"_id": 1, "created_at": {"$date": {"$numberLong": "-62167219200001"}}})");
  DateRewrite untouched = rewrite_document_dates(*alone.get());
  EXPECT_FALSE(untouched.changed);
  EXPECT_EQ(untouched.kept, std::vector<std::string>{"created_at"});
}

}  // namespace
}  // namespace zun::database
