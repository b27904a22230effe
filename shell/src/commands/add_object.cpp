#include "commands/add_object.h"

#include <string>
#include <utility>
#include <vector>

#include "client/request_steps.h"
#include "commands/create_record.h"
#include "commands/messages.h"
#include "commands/prompt.h"
#include "commands/wizard_input.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/datetime.h"
#include "zun/records/device.h"
#include "zun/uuid.h"

namespace zun::commands {
namespace {

using term::styled;

// The ids of the devices the operator picks from the server's list; an empty list for
// every way the list cannot be had or nothing is picked.
std::vector<Uuid> pick_devices(client::ShellSession& session) {
  auto devices = client::fetch(client::api_get(session, "/api/devices"), client::kReportNothing,
                               records::decode_device_list);
  if (!devices) {
    term::err_line(term::warning_line() << "Не удалось загрузить список приборов");
    return {};
  }
  if (devices->empty()) {
    term::out_line(term::Line() << "  " << styled("Приборов нет.").dim());
    return {};
  }
  term::out_line();
  for (std::size_t i = 0; i < devices->size(); ++i) {
    const auto& d = (*devices)[i];
    term::out_line(term::Line() << "  " << styled(std::to_string(i + 1)).cyan() << ": "
                                << styled(d.name).white() << " (" << styled(d.id.to_string()).dim()
                                << ")");
  }
  term::out_line();
  // A cancel here only means "no devices": the facility is still created.
  const std::string answer =
      prompt_with_default(dim_label("Номера приборов через запятую (или пусто)"), "");
  if (is_cancel(answer)) return {};
  std::vector<Uuid> ids;
  for (std::size_t index : parse_device_picks(answer, devices->size()))
    ids.push_back((*devices)[index].id);
  return ids;
}

}  // namespace

void run_add_object(client::ShellSession& session) {
  if (!open_create_wizard(session, "Добавление объекта")) return;

  const std::string name = prompt_with_default(bold_label("Название"), "");
  if (is_cancel(name)) return print_cancelled();
  if (name.empty()) return term::print_refusal("Название обязательно.");
  const std::string city = prompt_with_default(bold_label("Город"), "");
  if (is_cancel(city)) return print_cancelled();
  if (city.empty()) return term::print_refusal("Город обязателен.");
  const std::string address = prompt_with_default(bold_label("Адрес"), "");
  if (is_cancel(address)) return print_cancelled();
  if (address.empty()) return term::print_refusal("Адрес обязателен.");
  const std::string lat = prompt_with_default(dim_label("Широта"), "");
  if (is_cancel(lat)) return print_cancelled();
  const std::string lng = prompt_with_default(dim_label("Долгота"), "");
  if (is_cancel(lng)) return print_cancelled();
  // Only an answer of exactly "y" or "Y" leads to the device list; anything else, "yes" included,
  // links nothing.
  const std::string link = prompt_with_default(dim_label("Привязать приборы? (y/N)"), "n");
  if (is_cancel(link)) return print_cancelled();

  records::Facility facility;
  facility.id = Uuid::new_v4();
  facility.name = name;
  facility.city = city;
  facility.address = address;
  // Coordinates are converted only now, after the last cancel point, and this function prints
  // nothing about how they were read.
  facility.lat = parse_coordinate(lat);
  facility.lng = parse_coordinate(lng);
  // Lower-casing can make only "Y" into "y".
  if (link == "y" || link == "Y") facility.linked_device_ids = pick_devices(session);
  facility.enabled = true;
  facility.created_at = Instant::now();
  facility.updated_at = Instant::now();

  std::string body;
  records::encode_facility(facility, body);
  post_new_record(session, "/api/facilities", std::move(body), "Объект", name, facility.id);
}

}  // namespace zun::commands
