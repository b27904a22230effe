/*
 * Sends all output through write_all, which loops until the bytes are out; the checked writers end
 * the process when it reports an errno. Line sanitizes pieces before they reach the writers, which
 * pass bytes on unchanged.
 */
#include "term/print.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "zun/error.h"

namespace zun::term {
namespace {

// Returns 0 on success, the errno of the failure otherwise.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

[[noreturn]] void die(const char* stream, int err) {
  // Uses write_all directly, since write_checked would call die again if standard error fails too.
  std::string report =
      std::string("failed printing to ") + stream + ": " + os_error_text(err) + "\n";
  (void)write_all(STDERR_FILENO, report);
  std::_Exit(101);
}

void write_checked(int fd, const char* stream, std::string_view bytes) {
  if (int err = write_all(fd, bytes)) die(stream, err);
}

}  // namespace

Line& Line::operator<<(const Styled& piece) {
  if (is_terminal_safe(piece.text)) {
    buffer_ += render(piece);
  } else {
    // Copied because the piece is const; its colour and flags are kept.
    Styled clean = piece;
    clean.text = sanitize_for_terminal(piece.text);
    buffer_ += render(clean);
  }
  return *this;
}

void init_printer() {
  std::signal(SIGPIPE, SIG_IGN);
}

void write_out(std::string_view bytes) {
  write_checked(STDOUT_FILENO, "stdout", bytes);
}
void write_err(std::string_view bytes) {
  write_checked(STDERR_FILENO, "stderr", bytes);
}

void out_line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  write_out(line);
}

void err_line(std::string_view text) {
  // Text and line break are joined first, so they go out in one write call when it takes
  // everything.
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  write_err(line);
}

}  // namespace zun::term
