/*
 * Reads a PollPeriod from JSON and offers decode functions for schedules, event logs and their
 * enums. A period comes either as an object with its tag under "type" or as an array with the tag
 * first. Since an object's tag may follow its fields, the reader holds the other members as
 * generic values, and only once the container is closed does from_members or from_elements convert
 * them to the types the tag calls for.
 */
#include "zun/records/schedule.h"

#include <utility>

namespace zun::json {

namespace pp = records::poll_period;
using records::PollPeriod;

namespace {

constexpr std::array<std::string_view, 5> kPeriodTags = {"current_month", "last_n_days", "all_data",
                                                         "since_commissioning", "date_range"};

// Indices into kPeriodTags, so both lists must keep the same order: "date_range" is found at 4,
// which is kDateRange.
enum Tag : std::size_t { kCurrentMonth, kLastNDays, kAllData, kSinceCommissioning, kDateRange };

// A member or element held until the tag is known.
struct Held {
  // An owned copy, so it does not depend on how long the view from next_key stays valid.
  std::string key;
  Value value;
};

// Reads a held value as T with T's own codec, so its errors carry T's texts. The
// value went through the tree already, so its text reads back to the same value; the
// error is placed by the caller, where the period's reading stopped.
template <class T>
bool convert(Reader& r, const Value& held, T& out) {
  std::string text;
  write_value(text, held);
  Reader sub(text);
  if (Codec<T>::read(sub, out)) return true;
  return r.fail(sub.error().message);
}

std::string count_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element" : " elements");
}

bool length_error(Reader& r, std::size_t found, std::string expected) {
  return r.fail("invalid length " + std::to_string(found) + ", expected " + expected);
}

// The fields after the tag in the array form.
bool from_elements(Reader& r, std::size_t tag, const std::vector<Value>& rest, PollPeriod& out) {
  // The tag is not counted: ["last_n_days",7] gives n = 1.
  const std::size_t n = rest.size();
  switch (tag) {
    case kLastNDays: {
      auto& v = out.emplace<pp::LastNDays>();
      if (n == 0) return length_error(r, 0, "struct variant PollPeriod::LastNDays with 1 element");
      if (!convert(r, rest[0], v.days)) return false;
      // The element is converted before the surplus is refused, so ["last_n_days",7,8] converts 7
      // and then fails with "invalid length 2, expected 1 element in sequence".
      return n == 1 || length_error(r, n, count_text(1) + " in sequence");
    }
    case kDateRange: {
      auto& v = out.emplace<pp::DateRange>();
      // Whatever elements are there are converted before the length is judged, so a single bad
      // `from` is reported as a bad value, not as a short array.
      if (n > 0 && !convert(r, rest[0], v.from)) return false;
      if (n > 1 && !convert(r, rest[1], v.to)) return false;
      if (n < 2) return length_error(r, n, "struct variant PollPeriod::DateRange with 2 elements");
      return n == 2 || length_error(r, n, count_text(2) + " in sequence");
    }
    // The three tags without fields end here. Extra elements are an error, whereas the object form
    // ignores extra members.
    default:
      if (tag == kCurrentMonth) out.emplace<pp::CurrentMonth>();
      if (tag == kAllData) out.emplace<pp::AllData>();
      if (tag == kSinceCommissioning) out.emplace<pp::SinceCommissioning>();
      return n == 0 || length_error(r, n, count_text(0) + " in sequence");
  }
}

bool duplicate(Reader& r, std::string_view key) {
  return r.fail("duplicate field `" + std::string(key) + "`");
}

bool missing(Reader& r, std::string_view key) {
  return r.fail("missing field `" + std::string(key) + "`");
}

// The fields of the object form: members in the order met, undeclared ones ignored.
bool from_members(Reader& r, std::size_t tag, const std::vector<Held>& held, PollPeriod& out) {
  switch (tag) {
    case kLastNDays: {
      auto& v = out.emplace<pp::LastNDays>();
      bool have_days = false;
      for (const Held& m : held) {
        if (m.key != "days") continue;
        // A repeated field is refused before its second value is converted, so the first
        // conversion is not overwritten.
        if (have_days) return duplicate(r, "days");
        if (!convert(r, m.value, v.days)) return false;
        have_days = true;
      }
      return have_days || missing(r, "days");
    }
    case kDateRange: {
      auto& v = out.emplace<pp::DateRange>();
      bool have_from = false;
      bool have_to = false;
      for (const Held& m : held) {
        if (m.key == "from") {
          if (have_from) return duplicate(r, "from");
          if (!convert(r, m.value, v.from)) return false;
          have_from = true;
        } else if (m.key == "to") {
          if (have_to) return duplicate(r, "to");
          if (!convert(r, m.value, v.to)) return false;
          have_to = true;
        }
      }
      // Only `from` is required in an object: without `to`, v.to stays as emplace made it. The
      // array form needs both elements.
      return have_from || missing(r, "from");
    }
    case kCurrentMonth:
      out.emplace<pp::CurrentMonth>();
      return true;
    case kAllData:
      out.emplace<pp::AllData>();
      return true;
    // Only kSinceCommissioning is left, as the tag comes from a lookup among the five names.
    default:
      out.emplace<pp::SinceCommissioning>();
      return true;
  }
}

}  // namespace

