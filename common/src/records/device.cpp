/*
 * Reads and writes the JSON forms of DeviceType and ConnectionMode, and gives devices, facilities
 * and their lists decode and encode entry points. Both readers peek at the first character: a
 * string names a variant alone, an object carries the variant's name as its member key and the
 * data as its value. The name is looked up in a table whose index picks the enumerator or
 * alternative. The functions in records hand the work to json::decode and json::encode.
 */
#include "zun/records/device.h"

namespace zun::json {

using records::ClientConnection;
using records::ConnectionMode;
using records::DeviceModel;
using records::DeviceType;
using records::ServerConnection;

namespace {

// A name's index is cast straight to DeviceModel, so the keys must stand in the order of the
// enumerators.
constexpr NameTable kDeviceTypeNames(records::kDeviceTypeKeys);
// The order matters: the reader takes index 0 as the client form and the other index as the server
// form.
constexpr NameTable kConnectionNames(std::array<std::string_view, 2>{"client", "server"});

}  // namespace

bool Codec<DeviceType>::read(Reader& r, DeviceType& out) {
  std::size_t index = 0;
  const int c = r.peek();
  if (c == '"') {
    if (!read_variant(r, kDeviceTypeNames, index)) return false;
    // The custom model needs its text, so the bare string "custom" is refused while other known
    // names are complete by themselves.
    if (static_cast<DeviceModel>(index) == DeviceModel::custom)
      return r.fail("invalid type: unit variant, expected newtype variant");
    out = DeviceType{static_cast<DeviceModel>(index), {}};
    return true;
  }
  if (c == '{') {
    return r.in_enum_object([&] {
      if (!read_variant(r, kDeviceTypeNames, index) || !r.parse_colon()) return false;
      out.model = static_cast<DeviceModel>(index);
      // Clears any text `out` held before, so a model other than custom never keeps a stale one.
      out.custom_text = SharedText();
      if (out.model == DeviceModel::custom) return Codec<SharedText>::read(r, out.custom_text);
      return r.read_unit();
    });
  }
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

void Codec<DeviceType>::write(std::string& out, const DeviceType& v) {
  // Models without text are written as a bare string, though the reader also takes them as an
  // object.
  if (v.model != DeviceModel::custom) {
    write_string(out, v.key());
    return;
  }
  out += "{\"custom\":";
  write_string(out, v.custom_text);
  out += '}';
}

bool Codec<ConnectionMode>::read(Reader& r, ConnectionMode& out) {
  std::size_t index = 0;
  const int c = r.peek();
  if (c == '"') {
    // The name is looked up first, so an unknown one gets read_variant's error; a known one still
    // fails, since both modes need fields.
    if (!read_variant(r, kConnectionNames, index)) return false;
    return r.fail("invalid type: unit variant, expected struct variant");
  }
  if (c == '{') {
    return r.in_enum_object([&] {
      if (!read_variant(r, kConnectionNames, index) || !r.parse_colon()) return false;
      // emplace replaces what `out` held before the fields are read, so after a failure `out` may
      // hold a partly filled connection.
      if (index == 0) return Codec<ClientConnection>::read(r, out.emplace<ClientConnection>());
      return Codec<ServerConnection>::read(r, out.emplace<ServerConnection>());
    });
  }
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

void Codec<ConnectionMode>::write(std::string& out, const ConnectionMode& v) {
  if (const auto* client = std::get_if<ClientConnection>(&v)) {
    out += "{\"client\":";
    Codec<ClientConnection>::write(out, *client);
  } else {
    out += "{\"server\":";
    Codec<ServerConnection>::write(out, std::get<ServerConnection>(v));
  }
  out += '}';
}

}  // namespace zun::json

namespace zun::records {

std::expected<Device, json::ReadError> decode_device(std::string_view text) {
  return json::decode<Device>(text);
}

std::expected<Facility, json::ReadError> decode_facility(std::string_view text) {
  return json::decode<Facility>(text);
}

std::expected<std::vector<Device>, json::ReadError> decode_device_list(std::string_view body) {
  // The list's texts and metadata maps share a few large blocks rather than taking a
  // heap block each, which also makes letting go of the list cheap.
  TextArena arena;
  // The arena ends with this call, but the list may outlive it: each text placed in a block counts
  // as a reference that keeps the block alive.
  return json::decode<std::vector<Device>>(body, &arena);
}

std::expected<std::vector<Facility>, json::ReadError> decode_facility_list(std::string_view body) {
  return json::decode<std::vector<Facility>>(body);
}

std::expected<DeviceType, json::ReadError> decode_device_type(std::string_view text) {
  return json::decode<DeviceType>(text);
}

std::expected<ResourceType, json::ReadError> decode_resource_type(std::string_view text) {
  return json::decode<ResourceType>(text);
}

std::expected<ConnectionMode, json::ReadError> decode_connection_mode(std::string_view text) {
  return json::decode<ConnectionMode>(text);
}

std::expected<std::vector<DeviceType>, json::ReadError> decode_device_type_list(
    std::string_view text) {
  return json::decode<std::vector<DeviceType>>(text);
}

void encode_device(const Device& device, std::string& out) {
  json::encode(out, device);
}

void encode_facility(const Facility& facility, std::string& out) {
  json::encode(out, facility);
}

}  // namespace zun::records
