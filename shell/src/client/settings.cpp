#include "client/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "zun/config.h"
#include "zun/error.h"
#include "zun/json/record.h"
#include "zun/text_file.h"

namespace zun::client {

// Both keys default to absent, so an empty object or array is an empty record, while a
// third element, a repeated key or trailing text still fail.
inline auto json_record(std::type_identity<ShellConfig>) {
  return json::record<ShellConfig>("struct ShellConfig",
                                   json::defaulted("auth_token", &ShellConfig::auth_token),
                                   json::defaulted("username", &ShellConfig::username));
}

namespace {

void append_value(std::string& out, const std::optional<std::string>& value) {
  if (value)
    json::encode(out, *value);
  else
    out += "null";
}

// mkdir -p with the system's default permissions.
void create_directories(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/') {
      std::string prefix = dir.substr(0, pos);
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string shell_config_path() {
  return config::user_config_dir().value_or(".") + "/tirel-zun/shell.json";
}

std::string shell_config_text(const ShellConfig& config) {
  std::string text = "{\n  \"auth_token\": ";
  append_value(text, config.auth_token);
  text += ",\n  \"username\": ";
  append_value(text, config.username);
  text += "\n}";
  return text;
}

ShellConfig load_shell_config() {
  const std::string path = shell_config_path();
  if (!path_exists(path)) return {};
  auto text = read_utf8_file(path);
  if (!text) return {};
  auto decoded = json::decode<ShellConfig>(*text);
  if (!decoded) return {};
  return std::move(*decoded);
}

Status save_shell_config(const ShellConfig& config) {
  const std::string path = shell_config_path();
  const std::string dir = path.substr(0, path.rfind('/'));
  // A directory that cannot be made shows as the failure to create the file in it.
  create_directories(dir);

  // The temporary file is created private, so the token is never readable by others,
  // and the rename makes the replacement all-or-nothing.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(os_error_text(errno));
  const std::string text = shell_config_text(config);
  int err = 0;
  if (::fchmod(fd, 0600) != 0 || !write_all(fd, text) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err == 0) return {};
  ::unlink(temp.c_str());
  return fail(os_error_text(err));
}

}  // namespace zun::client
