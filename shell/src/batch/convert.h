// Turning the records of the JSON import files into the server's `Device` and `Facility`
// records. The import files come from older tools: their flat device records carry the
// model label, the device number, the network settings and the address as texts, and
// everything else travels on in the device's free-form metadata. A record is either
// converted or skipped with the reason the operator sees.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zun/json/value.h"
#include "zun/records/device.h"

namespace zun::batch {

inline constexpr std::string_view kNotAnObject = "запись не является объектом";
inline constexpr std::string_view kMissingName = "отсутствует поле name";

// The device type of a model label, compared byte for byte; any other label is `custom`.
records::DeviceType device_type_for_label(std::string_view label);

// The reason a record would be skipped, without converting it; the converters give
// the same answer, so a first pass can count and list the skipped records cheaply.
// A device record is skipped only when it is no object, so its kind alone answers.
std::optional<std::string_view> device_skip_reason(bool is_object);
std::optional<std::string_view> facility_skip_reason(const json::Value& record);

// The two numbers of a device record: `port` and `network_address` (the Modbus
// address). A text of decimal digits, one leading "+" allowed, within the field's range
// gives the number; any other value, a JSON number included, gives the field's fallback.
struct NumberField {
  std::string_view key;
  std::uint16_t max;
  std::uint16_t fallback;

  std::optional<std::uint16_t> read(std::string_view text) const;
};
inline constexpr NumberField kPortField{"port", 65535, 0};
inline constexpr NumberField kNetworkAddressField{"network_address", 255, 1};
inline constexpr std::array<NumberField, 2> kNumberFields = {kPortField, kNetworkAddressField};

// Consumes the record; its values move into the result.
std::expected<records::Facility, std::string_view> convert_facility_record(json::Value record);

// Reads the device record at the reader's point and converts it, building only the
// values that go on into the metadata: a large import never builds its records as
// trees. Of a converted key only the last value counts, and only when it is a text; every
// other member keeps its first place and its last value, as in an object read whole. One
// reader serves a whole file; the texts it reads are kept in buffers that live from one
// record to the next.
class DeviceRecordReader {
 public:
  // At an object (the caller has peeked `{`); false when the record does not read.
  bool read(json::Reader& reader, records::Device& out);

 private:
  std::array<std::string, 9> texts_;  // one for each key the conversion consumes
  std::string scratch_;               // where a name or a location is put together
};

}  // namespace zun::batch
