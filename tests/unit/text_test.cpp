#include "zun/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zun {
namespace {

struct DecimalCase {
  std::string_view text;
  std::uint64_t max;
  std::optional<std::uint64_t> value;
};

TEST(ParseDecimal, UnsignedIsAPlusAndDigitsUpToTheMaximum) {
  constexpr auto none = std::nullopt;
  const DecimalCase cases[] = {
      {"0", 255, 0},
      {"+7", 255, 7},
      {"0000000000000000000000255", 255, 255},
      {"65535", 65535, 65535},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"256", 255, none},
      {"65536", 65535, none},
      {"18446744073709551616", UINT64_MAX, none},
      {"99999999999999999999", 255, none},
      // A maximum below one digit: the bound check must not wrap.
      {"5", 5, 5},
      {"7", 5, none},
      {"0", 0, 0},
      {"1", 0, none},
      {"", 255, none},
      {"+", 255, none},
      {"++1", 255, none},
      {"-0", 255, none},
      {"-1", 255, none},
      {"1 ", 255, none},
      {" 1", 255, none},
      {"5 0", 255, none},
      {"1.0", 255, none},
      {"0x1", 255, none},
      {"80a", 255, none},
      {"٣", 255, none},
  };
  for (const auto& [text, max, value] : cases)
    EXPECT_EQ(parse_decimal<std::uint64_t>(text, max), value) << text << " max " << max;
}

TEST(ParseDecimal, TheMaximumDefaultsToTheType) {
  EXPECT_EQ(parse_decimal<std::uint16_t>("65535"), 65535);
  EXPECT_EQ(parse_decimal<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(parse_decimal<std::uint8_t>("255"), 255);
  EXPECT_EQ(parse_decimal<std::uint8_t>("256"), std::nullopt);
}

// The journal's limit pins the common signed forms; these are the bounds on each side
// and a narrower type, whose lowest value is one past its maximum.
TEST(ParseDecimal, SignedAlsoTakesAMinusDownToTheTypesMinimum) {
  EXPECT_EQ(parse_decimal<std::int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parse_decimal<std::int64_t>("-9223372036854775809"), std::nullopt);
  EXPECT_EQ(parse_decimal<std::int64_t>("-0"), 0);
  EXPECT_EQ(parse_decimal<std::int64_t>("--1"), std::nullopt);
  EXPECT_EQ(parse_decimal<std::int8_t>("-128"), -128);
  EXPECT_EQ(parse_decimal<std::int8_t>("-129"), std::nullopt);
  EXPECT_EQ(parse_decimal<std::int8_t>("127"), 127);
  EXPECT_EQ(parse_decimal<std::int8_t>("128"), std::nullopt);
}

// The REST paths and the journal's query pin the encoding itself; the two forms part only
// on a whole dot segment, and both append to what is already there.
TEST(PercentEncoding, TheFormsDifferOnlyInDotSegments) {
  struct Case {
    std::string_view value, path_segment, query_value;
  };
  const Case cases[] = {
      {".", "%2E", "."},      {"..", "%2E%2E", ".."},    {"...", "...", "..."},
      {"./", ".%2F", ".%2F"}, {"a b", "a%20b", "a%20b"},
  };
  for (const auto& [value, path_segment, query_value] : cases) {
    std::string path = "/p/";
    append_percent_encoded(path, value, UrlPart::kPathSegment);
    EXPECT_EQ(path, "/p/" + std::string(path_segment)) << value;
    std::string query = "q=";
    append_percent_encoded(query, value, UrlPart::kQueryValue);
    EXPECT_EQ(query, "q=" + std::string(query_value)) << value;
  }
}

TEST(ControlSequences, LengthOfTheSequenceAtTheStart) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"\x1b[0m", 4}, {"\x1b[1;32mзелёный", 7},
      {"\x1b[J", 3},  {"\x1b[12", 4},
      {"\x1b[", 2},   {"\x1bX", 0},
      {"\x1b", 0},    {"x\x1b[0m", 0},
      {"", 0},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(csi_length(text), length) << text;
}

}  // namespace
}  // namespace zun
