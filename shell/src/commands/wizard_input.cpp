#include "commands/wizard_input.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>
#include <string>

#include "zun/text.h"
#include "zun/unicode.h"

namespace zun::commands {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

std::size_t skip_digits(std::string_view s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// True when the whole text is decimal notation: digits with an optional point (at least
// one digit on either side of it), then an optional exponent with its own digits.
bool is_decimal_notation(std::string_view s) {
  std::size_t i = skip_digits(s, 0);
  std::size_t digits = i;
  if (i < s.size() && s[i] == '.') {
    const std::size_t after = skip_digits(s, i + 1);
    digits += after - (i + 1);
    i = after;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t after = skip_digits(s, i);
    if (after == i) return false;
    i = after;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> parse_coordinate(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_ascii_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!is_decimal_notation(text)) return std::nullopt;
  // strtod in the C locale: correctly rounded, and out-of-range values become infinity
  // or zero like any nearest double, whatever locale the process runs in.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);
  const double value = strtod_l(copy.c_str(), nullptr, c_locale);
  return negative ? -value : value;
}

std::vector<std::size_t> parse_device_picks(std::string_view answer, std::size_t count) {
  std::vector<std::size_t> picks;
  std::size_t start = 0;
  while (start <= answer.size()) {
    std::size_t comma = answer.find(',', start);
    if (comma == std::string_view::npos) comma = answer.size();
    const std::string_view piece = unicode::trim(answer.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    const auto number = parse_decimal<std::uint64_t>(piece);
    if (!number || *number == 0 || *number > count) continue;
    picks.push_back(static_cast<std::size_t>(*number - 1));
  }
  return picks;
}

}  // namespace zun::commands
