/*
 * Checks reading and writing of device and facility records in JSON, from their enumerations and
 * connection modes up to whole lists. Helpers build a valid text and the tests alter one part of
 * it, which ties the expected error to that change. Written records are compared as exact text or
 * searched for the parts of interest, then read back and compared with the original. One test also
 * makes sure that devices taken out of a decoded list do not depend on it afterwards.
 */
#include "zun/records/device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records_case.h"

namespace zun::records {
namespace {

using testing::Case;
using testing::check_cases;

// Both constants include their quotation marks, ready to be spliced in as JSON strings.
const std::string kId = "\"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6\"";
const std::string kTime = "\"2024-05-01T10:00:00Z\"";

// A valid device object with `extra` members spliced in before `metadata`.
std::string device_object(const std::string& device_type = "\"km5\"",
                          const std::string& connection = R"({"server":{"listen_port":4001}})",
                          const std::string& tail = "") {
  // The text has no metadata of its own. The tail goes in right before the closing brace, so it
  // must begin with a comma.
  return "{\"id\":" + kId + ",\"name\":\"Теплосчётчик\",\"device_type\":" + device_type +
         ",\"resource_type\":\"heating\",\"connection\":" + connection +
         ",\"modbus_address\":1,\"serial_number\":null,\"location\":\"подвал\",\"enabled\":true,"
         "\"created_at\":" +
         kTime + ",\"updated_at\":" + kTime + tail + "}";
}

// Builds the array form from the first `elements` of twelve values in declaration order; the count
// must not exceed 12. The connection inside is in array form as well.
std::string device_array(std::size_t elements) {
  const std::vector<std::string> all{
      kId,     "\"n\"", "\"km5\"", "\"heating\"", R"({"server":[4001]})", "7", "null", "null",
      "false", kTime,   kTime,     R"({"k":1})"};
  std::string out = "[";
  for (std::size_t i = 0; i < elements; ++i) out += (i ? "," : "") + all[i];
  return out + "]";
}

TEST(DeviceType, FormsAndRefusals) {
  // A model without data may be a bare string or an object with null, and both mean the same. The
  // custom type must carry a string, which may be empty, so its bare name is refused. The object
  // holds a single key: after `{"km5":null` a comma is refused at column 12, and the end of the
  // text is an error at column 11.
  check_cases(
      decode_device_type,
      {
          {R"("km5")", ""},
          {R"({"km5":null})", ""},
          {R"({"custom":"Пульсар"})", ""},
          {R"({"custom":""})", ""},
          {R"("custom")",
           "invalid type: unit variant, expected newtype variant at line 1 column 8"},
          {R"({"custom":null})", "invalid type: null, expected a string at line 1 column 14"},
          {R"({"km5":1})", "invalid type: integer `1`, expected unit at line 1 column 8"},
          {R"("KM5")",
           "unknown variant `KM5`, expected one of `karat307`, `sks3`, `vzlet_tsrv03x`, "
           "`vzlet_tsrv024`, `vzlet_tsrv026`, `vzlet_tsrv042`, `vzlet_tsrv043`, `aswega`, "
           "`vkt7`, `ergomera125`, `km5`, `magika`, `spt941`, `tv7`, `uvr_t_m2`, "
           "`tirel_automatic`, `custom` at line 1 column 5"},
          {"null", "expected value at line 1 column 1"},
          {"{}", "expected value at line 1 column 2"},
          {"3", "expected value at line 1 column 1"},
          {R"({"km5":null,"sks3":null})", "expected value at line 1 column 12"},
          {R"({"km5":null)", "EOF while parsing an object at line 1 column 11"},
          {"", "EOF while parsing a value at line 1 column 0"},
      });
  EXPECT_EQ(decode_device_type(R"({"custom":"Пульсар"})"), DeviceType::custom("Пульсар"));
  EXPECT_EQ(decode_device_type(R"({"km5":null})")->model, DeviceModel::km5);
  // Either form that was read is written as the bare name.
  EXPECT_EQ(json::to_json(*decode_device_type(R"({"km5":null})")), R"("km5")");
  EXPECT_EQ(json::to_json(DeviceType::custom("a\"b")), R"({"custom":"a\"b"})");
}

TEST(ResourceType, PlainEnumerationForms) {
  // No resource type carries data, so null is the one value its object form allows.
  check_cases(decode_resource_type,
              {
                  {R"("heating")", ""},
                  {R"({"heating":null})", ""},
                  {R"({"heating":1})", "invalid type: integer `1`, expected unit"},
                  {R"("gas")",
                   "unknown variant `gas`, expected one of `cold_water`, `hot_water`, `heating`, "
                   "`electricity`, `automation`"},
                  {"null", "expected value"},
              });
  EXPECT_EQ(decode_resource_type(R"({"heating":null})"), ResourceType::heating);
}

// A name is found in place when its quotation marks hold nothing else; every other
// string, and a name near the end of the text, takes the general way to the same result.
TEST(DeviceType, NamesInPlaceAndOtherwise) {
  // Twenty blanks put distance between the name and the end of the text, so the same name can be
  // tried both near the end and away from it.
  const std::string padding(20, ' ');
  // "tirel_automatic" is the longest model name. It is tried exactly, one character longer and one
  // shorter, followed by strings with an escape, a raw control character, no closing mark and no
  // content.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {R"("tirel_automatic")", ""},
      {R"("tirel_automatic2")", "unknown variant `tirel_automatic2`"},
      {R"("tirel_automati")", "unknown variant `tirel_automati`"},
      {R"("km\u0035")", ""},
      {R"("km5\"")", "unknown variant `km5\"`"},
      {"\"km5\n\"", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"("km5)", "EOF while parsing a string"},
      {R"("")", "unknown variant ``"},
  };
  for (const auto& [text, error] : texts) {
    // The same string is read at the very end of the text, with room after it, and as the key of
    // an object. The outcome must not depend on which form is used.
    for (const std::string& form : {text, text + padding, "{" + text + ":null}" + padding}) {
      SCOPED_TRACE(form);
      const auto type = decode_device_type(form);
      if (error.empty()) {
        ASSERT_TRUE(type) << type.error().display();
        continue;
      }
      ASSERT_FALSE(type);
      // Just the start is compared, because the unknown variant message goes on to list the names
      // it expected.
      EXPECT_TRUE(type.error().message.starts_with(error)) << type.error().display();
    }
  }
  EXPECT_EQ(decode_device_type(R"("km\u0035")")->model, DeviceModel::km5);
  EXPECT_EQ(decode_device_type(R"("tirel_automatic"         )")->model,
            DeviceModel::tirel_automatic);
}

