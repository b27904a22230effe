#include "term/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include "zun/unicode.h"

namespace zun::term {
namespace {

// How long the rest of an escape sequence may take to arrive before a lone ESC counts as
// the Escape key. Terminals send a whole sequence in one write, so this only has to
// cover scheduling delays.
constexpr int kSequenceTimeoutMs = 40;

constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

// The one terminal in raw mode, as the signal handlers see it. Only one widget runs at a
// time, so one slot is enough.
volatile std::sig_atomic_t g_active = 0;
volatile std::sig_atomic_t g_cursor_hidden = 0;
int g_fd = -1;
termios g_saved{};
termios g_raw{};

// Written by the continue handler, read by the key reader: the one way a handler can wake
// a reader blocked in poll without a race between a look at a flag and the wait.
std::array<int, 2> g_wake = {-1, -1};

volatile std::sig_atomic_t g_continue_caught = 0;

void write_cursor(std::string_view sequence) {
  (void)!::write(STDERR_FILENO, sequence.data(), sequence.size());
}

void put_back_terminal() {
  if (g_active == 0) return;
  g_active = 0;
  (void)tcsetattr(g_fd, TCSANOW, &g_saved);
  if (g_cursor_hidden != 0) {
    g_cursor_hidden = 0;
    write_cursor(kShowCursor);
  }
}

// Raw mode again after a stop; the widget is told to draw itself again.
void take_back_terminal() {
  if (g_active == 0) return;
  (void)tcsetattr(g_fd, TCSANOW, &g_raw);
  if (g_cursor_hidden != 0) write_cursor(kHideCursor);
}

void wake_reader() {
  const char byte = 1;
  (void)!::write(g_wake[1], &byte, 1);
}

extern "C" void on_fatal_signal(int sig) {
  put_back_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

extern "C" void on_stop_signal(int) {
  const int saved_errno = errno;
  if (g_active != 0) {
    (void)tcsetattr(g_fd, TCSANOW, &g_saved);
    if (g_cursor_hidden != 0) write_cursor(kShowCursor);
  }
  // The stop itself is the default action's. SIGTSTP is blocked while this handler runs,
  // so the raised one waits until it is let through.
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  (void)sigaction(SIGTSTP, &stop, &ours);
  (void)std::raise(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  (void)pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  // Continued, or never stopped: a process group without a job-control shell to continue
  // it is not stopped by the kernel at all.
  (void)pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  (void)sigaction(SIGTSTP, &ours, nullptr);
  take_back_terminal();
  // Without a continue handler of ours, nobody else tells the reader.
  if (g_continue_caught == 0 && g_active != 0) wake_reader();
  errno = saved_errno;
}

// Also after a SIGSTOP, which cannot be caught: the invoking shell may have put its own
// settings on the terminal meanwhile.
extern "C" void on_continue_signal(int) {
  const int saved_errno = errno;
  take_back_terminal();
  if (g_active != 0) wake_reader();
  errno = saved_errno;
}

struct CaughtSignal {
  int signal;
  void (*handler)(int);
};

// Besides the signals sent from outside: SIGABRT, which is how an uncaught exception
// ends the process, and the faults, whose default action would leave no echo behind.
// SIGCONT is caught before SIGTSTP, whose handler asks whether it was.
constexpr std::array kCaughtSignals = {
    CaughtSignal{SIGINT, on_fatal_signal},  CaughtSignal{SIGTERM, on_fatal_signal},
    CaughtSignal{SIGHUP, on_fatal_signal},  CaughtSignal{SIGQUIT, on_fatal_signal},
    CaughtSignal{SIGABRT, on_fatal_signal}, CaughtSignal{SIGSEGV, on_fatal_signal},
    CaughtSignal{SIGBUS, on_fatal_signal},  CaughtSignal{SIGFPE, on_fatal_signal},
    CaughtSignal{SIGILL, on_fatal_signal},  CaughtSignal{SIGCONT, on_continue_signal},
    CaughtSignal{SIGTSTP, on_stop_signal}};
std::array<struct sigaction, kCaughtSignals.size()> g_previous{};
std::array<bool, kCaughtSignals.size()> g_caught{};

void catch_signals() {
  for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
    const auto [sig, handler] = kCaughtSignals[i];
    g_caught[i] = false;
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    // A signal the process ignores or handles itself is left to the process.
    bool is_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (!is_default) continue;
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigemptyset(&ours.sa_mask);
    if (sigaction(sig, &ours, &g_previous[i]) == 0) g_caught[i] = true;
    if (sig == SIGCONT) g_continue_caught = g_caught[i] ? 1 : 0;
  }
}

void release_signals() {
  for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
    if (g_caught[i]) (void)sigaction(kCaughtSignals[i].signal, &g_previous[i], nullptr);
    g_caught[i] = false;
  }
  g_continue_caught = 0;
}

// The wake-up pipe, made once; both ends non-blocking, so a handler never waits on it.
bool open_wake_pipe() {
  if (g_wake[0] >= 0) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_wake = {fds[0], fds[1]};
  return true;
}

void drain_wake_pipe() {
  char buf[16];
  while (::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

Error os_error(std::string what, int err) {
  return Error(std::move(what) + ": " + os_error_text(err));
}

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

Key make(Key::Kind kind) {
  return Key{kind, {}};
}

// The keys that CSI ("ESC [") and SS3 ("ESC O") sequences both name by their final byte.
std::optional<Key::Kind> cursor_key(char final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    default:
      return std::nullopt;
  }
}

std::size_t decode_csi(std::string_view bytes, Key& key) {
  // bytes starts with ESC '['
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  std::size_t params_end = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= bytes.size()) return 0;
  char final = bytes[i];
  if (final < 0x40 || final > 0x7E) {
    key = make(Key::kOther);
    return i;
  }
  std::string_view params = bytes.substr(2, params_end - 2);
  // Modifiers ("1;5A" for Ctrl-Up) do not change which key it is.
  std::string_view first = params.substr(0, params.find(';'));
  if (auto kind = cursor_key(final)) {
    key = make(*kind);
    return i + 1;
  }
  switch (final) {
    case 'Z':
      key = make(Key::kBackTab);
      break;
    case '~':
      if (first == "1" || first == "7") {
        key = make(Key::kHome);
      } else if (first == "4" || first == "8") {
        key = make(Key::kEnd);
      } else if (first == "3") {
        key = make(Key::kDelete);
      } else if (first == "5") {
        key = make(Key::kPageUp);
      } else if (first == "6") {
        key = make(Key::kPageDown);
      } else {
        key = make(Key::kOther);
      }
      break;
    default:
      key = make(Key::kOther);
      break;
  }
  return i + 1;
}

std::size_t decode_escape(std::string_view bytes, Key& key) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == '[') return decode_csi(bytes, key);
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return 0;
    key = make(cursor_key(bytes[2]).value_or(Key::kOther));
    return 3;
  }
  // ESC before an ordinary byte is the Escape key followed by that byte.
  key = make(Key::kEscape);
  return 1;
}

