// The shell's settings file `tirel-zun/shell.json` under the user configuration
// directory: the bearer token and user name of the last login, kept between runs.
// The file holds a secret, so it is written private to its owner and never half-written.
#pragma once

#include <optional>
#include <string>

#include "zun/error.h"

namespace zun::client {

struct ShellConfig {
  std::optional<std::string> auth_token;
  std::optional<std::string> username;
  bool operator==(const ShellConfig&) const = default;
};

std::string shell_config_path();

// Never fails: anything wrong gives both fields absent, silently.
ShellConfig load_shell_config();

// Creates the directory, then replaces the file through a private temporary file renamed
// over it. Prints nothing: a failure comes back with the system's text ("Not a directory
// (os error 20)") for the caller to report or pass over; the old file then stays as it was.
Status save_shell_config(const ShellConfig& config);

// The indented text written to the file.
std::string shell_config_text(const ShellConfig& config);

}  // namespace zun::client
