/*
 * Feeds sequences of keys to an EditedLine and checks the text and cursor that come out. A table
 * drives the editing keys, with a fresh line for each case; two more tests cover keys that apply()
 * turns down and bytes that are not valid UTF-8. The cursor is counted in characters by cursor(),
 * but in bytes of the displayed text by shown_cursor().
 */
#include "term/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::term {
namespace {

Key ch(std::string text) {
  return Key{Key::kChar, std::move(text)};
}
Key k(Key::Kind kind) {
  return Key{kind, {}};
}

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string text;
  // In characters, not bytes: "дz" takes three bytes, yet its end is at 2.
  std::size_t cursor;
};

TEST(EditedLine, EditingKeys) {
  const Key bs = k(Key::kBackspace), kill = k(Key::kKillLine), word = k(Key::kKillWord);
  const Key left = k(Key::kLeft), home = k(Key::kHome), end = k(Key::kEnd);
  const EditCase cases[] = {
      {"kill line drops all typed", {ch("w"), ch("ё"), kill, ch("a")}, "a", 1},
      {"backspace takes a whole character", {ch("д"), ch("ж"), bs, ch("z")}, "дz", 2},
      {"backspace on nothing", {bs, ch("a")}, "a", 1},
      {"word back to the blank", {ch("a"), ch(" "), ch("b"), ch("c"), word}, "a ", 2},
      {"blanks before the word go too",
       {ch("a"), ch(" "), ch("b"), ch(" "), ch(" "), word},
       "a ",
       2},
      {"tab is a blank", {ch("a"), ch("\t"), ch("b"), word, word}, "", 0},
      {"one word is all of it", {ch("п"), ch("w"), word}, "", 0},
      {"punctuation is part of a word",
       {ch("a"), ch(" "), ch("b"), ch("-"), ch("c"), word},
       "a ",
       2},
      // The cursor moved: only what lies before it goes.
      {"kill line before the cursor", {ch("a"), ch("b"), ch("c"), left, kill}, "c", 0},
      {"word before the cursor", {ch("a"), ch(" "), ch("b"), ch("c"), left, word}, "a c", 2},
      {"kill line at the start", {ch("a"), home, kill}, "a", 0},
      {"word at the start", {ch("a"), home, word, end, ch("b")}, "ab", 2},
  };
  for (const auto& c : cases) {
    EditedLine line;
    // True means that the line takes this kind of key, not that anything changed: backspace on an
    // empty line is still taken.
    for (const auto& key : c.keys) EXPECT_TRUE(line.apply(key)) << c.name;
    EXPECT_EQ(line.text(), c.text) << c.name;
    EXPECT_EQ(line.cursor(), c.cursor) << c.name;
  }
}

TEST(EditedLine, KeysThatEditNothingAreNotTaken) {
  EditedLine line;
  line.apply(ch("a"));
  for (auto kind : {Key::kEnter, Key::kCtrlC, Key::kCtrlD, Key::kTab, Key::kEscape, Key::kOther,
                    Key::kResumed, Key::kUp}) {
    EXPECT_FALSE(line.apply(k(kind))) << kind;
  }
  // Without moves (a hidden entry), the cursor never leaves the end.
  for (auto kind : {Key::kLeft, Key::kHome, Key::kDelete}) {
    EXPECT_FALSE(line.apply(k(kind), false)) << kind;
  }
  // Typing still works with moves off. The "ab" below also shows that no refused key moved the
  // cursor: had Home worked, the text would be "ba".
  EXPECT_TRUE(line.apply(ch("b"), false));
  EXPECT_EQ(line.text(), "ab");
  EXPECT_EQ(line.cursor(), 2u);
}

TEST(EditedLine, BytesThatAreNoCharacterAreOneEachAndShownAsReplacement) {
  EditedLine line;
  for (const Key& key : {ch("a"), Key{Key::kNotUtf8, "\xe2\x9c"}, ch("ж"), k(Key::kLeft)}) {
    line.apply(key);
  }
  EXPECT_EQ(line.text(), "a\xe2\x9cж");
  EXPECT_EQ(line.shown(), "a\ufffdж");
  EXPECT_EQ(line.shown_cursor(), 4u);  // after "a" and the three bytes of U+FFFD
  // The cursor stands just after the bad bytes. They came in one key, so one backspace removes
  // both.
  line.apply(k(Key::kBackspace));
  EXPECT_EQ(line.text(), "aж");
}

}  // namespace
}  // namespace zun::term
