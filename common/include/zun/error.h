// Errors are values. An Error carries its own message and the ordered chain of
// messages of what caused it, outermost first; the process entry prints the chain,
// while one-line reports show only the message.
#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace zun {

struct Error {
  std::string message;
  std::vector<std::string> causes;

  Error() = default;
  explicit Error(std::string msg) : message(std::move(msg)) {}
  Error(std::string msg, std::vector<std::string> chain)
      : message(std::move(msg)), causes(std::move(chain)) {}

  // Wraps `inner` as the cause of a new error with message `msg`.
  static Error wrap(std::string msg, const Error& inner) {
    std::vector<std::string> chain;
    chain.reserve(inner.causes.size() + 1);
    chain.push_back(inner.message);
    chain.insert(chain.end(), inner.causes.begin(), inner.causes.end());
    return Error(std::move(msg), std::move(chain));
  }
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string msg) {
  return std::unexpected(Error(std::move(msg)));
}

// How a failed system call is told everywhere: "<strerror> (os error <n>)", as in
// "No such file or directory (os error 2)".
std::string os_error_text(int err);

}  // namespace zun