// The key of a one-byte control other than ESC; none for a byte that begins a character.
std::optional<Key::Kind> control_key(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n':
      return Key::kEnter;
    case 0x7f:
    case 0x08:
      return Key::kBackspace;
    case '\t':
      return Key::kTab;
    case 0x03:
      return Key::kCtrlC;
    case 0x04:
      return Key::kCtrlD;
    case 0x01:
      return Key::kHome;
    case 0x05:
      return Key::kEnd;
    case 0x15:
      return Key::kKillLine;
    case 0x17:
      return Key::kKillWord;
    default:
      if (c < 0x20) return Key::kOther;
      return std::nullopt;
  }
}

// A character, or the bytes that fail to be one, at the start of `bytes`; 0 when the
// rest of a character may still arrive.
std::size_t decode_character(std::string_view bytes, Key& key) {
  auto c = static_cast<unsigned char>(bytes[0]);
  std::size_t len = c < 0x80                   ? 1
                    : (c >= 0xC2 && c <= 0xDF) ? 2
                    : (c >= 0xE0 && c <= 0xEF) ? 3
                    : (c >= 0xF0 && c <= 0xF4) ? 4
                                               : 0;
  if (len == 0) {
    key = Key{Key::kNotUtf8, std::string(bytes.substr(0, 1))};
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= bytes.size()) return 0;
    if (!is_continuation(static_cast<unsigned char>(bytes[i]))) {
      key = Key{Key::kNotUtf8, std::string(bytes.substr(0, i))};
      return i;
    }
  }
  // The C1 controls (U+0080 to U+009F) are control characters in UTF-8 clothing.
  if (c == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0) {
    key = make(Key::kOther);
    return len;
  }
  // The lead byte and its continuations in place may still spell an overlong form, a
  // surrogate or a code point past U+10FFFF.
  const std::string_view sequence = bytes.substr(0, len);
  key = Key{unicode::is_valid_utf8(sequence) ? Key::kChar : Key::kNotUtf8, std::string(sequence)};
  return len;
}

}  // namespace

