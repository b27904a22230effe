#include "client/charset.h"

#include <array>
#include <cstdint>
#include <string>

#include "zun/icu.h"
#include "zun/text.h"
#include "zun/unicode.h"

namespace zun::client {
namespace {

enum class Charset { kUtf8, kWindows1252, kIcu };

struct CharsetLabel {
  std::string_view label;
  Charset kind;
  const char* icu_name;
};

// Labels as browsers resolve them: "iso-8859-1", "latin1" and "us-ascii" all mean
// windows-1252 there, and servers that send them expect that reading.
constexpr std::array kLabels = {
    CharsetLabel{"utf-8", Charset::kUtf8, nullptr},
    CharsetLabel{"utf8", Charset::kUtf8, nullptr},
    CharsetLabel{"unicode-1-1-utf-8", Charset::kUtf8, nullptr},
    CharsetLabel{"us-ascii", Charset::kWindows1252, nullptr},
    CharsetLabel{"ascii", Charset::kWindows1252, nullptr},
    CharsetLabel{"iso-8859-1", Charset::kWindows1252, nullptr},
    CharsetLabel{"iso8859-1", Charset::kWindows1252, nullptr},
    CharsetLabel{"iso_8859-1", Charset::kWindows1252, nullptr},
    CharsetLabel{"latin1", Charset::kWindows1252, nullptr},
    CharsetLabel{"l1", Charset::kWindows1252, nullptr},
    CharsetLabel{"windows-1252", Charset::kWindows1252, nullptr},
    CharsetLabel{"cp1252", Charset::kWindows1252, nullptr},
    CharsetLabel{"windows-1251", Charset::kIcu, "windows-1251"},
    CharsetLabel{"cp1251", Charset::kIcu, "windows-1251"},
    CharsetLabel{"x-cp1251", Charset::kIcu, "windows-1251"},
    CharsetLabel{"koi8-r", Charset::kIcu, "KOI8-R"},
    CharsetLabel{"koi8_r", Charset::kIcu, "KOI8-R"},
    CharsetLabel{"koi8", Charset::kIcu, "KOI8-R"},
    CharsetLabel{"koi", Charset::kIcu, "KOI8-R"},
    CharsetLabel{"koi8-u", Charset::kIcu, "KOI8-U"},
    CharsetLabel{"iso-8859-5", Charset::kIcu, "ISO-8859-5"},
    CharsetLabel{"ibm866", Charset::kIcu, "ibm-866"},
    CharsetLabel{"cp866", Charset::kIcu, "ibm-866"},
    CharsetLabel{"utf-16le", Charset::kIcu, "UTF-16LE"},
    CharsetLabel{"utf-16", Charset::kIcu, "UTF-16LE"},
    CharsetLabel{"utf-16be", Charset::kIcu, "UTF-16BE"},
};

// windows-1252 differs from Latin-1 only in 0x80..0x9F; bytes it leaves unassigned map to
// the C1 control of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_windows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    char32_t cp = (c >= 0x80 && c <= 0x9F) ? kWindows1252High[c - 0x80] : c;
    unicode::append_utf8(out, cp);
  }
  return out;
}

void substitute_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacement[] = {0xFFFD};
  *err = U_ZERO_ERROR;
  icu::functions()->write_from_callback(args, kReplacement, 1, 0, err);
}

// Through ICU, every undecodable sequence becomes one U+FFFD; nullopt when ICU lacks the
// converter or cannot be opened.
std::optional<std::string> decode_with_icu(const char* name, std::string_view bytes) {
  const icu::Functions* icu = icu::functions();
  if (icu == nullptr) return std::nullopt;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* from = icu->open_converter(name, &err);
  if (U_FAILURE(err)) return std::nullopt;
  icu->set_to_unicode_callback(from, substitute_replacement, nullptr, nullptr, nullptr, &err);
  UConverter* to = icu->open_converter("UTF-8", &err);
  if (U_FAILURE(err)) {
    if (to) icu->close_converter(to);
    icu->close_converter(from);
    return std::nullopt;
  }
  std::string out(bytes.size() * 3 + 16, '\0');
  std::array<UChar, 1024> pivot{};
  UChar* pivot_source = pivot.data();
  UChar* pivot_target = pivot.data();
  char* target = out.data();
  const char* source = bytes.data();
  for (;;) {
    err = U_ZERO_ERROR;
    icu->convert(to, from, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                 pivot.data(), &pivot_source, &pivot_target, pivot.data() + pivot.size(), false,
                 true, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR) break;
    size_t written = static_cast<size_t>(target - out.data());
    out.resize(out.size() * 2);
    target = out.data() + written;
  }
  icu->close_converter(to);
  icu->close_converter(from);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(static_cast<size_t>(target - out.data()));
  return out;
}

