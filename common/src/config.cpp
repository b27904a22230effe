/*
 * Finds, reads and decodes the server's JSON configuration, and converts a map of named switches
 * to and from a JSON object. Loading tries an explicit path, else the user's file, else the system
 * one, and settles on the first that applies. A file that can't be read or decoded gives a logged
 * warning and the defaults, never a move to the next candidate, so callers get a config and no
 * error.
 */
#include "zun/config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "zun/log.h"
#include "zun/text_file.h"
#include "zun/unicode.h"

namespace zun::config {
namespace {

// A variable set to the empty string counts as unset. The pointer belongs to the environment, so
// callers copy the text.
const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<std::string> home_dir() {
  if (const char* home = non_empty_env("HOME")) return std::string(home);
  // The entry lies in storage that a later getpwuid call may overwrite, hence the immediate copy.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
    return std::string(entry->pw_dir);
  return std::nullopt;
}

}  // namespace

bool DriverSwitchesCodec::read(json::Reader& r, std::map<std::string, bool>& out) {
  int c = r.peek();
  if (c == json::Reader::kEnd) return r.fail_next("EOF while parsing a value");
  if (c != '{') return r.invalid_type("a map");
  // Filled aside, so `out` keeps its old content if reading fails midway.
  std::map<std::string, bool> switches;
  bool ok = r.in_object([&] {
    bool first = true;
    std::string_view key;
    for (;;) {
      int step = r.next_key(first, key);
      // Zero ends the object successfully; a negative step is a failure.
      if (step <= 0) return step == 0;
      std::string name(key);
      bool value = false;
      if (!r.parse_colon() || !r.read_bool(value)) return false;
      // A later duplicate wins: {"a":true,"a":false} leaves `a` false.
      switches.insert_or_assign(std::move(name), value);
    }
  });
  if (!ok) return false;
  out = std::move(switches);
  return true;
}

// Keys come out in the map's sorted order, so equal maps give identical text.
void DriverSwitchesCodec::write(std::string& out, const std::map<std::string, bool>& v) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) out += ',';
    first = false;
    json::encode(out, key);
    out += ':';
    json::encode(out, value);
  }
  out += '}';
}

std::optional<std::string> user_config_dir() {
  // A relative value is ignored and the search goes on to the home directory.
  if (const char* xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg);
  if (auto home = home_dir()) return *home + "/.config";
  return std::nullopt;
}

std::string user_server_config_path() {
  // With no home directory either, the path is relative to the working directory.
  return user_config_dir().value_or(".") + "/tirel-zun/zunserver.json";
}

ServerConfig default_server_config() {
  return ServerConfig{};
}

std::expected<ServerConfig, json::ReadError> decode_server_config(std::string_view text) {
  return json::decode<ServerConfig>(text);
}
std::expected<MongoConfig, json::ReadError> decode_mongo_config(std::string_view text) {
  return json::decode<MongoConfig>(text);
}
std::expected<ApiConfig, json::ReadError> decode_api_config(std::string_view text) {
  return json::decode<ApiConfig>(text);
}
std::expected<PollConfig, json::ReadError> decode_poll_config(std::string_view text) {
  return json::decode<PollConfig>(text);
}
std::expected<TirelDriverConfig, json::ReadError> decode_tirel_driver_config(
    std::string_view text) {
  return json::decode<TirelDriverConfig>(text);
}

ServerConfig load_server_config_file(const std::string& path) {
  // Only the log uses this copy; the file is opened by the original bytes.
  const std::string shown = unicode::to_utf8_lossy(path);
  auto text = read_utf8_file(path);
  if (!text) {
    log::emit(log::Level::kWarn, kLogTarget,
              "Не удалось прочитать " + shown + ": " + text.error() +
                  ". Используются значения по умолчанию");
    return default_server_config();
  }
  auto decoded = decode_server_config(*text);
  if (!decoded) {
    log::emit(log::Level::kWarn, kLogTarget,
              "Ошибка разбора конфигурации " + shown + ": " + decoded.error().display() +
                  ". Используются значения по умолчанию");
    return default_server_config();
  }
  log::emit(log::Level::kInfo, kLogTarget, "Конфигурация загружена из " + shown);
  return std::move(*decoded);
}

ServerConfig load_server_config(const std::optional<std::string>& path) {
  // Not probed first: a missing explicit file means defaults, not the user's file.
  if (path) return load_server_config_file(*path);
  const std::string user_path = user_server_config_path();
  if (path_exists(user_path)) return load_server_config_file(user_path);
  const std::string system_path(kSystemConfigPath);
  if (path_exists(system_path)) return load_server_config_file(system_path);
  log::emit(log::Level::kInfo, kLogTarget,
            "Конфигурационный файл не найден, используются значения по умолчанию");
  return default_server_config();
}

}  // namespace zun::config
