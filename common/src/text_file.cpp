#include "zun/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "zun/error.h"
#include "zun/unicode.h"

namespace zun {

// Follows symbolic links, so a dangling one gives false, as does any other failure of stat.
bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::size_t default_read_limit() {
  // Growing a text's room holds the old and the new room at once, and the kernel grants
  // requests up to the whole memory, then ends the process that fills it instead of
  // refusing. Past half of the memory, reading stops with the error a refusal gives.
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return std::string().max_size();
  return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(page_size);
}

std::expected<std::string, std::string> read_file_bytes(const std::string& path,
                                                        std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  int err = 0;
  std::string content;
  // An endless input (a device, a pipe that never closes) or a file larger than the
  // memory ends as a failed read, not as an exception out of the reader.
  try {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      if (static_cast<std::uintmax_t>(st.st_size) > limit)
        err = ENOMEM;
      else
        content.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    while (err == 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno != EINTR) err = errno;
        continue;
      }
      if (n == 0) break;
      const std::size_t got = static_cast<std::size_t>(n);
      if (got > limit - content.size()) {
        err = ENOMEM;
      } else {
        if (content.size() + got > content.capacity())
          content.reserve(std::min(std::max(content.size() + got, 2 * content.capacity()), limit));
        content.append(buffer, got);
      }
    }
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  } catch (const std::length_error&) {
    err = ENOMEM;
  }
  ::close(fd);
  if (err == 0) return content;
  // Let go of what was read before building the error text.
  std::string().swap(content);
  return std::unexpected(os_error_text(err));
}

std::expected<std::string, std::string> read_file_bytes(const std::string& path) {
  return read_file_bytes(path, default_read_limit());
}

std::expected<std::string, std::string> read_utf8_file(const std::string& path) {
  auto content = read_file_bytes(path);
  if (content && !unicode::is_valid_utf8(*content))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return content;
}

}  // namespace zun
