// A body's bytes as UTF-8 text. A byte order mark (UTF-8, UTF-16LE or UTF-16BE) decides
// the reading and is no part of the text; without one the charset label decides, as
// browsers resolve it: "iso-8859-1", "latin1" and "us-ascii" read as windows-1252, and a
// missing or unknown label as UTF-8. Bytes that spell no character become U+FFFD.
//
// The Cyrillic single-byte charsets and UTF-16 are read through ICU (zun/icu.h), opened on
// first use. Without it a labelled body reads as UTF-8, and one marked as UTF-16 as no
// text at all.
//
//   decode_body("\xcf\xf0\xe8", "windows-1251")       // "При"
//   decode_body_head("\xcf\xf0\xe8", "cp1251", 2)     // {"Пр", 1}
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zun::client {

// The start of a body as text, and how many bytes of the body come after it.
struct TextHead {
  std::string text;
  std::size_t left_out = 0;
};

// `label` is the charset name a reply declares, matched without ASCII case.
std::string decode_body(std::string_view bytes, std::optional<std::string_view> label);

// The same for at most the first `limit` bytes (a byte order mark counted among them),
// fewer where the limit would cut a character in two: only that much is ever decoded.
// The bytes left out are counted in the body's own encoding.
TextHead decode_body_head(std::string_view bytes, std::optional<std::string_view> label,
                          std::size_t limit);

}  // namespace zun::client
