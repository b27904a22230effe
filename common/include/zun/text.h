// The byte-level text forms that several layers read or write: decimal numbers typed or
// stored as text, ASCII letters compared without case, percent-encoded parts of a URL,
// and the control sequences inside styled terminal text. Everything here looks at ASCII
// bytes only, with no locale and no Unicode tables (those helpers are in unicode.h).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zun {

namespace detail {
// The value of `digits` when it is one or more ASCII digits and nothing else, and the
// value is at most `max`.
std::optional<std::uint64_t> decimal_digits(std::string_view digits, std::uint64_t max);
}  // namespace detail

// A whole text as a decimal number of type T: an optional sign, then one or more ASCII
// digits (leading zeros allowed), nothing before or after. The sign is "+", or for a
// signed T also "-"; the value lies between T's minimum (zero for an unsigned T) and
// `max`, which is not negative. Anything else is none, never a clamped value.
template <std::integral T>
std::optional<T> parse_decimal(std::string_view text, T max = std::numeric_limits<T>::max()) {
  const bool negative = std::is_signed_v<T> && text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // A negative value's magnitude reaches one past the maximum of a signed T.
  const std::uint64_t limit =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(std::numeric_limits<T>::min())
               : static_cast<std::uint64_t>(max);
  const std::optional<std::uint64_t> magnitude = detail::decimal_digits(text, limit);
  if (!magnitude) return std::nullopt;
  return static_cast<T>(negative ? std::uint64_t{0} - *magnitude : *magnitude);
}

// The ASCII upper-case letters lowered; every other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the two texts are equal when ASCII letters are compared without case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Where a percent-encoded text goes in a URL.
enum class UrlPart {
  // One path segment. The dot segments "." and ".." are encoded whole ("%2E",
  // "%2E%2E"): no client folds them away, so the text cannot climb out of its place in
  // the path, and the server reads them back as the same text.
  kPathSegment,
  kQueryValue,
};

// Appends `value` percent-encoded for `part`: the unreserved ASCII characters (letters,
// digits, "-", ".", "_", "~") stay, every other byte becomes "%" and two upper-case hex
// digits.
void append_percent_encoded(std::string& out, std::string_view value, UrlPart part);

// Whether a "%" and two hex digits (either case) stand at `at` of `text`.
bool is_percent_escape_at(std::string_view text, std::size_t at);

// `text` with every "%" and two hex digits (either case) replaced by the byte they
// stand for; a "%" without them stays as it is.
std::string percent_decoded(std::string_view text);

// The length of the control sequence at the start of `text` when it opens with ESC "[":
// parameter bytes up to one final byte "@".."~", or the rest of the text when the final
// byte is missing. 0 for any other start.
std::size_t csi_length(std::string_view text);

}  // namespace zun