std::size_t decode_key(std::string_view bytes, Key& key) {
  if (bytes.empty()) return 0;
  auto c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1b) return decode_escape(bytes, key);
  if (std::optional<Key::Kind> kind = control_key(c)) {
    key = make(*kind);
    return 1;
  }
  return decode_character(bytes, key);
}

Status write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error("failed writing to the terminal", errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

Result<RawTerminal> enter_raw(int in_fd, int owned_fd, auto make_terminal) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) {
    int err = errno;
    if (owned_fd >= 0) ::close(owned_fd);
    return std::unexpected(os_error("failed reading the terminal settings", err));
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (!open_wake_pipe()) {
    int err = errno;
    if (owned_fd >= 0) ::close(owned_fd);
    return std::unexpected(os_error("failed making a pipe", err));
  }
  drain_wake_pipe();
  // Saved before the change, so a signal in between still finds what to put back.
  g_fd = in_fd;
  g_saved = saved;
  g_raw = raw;
  g_cursor_hidden = 0;
  g_active = 1;
  catch_signals();
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) {
    int err = errno;
    g_active = 0;
    release_signals();
    if (owned_fd >= 0) ::close(owned_fd);
    return std::unexpected(os_error("failed changing the terminal settings", err));
  }
  return make_terminal(in_fd, owned_fd, saved);
}

}  // namespace

namespace {

constexpr std::string_view kNoTerminalOnStderr = "standard error is not a terminal";
constexpr std::string_view kNoControllingTerminal = "failed opening the terminal";

}  // namespace

bool is_missing_terminal(const Error& error) {
  return error.message == kNoTerminalOnStderr ||
         error.message.starts_with(std::string(kNoControllingTerminal) + ": ");
}

Result<RawTerminal> RawTerminal::open() {
  if (isatty(STDERR_FILENO) != 1) return fail(std::string(kNoTerminalOnStderr));
  int in_fd = STDIN_FILENO;
  int owned_fd = -1;
  if (isatty(STDIN_FILENO) != 1) {
    owned_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (owned_fd < 0) {
      return std::unexpected(os_error(std::string(kNoControllingTerminal), errno));
    }
    in_fd = owned_fd;
  }
  return enter_raw(in_fd, owned_fd, [](int fd, int owned, const termios& saved) {
    return RawTerminal(fd, owned, saved);
  });
}

Result<RawTerminal> RawTerminal::open_input() {
  if (isatty(STDIN_FILENO) != 1) return fail("standard input is not a terminal");
  return enter_raw(STDIN_FILENO, -1, [](int fd, int owned, const termios& saved) {
    return RawTerminal(fd, owned, saved);
  });
}

