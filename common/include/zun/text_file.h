// Reading a whole file as UTF-8 text, with the system's error text on failure.
#pragma once

#include <expected>
#include <string>

namespace zun {

// The whole file as bytes, whatever they hold; the error reads like
// "No such file or directory (os error 2)".
std::expected<std::string, std::string> read_file_bytes(const std::string& path);

// The error text reads like "No such file or directory (os error 2)", or
// "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_utf8_file(const std::string& path);

// "<strerror> (os error <n>)".
std::string os_error_text(int err);

// True when the path's status can be read, following symbolic links.
bool path_exists(const std::string& path);

}  // namespace zun
