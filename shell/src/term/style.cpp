/*
 * Decides once whether styles are on and turns styled pieces into text accordingly. The decision
 * lives in `g_enabled`, which `render` reads on every call, so a piece rendered before
 * `init_styles` or `set_styles_enabled` comes out bare.
 */
#include "term/style.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zun::term {
namespace {

bool g_enabled = false;

const char* color_code(Color c) {
  switch (c) {
    case Color::kRed:
      return "31";
    case Color::kGreen:
      return "32";
    case Color::kYellow:
      return "33";
    case Color::kBlue:
      return "34";
    case Color::kMagenta:
      return "35";
    case Color::kCyan:
      return "36";
    case Color::kWhite:
      return "37";
    case Color::kNone:
      break;
  }
  return nullptr;
}

std::string with_escapes(const Styled& piece) {
  std::string codes;
  // Joins the codes with semicolons into one sequence: a bold red piece gets "1;31".
  auto add = [&codes](const char* code) {
    if (!codes.empty()) codes += ';';
    codes += code;
  };
  if (piece.is_bold) add("1");
  if (piece.is_dim) add("2");
  if (const char* c = color_code(piece.color)) add(c);
  // Without a colour or flag there is nothing to switch on, so no reset is written either.
  if (codes.empty()) return piece.text;
  std::string out;
  out.reserve(piece.text.size() + codes.size() + 8);
  out += "\x1b[";
  out += codes;
  out += 'm';
  out += piece.text;
  out += "\x1b[0m";
  return out;
}

}  // namespace

bool decide_styles(bool stdout_is_terminal, const char* no_color, const char* clicolor,
                   const char* clicolor_force) {
  // The order is the precedence: a CLICOLOR_FORCE other than "0" wins even over NO_COLOR, and
  // NO_COLOR counts whatever its value.
  if (clicolor_force != nullptr && std::strcmp(clicolor_force, "0") != 0) return true;
  if (no_color != nullptr) return false;
  if (clicolor != nullptr && std::strcmp(clicolor, "0") == 0) return false;
  return stdout_is_terminal;
}

void init_styles() {
  g_enabled = decide_styles(isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"),
                            std::getenv("CLICOLOR"), std::getenv("CLICOLOR_FORCE"));
}

void set_styles_enabled(bool on) {
  g_enabled = on;
}
bool styles_enabled() {
  return g_enabled;
}

std::string render(const Styled& piece) {
  return g_enabled ? with_escapes(piece) : piece.text;
}

}  // namespace zun::term
