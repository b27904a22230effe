// The line editor of the interactive loop, on GNU readline. On a terminal it edits with
// Emacs keys, keeps an in-memory history of 100 entries that only the loop adds to, and
// completes command words by cycling through them on Tab (Shift-Tab walks backwards).
// Ctrl-C at the prompt is a key that ends the read as "interrupted", never a signal.
// Bracketed paste stays off whatever an init file says, so the lines of a paste are read
// one by one, and what a read has not taken stays in the terminal for the next reader.
//
// Standard input that is not a terminal, and the terminal types dumb, emacs and cons25,
// bypass readline: plain lines are read straight from file descriptor 0, one byte at a
// time, so nothing past the line is taken from under a later reader of standard input.
// On such a terminal Ctrl-C still ends the read as "interrupted" and ends the prompt's
// line, as in the editing mode.
//
// This is the one module that drives readline. Besides the loop's editor it reads the
// answers that commands ask for while they run, each with a fresh editor: readline's
// state is global, so that read saves what it changes and puts it back afterwards, and
// every read of the loop's editor puts its bindings, terminal hooks and history in place
// before it starts.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zun/error.h"

namespace zun::term {

struct CompletionCandidate {
  std::string display;
  std::string replacement;
};

// The candidates replace the line from `start` up to the cursor.
struct Completion {
  std::size_t start = 0;
  std::vector<CompletionCandidate> candidates;
};

// Offers the command words that begin with the text before the cursor.
class CommandCompleter {
 public:
  // The words offered on Tab, in the order they are offered.
  explicit CommandCompleter(std::vector<std::string> words = {}) : words_(std::move(words)) {}

  // `cursor` is a byte offset into `line`; only the text before it is the prefix.
  Completion complete(std::string_view line, std::size_t cursor) const;

 private:
  std::vector<std::string> words_;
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

// Encloses every escape sequence (ESC [ ... final letter, or ESC and one more byte) in
// the markers that make readline leave it out of the prompt's width.
std::string mark_escapes_invisible(std::string_view rendered);

// Reads one answer with a fresh editor beside the loop's: no history, no completion (Tab
// and Shift-Tab do nothing), Ctrl-C cancels, and so do a lone Esc (Esc followed by a key
// that opens no terminal sequence included: Esc is never a Meta prefix here) and Ctrl-D
// on an empty line, all read as Ctrl-C (kInterrupted) so that they print the same. An
// answer that is not UTF-8 or holds a line break is kOther. Bracketed paste is off, so a
// pasted line break ends the answer as Enter does. readline's history, completion
// functions, terminal hooks, keymap and the bindings of those keys are saved before the
// read and put back after it, so the loop's editor finds them as it left them. On a
// terminal, a cancel and end of input write a line feed, since neither left the prompt
// line. `prompt` is marked as for read_line. The mode is decided like the loop editor's:
// without a terminal to edit on, the answer is a read_plain_line, after the prompt on a
// terminal that cannot edit.
std::expected<std::string, ReadError> read_fresh_line(std::string_view prompt);

class LineEditor {
 public:
  enum class Mode {
    kEditing,      // readline on a terminal
    kPlainPrompt,  // a terminal that cannot edit: prompt on stdout, plain lines
    kPlain,        // not a terminal: no prompt, plain lines
  };

  // Decides the mode from the terminal type and whether standard input is a terminal;
  // Tab offers `command_words`.
  static Result<LineEditor> create(std::vector<std::string> command_words);
  static Mode decide_mode(bool stdin_is_terminal, const char* term);

  explicit LineEditor(Mode mode, std::vector<std::string> command_words = {})
      : mode_(mode), completer_(std::move(command_words)) {}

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
