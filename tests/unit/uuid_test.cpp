#include "zun/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace zun {
namespace {

constexpr std::string_view kLower = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, ReadsTheFourFormsInEitherCase) {
  for (std::string_view text :
       {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67E5504410B1426F9247BB680E5FE0C8",
        "{67E55044-10B1-426F-9247-BB680E5FE0C8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    auto u = parse_uuid(text);
    ASSERT_TRUE(u.has_value()) << text << ": " << u.error();
    EXPECT_EQ(u->to_string(), kLower) << text;
  }
}

TEST(Uuid, FailureReasons) {
  struct {
    std::string_view in;
    std::string_view reason;
  } cases[] = {
      {"67e55044", "invalid length: expected length 32 for simple format, found 8"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b-1426f-9247-bb680e5fe0c8",
       "invalid group length in group 1: expected 4, found 3"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8a",
       "invalid group length in group 4: expected 12, found 13"},
      // The last group is counted without the braces or the prefix.
      {"{67e55044-10b1-426f-9247-bb680e5fe0c}",
       "invalid group length in group 4: expected 12, found 11"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0}",
       "invalid group length in group 4: expected 12, found 10"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8a",
       "invalid group length in group 4: expected 12, found 13"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cg}", "invalid character: found `g` at 37"},
      {"urn:uuid:x7e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `x` at 10"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cж", "invalid character: found `ж` at 36"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `U` at 1"},
  };
  for (const auto& c : cases) {
    auto u = parse_uuid(c.in);
    ASSERT_FALSE(u.has_value()) << c.in;
    EXPECT_EQ(u.error(), c.reason) << c.in;
  }
}

// The digits are read through a table: every digit in either case has its value, and
// the bytes next to the digit ranges fail at any digit position of both plain forms.
TEST(Uuid, EveryDigitPositionRejectsTheNeighboursOfTheDigitRanges) {
  auto u = parse_uuid("01234567-89ab-cdef-ABCD-EF0123456789");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->to_string(), "01234567-89ab-cdef-abcd-ef0123456789");
  for (std::string text : {std::string(kLower), std::string("67e5504410b1426f9247bb680e5fe0c8")}) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '-') continue;
      for (char bad : {'/', ':', '@', 'G', '`', 'g'}) {
        std::string broken = text;
        broken[at] = bad;
        auto got = parse_uuid(broken);
        ASSERT_FALSE(got.has_value()) << broken;
        EXPECT_EQ(got.error(), "invalid character: found `" + std::string(1, bad) + "` at " +
                                   std::to_string(at + 1))
            << broken;
      }
    }
  }
}

TEST(Uuid, NewV4IsRandomWithVersionAndVariantBits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    Uuid u = Uuid::new_v4();
    std::string s = u.to_string();
    ASSERT_EQ(s.size(), 36u);
    EXPECT_EQ(s[14], '4') << s;
    EXPECT_NE(std::string_view("89ab").find(s[19]), std::string_view::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace zun
