#include "batch/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "term/print.h"
#include "term/style.h"
#include "zun/text_file.h"

namespace zun::batch {

std::expected<std::string, std::string> read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  std::string content;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(os_error_text(err));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

void print_error(std::string_view text) {
  term::err_line(term::Line() << "  " << term::styled("Ошибка:").red() << " " << text);
}

void print_token_refused() {
  print_error("Токен недействителен. Выполните login");
}

void print_remainder_line(std::size_t hidden) {
  term::out_line("    ... и ещё " + std::to_string(hidden));
}

}  // namespace zun::batch
