// The one printer of the program. Output is written line by line with write(2), so
// nothing sits in a buffer when the line editor or a menu takes the terminal. A write
// that fails ends the process with "failed printing to <stream>: <cause>".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "term/style.h"
#include "zun/terminal_text.h"

namespace zun::term {

// A line assembled from plain and styled pieces. Every piece's text may have come from
// outside (a server, a stored document, a file), so it goes in sanitized for the
// terminal (zun/terminal_text.h); the escape sequences of a piece's own style are added
// around the sanitized text, so they are the only ones a line holds.
class Line {
 public:
  Line() = default;
  Line& operator<<(std::string_view text) {
    append_sanitized_for_terminal(buffer_, text);
    return *this;
  }
  Line& operator<<(const Styled& piece);
  const std::string& str() const { return buffer_; }

 private:
  std::string buffer_;
};

// Writes the bytes as they are, without a line break.
void write_out(std::string_view bytes);
void write_err(std::string_view bytes);

// Writes the text followed by a line break.
void out_line(std::string_view text = {});
void err_line(std::string_view text = {});
inline void out_line(const Line& line) {
  out_line(line.str());
}
inline void err_line(const Line& line) {
  err_line(line.str());
}

// Ignores SIGPIPE so a closed pipe shows up as a failed write.
void init_printer();

}  // namespace zun::term
