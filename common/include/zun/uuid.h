// UUIDs as 16 bytes: the reader of the four standard text forms (32 hex digits, the
// hyphenated 8-4-4-4-12 form, that form in braces, and "urn:uuid:" before it; either
// case), the writer of the 36-character lower-case hyphenated form, and random
// version-4 generation.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zun {

struct Uuid {
  std::array<uint8_t, 16> bytes{};

  // A fresh random (version 4) identifier from the system's random source, drawn
  // through a buffer per thread; a forked child never hands out its parent's ids.
  static Uuid new_v4();

  bool is_nil() const;
  std::string to_string() const;
  void append_to(std::string& out) const;

  auto operator<=>(const Uuid&) const = default;
};

// On failure the reason, for example "invalid length: expected length 32 for simple
// format, found 8"; the JSON reader puts "UUID parsing failed: " before it.
std::expected<Uuid, std::string> parse_uuid(std::string_view text);

// The hyphenated form alone (36 bytes, either case), for a reader that finds it in
// place: false, with `out` untouched, for any other text, which parse_uuid explains.
bool parse_hyphenated_uuid(std::string_view text, Uuid& out);

}  // namespace zun
