#include "zun/datetime.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <limits>

#include "zun/text.h"
#include "zun/unicode.h"

namespace zun {

namespace {

constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr unsigned days_in_month(int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return 29;
  return kDays[m - 1];
}

constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";
constexpr std::string_view kOutOfRange = "input is out of range";

// The years a date may have; a text or an instant outside them is out of range.
constexpr int64_t kMinYear = -262144;
constexpr int64_t kMaxYear = 262143;

// A cursor over the text with the scanning steps of the reader.
struct Scan {
  std::string_view s;
  std::string_view error;

  bool failed(std::string_view e) {
    error = e;
    return false;
  }

  // Skips White_Space: any Unicode white space, not only the ASCII blanks.
  void trim() {
    while (!s.empty()) {
      unsigned char c = static_cast<unsigned char>(s[0]);
      if (c < 0x80) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0d)) {
          s.remove_prefix(1);
          continue;
        }
        return;
      }
      std::size_t i = 0;
      std::string_view head = s.substr(0, 4);
      if (!unicode::is_valid_utf8(head.substr(0, c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2))) return;
      char32_t cp = unicode::decode_at(s, i);
      if (!unicode::is_white_space(cp)) return;
      s.remove_prefix(i);
    }
  }

  // Between `min` and `max` ASCII digits.
  bool number(std::size_t min, std::size_t max, int64_t& v) {
    if (s.size() < min) return failed(kTooShort);
    v = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < max; ++i) {
      char c = s[i];
      if (c < '0' || c > '9') {
        if (i < min) return failed(kInvalid);
        break;
      }
      if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return failed(kOutOfRange);
      v = v * 10 + (c - '0');
    }
    s.remove_prefix(i);
    return true;
  }

  bool literal(char c) {
    if (s.empty()) return failed(kTooShort);
    if (s[0] != c) return failed(kInvalid);
    s.remove_prefix(1);
    return true;
  }

  // A numeric field of up to two digits (four for the year), range-checked at once.
  bool field(int64_t lo, int64_t hi, int64_t& v) {
    trim();
    if (!number(1, 2, v)) return false;
    if (v < lo || v > hi) return failed(kOutOfRange);
    return true;
  }

  bool year(int64_t& v) {
    trim();
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      bool negative = s[0] == '-';
      s.remove_prefix(1);
      if (!number(1, std::numeric_limits<std::size_t>::max(), v)) return false;
      if (negative) v = -v;
    } else if (!number(1, 4, v)) {
      return false;
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return failed(kOutOfRange);
    return true;
  }

  bool offset(int64_t& seconds) {
    if (!s.empty() && (s[0] == 'Z' || s[0] == 'z')) {
      s.remove_prefix(1);
      seconds = 0;
      return true;
    }
    bool negative;
    if (s.empty()) return failed(kTooShort);
    if (s[0] == '+' || s[0] == '-') {
      negative = s[0] == '-';
      s.remove_prefix(1);
    } else if (s.starts_with("\u2212")) {
      negative = true;
      s.remove_prefix(3);
    } else {
      return failed(kInvalid);
    }
    if (s.size() < 2) return failed(kTooShort);
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return failed(kInvalid);
    int64_t hours = (s[0] - '0') * 10 + (s[1] - '0');
    s.remove_prefix(2);
    // Any run of colons and white space separates the hours from the minutes.
    for (;;) {
      if (!s.empty() && s[0] == ':') {
        s.remove_prefix(1);
        continue;
      }
      std::size_t before = s.size();
      trim();
      if (s.size() == before) break;
    }
    if (s.size() < 2) return failed(kTooShort);
    if (s[0] >= '6' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9') return failed(kOutOfRange);
    if (s[0] < '0' || s[0] > '5' || s[1] < '0' || s[1] > '9') return failed(kInvalid);
    int64_t minutes = (s[0] - '0') * 10 + (s[1] - '0');
    s.remove_prefix(2);
    seconds = hours * 3600 + minutes * 60;
    if (negative) seconds = -seconds;
    return true;
  }
};

void append_padded(std::string& out, unsigned v, int width) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out += '0';
  out.append(buf, r.ptr);
}

