// The server configuration file `zunserver.json`: the record with every default, its
// reader, and the search that finds the file. Loading never fails: whatever goes wrong,
// the caller gets the built-in defaults, and what happened is told only by log events
// of the target "zun_common::config".
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zun/json/record.h"

#ifndef ZUN_TIREL_DRIVER_URL
#define ZUN_TIREL_DRIVER_URL "ws://127.0.0.1:9344"
#endif

namespace zun::config {

struct MongoConfig {
  std::string uri = "mongodb://127.0.0.1:27017";
  std::string database = "zun";
  bool operator==(const MongoConfig&) const = default;
};

struct ApiConfig {
  std::string host = "0.0.0.0";
  std::uint16_t port = 3700;
  bool operator==(const ApiConfig&) const = default;
};

struct PollConfig {
  std::uint32_t read_retries = 3;
  std::uint32_t connect_retries = 3;
  std::uint64_t connect_timeout_ms = 8000;
  std::uint64_t response_timeout_ms = 5000;
  std::uint64_t assembly_timeout_ms = 1500;
  bool overwrite_existing = false;
  std::uint32_t expected_records_per_day = 24;
  std::uint32_t traffic_stats_period_hours = 24;
  bool operator==(const PollConfig&) const = default;
};

struct TirelDriverConfig {
  std::string connection = ZUN_TIREL_DRIVER_URL;
  bool enabled = false;
  std::uint64_t reconnect_interval_secs = 10;
  bool time_correction_enabled = false;
  std::int64_t time_correction_threshold_secs = 300;
  bool operator==(const TirelDriverConfig&) const = default;
};

struct ServerConfig {
  MongoConfig mongodb;
  ApiConfig api;
  std::optional<std::string> jwt_secret;
  PollConfig poll;
  TirelDriverConfig tirel_driver;
  std::map<std::string, bool> driver_enabled;
  bool operator==(const ServerConfig&) const = default;
};

// Every key of these records is defaulted, so no array form is ever too short.
inline auto json_record(std::type_identity<MongoConfig>) {
  using M = MongoConfig;
  return json::record<M>("struct MongoConfig", json::defaulted("uri", &M::uri, M{}.uri),
                         json::defaulted("database", &M::database, M{}.database));
}

inline auto json_record(std::type_identity<ApiConfig>) {
  using A = ApiConfig;
  return json::record<A>("struct ApiConfig", json::defaulted("host", &A::host, A{}.host),
                         json::defaulted("port", &A::port, A{}.port));
}

inline auto json_record(std::type_identity<PollConfig>) {
  using P = PollConfig;
  const P d{};
  return json::record<P>(
      "struct PollConfig", json::defaulted("read_retries", &P::read_retries, d.read_retries),
      json::defaulted("connect_retries", &P::connect_retries, d.connect_retries),
      json::defaulted("connect_timeout_ms", &P::connect_timeout_ms, d.connect_timeout_ms),
      json::defaulted("response_timeout_ms", &P::response_timeout_ms, d.response_timeout_ms),
      json::defaulted("assembly_timeout_ms", &P::assembly_timeout_ms, d.assembly_timeout_ms),
      json::defaulted("overwrite_existing", &P::overwrite_existing, d.overwrite_existing),
      json::defaulted("expected_records_per_day", &P::expected_records_per_day,
                      d.expected_records_per_day),
      json::defaulted("traffic_stats_period_hours", &P::traffic_stats_period_hours,
                      d.traffic_stats_period_hours));
}

inline auto json_record(std::type_identity<TirelDriverConfig>) {
  using T = TirelDriverConfig;
  const T d{};
  return json::record<T>(
      "struct TirelDriverConfig", json::defaulted("connection", &T::connection, d.connection),
      json::defaulted("enabled", &T::enabled, d.enabled),
      json::defaulted("reconnect_interval_secs", &T::reconnect_interval_secs,
                      d.reconnect_interval_secs),
      json::defaulted("time_correction_enabled", &T::time_correction_enabled,
                      d.time_correction_enabled),
      json::defaulted("time_correction_threshold_secs", &T::time_correction_threshold_secs,
                      d.time_correction_threshold_secs));
}

// The per-driver switches: a JSON object of booleans; a repeated key keeps the later value.
struct DriverSwitchesCodec {
  static bool read(json::Reader& r, std::map<std::string, bool>& out);
  static void write(std::string& out, const std::map<std::string, bool>& v);
};

// `jwt_secret` is defaulted to absent rather than optional, so a short array form still
// reads: no array of this file is ever too short.
inline auto json_record(std::type_identity<ServerConfig>) {
  using S = ServerConfig;
  return json::record<S>(
      "struct ServerConfig", json::defaulted("mongodb", &S::mongodb),
      json::defaulted("api", &S::api), json::defaulted("jwt_secret", &S::jwt_secret),
      json::defaulted("poll", &S::poll), json::defaulted("tirel_driver", &S::tirel_driver),
      json::defaulted<DriverSwitchesCodec>("driver_enabled", &S::driver_enabled));
}

inline constexpr std::string_view kLogTarget = "zun_common::config";
inline constexpr std::string_view kSystemConfigPath = "/etc/tirel-zun/zunserver.json";

// `XDG_CONFIG_HOME` when absolute, else `$HOME/.config` (or the user database's home),
// else none. Decided afresh at each call.
std::optional<std::string> user_config_dir();

std::string user_server_config_path();
ServerConfig default_server_config();
ServerConfig load_server_config(const std::optional<std::string>& path);
ServerConfig load_server_config_file(const std::string& path);

std::expected<ServerConfig, json::ReadError> decode_server_config(std::string_view text);
std::expected<MongoConfig, json::ReadError> decode_mongo_config(std::string_view text);
std::expected<ApiConfig, json::ReadError> decode_api_config(std::string_view text);
std::expected<PollConfig, json::ReadError> decode_poll_config(std::string_view text);
std::expected<TirelDriverConfig, json::ReadError> decode_tirel_driver_config(std::string_view text);

}  // namespace zun::config
