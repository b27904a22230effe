// The server's inventory: `Device` (a meter or controller the server polls) and
// `Facility` (a site devices are linked to; an "object" to the operators), with the
// enumerations a device carries. Lists of them are the replies of `GET /api/devices`
// and `GET /api/facilities`; one record is the body of a POST, arrays of them the batch
// bodies of the JSON imports.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/json/value.h"
#include "zun/shared_text.h"
#include "zun/uuid.h"

namespace zun::records {

// The meter model; `custom` is the one model that carries a text of its own.
enum class DeviceModel : uint8_t {
  karat307,
  sks3,
  vzlet_tsrv03x,
  vzlet_tsrv024,
  vzlet_tsrv026,
  vzlet_tsrv042,
  vzlet_tsrv043,
  aswega,
  vkt7,
  ergomera125,
  km5,
  magika,
  spt941,
  tv7,
  uvr_t_m2,
  tirel_automatic,
  custom,
};

inline constexpr std::array<std::string_view, 17> kDeviceTypeKeys = {
    "karat307",      "sks3",   "vzlet_tsrv03x", "vzlet_tsrv024",   "vzlet_tsrv026", "vzlet_tsrv042",
    "vzlet_tsrv043", "aswega", "vkt7",          "ergomera125",     "km5",           "magika",
    "spt941",        "tv7",    "uvr_t_m2",      "tirel_automatic", "custom"};

struct DeviceType {
  DeviceModel model = DeviceModel::karat307;
  SharedText custom_text;  // only for DeviceModel::custom

  static DeviceType custom(SharedText text) { return {DeviceModel::custom, std::move(text)}; }
  // The key text ("custom" for a custom type).
  std::string_view key() const { return kDeviceTypeKeys[static_cast<std::size_t>(model)]; }
  bool operator==(const DeviceType&) const = default;
};

enum class ResourceType : uint8_t { cold_water, hot_water, heating, electricity, automation };

constexpr auto json_enum(std::type_identity<ResourceType>) {
  return json::enum_texts("cold_water", "hot_water", "heating", "electricity", "automation");
}

// The server connects to the device at host:port.
struct ClientConnection {
  SharedText host;
  uint16_t port = 0;
  bool operator==(const ClientConnection&) const = default;
};

// The server awaits the device's connection on listen_port.
struct ServerConnection {
  uint16_t listen_port = 0;
  bool operator==(const ServerConnection&) const = default;
};

using ConnectionMode = std::variant<ClientConnection, ServerConnection>;

inline auto json_record(std::type_identity<ClientConnection>) {
  using C = ClientConnection;
  return json::record<C>("struct variant ConnectionMode::Client", json::required("host", &C::host),
                         json::required("port", &C::port));
}

inline auto json_record(std::type_identity<ServerConnection>) {
  return json::record<ServerConnection>(
      "struct variant ConnectionMode::Server",
      json::required("listen_port", &ServerConnection::listen_port));
}

}  // namespace zun::records

namespace zun::json {

template <>
struct Codec<records::DeviceType> {
  static bool read(Reader& r, records::DeviceType& out);
  static void write(std::string& out, const records::DeviceType& v);
};

// Always an object with one key, `client` or `server`; a bare name is refused.
template <>
struct Codec<records::ConnectionMode> {
  static bool read(Reader& r, records::ConnectionMode& out);
  static void write(std::string& out, const records::ConnectionMode& v);
};

}  // namespace zun::json

namespace zun::records {

// The one-byte members come last, where they share the padding of the struct: a reply
// holds thousands of devices.
//
// Its texts are shared texts: a list read from a reply keeps them in a few large blocks
// (decode_device_list), and a device copied or moved out of the list keeps what it needs.
struct Device {
  // Provided, so that a list making room for the next device does not first fill it
  // with zeros: every member has its own initial value.
  Device() noexcept {}

  Uuid id;
  SharedText name;
  DeviceType device_type;
  ConnectionMode connection;
  std::optional<SharedText> serial_number;
  std::optional<SharedText> location;
  Instant created_at;
  Instant updated_at;
  json::PackedObject metadata;  // left out of the written form when empty
  ResourceType resource_type = ResourceType::cold_water;
  uint8_t modbus_address = 0;
  bool enabled = false;
  bool operator==(const Device&) const = default;
};

struct Facility {
  Uuid id;
  std::string name;
  std::string city;
  std::string address;
  std::optional<double> lat;  // written as null also when not finite
  std::optional<double> lng;
  std::vector<Uuid> linked_device_ids;
  bool enabled = false;
  Instant created_at;
  Instant updated_at;
  bool operator==(const Facility&) const = default;
};

inline auto json_record(std::type_identity<Device>) {
  using D = Device;
  return json::record<D>(
      "struct Device", json::required("id", &D::id), json::required("name", &D::name),
      json::required("device_type", &D::device_type),
      json::required("resource_type", &D::resource_type),
      json::required("connection", &D::connection),
      json::required("modbus_address", &D::modbus_address),
      json::optional("serial_number", &D::serial_number), json::optional("location", &D::location),
      json::required("enabled", &D::enabled), json::required("created_at", &D::created_at),
      json::required("updated_at", &D::updated_at),
      json::defaulted("metadata", &D::metadata).omit_if(json::is_empty));
}

inline auto json_record(std::type_identity<Facility>) {
  using F = Facility;
  return json::record<F>(
      "struct Facility", json::required("id", &F::id), json::required("name", &F::name),
      json::required("city", &F::city), json::required("address", &F::address),
      json::optional("lat", &F::lat), json::optional("lng", &F::lng),
      json::required("linked_device_ids", &F::linked_device_ids),
      json::required("enabled", &F::enabled), json::required("created_at", &F::created_at),
      json::required("updated_at", &F::updated_at));
}

// Whole texts (the whole-body rule applies).
std::expected<Device, json::ReadError> decode_device(std::string_view text);
std::expected<Facility, json::ReadError> decode_facility(std::string_view text);
std::expected<std::vector<Device>, json::ReadError> decode_device_list(std::string_view body);
std::expected<std::vector<Facility>, json::ReadError> decode_facility_list(std::string_view body);
std::expected<DeviceType, json::ReadError> decode_device_type(std::string_view text);
std::expected<ResourceType, json::ReadError> decode_resource_type(std::string_view text);
std::expected<ConnectionMode, json::ReadError> decode_connection_mode(std::string_view text);
std::expected<std::vector<DeviceType>, json::ReadError> decode_device_type_list(
    std::string_view text);

// Append compact JSON; a batch body is `[`, these texts joined by `,`, `]`.
void encode_device(const Device& device, std::string& out);
void encode_facility(const Facility& facility, std::string& out);

}  // namespace zun::records
