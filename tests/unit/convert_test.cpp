#include "batch/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zun::batch {
namespace {

json::Value parse(std::string_view text) {
  json::Reader reader(text);
  json::Value value;
  bool ok = json::read_value(reader, value) && reader.expect_end();
  EXPECT_TRUE(ok) << text;
  return value;
}

std::string compact(const json::Value& value) {
  std::string out;
  json::write_value(out, value);
  return out;
}

// The device type as written, so a custom label shows its text.
std::string type_json(const records::DeviceType& type) {
  std::string out;
  json::Codec<records::DeviceType>::write(out, type);
  return out;
}

std::string connection_json(const records::ConnectionMode& mode) {
  std::string out;
  json::Codec<records::ConnectionMode>::write(out, mode);
  return out;
}

// Metadata as sorted "key=value" entries: the map promises no order.
std::vector<std::string> metadata_entries(const records::Device& device) {
  std::vector<std::string> entries;
  for (const json::Member& entry : device.metadata.object())
    entries.push_back(entry.key + "=" + compact(entry.value));
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The device `reader` makes of one record's text.
records::Device read_device(const std::string& text, DeviceRecordReader& reader) {
  records::Device device;
  json::Reader r(text);
  EXPECT_EQ(r.peek(), '{') << text;
  EXPECT_TRUE(reader.read(r, device)) << text << ": " << r.error().display();
  EXPECT_TRUE(r.expect_end()) << text;
  return device;
}

records::Device read_device(const std::string& text) {
  DeviceRecordReader reader;
  return read_device(text, reader);
}

int uuid_version(const Uuid& id) {
  return id.bytes[6] >> 4;
}

struct DeviceCase {
  std::string record;
  std::string name;
  std::string type;
  std::string connection;
  int modbus;
  std::optional<std::string> serial;
  std::optional<std::string> location;
  bool enabled;
  std::vector<std::string> metadata;
};

const std::string kServer0 = R"({"server":{"listen_port":0}})";

TEST(ConvertDevice, CaseTable) {
  const DeviceCase cases[] = {
      // Labels and names.
      {R"({"name":"ТВ7"})", "ТВ7 #?", R"("tv7")", kServer0, 1, {}, {}, true, {}},
      {R"({"name":"ВКТ-7","device_number":"10452"})",
       "ВКТ-7 #10452",
       R"("vkt7")",
       kServer0,
       1,
       "10452",
       {},
       true,
       {}},
      {R"({"name":"Aswega","device_number":"0"})",
       "Aswega #?",
       R"("aswega")",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"name":"КМ-5","device_number":"00"})",
       "КМ-5 #00",
       R"("km5")",
       kServer0,
       1,
       "00",
       {},
       true,
       {}},
      {R"({"name":"КМ-5","device_number":10452})",
       "КМ-5 #?",
       R"("km5")",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"name":"КМ-5","device_number":""})",
       "КМ-5 #?",
       R"("km5")",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({})", "Unknown #?", R"({"custom":"Unknown"})", kServer0, 1, {}, {}, true, {}},
      {R"({"name":7})", "Unknown #?", R"({"custom":"Unknown"})", kServer0, 1, {}, {}, true, {}},
      {R"({"name":""})", " #?", R"({"custom":""})", kServer0, 1, {}, {}, true, {}},
      {R"({"name":"тв7"})", "тв7 #?", R"({"custom":"тв7"})", kServer0, 1, {}, {}, true, {}},
      {R"({"name":"ТВ7 "})", "ТВ7  #?", R"({"custom":"ТВ7 "})", kServer0, 1, {}, {}, true, {}},
      {R"({"name":"Взлет ТСРВ-03x"})",
       "Взлет ТСРВ-03x #?",
       R"("vzlet_tsrv03x")",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      // The same label with a Cyrillic "х" is not the model.
      {R"({"name":"Взлет ТСРВ-03х"})",
       "Взлет ТСРВ-03х #?",
       R"({"custom":"Взлет ТСРВ-03х"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"name":"ТВ7","name":"КМ-5"})", "КМ-5 #?", R"("km5")", kServer0, 1, {}, {}, true, {}},
      // Ports and Modbus addresses.
      {R"({"port":"4001"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       R"({"server":{"listen_port":4001}})",
       1,
       {},
       {},
       true,
       {}},
      {R"({"port":"+65535","network_address":"+7"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       R"({"server":{"listen_port":65535}})",
       7,
       {},
       {},
       true,
       {}},
      {R"({"port":4001,"network_address":7})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"port":"65536","network_address":"256"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"port":"-1","network_address":"-1"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"port":" 80","network_address":"1 "})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"port":"+","network_address":"+"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      {R"({"network_address":"0"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       0,
       {},
       {},
       true,
       {}},
      {R"({"network_address":"00255"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       255,
       {},
       {},
       true,
       {}},
      // Connections.
      {R"({"connection_type":"Прозрачный TCP-сервер","ip_address":"10.0.0.7","port":"4001"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       R"({"client":{"host":"10.0.0.7","port":4001}})",
       1,
       {},
       {},
       true,
       {}},
      {R"({"connection_type":"Прозрачный TCP-сервер","ip_address":7})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       R"({"client":{"host":"","port":0}})",
       1,
       {},
       {},
       true,
       {}},
      {R"({"connection_type":"GSM","ip_address":"10.0.0.7","port":"4001"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       R"({"server":{"listen_port":4001}})",
       1,
       {},
       {},
       true,
       {R"(connection_type="GSM")", R"(ip_address="10.0.0.7")"}},
      // Locations.
      {R"({"city":"Город","street":"","house_number":"5","apartment":"12"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       "Город, 5, кв. 12",
       true,
       {}},
      {R"({"city":"Г","street":"Ленина","house_number":"1"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       "Г, Ленина, 1",
       true,
       {}},
      {R"({"apartment":"12","address":"ул. Нова"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       "ул. Нова",
       true,
       {R"(address="ул. Нова")"}},
      {R"({"city":"Г","address":"ул. Нова"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       "Г",
       true,
       {R"(address="ул. Нова")"}},
      {R"({"street":" ","city":5})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       " ",
       true,
       {}},
      {R"({"apartment":"12","address":""})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {R"(address="")"}},
      // States.
      {R"({"device_status":"Демонтирован"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       false,
       {}},
      {R"({"device_status":"В ремонте"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       false,
       {}},
      {R"({"device_status":"На поверке"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       false,
       {}},
      {R"({"device_status":"в ремонте"})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {}},
      // Metadata: everything unused, null values dropped, values as they were.
      {R"({"comment":null,"note":"","extra":{"a":[1,2.5,null]},"n":-3,"name":null,"x":1,"x":2})",
       "Unknown #?",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       {},
       {},
       true,
       {R"(extra={"a":[1,2.5,null]})", "n=-3", R"(note="")", "x=2"}},
      // A key repeated with null last is dropped; one whose last value is text counts.
      {R"({"x":1,"x":null,"device_number":5,"device_number":"7","port":"1","port":null})",
       "Unknown #7",
       R"({"custom":"Unknown"})",
       kServer0,
       1,
       "7",
       {},
       true,
       {}},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.record);
    const records::Device device = read_device(c.record);
    EXPECT_EQ(device.name, c.name);
    EXPECT_EQ(type_json(device.device_type), c.type);
    EXPECT_EQ(device.resource_type, records::ResourceType::heating);
    EXPECT_EQ(connection_json(device.connection), c.connection);
    EXPECT_EQ(device.modbus_address, c.modbus);
    EXPECT_EQ(device.serial_number, c.serial);
    EXPECT_EQ(device.location, c.location);
    EXPECT_EQ(device.enabled, c.enabled);
    EXPECT_EQ(metadata_entries(device), c.metadata);
  }
}

TEST(ConvertDevice, EveryModelLabel) {
  const std::pair<std::string, std::string> labels[] = {
      {"Карат 307", "karat307"},
      {"SKS-3 Axis", "sks3"},
      {"Взлет ТСРВ-03x", "vzlet_tsrv03x"},
      {"Взлет ТСРВ-024", "vzlet_tsrv024"},
      {"Взлет ТСРВ-026", "vzlet_tsrv026"},
      {"Взлет ТСРВ-042", "vzlet_tsrv042"},
      {"Взлет ТСРВ-043", "vzlet_tsrv043"},
      {"Aswega", "aswega"},
      {"ВКТ-7", "vkt7"},
      {"Терсай Эргомера-125.АА", "ergomera125"},
      {"КМ-5", "km5"},
      {"Магика", "magika"},
      {"СПТ941.10(11)", "spt941"},
      {"ТВ7", "tv7"},
      {"УВР-Т М2", "uvr_t_m2"},
      {"tirel_automatic", R"({"custom":"tirel_automatic"})"},
  };
  for (const auto& [label, type] : labels) {
    std::string expected = type.front() == '{' ? type : "\"" + type + "\"";
    EXPECT_EQ(type_json(device_type_for_label(label)), expected) << label;
  }
}

TEST(ConvertDevice, FreshIdentifierAndTimes) {
  const records::Device first = read_device("{}");
  const records::Device second = read_device("{}");
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(uuid_version(first.id), 4);
  EXPECT_LE(first.created_at, first.updated_at);
}

// The reader converts a record in one pass over its text, never building it as a tree.
// Whatever the text hides (repeated keys, texts with escapes, values of other types
// under the converted keys), it must give the device that a fresh reader gives for the
// record written plainly, as a tree keeps it: each key once, at its first place with its
// last value, escapes decoded. One reader goes through the whole table, so nothing may
// stay from an earlier record.
TEST(DeviceRecordReader, SameDeviceAsFromTheRecordWrittenPlainly) {
  std::string many_keys = "{";
  for (int i = 0; i < 30; ++i)
    many_keys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many_keys += R"("k3":"again","name":"ВКТ-7","k7":null})";
  const std::string records[] = {
      R"({})",
      R"({"name":"Терсай Эргомера-125.АА","device_number":"123456789012345678901234567890",)"
      R"("city":"Екатеринбург","street":"ул. Ленина","house_number":"1","apartment":"2"})",
      R"({"comment":"no name: the long label above must not come back"})",
      R"({"name":"ТВ7","name":"КМ-5","device_number":"7","device_number":8})",
      R"({"name":5,"name":"\u0422\u04127","n\u0061me":"ТВ7"})",
      R"({"name":"ТВ7","name":null,"port":"502","port":{"x":1}})",
      R"({"comment":"a","x":1,"comment":null,"y":[1,{"z":null}],"x":{"a":1,"a":2}})",
      R"({"comment":null,"comment":"b","owner":null})",
      R"({"connection_type":"Прозрачный TCP-сервер","ip_address":"10.0.0.1","port":"+502",)"
      R"("network_address":"17","comment":"c"})",
      R"({"ip_address":"10.0.0.2","connection_type":"Прозрачный TCP-сервер",)"
      R"("connection_type":"GSM-модем","ip_address":7})",
      R"({"connection_type":"Прозрачный TCP-сервер","ip_address":[1]})",
      R"({"connection_type":"Прозрачный TCP-сервер","ip_address":null,"ip_address":"h"})",
      R"({"address":"ул. Мира, 1","apartment":"5","city":""})",
      R"({"address":"ул. Мира, 1","street":"ул. Ленина","street":""})",
      R"({"city":"Екатеринбург","address":"unused","apartment":"","house_number":"3"})",
      R"({"device_status":"В ремонте","device_status":"Работает"})",
      R"({"device_status":"Работает","device_status":"На поверке","network_address":"256"})",
      R"({"device_status":"Демонтирован","network_address":"\u0031\u0032","city":"\"Q\""})",
      R"({"city":"a\nb","street":"\ud83d\ude00","house_number":"\/"})",
      many_keys,
  };
  DeviceRecordReader reader;
  for (const std::string& text : records) {
    const std::string plain = compact(parse(text));
    SCOPED_TRACE(text + " written plainly: " + plain);
    records::Device read = read_device(text, reader);
    const records::Device expected = read_device(plain);
    EXPECT_EQ(uuid_version(read.id), 4);
    EXPECT_NE(read.id, expected.id);
    read.id = expected.id;
    read.created_at = expected.created_at;
    read.updated_at = expected.updated_at;
    std::string from_plain;
    std::string from_text;
    records::encode_device(expected, from_plain);
    records::encode_device(read, from_text);
    EXPECT_EQ(from_text, from_plain);
    EXPECT_TRUE(read == expected);
  }
}

TEST(ConvertRecord, NonObjectsAreSkipped) {
  for (std::string_view text : {"5", "\"ТВ7\"", "[]", "[{}]", "null", "true"}) {
    json::Value value = parse(text);
    EXPECT_EQ(facility_skip_reason(value), kNotAnObject) << text;
    EXPECT_EQ(convert_facility_record(parse(text)).error(), "запись не является объектом");
  }
  EXPECT_EQ(device_skip_reason(false), "запись не является объектом");
  EXPECT_EQ(device_skip_reason(true), std::nullopt);
}

struct FacilityCase {
  std::string record;
  std::string name;
  std::string city;
  std::string address;
  std::optional<double> lat;
  std::optional<double> lng;
  std::vector<std::string> linked;
  bool enabled;
};

TEST(ConvertFacility, CaseTable) {
  const std::string id = "6f1c2a9e-3b4d-4e5f-8a7b-0c1d2e3f4a5b";
  const FacilityCase cases[] = {
      {R"({"name":"Котельная"})", "Котельная", "", "", {}, {}, {}, true},
      {R"({"name":" ","city":"Г","address":"ул. 1","comment":"x"})",
       " ",
       "Г",
       "ул. 1",
       {},
       {},
       {},
       true},
      {R"({"name":"A","city":5,"address":null})", "A", "", "", {}, {}, {}, true},
      {R"({"name":"A","lat":"55.75"})", "A", "", "", {}, {}, {}, true},
      {R"({"name":"A","lat":"55.75","latitude":55.75})", "A", "", "", 55.75, {}, {}, true},
      {R"({"name":"A","lat":55,"latitude":1})", "A", "", "", 55.0, {}, {}, true},
      {R"({"name":"A","lng":null,"longitude":37.6})", "A", "", "", {}, 37.6, {}, true},
      {R"({"name":"A","lat":-1e-7,"lng":1e300})", "A", "", "", -1e-7, 1e300, {}, true},
      {R"({"name":"A","linked_device_ids":[")" + id + R"(",5,"abc",")" +
           "{6F1C2A9E-3B4D-4E5F-8A7B-0C1D2E3F4A5B}" + R"("]})",
       "A",
       "",
       "",
       {},
       {},
       {id, id},
       true},
      {R"({"name":"A","linked_device_ids":["6f1c2a9e3b4d4e5f8a7b0c1d2e3f4a5b","urn:uuid:)" + id +
           R"("]})",
       "A",
       "",
       "",
       {},
       {},
       {id, id},
       true},
      {R"({"name":"A","linked_device_ids":")" + id + R"("})", "A", "", "", {}, {}, {}, true},
      {R"({"name":"A","enabled":false})", "A", "", "", {}, {}, {}, false},
      {R"({"name":"A","enabled":"false"})", "A", "", "", {}, {}, {}, true},
      {R"({"name":"","name":"B"})", "B", "", "", {}, {}, {}, true},
  };
  for (const FacilityCase& c : cases) {
    SCOPED_TRACE(c.record);
    auto facility = convert_facility_record(parse(c.record));
    ASSERT_TRUE(facility.has_value());
    EXPECT_EQ(facility->name, c.name);
    EXPECT_EQ(facility->city, c.city);
    EXPECT_EQ(facility->address, c.address);
    EXPECT_EQ(facility->lat, c.lat);
    EXPECT_EQ(facility->lng, c.lng);
    std::vector<std::string> linked;
    for (const auto& uuid : facility->linked_device_ids) linked.push_back(uuid.to_string());
    EXPECT_EQ(linked, c.linked);
    EXPECT_EQ(facility->enabled, c.enabled);
    EXPECT_EQ(uuid_version(facility->id), 4);
  }
}

TEST(ConvertFacility, NameMissingEmptyOrNotText) {
  for (std::string_view text : {R"({"city":"Г"})", R"({"name":""})", R"({"name":5})",
                                R"({"name":null})", R"({"name":"B","name":""})"}) {
    EXPECT_EQ(facility_skip_reason(parse(text)), kMissingName) << text;
    EXPECT_EQ(convert_facility_record(parse(text)).error(), "отсутствует поле name") << text;
  }
}

}  // namespace
}  // namespace zun::batch
