#include "term/terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "term/theme.h"

namespace zun::term {
namespace {

// The count used can be less than the input: "q rest" takes 1 byte and leaves the other 5 for
// later calls. The text is empty except for kChar.
struct KeyCase {
  std::string bytes;
  std::size_t used;
  Key::Kind kind;
  std::string text;
};

TEST(DecodeKey, Table) {
  const KeyCase cases[] = {
      {"\x1b[A", 3, Key::kUp, ""},
      {"\x1b[B", 3, Key::kDown, ""},
      {"\x1bOA", 3, Key::kUp, ""},
      {"\x1b[H", 3, Key::kHome, ""},
      {"\x1bOF", 3, Key::kEnd, ""},
      {"\x1b[D", 3, Key::kLeft, ""},
      {"\x1bOC", 3, Key::kRight, ""},
      // A final byte that names no key, in either kind of sequence.
      {"\x1b[Y", 3, Key::kOther, ""},
      {"\x1bOZ", 3, Key::kOther, ""},
      {"\x1b[1~", 4, Key::kHome, ""},
      {"\x1b[4~", 4, Key::kEnd, ""},
      {"\x1b[5~", 4, Key::kPageUp, ""},
      {"\x1b[6~", 4, Key::kPageDown, ""},
      {"\x1b[3~", 4, Key::kDelete, ""},
      {"\x1b[1;5A", 6, Key::kUp, ""},
      {"\x1b[Z", 3, Key::kBackTab, ""},
      {"\x1b[15~", 5, Key::kOther, ""},
      // Esc followed by an ordinary key is two keys.
      {"\x1bq", 1, Key::kEscape, ""},
      {"\x1b\x1b", 1, Key::kEscape, ""},
      {"\r", 1, Key::kEnter, ""},
      {"\n", 1, Key::kEnter, ""},
      {"\x7f", 1, Key::kBackspace, ""},
      {"\x03", 1, Key::kCtrlC, ""},
      {"\x04", 1, Key::kCtrlD, ""},
      {"q rest", 1, Key::kChar, "q"},
      {"ж", 2, Key::kChar, "ж"},
      {"✔", 3, Key::kChar, "✔"},
      {"\x15", 1, Key::kKillLine, ""},
      {"\x17", 1, Key::kKillWord, ""},
      {"\x1a", 1, Key::kOther, ""},
      // C1 controls are control characters, not text; the no-break space after them is.
      {"\xc2\x85", 2, Key::kOther, ""},
      {"\xc2\x9b", 2, Key::kOther, ""},
      {"\xc2\xa0", 2, Key::kChar, "\xc2\xa0"},
      // Bytes that are no UTF-8 character come as they are, so an input can refuse them.
      {"\xff", 1, Key::kNotUtf8, "\xff"},
      {"\x80", 1, Key::kNotUtf8, "\x80"},
      {"\xd0x", 1, Key::kNotUtf8, "\xd0"},
      {"\xe2\x9cx", 2, Key::kNotUtf8, "\xe2\x9c"},
      {"\xe0\x80\xaf", 3, Key::kNotUtf8, "\xe0\x80\xaf"},
      {"\xed\xa0\x80", 3, Key::kNotUtf8, "\xed\xa0\x80"},
      {"\xf4\x90\x80\x80", 4, Key::kNotUtf8, "\xf4\x90\x80\x80"},
      {"\xf4\x8f\xbf\xbf", 4, Key::kChar, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    Key key;
    EXPECT_EQ(decode_key(c.bytes, key), c.used) << c.bytes;
    EXPECT_EQ(key.kind, c.kind) << c.bytes;
    EXPECT_EQ(key.text, c.text) << c.bytes;
  }
}

TEST(DecodeKey, IncompletePrefixesWaitForMore) {
  // A lone Esc gives 0 because it may still begin a sequence; only a following byte, as in
  // "\x1bq", settles it as kEscape.
  for (std::string bytes :
       {"", "\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\xd0", "\xe2\x9c"}) {
    Key key;
    EXPECT_EQ(decode_key(bytes, key), 0u) << bytes;
  }
}

TEST(Theme, VisibleWidthSkipsEscapesAndCountsCodePoints) {
  // The escapes count nothing: 1 for the tick, 1 for the space and 6 letters make 8.
  EXPECT_EQ(theme::visible_width("\x1b[1;32m✔ Пароль\x1b[0m").value, 8u);
  EXPECT_EQ(theme::visible_width("").value, 0u);
}

}  // namespace
}  // namespace zun::term
