// Small Unicode helpers over UTF-8 byte strings: validity, code-point decoding,
// White_Space trimming and splitting, and character counts for table widths.
//
// A count of code points has a type of its own, `CharCount`; byte offsets and sizes stay
// plain std::size_t, so neither can be passed where the other is meant.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zun::unicode {

struct CharCount {
  std::size_t value = 0;

  friend constexpr auto operator<=>(CharCount, CharCount) = default;
  friend constexpr CharCount operator+(CharCount a, CharCount b) { return {a.value + b.value}; }
  friend constexpr CharCount operator-(CharCount a, CharCount b) { return {a.value - b.value}; }
};

bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at `pos` (1 for an ASCII byte) with its
// code point in `cp`; 0 when the bytes there start none: a stray continuation, a lead
// without its continuations, an overlong form, a surrogate or a value past U+10FFFF.
std::size_t well_formed_at(std::string_view text, std::size_t pos, char32_t& cp);

// True for the code points of the Unicode White_Space property.
bool is_white_space(char32_t cp);

// Decodes the code point starting at `pos` of valid UTF-8 and advances `pos`.
char32_t decode_at(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

// Removes White_Space from both ends.
std::string_view trim(std::string_view text);

// Splits on runs of White_Space; no empty words.
std::vector<std::string_view> split_white_space(std::string_view text);

// Number of code points in valid UTF-8.
CharCount char_count(std::string_view text);

// The first `n` code points of `text`.
std::string_view take_chars(std::string_view text, CharCount n);

// Replaces every byte sequence that is not UTF-8 by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// Full Unicode upper-casing (ICU) by the language-neutral rules, whatever the locale, for
// texts such as "ß" that grow; only ASCII letters change when ICU cannot be opened.
std::string to_upper(std::string_view text);

}  // namespace zun::unicode
