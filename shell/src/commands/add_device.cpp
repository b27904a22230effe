#include "commands/add_device.h"

#include <utility>

#include "admin/http_error.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "commands/wizard_input.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/uuid.h"

namespace zun::commands {
namespace {

using term::styled;

std::string bold_label(std::string_view text) {
  return term::render(styled(text).bold());
}
std::string dim_label(std::string_view text) {
  return term::render(styled(text).dim());
}

bool cancelled(const std::string& answer) {
  return answer == PROMPT_CANCEL_MARK;
}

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

void run_add_device(core::ShellSession& session) {
  if (!session.token) {
    print_login_required();
    return;
  }
  term::out_line();
  term::out_line(term::Line() << "  " << styled("Добавление прибора").bold()
                              << " (Esc/Ctrl-C — отмена)");
  term::out_line();

  const std::string name = prompt_with_default(bold_label("Название"), "");
  if (cancelled(name)) return print_cancelled();
  if (name.empty()) return print_refusal("Название обязательно.");
  const std::string model =
      prompt_select(bold_label("Тип прибора"), device_model_items(), "karat307");
  if (cancelled(model)) return print_cancelled();
  const std::string resource = prompt_select(bold_label("Ресурс"), resource_items(), "heating");
  if (cancelled(resource)) return print_cancelled();
  const std::string host = prompt_with_default(bold_label("Host"), "10.100.10.1");
  if (cancelled(host)) return print_cancelled();
  const std::string port = prompt_with_default(bold_label("Port"), "9999");
  if (cancelled(port)) return print_cancelled();
  const std::string modbus = prompt_with_default(bold_label("Modbus ID"), "1");
  if (cancelled(modbus)) return print_cancelled();
  const std::string serial = prompt_with_default(dim_label("Серийный номер"), "");
  if (cancelled(serial)) return print_cancelled();
  const std::string location = prompt_with_default(dim_label("Расположение"), "");
  if (cancelled(location)) return print_cancelled();

  // The menus offer only texts the lookups know.
  records::Device device;
  device.id = Uuid::new_v4();
  device.name = name;
  device.device_type = *parse_device_type(model);
  device.resource_type = *parse_resource_type(resource);
  device.connection = records::ClientConnection{host, parse_port(port).value_or(9999)};
  device.modbus_address = parse_modbus_address(modbus).value_or(1);
  device.serial_number = present(serial);
  device.location = present(location);
  device.enabled = true;
  device.created_at = Instant::now();
  device.updated_at = Instant::now();

  std::string body;
  records::encode_device(device, body);
  auto reply = core::api_post(session, "/api/devices").json_body(std::move(body)).send();
  if (!reply) return print_error_line("Ошибка:", reply.error().text());
  if (!reply->is_success()) return admin::print_failed_reply(reply->status(), reply->text());
  term::out_line();
  term::out_line(term::Line() << "  " << styled("✓").green() << " Прибор '" << styled(name).cyan()
                              << "' создан (" << styled(device.id.to_string()).dim() << ")");
  term::out_line();
}

}  // namespace zun::commands
