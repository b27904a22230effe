/*
 * Pins the exact text the JSON writer produces for strings, numbers, records, ordered objects,
 * timestamps and UUIDs. Some of that text is also fed back through decode, so a change in spelling
 * and a loss of value both show up. Body and its json_record description give the record tests a
 * type with required, optional and defaulted members.
 */
#include "zun/json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zun/json/record.h"

namespace zun::json {

struct Body {
  std::string name;
  std::optional<std::string> display_name;
  std::vector<uint16_t> ports;
  std::optional<double> ratio;
  Object metadata;
};
// Ties JSON keys to members in output order. With omit_if the metadata key vanishes when the
// object is empty, whereas an empty optional is still written as null.
inline auto json_record(std::type_identity<Body>) {
  return record<Body>("struct Body", required("name", &Body::name),
                      optional("display_name", &Body::display_name),
                      required("ports", &Body::ports), optional("ratio", &Body::ratio),
                      defaulted("metadata", &Body::metadata).omit_if(is_empty<Object>));
}

namespace {

TEST(Writer, StringsEscapeOnlyQuotesBackslashesAndControls) {
  std::string out;
  write_string(out, "a\"b\\c/d\x7f\b\t\n\f\r\x01\x1f Привет");
  EXPECT_EQ(out, R"("a\"b\\c/d)"
                 "\x7f"
                 R"(\b\t\n\f\r\u0001\u001f Привет")");
}

TEST(Writer, FloatsUseTheShortestRoundTripForm) {
  // The pairs straddle the switch to exponent form: 1e15 is spelled out and 1e16 is not, 0.00001
  // is positional and 1e-7 is not.
  struct {
    double v;
    std::string_view text;
  } cases[] = {
      {43.0, "43.0"},
      {76.9512, "76.9512"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {1e-7, "1e-7"},
      {0.00001, "0.00001"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.5e300, "1.5e300"},
      {1.2345678901234568e17, "1.2345678901234568e17"},
      {5e-324, "5e-324"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_f64(out, c.v);
    EXPECT_EQ(out, c.text) << c.v;
    // NaN and the infinities become null, so they cannot come back as the same double.
    if (std::isfinite(c.v)) {
      EXPECT_EQ(*decode<double>(out), c.v) << out;
    }
  }
}

TEST(Writer, IntegersAreDecimal) {
  // Written as a subtraction because 9223372036854775808 does not fit int64_t before the minus is
  // applied.
  EXPECT_EQ(to_json(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(to_json(uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(to_json(uint8_t{200}), "200");
}

TEST(Writer, RecordsAreCompactInDeclarationOrderWithNullForAbsent) {
  Body b{"Счётчик \"1\"\n", std::nullopt, {}, 43.0, {}};
  EXPECT_EQ(to_json(b),
            R"({"name":"Счётчик \"1\"\n","display_name":null,"ports":[],"ratio":43.0})");
  b.display_name = "x";
  b.ports = {1, 502};
  // A present NaN is written just like an absent ratio.
  b.ratio = std::nan("");
  b.metadata.set("b", Value(Object{}));
  Value::Array items;
  items.emplace_back(1.5);
  items.emplace_back(nullptr);
  items.emplace_back(int64_t{-3});
  b.metadata.set("a", Value(std::move(items)));
  EXPECT_EQ(to_json(b),
            R"({"name":"Счётчик \"1\"\n","display_name":"x","ports":[1,502],"ratio":null,)"
            R"("metadata":{"b":{},"a":[1.5,null,-3]}})");
}

TEST(Writer, RecordsReadBackFromTheirOwnText) {
  Body b{"n", "d", {7}, 0.1, {}};
  b.metadata.set("k", Value("v"));
  auto back = decode<Body>(to_json(b));
  ASSERT_TRUE(back.has_value()) << back.error().display();
  // The texts are compared because Body defines no equality.
  EXPECT_EQ(to_json(*back), to_json(b));
}

TEST(Writer, ValueObjectsKeepTheirOrder) {
  auto v = decode<Value>(R"({"z":1,"a":{"y":true,"b":"s"},"z":2})");
  ASSERT_TRUE(v.has_value());
  // The second "z" replaces the value but keeps the first one's place.
  EXPECT_EQ(to_json(*v), R"({"z":2,"a":{"y":true,"b":"s"}})");
}

TEST(Writer, DateTimesAndUuids) {
  EXPECT_EQ(to_json(Instant{1714557600, 250'000'000}), R"("2024-05-01T10:00:00.250Z")");
  Uuid u = *parse_uuid("67E55044-10B1-426F-9247-BB680E5FE0C8");
  EXPECT_EQ(to_json(u), R"("67e55044-10b1-426f-9247-bb680e5fe0c8")");
}

}  // namespace
}  // namespace zun::json
