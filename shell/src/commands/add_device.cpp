#include "commands/add_device.h"

#include <utility>

#include "commands/create_record.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "term/message_lines.h"
#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/text.h"
#include "zun/uuid.h"

namespace zun::commands {
namespace {

std::optional<std::string> present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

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

std::optional<records::DeviceType> parse_device_type(std::string_view text) {
  // The menu holds the first sixteen key texts in declaration order.
  const auto& items = device_model_items();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return records::DeviceType{static_cast<records::DeviceModel>(i), {}};
  return std::nullopt;
}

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
  const std::string port = prompt_with_default(bold_label("Port"), "9999");
  if (is_cancel(port)) return print_cancelled();
  const std::string modbus = prompt_with_default(bold_label("Modbus ID"), "1");
  if (is_cancel(modbus)) return print_cancelled();
  const std::string serial = prompt_with_default(dim_label("Серийный номер"), "");
  if (is_cancel(serial)) return print_cancelled();
  const std::string location = prompt_with_default(dim_label("Расположение"), "");
  if (is_cancel(location)) return print_cancelled();

  // The menus offer only texts the lookups know.
  records::Device device;
  device.id = Uuid::new_v4();
  device.name = name;
  device.device_type = *parse_device_type(model);
  device.resource_type = *parse_resource_type(resource);
  device.connection =
      records::ClientConnection{host, parse_decimal<std::uint16_t>(port).value_or(9999)};
  device.modbus_address = parse_decimal<std::uint8_t>(modbus).value_or(1);
  device.serial_number = present(serial);
  device.location = present(location);
  device.enabled = true;
  device.created_at = Instant::now();
  device.updated_at = Instant::now();

  std::string body;
  records::encode_device(device, body);
  post_new_record(session, "/api/devices", std::move(body), "Прибор", name, device.id);
}

}  // namespace zun::commands