std::string decode_utf8(std::string_view bytes) {
  if (unicode::is_valid_utf8(bytes)) return std::string(bytes);
  if (auto decoded = decode_with_icu("UTF-8", bytes)) return *decoded;
  return unicode::to_utf8_lossy(bytes);
}

// How a body's bytes become text: the byte order mark (skipped) or the declared charset.
struct Reading {
  Charset kind = Charset::kUtf8;
  const char* icu_name = nullptr;
  std::size_t mark = 0;
  // What an ICU converter that cannot be opened gives: UTF-8 for a declared charset,
  // nothing for a byte order mark.
  bool utf8_fallback = true;
};

Reading reading_of(std::string_view bytes, std::optional<std::string_view> label) {
  // A byte order mark outweighs the declared charset.
  if (bytes.starts_with("\xEF\xBB\xBF")) return {Charset::kUtf8, nullptr, 3, true};
  if (bytes.starts_with("\xFF\xFE")) return {Charset::kIcu, "UTF-16LE", 2, false};
  if (bytes.starts_with("\xFE\xFF")) return {Charset::kIcu, "UTF-16BE", 2, false};
  if (label) {
    for (const auto& entry : kLabels)
      if (equals_ignoring_ascii_case(entry.label, *label))
        return {entry.kind, entry.icu_name, 0, true};
  }
  return {};
}

std::string decode(const Reading& reading, std::string_view bytes) {
  switch (reading.kind) {
    case Charset::kUtf8:
      return decode_utf8(bytes);
    case Charset::kWindows1252:
      return decode_windows1252(bytes);
    case Charset::kIcu:
      if (auto decoded = decode_with_icu(reading.icu_name, bytes)) return *decoded;
      return reading.utf8_fallback ? decode_utf8(bytes) : std::string();
  }
  return decode_utf8(bytes);
}

// The length of the longest start of `bytes` of at most `limit` bytes that ends on a
// character boundary of the reading (it never cuts a UTF-8 sequence or a UTF-16
// surrogate pair).
std::size_t whole_characters(const Reading& reading, std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes.size();
  std::size_t take = limit;
  if (reading.kind == Charset::kUtf8) {
    // Back to the lead byte of the sequence that the limit runs through, if there is one.
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    std::size_t lead = take;
    while (lead > 0 && take - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
    return lead < take && byte(lead) >= 0xC0 ? lead : take;
  }
  if (reading.kind == Charset::kIcu && std::string_view(reading.icu_name).starts_with("UTF-16")) {
    take &= ~std::size_t{1};
    if (take >= 2) {
      const bool little = std::string_view(reading.icu_name) == "UTF-16LE";
      const auto high = static_cast<unsigned char>(bytes[take - (little ? 1 : 2)]);
      if (high >= 0xD8 && high <= 0xDB) take -= 2;
    }
  }
  return take;
}

}  // namespace

std::string decode_body(std::string_view bytes, std::optional<std::string_view> label) {
  const Reading reading = reading_of(bytes, label);
  return decode(reading, bytes.substr(reading.mark));
}

TextHead decode_body_head(std::string_view bytes, std::optional<std::string_view> label,
                          std::size_t limit) {
  const Reading reading = reading_of(bytes, label);
  const std::string_view content = bytes.substr(reading.mark);
  const std::size_t take =
      whole_characters(reading, content, limit > reading.mark ? limit - reading.mark : 0);
  return {decode(reading, content.substr(0, take)), content.size() - take};
}

}  // namespace zun::client
