// Styled pieces of text and the one decision whether styles are written at all.
// The decision is made once at start from the terminal and the colour variables and
// applies to both standard output and standard error.
#pragma once

#include <string>
#include <string_view>

namespace zun::term {

enum class Color { kNone, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

// A text with an optional colour and flags; rendered with SGR sequences when styles are on.
struct Styled {
  std::string text;
  Color color = Color::kNone;
  bool is_bold = false;
  bool is_dim = false;

  Styled red() && { return with(Color::kRed); }
  Styled green() && { return with(Color::kGreen); }
  Styled yellow() && { return with(Color::kYellow); }
  Styled blue() && { return with(Color::kBlue); }
  Styled magenta() && { return with(Color::kMagenta); }
  Styled cyan() && { return with(Color::kCyan); }
  Styled white() && { return with(Color::kWhite); }
  Styled bold() && {
    is_bold = true;
    return std::move(*this);
  }
  Styled dim() && {
    is_dim = true;
    return std::move(*this);
  }

 private:
  Styled with(Color c) {
    color = c;
    return std::move(*this);
  }
};

inline Styled styled(std::string_view text) {
  return Styled{std::string(text)};
}

// Decides from the environment and whether standard output is a terminal.
void init_styles();
// Overrides the decision, for the tests.
void set_styles_enabled(bool on);
bool styles_enabled();

// Pure form of the decision, so it can be tested without a terminal.
bool decide_styles(bool stdout_is_terminal, const char* no_color, const char* clicolor,
                   const char* clicolor_force);

// The piece with its escape sequences when styles are on, the bare text otherwise.
std::string render(const Styled& piece);

}  // namespace zun::term
