#include "batch/convert.h"

#include <array>
#include <cstdint>
#include <utility>

#include "zun/text.h"

namespace zun::batch {
namespace {

const json::Value* member(const json::Value& record, std::string_view key) {
  return record.as_object()->find(key);
}

const std::string* string_member(const json::Value& record, std::string_view key) {
  const json::Value* value = member(record, key);
  return value ? value->as_string() : nullptr;
}

std::string_view string_or_empty(const json::Value& record, std::string_view key) {
  const std::string* text = string_member(record, key);
  return text ? std::string_view(*text) : std::string_view();
}

std::optional<double> number_member(const json::Value& record, std::string_view key) {
  const json::Value* value = member(record, key);
  if (!value) return std::nullopt;
  if (const double* f = value->as_double()) return *f;
  if (const std::uint64_t* u = value->as_u64()) return static_cast<double>(*u);
  if (const std::int64_t* i = value->as_negative()) return static_cast<double>(*i);
  return std::nullopt;
}

struct LabelType {
  std::string_view label;
  records::DeviceModel model;
};

// The labels the collection software writes, matched byte for byte: the "x" of "03x"
// and the two Latin model names are the only Latin letters, all others are Cyrillic.
const std::array<LabelType, 15> kLabels = {{
    {"Карат 307", records::DeviceModel::karat307},
    {"SKS-3 Axis", records::DeviceModel::sks3},
    {"Взлет ТСРВ-03x", records::DeviceModel::vzlet_tsrv03x},
    {"Взлет ТСРВ-024", records::DeviceModel::vzlet_tsrv024},
    {"Взлет ТСРВ-026", records::DeviceModel::vzlet_tsrv026},
    {"Взлет ТСРВ-042", records::DeviceModel::vzlet_tsrv042},
    {"Взлет ТСРВ-043", records::DeviceModel::vzlet_tsrv043},
    {"Aswega", records::DeviceModel::aswega},
    {"ВКТ-7", records::DeviceModel::vkt7},
    {"Терсай Эргомера-125.АА", records::DeviceModel::ergomera125},
    {"КМ-5", records::DeviceModel::km5},
    {"Магика", records::DeviceModel::magika},
    {"СПТ941.10(11)", records::DeviceModel::spt941},
    {"ТВ7", records::DeviceModel::tv7},
    {"УВР-Т М2", records::DeviceModel::uvr_t_m2},
}};

constexpr std::string_view kUnknownLabel = "Unknown";
constexpr std::string_view kClientConnection = "Прозрачный TCP-сервер";
constexpr std::array<std::string_view, 3> kDisabledStatuses = {"Демонтирован", "В ремонте",
                                                               "На поверке"};
// Keys the conversion consumes itself; `address` is deliberately not among them.
constexpr std::array<std::string_view, 9> kConsumedKeys = {
    "name",         "port",          "city",          "street",         "apartment",
    "house_number", "device_number", "device_status", "network_address"};

bool is_consumed(std::string_view key, bool client) {
  for (std::string_view consumed : kConsumedKeys)
    if (key == consumed) return true;
  return client && (key == "ip_address" || key == "connection_type");
}

std::optional<std::string> device_location(const json::Value& record) {
  std::string location;
  for (std::string_view key : {"city", "street", "house_number"}) {
    std::string_view part = string_or_empty(record, key);
    if (part.empty()) continue;
    if (!location.empty()) location += ", ";
    location += part;
  }
  if (!location.empty()) {
    std::string_view apartment = string_or_empty(record, "apartment");
    if (!apartment.empty()) {
      location += ", кв. ";
      location += apartment;
    }
    return location;
  }
  std::string_view address = string_or_empty(record, "address");
  if (!address.empty()) return std::string(address);
  return std::nullopt;
}

}  // namespace

records::DeviceType device_type_for_label(std::string_view label) {
  for (const LabelType& entry : kLabels)
    if (entry.label == label) return records::DeviceType{entry.model, {}};
  return records::DeviceType::custom(std::string(label));
}

std::optional<std::string_view> device_skip_reason(const json::Value& record) {
  return device_skip_reason_by_shape(record.is_object());
}

std::optional<std::string_view> device_skip_reason_by_shape(bool is_object) {
  if (!is_object) return kNotAnObject;
  return std::nullopt;
}

std::optional<std::string_view> facility_skip_reason(const json::Value& record) {
  if (!record.is_object()) return kNotAnObject;
  const std::string* name = string_member(record, "name");
  if (!name || name->empty()) return kMissingName;
  return std::nullopt;
}

std::expected<records::Device, std::string_view> convert_device_record(json::Value record) {
  if (auto reason = device_skip_reason(record)) return std::unexpected(*reason);

  records::Device device;
  const std::string* label_text = string_member(record, "name");
  std::string_view label = label_text ? std::string_view(*label_text) : kUnknownLabel;
  device.device_type = device_type_for_label(label);

  const std::string* number = string_member(record, "device_number");
  bool has_number = number && !number->empty() && *number != "0";
  device.name = std::string(label) + " #" + (has_number ? *number : std::string("?"));
  if (has_number) device.serial_number = *number;

  std::uint16_t port = 0;
  if (const std::string* text = string_member(record, "port"))
    port = parse_decimal<std::uint16_t>(*text).value_or(0);
  const std::string* kind = string_member(record, "connection_type");
  bool client = kind && *kind == kClientConnection;
  if (client) {
    const std::string* host = string_member(record, "ip_address");
    device.connection = records::ClientConnection{host ? *host : std::string(), port};
  } else {
    device.connection = records::ServerConnection{port};
  }

  device.modbus_address = 1;
  if (const std::string* text = string_member(record, "network_address"))
    device.modbus_address = parse_decimal<std::uint8_t>(*text).value_or(1);

  device.location = device_location(record);

  device.enabled = true;
  if (const std::string* status = string_member(record, "device_status"))
    for (std::string_view disabled : kDisabledStatuses)
      if (*status == disabled) device.enabled = false;

  device.resource_type = records::ResourceType::heating;
  for (json::Member& entry : *record.as_object()) {
    if (entry.value.is_null() || is_consumed(entry.key, client)) continue;
    device.metadata.set(std::move(entry.key), std::move(entry.value));
  }

  device.id = Uuid::new_v4();
  device.created_at = Instant::now();
  device.updated_at = Instant::now();
  return device;
}

std::expected<records::Facility, std::string_view> convert_facility_record(json::Value record) {
  if (auto reason = facility_skip_reason(record)) return std::unexpected(*reason);

  records::Facility facility;
  facility.name = *string_member(record, "name");
  facility.city = std::string(string_or_empty(record, "city"));
  facility.address = std::string(string_or_empty(record, "address"));
  facility.lat = number_member(record, "lat");
  if (!facility.lat) facility.lat = number_member(record, "latitude");
  facility.lng = number_member(record, "lng");
  if (!facility.lng) facility.lng = number_member(record, "longitude");

  if (const json::Value* ids = member(record, "linked_device_ids"); ids && ids->is_array())
    for (const json::Value& id : *ids->as_array())
      if (const std::string* text = id.as_string())
        if (auto parsed = parse_uuid(*text)) facility.linked_device_ids.push_back(*parsed);

  facility.enabled = true;
  if (const json::Value* enabled = member(record, "enabled"))
    if (const bool* flag = enabled->as_bool()) facility.enabled = *flag;

  facility.id = Uuid::new_v4();
  facility.created_at = Instant::now();
  facility.updated_at = Instant::now();
  return facility;
}

}  // namespace zun::batch
