#include "zun/records/bson_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zun::records {
namespace {

TEST(BsonCodec, DescribesStringsAndFloatsReadably) {
  bson_value_t v{};
  v.value_type = BSON_TYPE_UTF8;
  std::string text = "a\"b\\c\nd\x01";
  v.value.v_utf8.str = text.data();
  v.value.v_utf8.len = static_cast<uint32_t>(text.size());
  EXPECT_EQ(describe_bson_value(v), R"(string "a\"b\\c\nd\u{1}")");
  v.value_type = BSON_TYPE_DOUBLE;
  for (auto [d, shown] : {std::pair{1e21, "1000000000000000000000.0"},
                          {-0.0, "-0.0"},
                          {2.5e-7, "0.00000025"},
                          {-3.75, "-3.75"}}) {
    v.value.v_double = d;
    EXPECT_EQ(describe_bson_value(v), std::string("floating point `") + shown + "`");
  }
}

}  // namespace
}  // namespace zun::records
