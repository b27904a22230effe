// UTC instants and their RFC 3339 text. An instant is seconds since the Unix epoch
// (leap seconds not counted) plus nanoseconds; a leap second is carried as
// nanoseconds of 1e9 or more on second 59, and written back as second 60. The reader
// is lenient in a few ways (one-digit fields, blanks between components, `t` or a blank
// as separator, "UTC" as offset) and fails with one of four messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zun {

struct Instant {
  int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
  uint32_t nanos = 0;   // 0..999'999'999, or up to 1'999'999'999 within a leap second

  auto operator<=>(const Instant&) const = default;

  static Instant now();
};

// Calendar fields of an instant in UTC (proleptic Gregorian; second 60 in a leap second).
struct CivilTime {
  int64_t year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
  uint32_t nanos = 0;  // 0..999'999'999
};

CivilTime to_civil(Instant t);
// Fields are taken as given (no range checks); second 60 gives a leap second.
Instant from_civil(const CivilTime& c);

// One of "input contains invalid characters", "premature end of input",
// "trailing input", "input is out of range" on failure.
std::expected<Instant, std::string> parse_rfc3339(std::string_view text);

// The form servers write (YYYY-MM-DDTHH:MM:SS, a fraction of up to nine digits or none,
// then Z or +HH:MM / -HH:MM) at `p`, for a reader that finds it in place: at least
// kRfc3339Reach bytes from `p` must be readable. Its length, with the instant in `out`,
// or 0 (and `out` untouched) for any other text; parse_rfc3339 of the text of that
// length gives the same instant, and reads or refuses every other text.
inline constexpr std::size_t kRfc3339Reach = 40;
std::size_t read_common_rfc3339(const char* p, Instant& out);

// UTC with "Z": 2024-05-01T10:00:00Z, a fraction of 3, 6 or 9 digits only when the
// nanoseconds are not zero; years outside 0..9999 with their sign.
void append_rfc3339(std::string& out, Instant t);
std::string format_rfc3339(Instant t);

}  // namespace zun
