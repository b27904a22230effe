#include "zun/terminal_text.h"

#include <cstddef>

#include "zun/unicode.h"

namespace zun {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
  if (const std::size_t n = unicode::well_formed_at(text, pos, cp); n != 0) {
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
