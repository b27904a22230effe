/*
 * Strict decimal parsing, case-blind comparison, percent-encoding and decoding, and measuring of
 * terminal control sequences, with no state shared between calls. Decoding leaves a malformed
 * escape as it stands, while number parsing rejects the whole input at the first bad character.
 */
#include "zun/text.h"

#include <algorithm>

namespace zun {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

namespace detail {

// With max 255, "256" reaches 25, which passes the first check, becomes 250, then fails because 6
// exceeds the 5 left. Empty input, signs and spaces give no value; leading zeros are accepted.
std::optional<std::uint64_t> decimal_digits(std::string_view digits, std::uint64_t max) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before each step, so neither the product nor the sum can wrap.
    if (value > max / 10) return std::nullopt;
    value *= 10;
    if (digit > max - value) return std::nullopt;
    value += digit;
  }
  return value;
}

}  // namespace detail

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

void append_percent_encoded(std::string& out, std::string_view value, UrlPart part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Dots are normally kept, but a segment that is exactly "." or ".." would name a path level, so
  // ".." becomes "%2E%2E".
  const bool dot_segment = part == UrlPart::kPathSegment && (value == "." || value == "..");
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c) && !dot_segment) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

bool is_percent_escape_at(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && text[at] == '%' && hex_value(text[at + 1]) >= 0 &&
         hex_value(text[at + 2]) >= 0;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_percent_escape_at(text, i)) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      // The loop's own step passes the third byte. Decoded output is not scanned again, so "%2541"
      // gives "%41".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::size_t csi_length(std::string_view text) {
  if (!text.starts_with("\x1b[")) return 0;
  std::size_t end = 2;
  while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
  // The final byte counts, so ESC "[31m" gives 5; an unterminated sequence takes the whole rest of
  // the text.
  return std::min(end + 1, text.size());
}

}  // namespace zun