// The longest common form: 19 bytes of date and time, ten of fraction, six of offset.
constexpr std::size_t kCommonFormMax = 35;

}  // namespace

// Every reply carries two times per record: this form, read at fixed places, saves
// about 30% of a device list's decode against the lenient scanner. Any other text, and
// any field out of range, is left to the general reader, which gives the same instant or
// the failure. A four-digit year moved by less than a day stays far inside the
// representable years, so the check of the UTC year the general reader ends with is not
// needed here.
std::size_t read_common_rfc3339(const char* p, Instant& out) {
  auto digit = [&](std::size_t i) { return static_cast<unsigned char>(p[i]) - unsigned{'0'}; };
  auto two = [&](std::size_t i, unsigned& v) {
    const unsigned high = digit(i), low = digit(i + 1);
    v = high * 10 + low;
    return high <= 9 && low <= 9;
  };
  unsigned century, years, month, day, hour, minute, second;
  if (!(two(0, century) && two(2, years) && p[4] == '-' && two(5, month) && p[7] == '-' &&
        two(8, day) && p[10] == 'T' && two(11, hour) && p[13] == ':' && two(14, minute) &&
        p[16] == ':' && two(17, second)))
    return 0;
  const unsigned year = century * 100 + years;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60)
    return 0;
  std::size_t i = 19;
  uint32_t nanos = 0;
  if (p[i] == '.') {
    ++i;
    std::size_t digits = 0;
    for (; digit(i) <= 9; ++i, ++digits) {
      // Ten digits or more go the general way, which drops those past the ninth.
      if (digits == 9) return 0;
      nanos = nanos * 10 + digit(i);
    }
    if (digits == 0) return 0;
    for (; digits < 9; ++digits) nanos *= 10;
  }
  int64_t offset = 0;
  std::size_t length;
  if (p[i] == 'Z') {
    length = i + 1;
  } else if (p[i] == '+' || p[i] == '-') {
    unsigned hours, minutes;
    if (!(two(i + 1, hours) && p[i + 3] == ':' && two(i + 4, minutes)) || hours > 23 ||
        minutes > 59)
      return 0;
    offset = static_cast<int64_t>(hours * 3600 + minutes * 60);
    if (p[i] == '-') offset = -offset;
    length = i + 6;
  } else {
    return 0;
  }
  // A leap second is second 59 with a second's more nanoseconds.
  const bool leap = second == 60;
  out.seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                leap - offset;
  out.nanos = nanos + (leap ? 1'000'000'000 : 0);
  return length;
}

Instant Instant::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Instant{static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec)};
}

CivilTime to_civil(Instant t) {
  CivilTime c;
  int64_t days = t.seconds / 86400;
  int64_t rem = t.seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  civil_from_days(days, c.year, c.month, c.day);
  c.hour = static_cast<unsigned>(rem / 3600);
  c.minute = static_cast<unsigned>(rem / 60 % 60);
  c.second = static_cast<unsigned>(rem % 60);
  c.nanos = t.nanos;
  if (c.nanos >= 1'000'000'000) {
    c.nanos -= 1'000'000'000;
    c.second += 1;
  }
  return c;
}

Instant from_civil(const CivilTime& c) {
  unsigned second = c.second;
  uint32_t nanos = c.nanos;
  if (second == 60) {
    second = 59;
    nanos += 1'000'000'000;
  }
  int64_t secs =
      days_from_civil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + second;
  return Instant{secs, nanos};
}

namespace {

// The common form as the whole text, read from a copy: a text may end where its memory
// does, and the zeros after the copy are no part of any form.
bool is_common_form(std::string_view text, Instant& out) {
  if (text.size() > kCommonFormMax) return false;
  char padded[kRfc3339Reach] = {};
  std::memcpy(padded, text.data(), text.size());
  const std::size_t length = read_common_rfc3339(padded, out);
  return length != 0 && length == text.size();
}

}  // namespace