TEST(ConnectionMode, FormsAndRefusals) {
  // Both modes carry fields, so a bare "server" is refused, while the fields may come as an object
  // or an array. An unknown member among the fields is skipped, as "x" is in the client row.
  // Beside the mode name it is refused at the comma, which is column 28 in
  // `{"server":{"listen_port":5},"x":1}`. Ports must fit in 16 bits, so 70000 is an invalid value
  // and not an invalid type.
  check_cases(
      decode_connection_mode,
      {
          {R"({"server":{"listen_port":4001}})", ""},
          {R"({"server":[4001]})", ""},
          {R"({"client":{"port":1,"host":"h","x":[1]}})", ""},
          {R"({"client":["h",1]})", ""},
          {R"("server")", "invalid type: unit variant, expected struct variant at line 1 column 8"},
          {R"("tcp")", "unknown variant `tcp`, expected `client` or `server` at line 1 column 5"},
          {R"({"tcp":{}})",
           "unknown variant `tcp`, expected `client` or `server` at line 1 column 6"},
          {R"({1:{}})",
           "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
          {R"({"server":{}})", "missing field `listen_port` at line 1 column 12"},
          {R"({"server":[]})",
           "invalid length 0, expected struct variant ConnectionMode::Server with 1 element at "
           "line 1 column 12"},
          {R"({"client":["h"]})",
           "invalid length 1, expected struct variant ConnectionMode::Client with 2 elements at "
           "line 1 column 15"},
          {R"({"client":{"host":"h","port":70000}})",
           "invalid value: integer `70000`, expected u16 at line 1 column 34"},
          {R"({"server":{"listen_port":1,"listen_port":2}})",
           "duplicate field `listen_port` at line 1 column 40"},
          {R"({"server":5})",
           "invalid type: integer `5`, expected struct variant ConnectionMode::Server at line 1 "
           "column 11"},
          {R"({"client":{"host":"h","port":1},"server":{"listen_port":1}})",
           "expected value at line 1 column 32"},
          {R"({"server":{"listen_port":5},"x":1})", "expected value at line 1 column 28"},
          {"null", "expected value at line 1 column 1"},
          {"[]", "expected value at line 1 column 1"},
          {"{}", "expected value at line 1 column 2"},
      });
  // The array form gives the same value as the object form, while the line below shows that
  // writing uses the object.
  EXPECT_EQ(decode_connection_mode(R"({"server":[4001]})"), ConnectionMode(ServerConnection{4001}));
  EXPECT_EQ(json::to_json(ConnectionMode(ClientConnection{"10.0.0.1", 4001})),
            R"({"client":{"host":"10.0.0.1","port":4001}})");
}

TEST(Device, ObjectAndArrayForms) {
  // Metadata is the one value an array may leave off: 11 values are accepted, 10 stop at
  // updated_at, and a thirteenth is refused as trailing characters. Leaving metadata out is fine
  // but null is not, and unknown members are skipped however deeply they nest. Errors from the
  // device type and the connection come through with their own messages.
  check_cases(
      decode_device,
      {
          {device_object(), ""},
          {device_array(11), ""},
          {device_array(12), ""},
          {device_array(10), "invalid length 10, expected struct Device with 12 elements"},
          {device_array(0),
           "invalid length 0, expected struct Device with 12 elements at line 1 column 2"},
          {device_array(12).insert(device_array(12).size() - 1, ",1"), "trailing characters"},
          {device_object("\"km5\"", R"({"server":{"listen_port":1}})", R"(,"metadata":null)"),
           "invalid type: null, expected a map"},
          {device_object("\"km5\"", R"({"server":{"listen_port":1}})",
                         R"(,"extra":{"a":[[{}]]},"metadata":{})"),
           ""},
          {device_object("\"custom\""), "invalid type: unit variant, expected newtype variant"},
          {device_object("null"), "expected value"},
          {device_object("\"km5\"", R"("server")"),
           "invalid type: unit variant, expected struct variant"},
          {device_object("\"km5\"", R"({"server":{"listen_port":1}})", R"(,"id":"x")"),
           "duplicate field `id`"},
          {"{\"id\":" + kId + "}", "missing field `name`"},
          {"[1]", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 2"},
          {"\"device\"",
           "invalid type: string \"device\", expected struct Device at line 1 column 8"},
      });
  // The missing field named is the first one in declaration order.
  std::string no_dates = device_object();
  // Cuts everything from created_at to the end, the closing brace included, which is why one is
  // added back.
  no_dates.erase(no_dates.find(",\"created_at\""));
  no_dates += "}";
  EXPECT_EQ(decode_device(no_dates).error().message, "missing field `created_at`");
}

TEST(Device, ModbusAddressIsAnUnsignedByte) {
  auto with_address = [](const std::string& a) {
    std::string d = device_object();
    // 18 is the length of `"modbus_address":1`. If device_object changes that member, this search
    // and length must change with it.
    d.replace(d.find("\"modbus_address\":1"), 18, "\"modbus_address\":" + a);
    return d;
  };
  // 0 and 255 are the ends of the range. Numbers outside it are invalid values, while null is an
  // invalid type.
  EXPECT_TRUE(decode_device(with_address("255")));
  EXPECT_TRUE(decode_device(with_address("0")));
  EXPECT_EQ(decode_device(with_address("256")).error().message,
            "invalid value: integer `256`, expected u8");
  EXPECT_EQ(decode_device(with_address("-1")).error().message,
            "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(decode_device(with_address("null")).error().message, "invalid type: null, expected u8");
}

TEST(Device, ReadValuesAndMetadata) {
  const auto device = decode_device(device_object(R"({"custom":"Пульсар"})",
                                                  R"({"client":{"host":"10.0.0.1","port":4001}})",
                                                  R"(,"metadata":{"k":1,"k":2,"b":[true]})"));
  ASSERT_TRUE(device) << device.error().display();
  EXPECT_EQ(device->name, "Теплосчётчик");
  EXPECT_EQ(device->device_type, DeviceType::custom("Пульсар"));
  EXPECT_EQ(device->connection, ConnectionMode(ClientConnection{"10.0.0.1", 4001}));
  EXPECT_EQ(device->serial_number, std::nullopt);
  EXPECT_EQ(device->location, "подвал");
  // Three members were given, but "k" appears twice: the later value 2 replaces the first and
  // leaves two entries.
  ASSERT_EQ(device->metadata.size(), 2u);
  EXPECT_EQ(*device->metadata.find("k"), json::Value(2));
  EXPECT_EQ(device->created_at, (Instant{1714557600, 0}));

  // Without the twelfth value the metadata is an empty map and not an error.
  const auto short_array = decode_device(device_array(11));
  ASSERT_TRUE(short_array);
  EXPECT_TRUE(short_array->metadata.empty());
}

// A fixed device for the writing tests. Its serial number is unset and its location is an empty
// string, so null and "" both appear in the output; metadata stays empty.
Device sample_device() {
  Device d;
  d.id = *parse_uuid("6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6");
  d.name = "Узел \"1\"\n";
  d.device_type = DeviceType{DeviceModel::vkt7, {}};
  d.resource_type = ResourceType::hot_water;
  d.connection = ClientConnection{"h", 502};
  d.modbus_address = 17;
  d.location = "";
  d.enabled = true;
  d.created_at = Instant{1714557600, 250'000'000};
  d.updated_at = Instant{1714557600, 0};
  return d;
}

TEST(Device, WrittenFormLeavesOutEmptyMetadata) {
  Device d = sample_device();
  std::string out;
  encode_device(d, out);
  // Empty metadata leaves no key behind, while the unset serial number is still written as null. A
  // quarter of a second appears as .250, and a whole second has no fraction.
  EXPECT_EQ(out, R"({"id":"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6","name":"Узел \"1\"\n",)"
                 R"("device_type":"vkt7","resource_type":"hot_water",)"
                 R"("connection":{"client":{"host":"h","port":502}},"modbus_address":17,)"
                 R"("serial_number":null,"location":"","enabled":true,)"
                 R"("created_at":"2024-05-01T10:00:00.250Z","updated_at":"2024-05-01T10:00:00Z"})");

  d.metadata.set("floor", json::Value(2));
  d.device_type = DeviceType::custom("Пульсар");
  d.connection = ServerConnection{4001};
  // Emptied so that the searches below can match nothing but the second record.
  out.clear();
  encode_device(d, out);
  EXPECT_NE(out.find(R"("device_type":{"custom":"Пульсар"})"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("connection":{"server":{"listen_port":4001}})"), std::string::npos);
  // Metadata comes last, after the dates.
  EXPECT_TRUE(out.ends_with(R"("updated_at":"2024-05-01T10:00:00Z","metadata":{"floor":2}})"));
}

TEST(Device, RoundTrip) {
  // The second device is a copy with values at the edges: an empty custom text, port 0 and
  // metadata whose array mixes a string, a number and null.
  for (Device d : {sample_device(), [] {
                     Device x = sample_device();
                     x.device_type = DeviceType::custom("");
                     x.connection = ServerConnection{0};
                     x.serial_number = "SN-1";
                     x.metadata.set("tags", json::Value(json::Value::Array{"a", 1.5, nullptr}));
                     return x;
                   }()}) {
    std::string out;
    encode_device(d, out);
    const auto back = decode_device(out);
    ASSERT_TRUE(back) << out << ": " << back.error().display();
    EXPECT_EQ(*back, d) << out;
  }
}

TEST(DeviceList, WholeListOrNothing) {
  // Blanks around the list are allowed, other text after it is not, and one bad element refuses
  // the whole list. For `{}` the position is column 0, ahead of the first character.
  check_cases(
      decode_device_list,
      {
          {"[]", ""},
          {" [ " + device_object() + " ] \n", ""},
          {"[" + device_object() + ",5]", "invalid type: integer `5`, expected struct Device"},
          {"[" + device_object() + "] x", "trailing characters"},
          {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
      });
  EXPECT_TRUE(decode_device_list("[]")->empty());
}

// A device taken out of a decoded list, by copy or by move, owns its texts and its map:
// it stays whole after the list is gone.
TEST(DeviceList, DevicesTakenOutOutliveTheList) {
  const std::string one =
      device_object(R"({"custom":"Пульсар-М с длинным названием"})",
                    R"({"client":{"host":"коммутатор-узла-связи.local","port":4001}})",
                    R"(,"metadata":{"installer":"ООО «Теплоучёт», бригада №3","tags":["ИТП"]})");
  // Kept behind a pointer so that reset() destroys the list at a known moment, before any of the
  // checks run.
  auto list =
      std::make_unique<std::vector<Device>>(*decode_device_list("[" + one + "," + one + "]"));
  // Decoded separately from the same text, so the comparison does not lean on the list under test.
  const Device expected = *decode_device(one);
  Device copied = list->front();
  Device moved = std::move(list->back());
  list.reset();
  // A single text moved out of a device of the list lasts as well.
  auto another = std::make_unique<std::vector<Device>>(*decode_device_list("[" + one + "]"));
  // std::get throws if the variant holds another mode, so the text in `one` has to describe a
  // client.
  SharedText host = std::move(std::get<ClientConnection>(another->front().connection).host);
  another.reset();
  EXPECT_EQ(host, "коммутатор-узла-связи.local");
  // The copy came from the first device and the move from the second; both were read from the same
  // text, so one expected value serves for both.
  for (const Device* d : {&copied, &moved}) {
    EXPECT_EQ(*d, expected);
    EXPECT_EQ(d->device_type.custom_text, "Пульсар-М с длинным названием");
    EXPECT_EQ(*d->metadata.find("installer"), json::Value("ООО «Теплоучёт», бригада №3"));
    std::string out;
    encode_device(*d, out);
    // Writing the device and reading it again goes through all its texts after their source is
    // gone.
    EXPECT_EQ(decode_device(out), expected);
  }
}

// Longitude and enabled are left unset for the tests to rely on, and the same device id is linked
// twice to show that repeats survive.
Facility sample_facility() {
  Facility f;
  f.id = *parse_uuid("6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6");
  f.name = "Школа №5";
  f.city = "Казань";
  f.address = "ул. Баумана, 1";
  f.lat = 43.0;
  f.linked_device_ids = {f.id, f.id};
  f.created_at = Instant{0, 0};
  // One nanosecond after the epoch, the smallest step the time can hold.
  f.updated_at = Instant{0, 1};
  return f;
}

TEST(Facility, FormsAndCoordinates) {
  // Left without its closing brace so that a case can add members before closing it.
  const std::string head =
      "{\"id\":" + kId +
      ",\"name\":\"n\",\"city\":\"c\",\"address\":\"a\",\"linked_device_ids\":[],"
      "\"enabled\":true,\"created_at\":" +
      kTime + ",\"updated_at\":" + kTime;
  // Nine of the ten values, with updated_at missing. The last row cuts off the `]` and appends
  // that value to make the array complete.
  const std::string arr9 = "[" + kId + ",\"n\",\"c\",\"a\",null,1,[],true," + kTime + "]";
  // Coordinates may be absent, null or whole numbers, but not strings. 1e400 is beyond the range
  // of a double and is refused instead of becoming infinity.
  check_cases(decode_facility,
              {
                  {head + "}", ""},
                  {head + ",\"lat\":null,\"lng\":-7}", ""},
                  {head + ",\"lat\":\"43.1\"}", "invalid type: string \"43.1\", expected f64"},
                  {head + ",\"lat\":1e400}", "number out of range"},
                  {arr9, "invalid length 9, expected struct Facility with 10 elements"},
                  {arr9.substr(0, arr9.size() - 1) + "," + kTime + "]", ""},
              });
  EXPECT_EQ(decode_facility(head + "}")->lat, std::nullopt);
  EXPECT_EQ(decode_facility(head + ",\"lng\":-7}")->lng, -7.0);
}

TEST(Facility, WrittenFormAndRoundTrip) {
  Facility f = sample_facility();
  // JSON has no NaN, so it is written as null and would read back as an absent longitude.
  f.lng = std::numeric_limits<double>::quiet_NaN();
  std::string out;
  encode_facility(f, out);
  // The single nanosecond needs all nine digits, whereas the whole second above it has no
  // fraction. The enabled flag is false because the sample never sets it.
  EXPECT_EQ(out,
            R"({"id":"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6","name":"Школа №5","city":"Казань",)"
            R"("address":"ул. Баумана, 1","lat":43.0,"lng":null,"linked_device_ids":[)"
            R"("6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6","6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6"],)"
            R"("enabled":false,"created_at":"1970-01-01T00:00:00Z",)"
            R"("updated_at":"1970-01-01T00:00:00.000000001Z"})");

  // Infinity takes the same way out as NaN.
  f.lng = -std::numeric_limits<double>::infinity();
  out.clear();
  encode_facility(f, out);
  EXPECT_NE(out.find("\"lng\":null"), std::string::npos);

  // Starts from a fresh sample with a finite longitude, since an infinite one comes back as absent
  // and could not compare equal.
  f = sample_facility();
  f.lng = 76.9512;
  out.clear();
  encode_facility(f, out);
  const auto back = decode_facility(out);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, f);
  EXPECT_TRUE(decode_facility_list("[" + out + "," + out + "]"));
}

}  // namespace
}  // namespace zun::records
