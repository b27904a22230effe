// Line inputs on the terminal in the shell's one theme (see term/theme.h): text input and
// hidden input with an optional confirmation, plus the two plain line readers of
// standard input that the command prompts use.
//
// The themed inputs follow the rules of term/menu.h: an error when standard error is not
// a terminal or the terminal fails, none when the user cancels with Ctrl-C in
// `CtrlC::kCancels` mode, the end of the process by SIGINT in `CtrlC::kInterrupts` mode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.h"
#include "zun/error.h"

namespace zun::term {

// The entry of an input as it is typed: characters and a cursor among them. The keys
// are the line discipline's and readline's: Backspace removes the character before the
// cursor, Ctrl-U everything before it (readline's unix-line-discard; at the end of the
// entry that is all of it), Ctrl-W the word before it back to the previous blank
// (unix-word-rubout: blanks first, then the rest of the word). Only `Key::kChar` and
// `Key::kNotUtf8` bring text in, so no control character is ever part of an entry; the
// bytes of one `kNotUtf8` key count as one character.
class EditedLine {
 public:
  // Applies an editing key; false for a key that edits nothing (Enter, Ctrl-C, ...).
  // With `moves` off, the cursor stays at the end: the keys that move it or delete after
  // it are not taken.
  bool apply(const Key& key, bool moves = true);

  // The entry as typed.
  std::string text() const;
  // The entry as drawn: bytes that are no UTF-8 character as U+FFFD.
  std::string shown() const;
  std::size_t cursor() const { return pos_; }  // in characters
  std::size_t shown_cursor() const;            // in bytes of `shown()`
  bool empty() const { return chars_.empty(); }
  std::size_t size() const { return chars_.size(); }  // in characters

 private:
  void erase_before(std::size_t from);

  std::vector<std::string> chars_;
  std::size_t pos_ = 0;
};

struct TextInput {
  std::string prompt;
  bool allow_empty = false;  // refused: Enter on an empty line keeps asking
  CtrlC ctrl_c = CtrlC::kInterrupts;
};

// Returns the text exactly as typed (blanks are kept and are not empty). Left/Right,
// Home/End, Delete and the keys of `EditedLine` edit the line. Bytes that are no UTF-8
// character are taken in like characters (each shown as U+FFFD); an answer still holding
// them fails.
Result<std::optional<std::string>> input_text(const TextInput& input);

// A text input the user may skip with a blank answer: none for an answer of White_Space
// only, for a cancel and for a failure, so the caller goes on without it; otherwise the
// text exactly as typed.
std::optional<std::string> input_skippable_text(std::string prompt);

struct HiddenInput {
  std::string prompt;
  // When set, the entry is asked a second time under this prompt; two different entries
  // show `mismatch_message` and ask both again.
  std::optional<std::string> confirm_prompt;
  std::string mismatch_message;
  bool allow_empty = false;
  CtrlC ctrl_c = CtrlC::kInterrupts;
};

// Nothing of the entry is shown, neither while typing nor in the summary line. The entry
// is edited at its end with Backspace, Ctrl-U and Ctrl-W. An entry that is not UTF-8
// fails, as in input_text.
Result<std::optional<std::string>> input_hidden(const HiddenInput& input);

// One line of standard input up to its line end, which is not part of the result. A
// read failure keeps what was read; at end of input the line is empty; a line that is not
// UTF-8 is none. Reads file descriptor 0 one byte at a time, so nothing past the line is
// taken from the interactive loop, which reads it the same way.
std::optional<std::string> read_stdin_line();

// Writes `prompt` to standard output, then reads one line without echo when standard
// input is a terminal (edited as in `input_hidden`; Ctrl-D on an empty line ends it;
// Ctrl-C ends the process by SIGINT, the terminal restored first), and plainly through
// `read_stdin_line` otherwise, where a carriage return before the line feed is part of
// the line end. The answer is the line as typed, blanks and all. Never fails: what could
// not be read is missing from the answer, and an entry that is not UTF-8 is no answer
// (the empty text).
std::string read_hidden_line(std::string_view prompt);

}  // namespace zun::term