std::expected<Instant, std::string> parse_rfc3339(std::string_view text) {
  if (Instant t; is_common_form(text, t)) return t;
  Scan sc{text, {}};
  int64_t year, month, day, hour, minute, second, nanos = 0, offset = 0;
  auto run = [&]() -> bool {
    if (!sc.year(year)) return false;
    sc.trim();
    if (!sc.literal('-') || !sc.field(1, 12, month)) return false;
    sc.trim();
    if (!sc.literal('-') || !sc.field(1, 31, day)) return false;
    if (sc.s.empty()) return sc.failed(kTooShort);
    if (sc.s[0] != 'T' && sc.s[0] != 't' && sc.s[0] != ' ') return sc.failed(kInvalid);
    sc.s.remove_prefix(1);
    if (!sc.field(0, 23, hour)) return false;
    sc.trim();
    if (!sc.literal(':') || !sc.field(0, 59, minute)) return false;
    sc.trim();
    if (!sc.literal(':') || !sc.field(0, 60, second)) return false;
    if (!sc.s.empty() && sc.s[0] == '.') {
      sc.s.remove_prefix(1);
      std::size_t before = sc.s.size();
      if (!sc.number(1, 9, nanos)) return false;
      for (std::size_t n = before - sc.s.size(); n < 9; ++n) nanos *= 10;
      // Digits beyond the ninth are read and dropped.
      while (!sc.s.empty() && sc.s[0] >= '0' && sc.s[0] <= '9') sc.s.remove_prefix(1);
    }
    sc.trim();
    if (sc.s.size() >= 3 && equals_ignoring_ascii_case(sc.s.substr(0, 3), "UTC")) {
      sc.s.remove_prefix(3);
    } else if (!sc.offset(offset)) {
      return false;
    }
    sc.trim();
    if (!sc.s.empty()) return sc.failed(kTooLong);
    if (static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)))
      return sc.failed(kOutOfRange);
    if (year < kMinYear || year > kMaxYear) return sc.failed(kOutOfRange);
    if (offset <= -86400 || offset >= 86400) return sc.failed(kOutOfRange);
    return true;
  };
  if (!run()) return std::unexpected(std::string(sc.error));
  CivilTime c{year,
              static_cast<unsigned>(month),
              static_cast<unsigned>(day),
              static_cast<unsigned>(hour),
              static_cast<unsigned>(minute),
              static_cast<unsigned>(second),
              static_cast<uint32_t>(nanos)};
  Instant t = from_civil(c);
  t.seconds -= offset;
  // The instant in UTC must still be a representable date.
  CivilTime utc = to_civil(t);
  if (utc.year < kMinYear || utc.year > kMaxYear) return std::unexpected(std::string(kOutOfRange));
  return t;
}

namespace {

// `v` (below 10^width) as exactly `width` digits at `at`; the end of them.
char* put_digits(char* at, unsigned v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return at + width;
}

}  // namespace

void append_rfc3339(std::string& out, Instant t) {
  // Formed on the stack and appended at once: every record a batch import sends
  // carries two.
  CivilTime c = to_civil(t);
  char text[32];
  char* at = text;
  if (c.year >= 0 && c.year <= 9999) {
    at = put_digits(at, static_cast<unsigned>(c.year), 4);
  } else {
    out += c.year < 0 ? '-' : '+';
    uint64_t mag = c.year < 0 ? static_cast<uint64_t>(-c.year) : static_cast<uint64_t>(c.year);
    append_padded(out, static_cast<unsigned>(mag), 4);
  }
  *at++ = '-';
  at = put_digits(at, c.month, 2);
  *at++ = '-';
  at = put_digits(at, c.day, 2);
  *at++ = 'T';
  at = put_digits(at, c.hour, 2);
  *at++ = ':';
  at = put_digits(at, c.minute, 2);
  *at++ = ':';
  at = put_digits(at, c.second, 2);
  if (c.nanos != 0) {
    *at++ = '.';
    if (c.nanos % 1'000'000 == 0)
      at = put_digits(at, c.nanos / 1'000'000, 3);
    else if (c.nanos % 1'000 == 0)
      at = put_digits(at, c.nanos / 1'000, 6);
    else
      at = put_digits(at, c.nanos, 9);
  }
  *at++ = 'Z';
  out.append(text, static_cast<std::size_t>(at - text));
}

std::string format_rfc3339(Instant t) {
  std::string s;
  append_rfc3339(s, t);
  return s;
}

}  // namespace zun
