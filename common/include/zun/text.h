// The byte-level text forms that several layers read or write: decimal numbers typed or
// stored as text (and read eight digits at a time where they come by the thousand),
// ASCII letters compared without case, percent-encoded parts of a URL, and the
// control sequences inside styled terminal text. Everything here looks at ASCII bytes only, with no
// locale and no Unicode tables (those helpers are in unicode.h).
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// --- decimal digits a word at a time: the times and small numbers of a reply come by
// the thousand, where a loop per digit costs a branch (often mispredicted) per digit.

// Eight bytes of text as one number, the first byte lowest, whatever the machine's order.
inline std::uint64_t text_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;
}

// How many of the bytes of `w` (from its first) are ASCII digits before any other: 0..8.
// A digit is 0x30..0x39: its high nibble is 3, and still 3 once 6 is added. The addition
// can carry into a byte only from a byte below it that already failed the first test.
constexpr int leading_digits(std::uint64_t w) {
  constexpr std::uint64_t kHigh = 0xf0f0f0f0f0f0f0f0, kThrees = 0x3030303030303030;
  const std::uint64_t misfits =
      ((w & kHigh) ^ kThrees) | (((w + 0x0606060606060606) & kHigh) ^ kThrees);
  return std::countr_zero(misfits) / 8;
}

// The number that the first `n` bytes of `w` spell, `n` being 1..8 and those bytes all
// digits: they are moved to the top of the word, below them come zeros, and the digit
// pairs, then the pairs of pairs, are summed in a few multiplications.
constexpr std::uint32_t digits_value(std::uint64_t w, int n) {
  const int empty = 8 * (8 - n);
  std::uint64_t v = (w << empty) - (std::uint64_t{0x3030303030303030} << empty);
  v = v * 10 + (v >> 8);  // each pair in the first byte of its two
  constexpr std::uint64_t kPairs = 0x000000ff000000ff;
  v = ((v & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
       ((v >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
      32;
  return static_cast<std::uint32_t>(v);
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

// `text` with every "%" and two hex digits (either case) replaced by the byte they
// stand for; a "%" without them stays as it is.
std::string percent_decoded(std::string_view text);

// The length of the control sequence at the start of `text` when it opens with ESC "[":
// parameter bytes up to one final byte "@".."~", or the rest of the text when the final
// byte is missing. 0 for any other start.
std::size_t csi_length(std::string_view text);

}  // namespace zun
