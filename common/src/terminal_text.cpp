#include "zun/terminal_text.h"

#include <cstddef>

namespace zun {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `pos` and its code point; 0 when the
// byte there starts none.
std::size_t sequence_at(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(c)) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool drives_the_terminal(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

bool is_plain_ascii(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t';
}

// How the character at `pos` prints: kept (its length), replaced or, for a carriage
// return before a line feed, dropped (both with the length they take in `text`).
enum class Fate { kKept, kReplaced, kDropped };

Fate fate_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto c = static_cast<unsigned char>(text[pos]);
  length = 1;
  if (c < 0x80) {
    if (is_plain_ascii(c)) return Fate::kKept;
    if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return Fate::kDropped;
    return Fate::kReplaced;
  }
  char32_t cp = 0;
  if (const std::size_t n = sequence_at(text, pos, cp); n != 0) {
    length = n;
    return drives_the_terminal(cp) ? Fate::kReplaced : Fate::kKept;
  }
  // A byte of no character: left as it is, but for those a byte-wise terminal reads as C1.
  return c <= 0x9F ? Fate::kReplaced : Fate::kKept;
}

}  // namespace

bool is_terminal_safe(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_plain_ascii(static_cast<unsigned char>(text[pos]))) {
      ++pos;
      continue;
    }
    std::size_t length = 0;
    if (fate_at(text, pos, length) != Fate::kKept) return false;
    pos += length;
  }
  return true;
}

void append_sanitized_for_terminal(std::string& out, std::string_view text) {
  std::size_t kept_from = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_plain_ascii(static_cast<unsigned char>(text[pos]))) {
      ++pos;
      continue;
    }
    std::size_t length = 0;
    const Fate fate = fate_at(text, pos, length);
    if (fate != Fate::kKept) {
      out.append(text, kept_from, pos - kept_from);
      if (fate == Fate::kReplaced) out += kReplacement;
      kept_from = pos + length;
    }
    pos += length;
  }
  out.append(text, kept_from, text.size() - kept_from);
}

std::string sanitize_for_terminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_sanitized_for_terminal(out, text);
  return out;
}

}  // namespace zun
