// The line editor of the interactive loop, on GNU readline. On a terminal it edits with
// Emacs keys, keeps an in-memory history of 100 entries that only the loop adds to, and
// completes command words by cycling through them on Tab (Shift-Tab walks backwards).
// Ctrl-C at the prompt is a key that ends the read as "interrupted", never a signal.
//
// Standard input that is not a terminal, and the terminal types dumb, emacs and cons25,
// bypass readline: plain lines are read straight from file descriptor 0, one byte at a
// time, so nothing past the line is taken from under a later reader of standard input.
//
// readline's state is global and other prompts use it too, so every read puts our
// bindings, terminal hooks and history back in place before it starts.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zun/error.h"

namespace zun::term {

// The words offered on Tab, in the order they are offered. The dispatcher matches command
// words by its own table; this one serves completion only.
inline constexpr std::array<std::string_view, 18> COMMAND_WORDS = {
    "help",        "status",          "devices", "ls",  "objects", "schedules", "login",
    "add-device",  "add-object",      "journal", "log", "user",    "role",      "permission",
    "permissions", "bootstrap-admin", "exit",    "quit"};

struct CompletionCandidate {
  std::string display;
  std::string replacement;
};

// The candidates replace the line from `start` up to the cursor.
struct Completion {
  std::size_t start = 0;
  std::vector<CompletionCandidate> candidates;
};

class CommandCompleter {
 public:
  // `cursor` is a byte offset into `line`; only the text before it is the prefix.
  Completion complete(std::string_view line, std::size_t cursor) const;
};

// The circular walk through a list of candidates: the original text sits between the last
// candidate and the first, and arriving at it sounds the bell.
class CompletionCycle {
 public:
  struct Step {
    // Index of the candidate to show, or none to show the original text.
    std::optional<std::size_t> candidate;
    bool bell = false;
  };

  explicit CompletionCycle(std::size_t count = 0) : count_(count), position_(count) {}

  Step forward();
  Step backward();

 private:
  Step here(bool bell) const;

  std::size_t count_;
  std::size_t position_;  // count_ stands for the original text
};

enum class ReadFailure { kInterrupted, kEndOfInput, kOther };

struct ReadError {
  ReadFailure kind = ReadFailure::kOther;
  std::string text;
};

// Reads one line from `fd` up to and including its line feed, which is removed together
// with a carriage return before it. A last line without a line feed is returned as it is;
// end of input with nothing read is kEndOfInput; bytes that are not UTF-8 are kOther
// "stream did not contain valid UTF-8".
std::expected<std::string, ReadError> read_plain_line(int fd);

class LineEditor {
 public:
  enum class Mode {
    kEditing,      // readline on a terminal
    kPlainPrompt,  // a terminal that cannot edit: prompt on stdout, plain lines
    kPlain,        // not a terminal: no prompt, plain lines
  };

  // Decides the mode from the terminal type and whether standard input is a terminal.
  static Result<LineEditor> create();
  static Mode decide_mode(bool stdin_is_terminal, const char* term);

  explicit LineEditor(Mode mode) : mode_(mode) {}

  // `prompt` may carry escape sequences, each enclosed in \001 and \002 so that readline
  // leaves them out of the prompt's width; the markers are dropped where no readline
  // draws the prompt.
  std::expected<std::string, ReadError> read_line(std::string_view prompt);

  // Adds a line unless it equals the most recent entry; beyond 100 entries the oldest goes.
  // Returns whether the line was added.
  bool add_history(std::string_view line);
  const std::deque<std::string>& history() const { return history_; }

  Mode mode() const { return mode_; }

  static constexpr std::size_t kHistoryLimit = 100;

 private:
  std::expected<std::string, ReadError> read_with_readline(std::string_view prompt);

  Mode mode_;
  CommandCompleter completer_;
  std::deque<std::string> history_;
};

}  // namespace zun::term
