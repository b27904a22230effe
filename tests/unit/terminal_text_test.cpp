#include "zun/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zun {
namespace {

using namespace std::string_literals;

TEST(SanitizeForTerminal, ControlsAndOverridesShowAsOneReplacementEach) {
  const std::pair<std::string, std::string> cases[] = {
      // Printed unchanged.
      {"", ""},
      {"plain text", "plain text"},
      {"Теплосчётчик №5 — подвал ✓ 😀", "Теплосчётчик №5 — подвал ✓ 😀"},
      {"tab\there\nand a line", "tab\there\nand a line"},
      {"\u00A0\u00FF\u2029\u202F\u2065\u206A", "\u00A0\u00FF\u2029\u202F\u2065\u206A"},
      // C0 controls, DEL.
      {"\x1b]0;PWNED\x07\x1b[2J", "\uFFFD]0;PWNED\uFFFD\uFFFD[2J"},
      {"a\0b"s, "a\uFFFDb"},
      {"\x01\x08\x0b\x0c\x1f\x7f", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Carriage returns: dropped before a line feed only.
      {"boom\r\n", "boom\n"},
      {"a\r\r\nb", "a\uFFFD\nb"},
      {"a\rb", "a\uFFFDb"},
      {"end\r", "end\uFFFD"},
      // C1 controls, as characters and as stray bytes.
      {"\u0080x\u009B31m\u009F", "\uFFFDx\uFFFD31m\uFFFD"},
      {"\x9b"
       "31m",
       "\uFFFD31m"},
      {"\x80\xA0\xff", "\uFFFD\xA0\xff"},
      // Bidirectional embeddings, overrides and isolates.
      {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "\uFFFDa\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
      {"\u2066\u2067\u2068\u2069", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Broken UTF-8 keeps its bytes, but for those of the C1 range.
      {"\xE2\x80"
       "\x1b",
       "\xE2\uFFFD\uFFFD"},
      {"\xC2", "\xC2"},
      {"\xE2\xA0", "\xE2\xA0"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(sanitize_for_terminal(text), shown) << text;
    EXPECT_EQ(is_terminal_safe(text), text == shown) << text;
  }
}

TEST(SanitizeForTerminal, AppendsAfterWhatIsThere) {
  std::string out = "  Имя: ";
  append_sanitized_for_terminal(out, "\x1b[31mred");
  EXPECT_EQ(out, "  Имя: \uFFFD[31mred");
}

}  // namespace
}  // namespace zun
