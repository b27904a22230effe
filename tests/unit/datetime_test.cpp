#include "zun/datetime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zun {
namespace {

TEST(Rfc3339, ReadsLenientFormsAndWritesUtc) {
  struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"2024-05-01T15:00:00+05:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01 10:00:00utc", "2024-05-01T10:00:00Z"},
      {"2024-05-01t10:00:00 UtC", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00-01:30", "2024-05-01T11:30:00Z"},
      {"2024-05-01T10:00:00\u221205:00", "2024-05-01T15:00:00Z"},
      {"2024-05-01T10:00:00+0530", "2024-05-01T04:30:00Z"},
      {"2024-05-01T10:00:00 +05 30", "2024-05-01T04:30:00Z"},
      {"2024-5-1T1:2:3Z", "2024-05-01T01:02:03Z"},
      {" 2024 - 05 - 01T10 : 00 : 00 Z ", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.25Z", "2024-05-01T10:00:00.250Z"},
      {"2024-05-01T10:00:00.000001Z", "2024-05-01T10:00:00.000001Z"},
      {"2024-05-01T10:00:00.123456789123Z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00.100000000Z", "2024-05-01T10:00:00.100Z"},
      {"2024-05-01T10:00:00.000000000Z", "2024-05-01T10:00:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"2017-01-01T02:59:60.5+03:00", "2016-12-31T23:59:60.500Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59Z"},
      {"-0001-01-01T00:00:00Z", "-0001-01-01T00:00:00Z"},
      {"+10000-01-01T00:00:00Z", "+10000-01-01T00:00:00Z"},
      {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.in);
    ASSERT_TRUE(t.has_value()) << c.in << ": " << t.error();
    EXPECT_EQ(format_rfc3339(*t), c.out) << c.in;
  }
}

TEST(Rfc3339, Failures) {
  struct {
    std::string_view in;
    std::string_view message;
  } cases[] = {
      {"2024-02-30T00:00:00Z", "input is out of range"},
      {"2023-02-29T00:00:00Z", "input is out of range"},
      {"2024-13-01T00:00:00Z", "input is out of range"},
      {"2024-00-01T00:00:00Z", "input is out of range"},
      {"2024-01-32T00:00:00Z", "input is out of range"},
      {"2024-01-01T24:00:00Z", "input is out of range"},
      {"2024-01-01T00:60:00Z", "input is out of range"},
      {"2024-01-01T00:00:61Z", "input is out of range"},
      {"2024-01-01T00:00:00+05:60", "input is out of range"},
      {"2024-01-01T00:00:00+24:00", "input is out of range"},
      {"2024-05-01T10:00:00", "premature end of input"},
      {"2024-05-01T10:00:00+05", "premature end of input"},
      {"2024-05-01T10:00:00+5:00", "input contains invalid characters"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T10", "premature end of input"},
      {"", "premature end of input"},
      {"2024/05/01T10:00:00Z", "input contains invalid characters"},
      {"2024-05-01X10:00:00Z", "input contains invalid characters"},
      {"2024-05-01T10:00:00.Z", "input contains invalid characters"},
      {"2024-05-01T10:00:00 GMT", "input contains invalid characters"},
      {"02024-05-01T10:00:00Z", "input contains invalid characters"},
      {"2024-05-01T10:00:00Z x", "trailing input"},
      {"2024-05-01T10:00:00+05:00:00", "trailing input"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.in);
    ASSERT_FALSE(t.has_value()) << c.in;
    EXPECT_EQ(t.error(), c.message) << c.in;
  }
}

// The form servers send is read by a short path; texts one step away from it (an
// offset at a bound, ten fraction digits, a lower-case zone, a blank, a day past the
// month's end) must give what the general reader gives.
TEST(Rfc3339, TheCommonFormAndItsNeighbours) {
  struct {
    std::string_view in;
    std::string_view out;  // the UTC text, or the failure
  } cases[] = {
      {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.1Z", "2024-05-01T10:00:00.100Z"},
      {"2024-05-01T10:00:00.123456789Z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00.1234567891Z", "2024-05-01T10:00:00.123456789Z"},
      {"2024-05-01T10:00:00.000001+03:00", "2024-05-01T07:00:00.000001Z"},
      {"2025-01-01T01:00:00+03:00", "2024-12-31T22:00:00Z"},
      {"2024-05-01T10:00:00-00:00", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00+23:59", "2024-04-30T10:01:00Z"},
      {"2024-05-01T10:00:00-23:59", "2024-05-02T09:59:00Z"},
      {"2024-05-01T10:00:00+24:00", "input is out of range"},
      {"2024-05-01T10:00:00+05:60", "input is out of range"},
      {"2024-05-01T10:00:00+03:0", "premature end of input"},
      {"2024-05-01T10:00:00+0300", "2024-05-01T07:00:00Z"},
      {"2024-05-01T10:00:00z", "2024-05-01T10:00:00Z"},
      {"2024-05-01t10:00:00Z", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00Z ", "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.Z", "input contains invalid characters"},
      {"2024-05-01T10:00:00ZZ", "trailing input"},
      {"2024-12-31T23:59:60Z", "2024-12-31T23:59:60Z"},
      {"2024-05-01T10:00:61Z", "input is out of range"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      {"2100-02-29T00:00:00Z", "input is out of range"},
      {"2024-04-31T00:00:00Z", "input is out of range"},
      {"2024-00-10T00:00:00Z", "input is out of range"},
      {"2024-05-00T00:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"0000-01-01T00:00:00-23:59", "0000-01-01T23:59:00Z"},
      {"9999-12-31T23:59:59+23:59", "9999-12-31T00:00:59Z"},
      {"9999-12-31T23:59:59-23:59", "+10000-01-01T23:58:59Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.in);
    EXPECT_EQ(t ? format_rfc3339(*t) : t.error(), c.out) << c.in;
  }
}

// The instant, or the failure, as text.
std::string reading(std::string_view text) {
  auto t = parse_rfc3339(text);
  if (!t) return t.error();
  return std::to_string(t->seconds) + "s " + std::to_string(t->nanos) + "ns";
}

// The general reader's reading: a leading blank keeps a text off the short path.
std::string general_reading(std::string_view text) {
  return reading(" " + std::string(text));
}

// Texts one byte away from the common form, each read both ways: every byte of it
// replaced by a set of bytes next to and far from the ones that belong there, every
// byte dropped, and a digit put in at every place.
TEST(Rfc3339, TheShortPathReadsWhatTheGeneralReaderReads) {
  using namespace std::literals;
  const std::string_view bytes = "0125689/:-+.TtZz a\x80\xff\0"sv;
  for (std::string base : {"2024-09-15T03:18:04.786Z", "2025-01-09T08:00:00+03:00",
                           "2024-05-01T10:00:00.123456789-23:59", "2024-02-29T23:59:60.12345678Z",
                           "0000-01-01T00:00:00.1+00:00", "9999-12-31T23:59:59Z"}) {
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (char b : bytes) {
        std::string text = base;
        text[at] = b;
        ASSERT_EQ(reading(text), general_reading(text)) << text;
      }
      std::string text = base;
      text.erase(at, 1);
      ASSERT_EQ(reading(text), general_reading(text)) << text;
      text = base;
      text.insert(at, "7");
      ASSERT_EQ(reading(text), general_reading(text)) << text;
    }
    EXPECT_EQ(reading(base + '\0'), general_reading(base + '\0')) << base;
  }
}

// Month ends, leap days and leap seconds of every four-digit year, fractions of every
// length and offsets at their bounds, read both ways.
TEST(Rfc3339, TheShortPathFollowsTheCalendarOfEveryYear) {
  char text[64];
  for (int year = 0; year <= 9999; ++year) {
    for (const char* day : {"01-01", "01-31", "02-28", "02-29", "02-30", "03-01", "04-30", "04-31",
                            "06-31", "09-31", "11-30", "11-31", "12-31", "12-32"}) {
      std::snprintf(text, sizeof text, "%04d-%sT23:59:60Z", year, day);
      ASSERT_EQ(reading(text), general_reading(text)) << text;
    }
  }
  for (const char* zone : {"Z", "+00:00", "-00:00", "+23:59", "-23:59", "+24:00", "-12:60", "+1:00",
                           "+01:0", "+01-00", "z"}) {
    std::string digits;
    for (int n = 0; n <= 11; ++n) {
      for (std::string date : {"0000-01-01T00:00:00", "9999-12-31T23:59:59"}) {
        std::string text = date + (n == 0 ? "" : "." + digits) + zone;
        ASSERT_EQ(reading(text), general_reading(text)) << text;
      }
      digits += static_cast<char>('1' + n % 9);
    }
  }
}

TEST(Rfc3339, OffsetGivesTheInstantEarlier) {
  auto local = parse_rfc3339("2024-05-01T15:00:00+05:00");
  auto utc = parse_rfc3339("2024-05-01T10:00:00Z");
  ASSERT_TRUE(local && utc);
  EXPECT_EQ(*local, *utc);
  EXPECT_EQ(utc->seconds, 1714557600);
}

TEST(Civil, RoundTripsAcrossTheEpoch) {
  for (int64_t s : {int64_t{-62135596800}, int64_t{-1}, int64_t{0}, int64_t{951782400},
                    int64_t{253402300799}}) {
    Instant t{s, 7};
    EXPECT_EQ(from_civil(to_civil(t)), t) << s;
  }
  CivilTime c = to_civil(Instant{951782400, 0});  // 2000-02-29
  EXPECT_EQ(c.year, 2000);
  EXPECT_EQ(c.month, 2u);
  EXPECT_EQ(c.day, 29u);
}

}  // namespace
}  // namespace zun
