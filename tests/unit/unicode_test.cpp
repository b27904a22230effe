#include "zun/unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zun::unicode {
namespace {

TEST(Unicode, TrimUsesWhiteSpaceProperty) {
  EXPECT_EQ(trim("  help \t"), "help");
  EXPECT_EQ(trim("\u00a0\u3000quit\u2028\n"), "quit");
  EXPECT_EQ(trim("a b"), "a b");
  EXPECT_EQ(trim(" \u00a0 "), "");
  EXPECT_EQ(trim("\u200bx"), "\u200bx");  // zero-width space is not White_Space
}

TEST(Unicode, SplitOnRunsOfWhiteSpace) {
  auto words = split_white_space("journal\t--user\u00a0 admin  ");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "journal");
  EXPECT_EQ(words[1], "--user");
  EXPECT_EQ(words[2], "admin");
  EXPECT_TRUE(split_white_space(" \t ").empty());
}

TEST(Unicode, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("Приборов нет ✓"));
  for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x9c", "\xf4\x90\x80\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  EXPECT_EQ(to_utf8_lossy("a\xffб"), "a\uFFFDб");
}

// ASCII runs are skipped 8 bytes at a time: a bad sequence must be found at every
// offset against that stride, and a two-byte form cut off by the end of the text.
TEST(Unicode, Utf8ValidityAfterAsciiRunsOfEveryLength) {
  for (std::size_t n = 0; n <= 20; ++n) {
    const std::string run(n, 'a');
    EXPECT_TRUE(is_valid_utf8(run + "Ж" + run + "✓")) << n;
    for (const char* bad : {"\xff", "\xc0\xaf", "\xd0",
                            "\xd0"
                            "a",
                            "\xed\xa0\x80", "\x80"}) {
      EXPECT_FALSE(is_valid_utf8(run + bad)) << n << " " << bad;
      EXPECT_FALSE(is_valid_utf8(run + bad + run)) << n << " " << bad;
    }
  }
}

// Two-byte text is checked 16 bytes at a time with a lead byte carried into the next
// block: every byte of such a text, replaced by each kind of byte, must be judged as
// ICU's own UTF-8 reading judges it.
TEST(Unicode, Utf8ValidityOfTwoByteTextWithAnyByteReplaced) {
  auto icu_valid = [](const std::string& s) {
    std::string back;
    icu::UnicodeString::fromUTF8(s).toUTF8String(back);
    return back == s;
  };
  const std::string base = "Ж Тепло\u00ab\u00bbсчётчикЖa№ЯЯЯЯЯЯЯЯЯЯ bЁ";
  for (std::size_t cut = 0; cut <= base.size(); ++cut) {
    const std::string head = base.substr(0, cut);
    EXPECT_EQ(is_valid_utf8(head), icu_valid(head)) << cut;
    for (unsigned char b : {0x00, 0x41, 0x7f, 0x80, 0xbf, 0xc0, 0xc1, 0xc2, 0xd0, 0xdf, 0xe0, 0xe2,
                            0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff}) {
      if (cut == base.size()) break;
      std::string s = base;
      s[cut] = static_cast<char>(b);
      EXPECT_EQ(is_valid_utf8(s), icu_valid(s)) << cut << " " << int{b};
    }
  }
}

TEST(Unicode, CountsCharactersNotBytes) {
  EXPECT_EQ(char_count("Счётчик").value, 7u);
  EXPECT_EQ(take_chars("Счётчик", CharCount{3}), "Счё");
  EXPECT_EQ(take_chars("abc", CharCount{5}), "abc");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
}

// The upper-casing goes through ICU's C functions, opened on first use; it must give what
// ICU's string class gives, growing texts and bytes that are not UTF-8 included.
TEST(Unicode, UpperCaseAsIcusStringClassDoesIt) {
  auto icu_upper = [](std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
  };
  for (std::string_view text :
       {"", "abc XYZ 123", "Приборы учёта", "ёжик", "straße ß", "ŉ ǰ ΐ", "ﬃ ﬆ", "σς Σ", "ǅ ǆ",
        "a\xff"
        "b\xd0",
        "\xe2\x82", "日本語"}) {
    EXPECT_EQ(to_upper(text), icu_upper(text)) << text;
  }
}

}  // namespace
}  // namespace zun::unicode
