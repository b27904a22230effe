#include "term/message_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "term/style.h"

namespace zun::term {
namespace {

class MessageLinesTest : public ::testing::Test {
 protected:
  void TearDown() override { set_styles_enabled(false); }
};

// The commands add their text, styled pieces included, after the mark or label; only the
// mark or label takes the line's colour.
TEST_F(MessageLinesTest, MarkOrLabelColouredThenTheText) {
  struct Case {
    std::string built, plain, coloured;
  };
  for (const bool on : {false, true}) {
    set_styles_enabled(on);
    const Case cases[] = {
        {(success_line() << "Удалён " << styled("ivan").cyan()).str(), "  ✓ Удалён ivan",
         "  \x1b[32m✓\x1b[0m Удалён \x1b[36mivan\x1b[0m"},
        {(warning_line() << "Пропущено: 2").str(), "  ⚠ Пропущено: 2",
         "  \x1b[33m⚠\x1b[0m Пропущено: 2"},
        {(failure_line() << "HTTP 500").str(), "  Ошибка: HTTP 500",
         "  \x1b[31mОшибка:\x1b[0m HTTP 500"},
        {(failure_line("Роль не найдена:") << "x").str(), "  Роль не найдена: x",
         "  \x1b[31mРоль не найдена:\x1b[0m x"},
    };
    for (const auto& [built, plain, coloured] : cases)
      EXPECT_EQ(built, on ? coloured : plain) << plain;
  }
}

}  // namespace
}  // namespace zun::term