// The first character picks the form. In {"days":7,"type":"last_n_days"} the member `days` is
// held, the tag becomes 1, and from_members then converts 7 into v.days.
bool Codec<PollPeriod>::read(Reader& r, PollPeriod& out) {
  std::size_t tag = 0;
  const int c = r.peek();
  if (c == '{') {
    bool have_tag = false;
    std::vector<Held> held;
    const bool ok = r.in_object([&] {
      bool first = true;
      for (;;) {
        std::string_view key;
        const int st = r.next_key(first, key);
        if (st < 0) return false;
        if (st == 0) break;
        if (key == "type") {
          // Checked before the value is read, so a second `type` fails even if it repeats the same
          // name.
          if (have_tag) return duplicate(r, "type");
          if (!r.parse_colon() || !read_variant(r, kPeriodTags, tag)) return false;
          have_tag = true;
          continue;
        }
        Held& m = held.emplace_back(Held{std::string(key), Value()});
        if (!r.parse_colon() || !read_value(r, m.value)) return false;
      }
      // Checked only after the last member, because `type` may stand anywhere in the object.
      return have_tag || r.fail_unplaced("missing field `type`");
    });
    // The fields are converted only if the whole object was read, so a syntax error in a later
    // member is reported ahead of a bad or missing field.
    return ok && from_members(r, tag, held, out);
  }
  if (c == '[') {
    std::vector<Value> rest;
    const bool ok = r.in_array([&] {
      bool first = true;
      int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) return r.fail_unplaced("missing field `type`");
      if (!read_variant(r, kPeriodTags, tag)) return false;
      while ((st = r.next_element(first)) == 1)
        if (!read_value(r, rest.emplace_back())) return false;
      // The loop stops both at the array's end (0) and on an error (negative); only the end counts
      // as success.
      return st == 0;
    });
    return ok && from_elements(r, tag, rest, out);
  }
  if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
  return r.invalid_type("internally tagged enum PollPeriod");
}

}  // namespace zun::json

namespace zun::records {

std::expected<PollSchedule, json::ReadError> decode_poll_schedule(std::string_view text) {
  return json::decode<PollSchedule>(text);
}

std::expected<std::vector<PollSchedule>, json::ReadError> decode_schedule_list(
    std::string_view body) {
  return json::decode<std::vector<PollSchedule>>(body);
}

std::expected<EventLog, json::ReadError> decode_event_log(std::string_view text) {
  return json::decode<EventLog>(text);
}

std::expected<std::vector<EventLog>, json::ReadError> decode_event_log_list(std::string_view body) {
  return json::decode<std::vector<EventLog>>(body);
}

// Uses the codec above, so the text may be in the object or the array form.
std::expected<PollPeriod, json::ReadError> decode_poll_period(std::string_view text) {
  return json::decode<PollPeriod>(text);
}

std::expected<DataType, json::ReadError> decode_data_type(std::string_view text) {
  return json::decode<DataType>(text);
}

std::expected<EntityType, json::ReadError> decode_entity_type(std::string_view text) {
  return json::decode<EntityType>(text);
}

std::expected<EventAction, json::ReadError> decode_event_action(std::string_view text) {
  return json::decode<EventAction>(text);
}

std::expected<std::vector<DataType>, json::ReadError> decode_data_type_list(std::string_view text) {
  return json::decode<std::vector<DataType>>(text);
}

}  // namespace zun::records
