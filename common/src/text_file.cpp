/*
 * Reads whole files through POSIX calls and returns failures as text. read_utf8_file puts a UTF-8
 * check on top of read_file_bytes, so its error is either the system's or that of the check.
 */
#include "zun/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zun/unicode.h"

namespace zun {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

// Follows symbolic links, so a dangling one gives false, as does any other failure of stat.
bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::expected<std::string, std::string> read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  std::string content;
  struct stat st;
  // The size only saves reallocations: the loop reads to the end regardless, so a file that grows
  // meanwhile is not cut at the reserved size.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since close may change errno.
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

std::expected<std::string, std::string> read_utf8_file(const std::string& path) {
  auto content = read_file_bytes(path);
  if (content && !unicode::is_valid_utf8(*content))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return content;
}

}  // namespace zun
