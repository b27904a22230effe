#include "zun/char_width.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace zun::unicode {
namespace {

TEST(CharWidth, Table) {
  struct Case {
    char32_t cp;
    std::size_t width;
  };
  const Case cases[] = {
      {U'a', 1},   {U'~', 1},   {U'ж', 1},     {U'Ё', 1},
      {U'中', 2},  {U'한', 2},  {U'あ', 2},    {U'Ａ', 2},    // fullwidth A
      {U'ｱ', 1},   {U'😀', 2},   {U'✅', 2},     {U'✔', 1},     // heavy check mark: text
      {U'❯', 1},   {0x3000, 2}, {0x20000, 2},  {0x2FFFD, 2},  // unassigned, still wide
      {0x0301, 0}, {0x20DD, 0}, {0x200D, 0},   {0x200B, 0},   // acute, circle, ZWJ, ZWSP
      {0xFE0F, 0}, {0x00AD, 0}, {0x1160, 0},   {0x11FF, 0},   // VS16, soft hyphen, jamo
      {0x3099, 0}, {0x115F, 2}, {0x1200, 1},   {0x4DC0, 1},   // kana mark W and Mn
      {U'\t', 0},  {0x1B, 0},   {0x7F, 0},     {0x85, 0},
      {0xA0, 1},   {0xE000, 1}, {0x10FFFF, 1}, {0x0378, 1},  // private use, unassigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(char_width(c.cp), c.width) << std::hex << static_cast<unsigned>(c.cp);
  }
}

// The compiled table against ICU's own database, for every character that both know.
TEST(CharWidth, AgreesWithIcu) {
  UVersionInfo table_version{14, 0, 0, 0};
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const auto type = static_cast<UCharCategory>(u_charType(cp));
    if (type == U_UNASSIGNED) continue;
    UVersionInfo age;
    u_charAge(cp, age);
    if (std::lexicographical_compare(table_version, table_version + 4, age, age + 4)) continue;
    const int east_asian = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    std::size_t expected = 1;
    if (east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH) expected = 2;
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR ||
        type == U_CONTROL_CHAR || (cp >= 0x1160 && cp <= 0x11FF) || cp == 0x200B) {
      expected = 0;
    }
    ASSERT_EQ(char_width(static_cast<char32_t>(cp)), expected)
        << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace zun::unicode
