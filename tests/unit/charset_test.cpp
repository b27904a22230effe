#include "client/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zun::client {
namespace {

// Labels resolve as browsers resolve them, and a byte order mark outweighs the label.
TEST(Charset, BodyIsReadByItsMarkOrElseItsLabel) {
  using namespace std::string_literals;
  const struct {
    std::string_view label;
    std::string body;
    std::string text;
  } cases[] = {
      {"LATIN1", "caf\xe9 \x80", "café €"},
      {"us-ascii", "\x9f", "Ÿ"},
      {"KOI8-R", "\xf0\xd2\xc9", "При"},
      {"IBM866", "\x8f\xe0\xa8", "При"},
      {"no-such-set", "ё", "ё"},
      {"utf-8", "a\xff", "a\uFFFD"},
      {"windows-1251", "\xFF\xFE\x1f\x04"s, "П"},
      {"windows-1251", "\xEF\xBB\xBF\xd0\x9f", "П"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.body, c.label), c.text) << c.label;
}

// Only the start of the body is decoded, and it never ends in half a character: the
// bytes left out are counted in the body's own encoding.
TEST(Charset, TextHeadCutsOnACharacterBoundary) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string label;  // none when empty
    std::string body;
    std::size_t limit;
    std::string text;
    std::size_t left_out;
  } cases[] = {
      {"short body whole", "", "abc", 8, "abc", 0},
      {"exactly the limit", "", "abcd", 4, "abcd", 0},
      {"ascii cut", "", "abcdef", 4, "abcd", 2},
      {"two-byte letter kept whole", "", "abcжz", 5, "abcж", 1},
      {"two-byte letter not split", "", "abcdжz", 5, "abcd", 3},
      {"four-byte sign not split", "", "ab\xF0\x9F\x98\x80", 4, "ab", 4},
      {"stray continuation bytes cut at the limit", "", "a\x80\x80\x80\x80\x80", 4,
       "a\uFFFD\uFFFD\uFFFD", 2},
      {"byte order mark skipped, counted in the limit", "", "\xEF\xBB\xBFжжж", 7, "жж", 2},
      {"single-byte charset", "windows-1251", "\xcf\xf0\xe8", 2, "Пр", 1},
      {"utf-16 unit not split", "",
       "\xFF\xFE"
       "a\0b\0c\0"s,
       5, "a", 4},
      {"utf-16 pair not split", "",
       "\xFF\xFE"
       "a\0\x3D\xD8\x00\xDE"s,
       6, "a", 4},
      {"utf-16be pair not split", "",
       "\xFE\xFF\0"
       "a\xD8\x3D\xDE\x00"s,
       6, "a", 4},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> label =
        c.label.empty() ? std::nullopt : std::optional<std::string_view>(c.label);
    const TextHead head = decode_body_head(c.body, label, c.limit);
    EXPECT_EQ(head.text, c.text) << c.what;
    EXPECT_EQ(head.left_out, c.left_out) << c.what;
    if (c.left_out == 0) {
      EXPECT_EQ(head.text, decode_body(c.body, label)) << c.what;
    }
  }
}

}  // namespace
}  // namespace zun::client
