#include "app/report.h"

#include <cstdio>

#include "zun/terminal_text.h"

namespace zun::app {
namespace {

// Continuation lines of a cause line up with the cause's first line. A cause may quote
// the server's reply, so it is sanitized for the terminal too.
std::string indent_continuations(const std::string& text, std::size_t indent) {
  std::string out;
  for (char c : sanitize_for_terminal(text)) {
    out += c;
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

}  // namespace

std::string error_report(const Error& error) {
  std::string out = "Error: " + sanitize_for_terminal(error.message) + "\n";
  if (error.causes.empty()) return out;
  out += "\nCaused by:\n";
  if (error.causes.size() == 1) {
    out += "    " + indent_continuations(error.causes[0], 4) + "\n";
    return out;
  }
  for (std::size_t i = 0; i < error.causes.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%5zu: ", i);
    out += number + indent_continuations(error.causes[i], 7) + "\n";
  }
  return out;
}

}  // namespace zun::app
