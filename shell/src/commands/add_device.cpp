/*
 * Collects the answers for one device through a run of prompts, testing each for cancel before it
 * is used, then builds the record, encodes it and posts it. The menu texts double as keys: what a
 * select prompt returns goes through the parse functions to become an enum value. The request
 * comes after the last prompt, so an earlier return leaves the server untouched. Item order
 * matters for the device models, because their enum values are taken from their positions in the
 * list.
 */
#include "commands/add_device.h"

#include <limits>
#include <string>
#include <utility>

#include "commands/create_record.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/text.h"
#include "zun/uuid.h"

namespace zun::commands {
namespace {

// An optional prompt left empty becomes an absent field of the record, not an empty text.
std::optional<std::string> present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The number of a wizard answer, or the fallback with a warning naming what was typed:
// a Modbus address stored as something else than typed polls another meter.
template <class T>
T number_answer(std::string_view label, const std::string& answer, T fallback) {
  // T sets the range the warning quotes: 0..65535 for the uint16_t port, 0..255 for the uint8_t
  // Modbus address.
  if (auto number = parse_decimal<T>(answer)) return *number;
  term::err_line(term::warning_line() << label << " «" << answer << "» не является числом 0.."
                                      << std::to_string(std::numeric_limits<T>::max())
                                      << ", используется " << std::to_string(fallback));
  return fallback;
}

}  // namespace

// parse_device_type casts a position in this list straight to DeviceModel, so the items must stay
// in the enum's declaration order; sorting them for display would store another model than the one
// picked.
const std::vector<std::string>& device_model_items() {
  static const std::vector<std::string> kItems{
      "karat307",      "sks3",          "vzlet_tsrv03x", "vzlet_tsrv024",
      "vzlet_tsrv026", "vzlet_tsrv042", "vzlet_tsrv043", "aswega",
      "vkt7",          "ergomera125",   "km5",           "magika",
      "spt941",        "tv7",           "uvr_t_m2",      "tirel_automatic"};
  return kItems;
}

const std::vector<std::string>& resource_items() {
  static const std::vector<std::string> kItems{"heating", "cold_water", "hot_water", "electricity",
                                               "automation"};
  return kItems;
}

// The match is exact. For example, "sks3" is found at index 1 and becomes the DeviceModel whose
// value is 1.
std::optional<records::DeviceType> parse_device_type(std::string_view text) {
  // The menu holds the first sixteen key texts in declaration order.
  const auto& items = device_model_items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return records::DeviceType{static_cast<records::DeviceModel>(i), {}};
  return std::nullopt;
}

// The index is taken from enum_names and not from resource_items(), since the menu has its own
// order: "heating" comes first in the menu, but its value is its place in enum_names.
std::optional<records::ResourceType> parse_resource_type(std::string_view text) {
  const auto& names = json::enum_names<records::ResourceType>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<records::ResourceType>(i);
  return std::nullopt;
}

void run_add_device(client::ShellSession& session) {
  if (!open_create_wizard(session, "Добавление прибора")) return;

  const std::string name = prompt_with_default(bold_label("Название"), "");
  if (is_cancel(name)) return print_cancelled();
  if (name.empty()) return term::print_refusal("Название обязательно.");
  const std::string model =
      prompt_select(bold_label("Тип прибора"), device_model_items(), "karat307");
  if (is_cancel(model)) return print_cancelled();
  const std::string resource = prompt_select(bold_label("Ресурс"), resource_items(), "heating");
  if (is_cancel(resource)) return print_cancelled();
  const std::string host = prompt_with_default(bold_label("Host"), "10.100.10.1");
  if (is_cancel(host)) return print_cancelled();
  // Each number is judged as soon as it is typed, so the warning comes while a cancel
  // can still keep the device from being created.
  constexpr std::string_view kPort = "Port";
  constexpr std::string_view kModbus = "Modbus ID";
  const std::string port = prompt_with_default(bold_label(kPort), "9999");
  if (is_cancel(port)) return print_cancelled();
  const std::uint16_t port_number = number_answer<std::uint16_t>(kPort, port, 9999);
  const std::string modbus = prompt_with_default(bold_label(kModbus), "1");
  if (is_cancel(modbus)) return print_cancelled();
  const std::uint8_t modbus_address = number_answer<std::uint8_t>(kModbus, modbus, 1);
  const std::string serial = prompt_with_default(dim_label("Серийный номер"), "");
  if (is_cancel(serial)) return print_cancelled();
  const std::string location = prompt_with_default(dim_label("Расположение"), "");
  if (is_cancel(location)) return print_cancelled();

  // The menus offer only texts the lookups know.
  records::Device device;
  device.id = Uuid::new_v4();
  device.name = name;
  // Both lookups are dereferenced unchecked, which is undefined for an empty optional, so a text
  // added to either menu must also be known to its lookup.
  device.device_type = *parse_device_type(model);
  device.resource_type = *parse_resource_type(resource);
  device.connection = records::ClientConnection{host, port_number};
  device.modbus_address = modbus_address;
  device.serial_number = present(serial);
  device.location = present(location);
  device.enabled = true;
  device.created_at = Instant::now();
  device.updated_at = Instant::now();

  std::string body;
  records::encode_device(device, body);
  // The body is moved into the call; the name and id go along separately because the success line
  // prints them.
  post_new_record(session, "/api/devices", std::move(body), "Прибор", name, device.id);
}

}  // namespace zun::commands
