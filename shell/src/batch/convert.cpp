#include "batch/convert.h"

#include <array>
#include <cstdint>
#include <utility>

#include "zun/shared_text.h"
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
enum ConsumedKey : std::size_t {
  kName,
  kPort,
  kCity,
  kStreet,
  kApartment,
  kHouseNumber,
  kDeviceNumber,
  kDeviceStatus,
  kNetworkAddress,
  kConsumedCount
};
constexpr std::array<std::string_view, kConsumedCount> kConsumedKeys = {
    "name",         "port",          "city",          "street",         "apartment",
    "house_number", "device_number", "device_status", "network_address"};

// The consumed key's place in kConsumedKeys, kConsumedCount for any other key.
std::size_t consumed_index(std::string_view key) {
  for (std::size_t i = 0; i < kConsumedCount; ++i)
    if (key == kConsumedKeys[i]) return i;
  return kConsumedCount;
}

// What the conversion reads of one device record: each consumed key's last value when
// that is a text, and every other member (its first place, its last value, nulls too)
// in `rest`.
struct DeviceFields {
  std::array<std::optional<std::string_view>, kConsumedCount> texts;
  json::Object rest;

  std::string_view text_or_empty(ConsumedKey key) const { return texts[key].value_or(""); }
  const std::string* rest_text(std::string_view key) const {
    const json::Value* value = rest.find(key);
    return value ? value->as_string() : nullptr;
  }
};

// The texts of converted devices share blocks, as those of a device list read from the
// server do: an import converts thousands, and each text of its own would be a heap
// block. The thread's arena.
TextArena& conversion_arena() {
  thread_local TextArena arena;
  return arena;
}

// `location` is where the text is put together before it goes into the arena.
std::optional<SharedText> device_location(const DeviceFields& fields, std::string& location) {
  location.clear();
  for (ConsumedKey key : {kCity, kStreet, kHouseNumber}) {
    std::string_view part = fields.text_or_empty(key);
    if (part.empty()) continue;
    if (!location.empty()) location += ", ";
    location += part;
  }
  if (!location.empty()) {
    std::string_view apartment = fields.text_or_empty(kApartment);
    if (!apartment.empty()) {
      location += ", кв. ";
      location += apartment;
    }
    return conversion_arena().place(location);
  }
  const std::string* address = fields.rest_text("address");
  if (address && !address->empty()) return conversion_arena().place(*address);
  return std::nullopt;
}

// `scratch` is where texts are put together before they go into the arena.
records::Device convert_fields(DeviceFields&& fields, std::string& scratch) {
  records::Device device;
  std::string_view label = fields.texts[kName].value_or(kUnknownLabel);
  device.device_type = device_type_for_label(label);

  std::optional<std::string_view> number = fields.texts[kDeviceNumber];
  bool has_number = number && !number->empty() && *number != "0";
  scratch.clear();
  scratch.append(label).append(" #").append(has_number ? *number : "?");
  device.name = conversion_arena().place(scratch);
  if (has_number) device.serial_number = conversion_arena().place(*number);

  std::uint16_t port = kPortField.fallback;
  if (auto text = fields.texts[kPort]) port = kPortField.read(*text).value_or(port);
  const std::string* kind = fields.rest_text("connection_type");
  bool client = kind && *kind == kClientConnection;
  if (client) {
    const std::string* host = fields.rest_text("ip_address");
    device.connection =
        records::ClientConnection{host ? conversion_arena().place(*host) : SharedText(), port};
  } else {
    device.connection = records::ServerConnection{port};
  }

  std::uint16_t modbus_address = kNetworkAddressField.fallback;
  if (auto text = fields.texts[kNetworkAddress])
    modbus_address = kNetworkAddressField.read(*text).value_or(modbus_address);
  device.modbus_address = static_cast<std::uint8_t>(modbus_address);

  device.location = device_location(fields, scratch);

  device.enabled = true;
  if (auto status = fields.texts[kDeviceStatus])
    for (std::string_view disabled : kDisabledStatuses)
      if (*status == disabled) device.enabled = false;

  device.resource_type = records::ResourceType::heating;
  // A client's address and connection kind went into its connection; nulls go nowhere.
  auto left_out = [&](const json::Member& entry) {
    return entry.value.is_null() ||
           (client && (entry.key == "ip_address" || entry.key == "connection_type"));
  };
  bool keep_all = true;
  for (const json::Member& entry : fields.rest)
    if (left_out(entry)) keep_all = false;
  if (keep_all) {
    device.metadata = std::move(fields.rest);
  } else {
    device.metadata.reserve(fields.rest.size());
    for (json::Member& entry : fields.rest)
      if (!left_out(entry)) device.metadata.set(std::move(entry.key), std::move(entry.value));
  }

  device.id = Uuid::new_v4();
  device.created_at = Instant::now();
  device.updated_at = Instant::now();
  return device;
}

constexpr std::size_t kRestRoom = 8;

}  // namespace

std::optional<std::uint16_t> NumberField::read(std::string_view text) const {
  return parse_decimal<std::uint16_t>(text, max);
}

records::DeviceType device_type_for_label(std::string_view label) {
  for (const LabelType& entry : kLabels)
    if (entry.label == label) return records::DeviceType{entry.model, {}};
  return records::DeviceType::custom(conversion_arena().place(label));
}

std::optional<std::string_view> device_skip_reason(bool is_object) {
  if (!is_object) return kNotAnObject;
  return std::nullopt;
}

std::optional<std::string_view> facility_skip_reason(const json::Value& record) {
  if (!record.is_object()) return kNotAnObject;
  const std::string* name = string_member(record, "name");
  if (!name || name->empty()) return kMissingName;
  return std::nullopt;
}

bool DeviceRecordReader::read(json::Reader& reader, records::Device& out) {
  DeviceFields fields;
  // Room for the few members the collection software writes beside the converted ones,
  // so that gathering them allocates once.
  fields.rest.reserve(kRestRoom);
  bool ok = reader.in_object([&] {
    bool first = true;
    std::string_view key;
    for (;;) {
      int st = reader.next_key(first, key);
      if (st < 0) return false;
      if (st == 0) return true;
      std::size_t consumed = consumed_index(key);
      if (consumed == kConsumedCount) {
        // The key's view lasts only up to the next string read.
        std::string rest_key(key);
        json::Value value;
        if (!reader.parse_colon() || !json::read_value(reader, value)) return false;
        fields.rest.set(std::move(rest_key), std::move(value));
        continue;
      }
      if (!reader.parse_colon()) return false;
      if (reader.peek() == '"') {
        // Into a buffer kept from the last record: no allocation once it is large enough.
        std::string& text = texts_[consumed];
        if (!reader.parse_string(text)) return false;
        fields.texts[consumed] = text;
      } else {
        json::Value other;
        if (!json::read_value(reader, other)) return false;
        fields.texts[consumed].reset();
      }
    }
  });
  if (!ok) return false;
  out = convert_fields(std::move(fields), scratch_);
  return true;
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
