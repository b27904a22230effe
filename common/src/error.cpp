/*
 * Formats an errno value as system text plus its number.
 */
#include "zun/error.h"

#include <cstring>

namespace zun {

std::string os_error_text(int err) {
  // Copied at once: a later strerror call may overwrite its buffer.
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

}  // namespace zun
