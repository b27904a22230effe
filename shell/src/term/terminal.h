// The terminal underneath the menus and inputs: raw mode that is always undone, key
// reading with escape sequences decoded, and unbuffered writes to standard error.
//
// A `RawTerminal` owns the terminal for the life of one widget. Its destructor puts the
// saved settings back; while it lives, the fatal signals that still have their default
// action are caught just long enough to put them back too, then re-raised, so no way out
// of the process leaves the terminal without echo. Ctrl-C always arrives as a key
// (`Key::kCtrlC`); the widget decides whether it cancels or becomes the interrupt signal
// (`RawTerminal::raise_interrupt`).
//
// Job control works as in any full-screen program: the terminal's stop key (Ctrl-Z) and a
// SIGTSTP from outside put the saved settings back and show the cursor, then stop the
// process with the default action; on SIGCONT raw mode (and a hidden cursor) comes back
// and `read_key` returns `Key::kResumed`, so the widget draws itself again below whatever
// the invoking shell printed meanwhile. Nothing typed is lost or added by a stop.
#pragma once

#include <termios.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zun/error.h"

namespace zun::term {

// What Ctrl-C means to a widget.
enum class CtrlC {
  kCancels,     // a key: the widget returns "cancelled"
  kInterrupts,  // the interrupt signal: the terminal is restored and the process ends by SIGINT
};

struct Key {
  enum Kind {
    kChar,  // `text` holds one character (UTF-8)
    kEnter,
    kBackspace,
    kDelete,
    kTab,
    kBackTab,
    kEscape,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kCtrlC,
    kCtrlD,
    kKillLine,  // Ctrl-U
    kKillWord,  // Ctrl-W
    kResumed,   // not a key: the process was stopped and has been continued
    kOther,     // an unknown control byte or sequence, already consumed
    kNotUtf8,   // `text` holds bytes that are no UTF-8 character, already consumed
  };
  Kind kind = kOther;
  std::string text;
};

// Decodes the key at the front of `bytes`, for the parser's tests and for `read_key`.
// Returns the number of bytes used, or 0 when `bytes` is an incomplete prefix of a key
// (a lone ESC with nothing after it is reported as incomplete too: the caller decides
// whether more is coming).
std::size_t decode_key(std::string_view bytes, Key& key);

struct TerminalSize {
  int rows = 24;
  int cols = 80;
};

// Writes all bytes to the file descriptor; fails with the OS error.
Status write_fd(int fd, std::string_view bytes);

// Whether `error`, from `RawTerminal::open`, says that there is no terminal for the
// widgets at all (standard error is not one, or no controlling terminal can be opened for
// the keys), rather than that one failed.
bool is_missing_terminal(const Error& error);

class RawTerminal {
 public:
  // Fails when standard error is not a terminal or the settings cannot be changed.
  static Result<RawTerminal> open();
  // For the hidden line of standard input: needs only standard input to be a terminal.
  static Result<RawTerminal> open_input();

  RawTerminal(RawTerminal&& other) noexcept;
  RawTerminal& operator=(RawTerminal&&) = delete;
  RawTerminal(const RawTerminal&) = delete;
  ~RawTerminal();

  // Blocks for the next key; end of input and read errors are failures.
  Result<Key> read_key();

  // Writes to the terminal's output (standard error).
  Status write(std::string_view bytes);

  // Hides the cursor until the terminal is restored.
  Status hide_cursor();

  TerminalSize size() const;

  // Puts the saved settings back (also done by the destructor).
  void restore();

  // Restores the terminal, then ends the process by SIGINT with its default action.
  [[noreturn]] void raise_interrupt();

 private:
  struct Input {
    std::optional<unsigned char> byte;  // none when the wait timed out
    bool resumed = false;
  };

  RawTerminal(int in_fd, int owned_fd, const termios& saved);
  // Waits at most `timeout_ms` (negative: for ever) for a byte or for the process to be
  // continued after a stop.
  Result<Input> read_byte(int timeout_ms);
  bool is_stop_key(char c) const;

  int in_fd_ = -1;
  int owned_fd_ = -1;  // /dev/tty when standard input is not the terminal
  termios saved_{};
  bool active_ = false;
  std::string pending_;  // bytes read past the last key
};

}  // namespace zun::term
