// Reading a whole file as UTF-8 text, with the system's error text on failure.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace zun {

// The whole file as bytes, whatever they hold; the error reads like
// "No such file or directory (os error 2)". A file need not be regular: a pipe or a
// process substitution reads to its end. An input that does not fit in memory fails with
// "Cannot allocate memory (os error 12)", as does one of more than half the machine's
// memory (default_read_limit).
std::expected<std::string, std::string> read_file_bytes(const std::string& path);

// The same with a limit of its own: more than `limit` bytes fail as memory refused.
std::expected<std::string, std::string> read_file_bytes(const std::string& path, std::size_t limit);

// Half of the machine's memory.
std::size_t default_read_limit();

// The error text reads like "No such file or directory (os error 2)", or
// "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_utf8_file(const std::string& path);

// True when the path's status can be read, following symbolic links.
bool path_exists(const std::string& path);

}  // namespace zun
