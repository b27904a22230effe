/*
 * Runs the JSON decoders for poll periods, schedules, event logs and entity types over accepted
 * and refused texts. check_cases receives a decoder and rows that pair a text with the expected
 * message; separate expectations then look into decoded values. Structures are tested both as
 * objects and as arrays, where position replaces the field name. The helpers build the long texts,
 * and rows add or change one part so that a failure points to that part.
 */
#include "zun/records/schedule.h"

#include <gtest/gtest.h>

#include "records_case.h"

namespace zun::records {
namespace {

using testing::Case;
using testing::check_cases;

// Both constants carry their own JSON quotes, so they can be joined into a text as complete
// values.
const std::string kId = "\"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6\"";
const std::string kT = "\"2024-05-01T10:00:00Z\"";

// Holds just the fields a schedule cannot do without. The extra text lands before the closing
// brace and has to begin with its own comma.
std::string minimal_schedule(const std::string& extra = "") {
  return "{\"id\":" + kId + ",\"device_ids\":[" + kId +
         "],\"interval_secs\":60,\"enabled\":true,\"created_at\":" + kT + ",\"updated_at\":" + kT +
         extra + "}";
}

// Builds the array form cut off after the given number of elements. Positions that need a
// particular type get a fitting value and the rest get null, so with 20 elements the text is
// complete.
std::string schedule_array(std::size_t elements) {
  std::string out = "[";
  for (std::size_t i = 0; i < elements; ++i) {
    if (i) out += ',';
    switch (i) {
      case 0:
        out += kId;
        break;
      case 1:
        out += "\"n\"";
        break;
      case 2:
        out += "[]";
        break;
      case 3:
        out += "1";
        break;
      case 9:
        out += "0";
        break;
      case 12:
        out += "true";
        break;
      case 15:
        out += R"({"type":"all_data"})";
        break;
      case 18:
      case 19:
        out += kT;
        break;
      default:
        out += "null";
    }
  }
  return out + "]";
}

TEST(PollPeriod, ObjectForm) {
  // Columns count from 1 and name the last character read: in {"type":"weekly"} the closing quote
  // of the value is the 16th character, and for a missing tag in {"days":7} it is the closing
  // brace, the 10th. A repeated tag is reported at the end of its second key, column 28.
  check_cases(
      decode_poll_period,
      {
          {R"({"days":7,"type":"last_n_days"})", ""},
          {R"({"type":"all_data","days":7})", ""},
          {R"({"type":"date_range","from":"2024-01-01T00:00:00Z"})", ""},
          {R"({"days":7})", "missing field `type` at line 1 column 10"},
          {R"({"type":"last_n_days"})", "missing field `days` at line 1 column 22"},
          {R"({"type":"last_n_days","days":1,"days":2})", "duplicate field `days`"},
          {R"({"type":"last_n_days","days":-1})", "invalid value: integer `-1`, expected u32"},
          {R"({"type":"last_n_days","days":"7"})", "invalid type: string \"7\", expected u32"},
          {R"({"type":"last_n_days","type":"all_data"})",
           "duplicate field `type` at line 1 column 28"},
          {R"({"type":"weekly"})",
           "unknown variant `weekly`, expected one of `current_month`, `last_n_days`, "
           "`all_data`, `since_commissioning`, `date_range` at line 1 column 16"},
          {R"({"type":3})",
           "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
          {R"({"type":"date_range"})", "missing field `from`"},
          {R"({"type":"date_range","from":"2024-02-30T00:00:00Z"})", "input is out of range"},
          {R"({"type":"date_range","from":1})",
           "invalid type: integer `1`, expected an RFC 3339 formatted date and time string"},
          {R"({"type":"date_range","from":"2024-01-01T00:00:00Z","to":null,"to":null})",
           "duplicate field `to`"},
          {R"("current_month")",
           "invalid type: string \"current_month\", expected internally tagged enum PollPeriod at "
           "line 1 column 15"},
          {"null", "invalid type: null, expected internally tagged enum PollPeriod"},
      });
  EXPECT_EQ(decode_poll_period(R"({"days":7,"type":"last_n_days"})"),
            PollPeriod(poll_period::LastNDays{7}));
  // Here the tag stands between the fields, so they have to be kept until the variant is known.
  // The offset is applied on reading: midnight at +03:00 is 21:00 UTC the day before, 1704067200 -
  // 10800 = 1704056400 seconds.
  const auto range =
      decode_poll_period(R"({"to":null,"type":"date_range","from":"2024-01-01T00:00:00+03:00"})");
  ASSERT_TRUE(range);
  EXPECT_EQ(*range, PollPeriod(poll_period::DateRange{Instant{1704056400, 0}, std::nullopt}));
}

TEST(PollPeriod, ArrayForm) {
  // The tag comes first and is not counted in the lengths: ["last_n_days"] has length 0 and
  // ["last_n_days",1,2] has length 2. In this form a date range needs its end written out, as null
  // if open, or the length is 1 instead of 2.
  check_cases(
      decode_poll_period,
      {
          {R"(["current_month"])", ""},
          {R"(["last_n_days",7])", ""},
          {R"(["date_range","2024-01-01T00:00:00Z",null])", ""},
          {"[]", "missing field `type` at line 1 column 2"},
          {R"(["current_month",1])", "invalid length 1, expected 0 elements in sequence"},
          {R"(["last_n_days"])",
           "invalid length 0, expected struct variant PollPeriod::LastNDays with 1 element"},
          {R"(["last_n_days",1,2])", "invalid length 2, expected 1 element in sequence"},
          {R"(["date_range","2024-01-01T00:00:00Z"])",
           "invalid length 1, expected struct variant PollPeriod::DateRange with 2 elements"},
          {R"(["date_range","2024-01-01T00:00:00Z",null,null])",
           "invalid length 3, expected 2 elements in sequence"},
      });
  EXPECT_EQ(decode_poll_period(R"(["last_n_days",7])"), PollPeriod(poll_period::LastNDays{7}));
}

TEST(PollSchedule, KindsAndArrayLengths) {
  const auto minimal = decode_poll_schedule(minimal_schedule());
  ASSERT_TRUE(minimal) << minimal.error().display();
  // Fields left out of the text take these defaults, so a missing poll period means the current
  // month, whereas an explicit null for it is refused below.
  EXPECT_EQ(minimal->name, "");
  EXPECT_EQ(minimal->priority, 0);
  EXPECT_EQ(minimal->poll_period, PollPeriod(poll_period::CurrentMonth{}));
  EXPECT_EQ(minimal->data_types, std::nullopt);
  EXPECT_EQ(minimal->cron_expr, std::nullopt);

  // For a short array the message gives the first position that cannot be defaulted, not the
  // number of elements present. One element yields 2, because the name at position 1 may be
  // missing but the device list may not; five elements yield 12, the position of the enabled flag.
  // The last row replaces the closing bracket to add a 21st element, which is reported as trailing
  // characters.
  check_cases(
      decode_poll_schedule,
      {
          {minimal_schedule(R"(,"poll_period":null)"),
           "invalid type: null, expected internally tagged enum PollPeriod"},
          {minimal_schedule(R"(,"data_types":null,"cron_expr":null,"days_of_week":[0,255])"), ""},
          {minimal_schedule(R"(,"priority":256)"), "invalid value: integer `256`, expected u8"},
          {minimal_schedule(R"(,"name":null)"), "invalid type: null, expected a string"},
          {minimal_schedule(R"(,"data_types":["hourly","Hourly"])"),
           "unknown variant `Hourly`, expected one of `current`, `hourly`, `daily`, "
           "`monthly`, `archive`, `integral`, `emergency_daily`, `events`, `protected_journal`"},
          {minimal_schedule(R"(,"device_type_filter":["km5",{"custom":"x"}])"), ""},
          {"{\"id\":" + kId + ",\"interval_secs\":1,\"enabled\":true}",
           "missing field `device_ids`"},
          {schedule_array(20), ""},
          {schedule_array(0), "invalid length 0, expected struct PollSchedule with 20 elements"},
          {schedule_array(1), "invalid length 2, expected struct PollSchedule with 20 elements"},
          {schedule_array(5), "invalid length 12, expected struct PollSchedule with 20 elements"},
          {schedule_array(19), "invalid length 19, expected struct PollSchedule with 20 elements"},
          {schedule_array(20).replace(schedule_array(20).size() - 1, 1, ",1]"),
           "trailing characters"},
      });
  // An empty list stays a present value, distinct from the nullopt that a missing field gives.
  EXPECT_EQ(decode_poll_schedule(minimal_schedule(R"(,"data_types":[])"))->data_types,
            std::vector<DataType>{});
  // One bad element fails the entire list, even after two good ones.
  check_cases(decode_schedule_list,
              {{"[" + minimal_schedule() + "," + minimal_schedule() + ",{\"name\":\"x\"}]",
                "missing field `id`"}});
}

TEST(EventLog, DetailsActionsAndArrayForm) {
  // Left without a closing brace so that each row can append its own action and further fields; it
  // already holds entity_type, which the duplicate row relies on.
  const std::string head = "{\"id\":" + kId +
                           ",\"user_id\":\"u1\",\"username\":\"admin\",\"entity_type\":\"device\","
                           "\"entity_id\":\"e\",\"timestamp\":" +
                           kT;
  // A variant without data may be written as its name or as an object with a null value. In the
  // eight-element array the timestamp has moved up to position 7, so position 8 is missing and the
  // reported length is 8.
  check_cases(
      decode_event_log,
      {
          {head + ",\"action\":\"login\"}", ""},
          {head + ",\"action\":{\"login\":null},\"details\":null}", ""},
          {head + ",\"action\":\"LOGIN\"}",
           "unknown variant `LOGIN`, expected one of `create`, `update`, `delete`, `login`, "
           "`login_failed`, `logout`, `access_denied`, `rule_start`, `rule_stop`, `role_assign`"},
          {head + ",\"action\":\"create\",\"entity_type\":\"x\"}", "duplicate field `entity_type`"},
          {"[" + kId + ",\"u\",\"n\",\"create\",\"role\",\"e\",null," + kT + "]",
           "invalid length 8, expected struct EventLog with 9 elements"},
          {"[" + kId + ",\"u\",\"n\",\"create\",\"role\",\"e\"]",
           "invalid length 6, expected struct EventLog with 9 elements"},
          {"[" + kId + ",\"u\",\"n\",\"create\",\"role\",\"e\",null,{}," + kT + "]", ""},
      });
  const auto without = decode_event_log(head + ",\"action\":\"delete\"}");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->action, EventAction::delete_);
  EXPECT_EQ(without->details, std::nullopt);
  EXPECT_EQ(decode_event_log(head + ",\"action\":\"login\",\"details\":null}")->details,
            std::nullopt);

  const auto with =
      decode_event_log(head + ",\"action\":\"update\",\"details\":{\"b\":1,\"a\":2}}");
  // The checks run left to right, so details is touched only after a successful decode and
  // as_object only when details exist.
  ASSERT_TRUE(with && with->details && with->details->as_object());
  // Members keep the order of the text; sorting by key would put "a" first.
  EXPECT_EQ(with->details->as_object()->begin()->key, "b");

  check_cases(decode_entity_type,
              {{R"("auth")", ""},
               {R"({"role":null})", ""},
               {R"("Auth")",
                "unknown variant `Auth`, expected one of `device`, `facility`, `schedule`, `user`, "
                "`archive`, `role`, `auth`"}});
  check_cases(decode_event_log_list,
              {{"[]", ""}, {"[1]", "invalid type: integer `1`, expected struct EventLog"}});
}

}  // namespace
}  // namespace zun::records
