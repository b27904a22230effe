#include "term/table.h"

#include <gtest/gtest.h>

namespace zun::term {
namespace {

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override { set_styles_enabled(false); }
  void TearDown() override { set_styles_enabled(false); }
};

TEST_F(TableTest, WidthsCountCharactersNotBytes) {
  const std::vector<Column> columns{{"A", 6}, {"B", 3}, {"C", std::nullopt}};
  // "Отоп" is 4 characters but 8 bytes: padded by 2, not left unpadded.
  EXPECT_EQ(table_row(columns, {styled("Отоп"), styled("ab"), styled("tail")}),
            "  Отоп    ab   tail");
}

TEST_F(TableTest, LongerValueIsKeptWholeAndPushesTheLine) {
  const std::vector<Column> columns{{"A", 3}, {"B", std::nullopt}};
  EXPECT_EQ(table_row(columns, {styled("abcdef"), styled("x")}), "  abcdef  x");
}

TEST_F(TableTest, PaddingCarriesTheCellStyle) {
  set_styles_enabled(true);
  const std::vector<Column> columns{{"A", 4}, {"B", std::nullopt}};
  EXPECT_EQ(table_row(columns, {styled("ГВС").magenta(), styled("x")}), "  \x1b[35mГВС \x1b[0m  x");
}

// A control character in a cell shows as one U+FFFD and takes one character of the width;
// a carriage return before a line feed takes none. The cell's own style stays.
TEST_F(TableTest, SanitizedCellsArePaddedByWhatTheyShow) {
  const std::vector<Column> columns{{"A", 6}, {"B", std::nullopt}};
  EXPECT_EQ(table_row(columns, {styled("\x1b[2Jx"), styled("\x07")}), "  \uFFFD[2Jx   \uFFFD");
  EXPECT_EQ(table_row(columns, {styled("a\r\nb"), styled("x")}), "  a\nb     x");
  set_styles_enabled(true);
  EXPECT_EQ(table_row(columns, {styled("\u202Eab").cyan(), styled("x")}),
            "  \x1b[36m\uFFFDab   \x1b[0m  x");
}

TEST_F(TableTest, HeaderIsDimmedAndPadded) {
  const std::vector<Column> columns{{"ID", 4}, {"Статус", std::nullopt}};
  EXPECT_EQ(table_header(columns), "  ID    Статус");
  set_styles_enabled(true);
  EXPECT_EQ(table_header(columns), "  \x1b[2mID  \x1b[0m  \x1b[2mСтатус\x1b[0m");
}

TEST_F(TableTest, RuleIsTwoSpacesAndBoxCharacters) {
  EXPECT_EQ(rule_line(3), "  ───");
  set_styles_enabled(true);
  EXPECT_EQ(rule_line(2), "  \x1b[2m──\x1b[0m");
}

}  // namespace
}  // namespace zun::term
