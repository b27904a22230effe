// Case-table helpers shared by the record tests: a text and what reading it gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zun::records::testing {

// `error` empty means success; otherwise the message, compared with the display text
// ("<message> at line L column C") when it names a position, else with the message alone.
struct Case {
  std::string input;
  std::string error;
};

template <class Decode>
void check_cases(Decode decode, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto result = decode(std::string_view(c.input));
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.input << "\n  -> " << result.error().display();
    } else if (result.has_value()) {
      ADD_FAILURE() << c.input << "\n  decoded, expected: " << c.error;
    } else {
      const bool positioned = c.error.find(" at line ") != std::string::npos;
      EXPECT_EQ(positioned ? result.error().display() : result.error().message, c.error) << c.input;
    }
  }
}

}  // namespace zun::records::testing
