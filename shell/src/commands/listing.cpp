/*
 * Each command here fetches one kind of record, lets the fetch report a failure in the wording its
 * FailureForms choose, and prints the decoded result. An empty device, facility or schedule list
 * gets a single line and no frame. Devices and facilities are turned into rows of styled cells and
 * go through print_table, while schedules, the server status and the permission catalogue print
 * their own lines. The cell helpers keep states and counts in the same colours across the
 * listings.
 */
#include "commands/listing.h"

#include <optional>
#include <string>
#include <vector>

#include "client/request_steps.h"
#include "term/print.h"
#include "term/table.h"
#include "zun/records/permission_json.h"
#include "zun/records/schedule.h"
#include "zun/records/status.h"
#include "zun/unicode.h"

namespace zun::commands {
namespace {

using term::styled;

constexpr std::string_view kRequestErrorLabel = "Ошибка запроса:";

// The status probe decodes any reply; the device and facility lists add the login hint
// to a refused 401.
constexpr client::FailureForms kStatusForms{
    .transport = kRequestErrorLabel, .parse = client::kParseErrorLabel, .judge_status = false};
constexpr client::FailureForms kRecordListForms{
    .transport = kRequestErrorLabel,
    .status = client::StatusForm::kCode,
    .unauthorized = client::UnauthorizedForm::kLoginHint,
    .parse = client::kParseErrorLabel};
// Names no unauthorized form, so unlike the device and facility lists it does not ask for the
// login hint on a 401.
constexpr client::FailureForms kScheduleListForms{.transport = kRequestErrorLabel,
                                                  .status = client::StatusForm::kCode,
                                                  .parse = client::kParseErrorLabel};

// Shows the record's enabled flag, which says nothing about whether a device is online.
term::Styled state_cell(bool enabled) {
  return enabled ? styled("вкл").green() : styled("выкл").red();
}

term::Styled count_cell(std::size_t n) {
  return styled(std::to_string(n)).cyan();
}

void print_total(std::size_t n) {
  term::out_line(term::Line() << "  Всего: " << count_cell(n));
}

// The frame the device and facility tables share: header, rule, rows, rule, total.
void print_table(const std::vector<term::Column>& columns, std::size_t rule_width,
                 const std::vector<std::vector<term::Styled>>& rows) {
  // Rows are matched to columns by position, so each row must hold its cells in the order of the
  // columns. The rule width is passed separately and has to be adjusted by hand when columns
  // change.
  term::out_line();
  term::out_line(term::table_header(columns));
  term::out_line(term::rule_line(rule_width));
  for (const auto& cells : rows) term::out_line(term::table_row(columns, cells));
  term::out_line(term::rule_line(rule_width));
  print_total(rows.size());
  term::out_line();
}

// The wizards' header create_record.h declares a dim_label with the same parameter in the
// enclosing namespace, returning a string. Including that header here would make the calls in this
// file ambiguous.
term::Styled dim_label(std::string_view label) {
  return styled(label).dim();
}

}  // namespace

// Gives the short display text; the wizard's menu and the lookup use the key texts such as
// "cold_water" instead.
term::Styled resource_label(records::ResourceType resource) {
  using records::ResourceType;
  switch (resource) {
    case ResourceType::cold_water:
      return styled("ХВС").blue();
    case ResourceType::hot_water:
      return styled("ГВС").magenta();
    case ResourceType::heating:
      return styled("Отопление").red();
    case ResourceType::electricity:
      return styled("Электр.").yellow();
    case ResourceType::automation:
      return styled("Автомат.").cyan();
  }
  // Only a value outside the cases above gets here, and it leaves its table cell empty.
  return styled("");
}

void show_status(client::ShellSession& session) {
  // With judge_status off, an error reply reaches decode_server_status too, so its status code
  // alone does not make the command fail.
  auto status =
      client::fetch(client::status_probe(session), kStatusForms, records::decode_server_status);
  if (!status) return;
  term::out_line();
  term::out_line(term::Line() << "  " << dim_label("Версия:") << " "
                              << styled(status->version).green());
  term::out_line(term::Line() << "  " << dim_label("Uptime:") << " "
                              << styled(std::to_string(status->uptime_secs)).cyan() << " сек");
  term::out_line(term::Line() << "  " << dim_label("Соединений:") << " "
                              << styled(std::to_string(status->active_connections)).cyan());
  term::out_line(term::Line() << "  " << dim_label("Приборов:") << " "
                              << styled(std::to_string(status->devices_total)).cyan());
  term::out_line(term::Line() << "  " << dim_label("Онлайн:") << " "
                              << styled(std::to_string(status->devices_online)).green());
  term::out_line();
}

void list_devices(client::ShellSession& session) {
  auto devices = client::fetch(client::api_get(session, "/api/devices"), kRecordListForms,
                               records::decode_device_list);
  if (!devices) return;
  if (devices->empty()) {
    term::out_line("  Приборов нет.");
    return;
  }
  // The ID width of 36 is the length of a UUID in its usual hyphenated form. The fixed widths add
  // up to 68, and the last column has none, so the rule of 80 leaves 12 columns for gaps and the
  // state. Being static, the list is built on the first call and reused.
  static const std::vector<term::Column> kColumns{
      {"ID", 36}, {"Название", 20}, {"Ресурс", 12}, {"Статус", std::nullopt}};
  std::vector<std::vector<term::Styled>> rows;
  rows.reserve(devices->size());
  for (const auto& d : *devices)
    rows.push_back({styled(d.id.to_string()).dim(), styled(d.name).white(),
                    resource_label(d.resource_type), state_cell(d.enabled)});
  print_table(kColumns, 80, rows);
}

void list_facilities(client::ShellSession& session) {
  auto facilities = client::fetch(client::api_get(session, "/api/facilities"), kRecordListForms,
                                  records::decode_facility_list);
  if (!facilities) return;
  if (facilities->empty()) {
    term::out_line("  Объектов нет.");
    return;
  }
  // The fixed widths add up to 104 here, hence the wider rule of 110.
  static const std::vector<term::Column> kColumns{{"ID", 36},      {"Название", 20},
                                                  {"Город", 15},   {"Адрес", 25},
                                                  {"Приборов", 8}, {"Статус", std::nullopt}};
  std::vector<std::vector<term::Styled>> rows;
  // The row count is known, so reserving once avoids moving the rows while the vector grows.
  rows.reserve(facilities->size());
  for (const auto& f : *facilities)
    rows.push_back({styled(f.id.to_string()).dim(), styled(f.name).white(), styled(f.city).cyan(),
                    styled(f.address), count_cell(f.linked_device_ids.size()),
                    state_cell(f.enabled)});
  print_table(kColumns, 110, rows);
}

void list_schedules(client::ShellSession& session) {
  auto schedules = client::fetch(client::api_get(session, "/api/schedules"), kScheduleListForms,
                                 records::decode_schedule_list);
  if (!schedules) return;
  if (schedules->empty()) {
    term::out_line("  Расписаний нет.");
    return;
  }
  // Schedules have no name to show, so each is one line of parts divided by bars, with the
  // interval in seconds and the number of devices, not their ids.
  term::out_line();
  for (const auto& s : *schedules)
    term::out_line(term::Line() << "  " << styled(s.id.to_string()).dim() << " | интервал: "
                                << styled(std::to_string(s.interval_secs) + "с").cyan()
                                << " | приборов: " << count_cell(s.device_ids.size()) << " | "
                                << state_cell(s.enabled));
  print_total(schedules->size());
  term::out_line();
}

void list_permissions(client::ShellSession& session, std::span<const std::string_view> words) {
  // No words at all means "list". The empty test has to come first, because front() on an empty
  // span is undefined. Words after the first are ignored.
  const std::string_view sub = words.empty() ? std::string_view("list") : words.front();
  // Any other subcommand prints the one-line usage and returns before a request is made.
  if (sub != "list" && sub != "ls") {
    term::out_line();
    term::out_line(term::Line() << "  " << styled("permission list — каталог permissions").dim());
    term::out_line();
    return;
  }
  auto catalogue = client::fetch(client::api_get(session, "/api/permissions"),
                                 client::kReportEveryFailure, records::decode_permissions_response);
  if (!catalogue) return;
  term::out_line();
  term::out_line(term::Line() << "  " << styled("Permissions:").bold());
  // Groups and their permissions keep the order of the decoded reply; a group without permissions
  // still prints its heading.
  for (const auto& group : catalogue->groups) {
    term::out_line();
    term::out_line(term::Line() << "  "
                                << styled(unicode::to_upper(group.category)).yellow().bold());
    for (const auto& item : group.permissions)
      term::out_line(term::Line() << "    " << styled(records::permission_key(item.key)).green()
                                  << "  " << styled(item.description).dim());
  }
  term::out_line();
}

}  // namespace zun::commands
