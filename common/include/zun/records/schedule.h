// The server's polling schedules and its event journal, as `schedules` and `journal`
// list them: `PollSchedule` with the period (`PollPeriod`) and kinds of data
// (`DataType`) it polls, and `EventLog` with what was done (`EventAction`) to which
// kind of record (`EntityType`). The shell only reads them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/json/value.h"
#include "zun/records/device.h"
#include "zun/uuid.h"

namespace zun::records {

enum class DataType : uint8_t {
  current,
  hourly,
  daily,
  monthly,
  archive,
  integral,
  emergency_daily,
  events,
  protected_journal,
};

enum class EntityType : uint8_t { device, facility, schedule, user, archive, role, auth };

enum class EventAction : uint8_t {
  create,
  update,
  delete_,
  login,
  login_failed,
  logout,
  access_denied,
  rule_start,
  rule_stop,
  role_assign,
};

constexpr auto json_enum(std::type_identity<DataType>) {
  return json::enum_texts("current", "hourly", "daily", "monthly", "archive", "integral",
                          "emergency_daily", "events", "protected_journal");
}

constexpr auto json_enum(std::type_identity<EntityType>) {
  return json::enum_texts("device", "facility", "schedule", "user", "archive", "role", "auth");
}

constexpr auto json_enum(std::type_identity<EventAction>) {
  return json::enum_texts("create", "update", "delete", "login", "login_failed", "logout",
                          "access_denied", "rule_start", "rule_stop", "role_assign");
}

// The period of data a schedule polls, named in JSON by its `type` tag.
namespace poll_period {
struct CurrentMonth {
  bool operator==(const CurrentMonth&) const = default;
};
struct LastNDays {
  uint32_t days = 0;
  bool operator==(const LastNDays&) const = default;
};
struct AllData {
  bool operator==(const AllData&) const = default;
};
struct SinceCommissioning {
  bool operator==(const SinceCommissioning&) const = default;
};
struct DateRange {
  Instant from;
  std::optional<Instant> to;  // not compared with `from`
  bool operator==(const DateRange&) const = default;
};
}  // namespace poll_period

// Alternatives in declaration order; the first is the default of a schedule.
using PollPeriod =
    std::variant<poll_period::CurrentMonth, poll_period::LastNDays, poll_period::AllData,
                 poll_period::SinceCommissioning, poll_period::DateRange>;

}  // namespace zun::records

namespace zun::json {

// An object whose `type` member, standing anywhere among the others, names the value,
// or an array with the tag first and the value's fields after it.
template <>
struct Codec<records::PollPeriod> {
  static bool read(Reader& r, records::PollPeriod& out);
};

}  // namespace zun::json

namespace zun::records {

struct PollSchedule {
  Uuid id;
  std::string name;
  std::vector<Uuid> device_ids;
  uint64_t interval_secs = 0;
  std::optional<std::string> cron_expr;
  std::optional<std::string> time_of_day;
  std::optional<std::vector<uint8_t>> days_of_week;
  std::optional<uint32_t> batch_size;
  std::optional<uint32_t> batch_pause_secs;
  uint8_t priority = 0;
  std::optional<std::string> color;
  std::optional<uint64_t> estimated_duration_secs;
  bool enabled = false;
  std::optional<std::vector<DeviceType>> device_type_filter;
  std::optional<std::vector<DataType>> data_types;  // none differs from an empty list
  PollPeriod poll_period;
  std::optional<uint32_t> retry_delay_mins;
  std::optional<uint32_t> max_devices_per_poll;
  Instant created_at;
  Instant updated_at;
  bool operator==(const PollSchedule&) const = default;
};

struct EventLog {
  Uuid id;
  std::string user_id;  // a text, not a UUID
  std::string username;
  EventAction action = EventAction::create;
  EntityType entity_type = EntityType::device;
  std::string entity_id;
  std::optional<std::string> entity_name;
  std::optional<json::Value> details;  // members in the order received
  Instant timestamp;
  bool operator==(const EventLog&) const = default;
};

inline auto json_record(std::type_identity<PollSchedule>) {
  using S = PollSchedule;
  return json::record<S>(
      "struct PollSchedule", json::required("id", &S::id), json::defaulted("name", &S::name),
      json::required("device_ids", &S::device_ids),
      json::required("interval_secs", &S::interval_secs),
      json::optional("cron_expr", &S::cron_expr), json::defaulted("time_of_day", &S::time_of_day),
      json::defaulted("days_of_week", &S::days_of_week),
      json::defaulted("batch_size", &S::batch_size),
      json::defaulted("batch_pause_secs", &S::batch_pause_secs),
      json::defaulted("priority", &S::priority), json::defaulted("color", &S::color),
      json::defaulted("estimated_duration_secs", &S::estimated_duration_secs),
      json::required("enabled", &S::enabled),
      json::defaulted("device_type_filter", &S::device_type_filter),
      json::defaulted("data_types", &S::data_types),
      json::defaulted("poll_period", &S::poll_period),
      json::defaulted("retry_delay_mins", &S::retry_delay_mins),
      json::defaulted("max_devices_per_poll", &S::max_devices_per_poll),
      json::required("created_at", &S::created_at), json::required("updated_at", &S::updated_at));
}

inline auto json_record(std::type_identity<EventLog>) {
  using E = EventLog;
  return json::record<E>(
      "struct EventLog", json::required("id", &E::id), json::required("user_id", &E::user_id),
      json::required("username", &E::username), json::required("action", &E::action),
      json::required("entity_type", &E::entity_type), json::required("entity_id", &E::entity_id),
      json::optional("entity_name", &E::entity_name), json::defaulted("details", &E::details),
      json::required("timestamp", &E::timestamp));
}

// Whole texts (the whole-body rule applies).
std::expected<PollSchedule, json::ReadError> decode_poll_schedule(std::string_view text);
std::expected<std::vector<PollSchedule>, json::ReadError> decode_schedule_list(
    std::string_view body);
std::expected<EventLog, json::ReadError> decode_event_log(std::string_view text);
std::expected<std::vector<EventLog>, json::ReadError> decode_event_log_list(std::string_view body);
std::expected<PollPeriod, json::ReadError> decode_poll_period(std::string_view text);
std::expected<DataType, json::ReadError> decode_data_type(std::string_view text);
std::expected<EntityType, json::ReadError> decode_entity_type(std::string_view text);
std::expected<EventAction, json::ReadError> decode_event_action(std::string_view text);
std::expected<std::vector<DataType>, json::ReadError> decode_data_type_list(std::string_view text);

}  // namespace zun::records
