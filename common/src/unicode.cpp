/*
 * Checks, repairs, decodes and encodes UTF-8, and builds trimming, word splitting, character
 * counting and upper-casing on top. Two decoders divide the work: well_formed_at validates each
 * sequence and backs the checking and repair, while decode_at trusts its input and drives the text
 * walks. Input of unknown origin therefore goes through is_valid_utf8 or to_utf8_lossy before it
 * reaches the walks. Upper-casing goes through UTF-16 with ICU and falls back to ASCII letters
 * without it.
 */
#include "zun/unicode.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "zun/icu.h"

namespace zun::unicode {

// Returns the sequence's length in bytes, or 0 when it is malformed or cut short; `cp` may then
// hold a partial value. `pos` must lie inside `s`. For E2 82 AC the lead gives 2, the next byte
// 0x82 and the last 0x20AC, with length 3.
std::size_t well_formed_at(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t len = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - pos < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[pos + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The lead byte alone does not rule out every bad value: E0 80 80 decodes to 0, below its
  // minimum of 0x800, and F4 90 80 80 to 0x110000, above the last code point. Surrogates are no
  // characters in UTF-8 either.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Two-byte forms are the common case outside ASCII; the lead byte range already
    // rules out overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80) return false;
      i += 2;
      continue;
    }
    char32_t cp;
    const std::size_t len = well_formed_at(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Take the sequence starting here, else replace one byte.
    char32_t cp;
    const std::size_t len = well_formed_at(s, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Moving on by a single byte lets a valid character right after a bad lead survive. A
      // cut-off E2 82 at the end therefore gives two replacement characters.
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// The code points with Unicode's White_Space property, which include the no-break space 0xA0 but
// not the zero-width space 0x200B.
bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Takes the length from the lead byte alone and checks no continuation byte, so it suits text
// already known to be valid. It advances `pos` by at least one, which ends every caller's loop,
// but a sequence cut off at the end leaves `pos` past s.size().
char32_t decode_at(std::string_view s, std::size_t& pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len && pos + k < s.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
  pos += len;
  return cp;
}

// Picks the shortest form that holds the value, so 0x20AC becomes E2 82 AC. Surrogates and values
// above 0x10FFFF are not rejected here.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The result is a view into `s` and lives no longer than its storage. Text that is all white space
// gives an empty view.
std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_at(s, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    const char32_t cp = decode_at(s, pos);
    // The scan runs forward because decode_at only reads forward; `end` stays behind the last
    // character that is not white space, so inner spaces are kept.
    if (!is_white_space(cp)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < s.size()) {
    // decode_at moves `pos` past the character, so its start is saved to end a word before the
    // white space.
    const std::size_t at = pos;
    const char32_t cp = decode_at(s, pos);
    if (is_white_space(cp)) {
      // A run of white space ends a word only once, so no empty words arise.
      if (word_start != std::string_view::npos) {
        words.push_back(s.substr(word_start, at - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(s.substr(word_start));
  return words;
}

// Counts the bytes that are not continuation bytes, one per code point in valid text. A letter
// followed by a combining accent counts as two.
CharCount char_count(std::string_view s) {
  std::size_t count = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return {count};
}

std::string_view take_chars(std::string_view s, CharCount n) {
  std::size_t pos = 0;  // bytes
  for (std::size_t taken = 0; taken < n.value && pos < s.size(); ++taken) decode_at(s, pos);
  // The last step can pass the end when the final sequence is cut off, hence the clamp.
  return s.substr(0, std::min(pos, s.size()));
}

namespace {

// Fills `out` through an ICU function that takes a destination and its capacity: once
// to learn the length, once to write.
template <class Out, class Fill>
bool fill_sized(Out& out, Fill fill) {
  UErrorCode err = U_ZERO_ERROR;
  const int32_t length = fill(nullptr, 0, &err);
  // Overflow is the expected answer to a capacity of zero; other failures are real.
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return false;
  out.resize(static_cast<std::size_t>(length));
  // ICU functions return at once when handed a failure code, so the overflow must be cleared
  // before the second call.
  err = U_ZERO_ERROR;
  fill(out.data(), length, &err);
  // The capacity is the exact length, with no room for a terminating null, so that warning is
  // normal.
  return U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING;
}

}  // namespace

std::string to_upper(std::string_view text) {
  const zun::icu::Functions* icu = zun::icu::functions();
  if (icu == nullptr) {
    std::string ascii(text);
    for (char& c : ascii)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ascii;
  }
  constexpr UChar32 kReplacement = 0xFFFD;
  // Named, not left to ICU's default locale: that one follows the process's LANG or LC_ALL,
  // and Turkish rules would dot the capital I, Greek ones drop the accents.
  constexpr char kRootLocale[] = "";
  const auto length = static_cast<int32_t>(text.size());
  std::u16string wide;
  std::u16string upper;
  std::string out;
  const bool done =
      fill_sized(wide,
                 [&](UChar* to, int32_t room, UErrorCode* err) {
                   int32_t written = 0;
                   icu->from_utf8(to, room, &written, text.data(), length, kReplacement, nullptr,
                                  err);
                   return written;
                 }) &&
      fill_sized(upper,
                 [&](UChar* to, int32_t room, UErrorCode* err) {
                   return icu->to_upper(to, room, wide.data(), static_cast<int32_t>(wide.size()),
                                        kRootLocale, err);
                 }) &&
      fill_sized(out, [&](char* to, int32_t room, UErrorCode* err) {
        int32_t written = 0;
        icu->to_utf8(to, room, &written, upper.data(), static_cast<int32_t>(upper.size()),
                     kReplacement, nullptr, err);
        return written;
      });
  // If any of the three steps fails, the text comes back unchanged rather than partly converted.
  return done ? out : std::string(text);
}

}  // namespace zun::unicode