RawTerminal::RawTerminal(int in_fd, int owned_fd, const termios& saved)
    : in_fd_(in_fd), owned_fd_(owned_fd), saved_(saved), active_(true) {}

RawTerminal::RawTerminal(RawTerminal&& other) noexcept
    : in_fd_(other.in_fd_),
      owned_fd_(std::exchange(other.owned_fd_, -1)),
      saved_(other.saved_),
      active_(std::exchange(other.active_, false)) {
  pending_ = std::move(other.pending_);
}

RawTerminal::~RawTerminal() {
  restore();
  if (owned_fd_ >= 0) ::close(owned_fd_);
}

void RawTerminal::restore() {
  if (!active_) return;
  active_ = false;
  put_back_terminal();
  release_signals();
}

void RawTerminal::raise_interrupt() {
  restore();
  // Leave the drawing where it stands and start the shell's next prompt on a new line.
  (void)write_fd(STDERR_FILENO, "\n");
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  // SIGINT blocked by the caller: there is no way to end by the signal, so end anyway.
  _exit(130);
}

Status RawTerminal::write(std::string_view bytes) {
  return write_fd(STDERR_FILENO, bytes);
}

Status RawTerminal::hide_cursor() {
  auto written = write(kHideCursor);
  if (written) g_cursor_hidden = 1;
  return written;
}

TerminalSize RawTerminal::size() const {
  TerminalSize result;
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 || ioctl(in_fd_, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_row > 0) result.rows = ws.ws_row;
    if (ws.ws_col > 0) result.cols = ws.ws_col;
  }
  return result;
}

Result<RawTerminal::Input> RawTerminal::read_byte(int timeout_ms) {
  for (;;) {
    std::array<pollfd, 2> fds = {pollfd{in_fd_, POLLIN, 0}, pollfd{g_wake[0], POLLIN, 0}};
    int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error("failed reading the terminal", errno));
    }
    if (ready == 0) return Input{};
    if (fds[1].revents != 0) {
      drain_wake_pipe();
      return Input{.byte = std::nullopt, .resumed = true};
    }
    unsigned char c = 0;
    ssize_t n = ::read(in_fd_, &c, 1);
    if (n == 1) return Input{.byte = c, .resumed = false};
    if (n == 0) return fail("end of input from the terminal");
    if (errno == EINTR) continue;
    return std::unexpected(os_error("failed reading the terminal", errno));
  }
}

// The terminal's own stop key, as the line discipline would take it in the saved settings.
bool RawTerminal::is_stop_key(char c) const {
  if ((saved_.c_lflag & ISIG) == 0) return false;
  const cc_t stop = saved_.c_cc[VSUSP];
  return stop != _POSIX_VDISABLE && static_cast<cc_t>(c) == stop;
}

Result<Key> RawTerminal::read_key() {
  std::string& buf = pending_;
  for (;;) {
    if (!buf.empty()) {
      if (is_stop_key(buf[0])) {
        buf.erase(0, 1);
        // To the whole process group, as the terminal sends it; the handler restores the
        // terminal before the stop, and the continue comes back as Key::kResumed.
        (void)::kill(0, SIGTSTP);
        continue;
      }
      Key key;
      std::size_t used = decode_key(buf, key);
      if (used > 0) {
        buf.erase(0, used);
        return key;
      }
    }
    auto next = read_byte(buf.empty() ? -1 : kSequenceTimeoutMs);
    if (!next) return std::unexpected(next.error());
    if (next->resumed) return make(Key::kResumed);
    if (!next->byte) {
      // The rest of the sequence never came: an escape sequence cut short, or the start of
      // a character without the rest of it.
      Key key = buf == "\x1b"    ? make(Key::kEscape)
                : buf[0] == 0x1b ? make(Key::kOther)
                                 : Key{Key::kNotUtf8, buf};
      buf.clear();
      return key;
    }
    buf.push_back(static_cast<char>(*next->byte));
  }
}

}  // namespace zun::term
