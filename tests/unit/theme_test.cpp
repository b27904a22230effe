#include "term/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::term::theme {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(VisibleWidth, CountsEachCharacterByItsColumns) {
  struct Case {
    std::string text;
    std::size_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"role list", 9},
      {"Оператор", 8},
      {"中文角色", 8},
      {"ok 😀", 5},
      {"e\u0301te\u0301", 3},            // combining acute accents
      {"👨\u200d👩\u200d👧", 6},            // a ZWJ sequence, as wcwidth counts it
      {"a\u200bb", 2},                   // zero-width space
      {"\x1b[1;32m✔ Пароль\x1b[0m", 8},  // escape sequences count nothing
      {"a\xffz", 3},                     // a stray byte shows as one character
  };
  for (const Case& c : cases) EXPECT_EQ(visible_width(c.text).value, c.width) << c.text;
}

TEST(RowsOf, WrapsWhereTheNextCharacterDoesNotFit) {
  struct Case {
    std::string line;
    std::size_t cols;
    std::size_t rows;
  };
  const Case cases[] = {
      {"", 80, 1},
      {repeat("a", 80), 80, 1},  // exactly as wide as the terminal
      {repeat("a", 81), 80, 2},
      {repeat("中", 40), 80, 1},
      {"❯ " + repeat("中", 40), 80, 2},
      {repeat("e\u0301", 80), 80, 1},
      {"abcd中", 5, 2},  // the wide character does not straddle the rows
      {"中中中", 3, 3},  // each wraps, leaving the last column empty
      {"中中中", 4, 2},
      // A themed prompt at a narrow width: the escapes take no room.
      {"\x1b[33m?\x1b[0m \x1b[1mИмя роли\x1b[0m \x1b[2m›\x1b[0m ", 10, 2},
      {"\x1b[33m?\x1b[0m \x1b[1mИмя роли\x1b[0m \x1b[2m›\x1b[0m ", 14, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_of(c.line, ColumnCount{c.cols}), c.rows) << c.line << " at " << c.cols;
  }
}

TEST(PositionAt, FollowsTheWrapping) {
  struct Case {
    std::string line;
    std::size_t offset;
    std::size_t cols;
    Position at;
  };
  const Case cases[] = {
      {"ab中d", 2, 80, {0, {2}}},
      {"ab中d", 5, 80, {0, {4}}},
      {"abc中d", 3, 4, {1, {0}}},  // the wide character starts the next row
      {"abc中d", 6, 4, {1, {2}}},
      {"中中中", 3, 3, {1, {0}}},
      {"abcd", 3, 2, {1, {1}}},
      {"ab\u0301", 2, 2, {0, {1}}},  // a mark joining the row's last character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position_at(c.line, c.offset, ColumnCount{c.cols}), c.at)
        << c.line << " at byte " << c.offset;
  }
}

TEST(TakeColumns, KeepsWholeCharactersAndTheirMarks) {
  EXPECT_EQ(take_columns("中中中", ColumnCount{5}), "中中");
  EXPECT_EQ(take_columns("中中中", ColumnCount{6}), "中中中");
  EXPECT_EQ(take_columns("e\u0301x", ColumnCount{1}), "e\u0301");
  EXPECT_EQ(take_columns("Оператор", ColumnCount{3}), "Опе");
  EXPECT_EQ(take_columns("", ColumnCount{3}), "");
}

TEST(MenuItems, ServerTextStaysOnOneLine) {
  const std::string role = "Оператор\n❯ Администратор системы [system]";
  EXPECT_EQ(select_item(role, false, ColumnCount{80}),
            "  Оператор ❯ Администратор системы [system]");
  EXPECT_EQ(select_item("a\tb\r\nc\u2028d", false, ColumnCount{80}), "  a b c d");
  EXPECT_EQ(multi_item("a\nb", false, false, ColumnCount{80}).find('\n'), std::string::npos);
  EXPECT_EQ(summary_line("Роль", role).find('\n'), std::string::npos);
  // Cut by columns: 38 wide characters fill 76 of the 77 columns left.
  EXPECT_EQ(select_item(repeat("中", 40), false, ColumnCount{77}), "  " + repeat("中", 38));
}

}  // namespace
}  // namespace zun::term::theme
