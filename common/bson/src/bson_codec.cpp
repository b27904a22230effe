#include "zun/records/bson_codec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "zun/unicode.h"

namespace zun::records {

BsonDoc& BsonDoc::operator=(BsonDoc&& other) noexcept {
  if (this != &other) {
    if (doc_) bson_destroy(doc_);
    doc_ = other.doc_;
    other.doc_ = nullptr;
  }
  return *this;
}

BsonDoc::~BsonDoc() {
  if (doc_) bson_destroy(doc_);
}

std::string_view BsonDoc::bytes() const {
  if (!doc_) return {};
  return {reinterpret_cast<const char*>(bson_get_data(doc_)), doc_->len};
}

namespace {

// The shortest text that reads back as the same double, in positional notation and
// always with a decimal point, so 1.0 stays distinguishable from the integer 1.
std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Quotes a text the way the readers' messages show it: backslash escapes for quotes,
// backslashes and control characters, so a message never carries raw control bytes.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  const std::string safe = unicode::to_utf8_lossy(text);
  std::size_t pos = 0;
  while (pos < safe.size()) {
    const char32_t cp = unicode::decode_at(safe, pos);
    switch (cp) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          char esc[16];
          std::snprintf(esc, sizeof esc, "\\u{%x}", static_cast<unsigned>(cp));
          out += esc;
        } else {
          unicode::append_utf8(out, cp);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_bson_value(const bson_value_t& value) {
  switch (value.value_type) {
    case BSON_TYPE_ARRAY:
      return "sequence";
    case BSON_TYPE_NULL:
      return "unit value";
    case BSON_TYPE_BOOL:
      return value.value.v_bool ? "boolean `true`" : "boolean `false`";
    case BSON_TYPE_INT32:
      return "integer `" + std::to_string(value.value.v_int32) + "`";
    case BSON_TYPE_INT64:
      return "integer `" + std::to_string(value.value.v_int64) + "`";
    case BSON_TYPE_DOUBLE:
      return "floating point `" + float_text(value.value.v_double) + "`";
    case BSON_TYPE_UTF8:
      return "string " + quoted({value.value.v_utf8.str, value.value.v_utf8.len});
    case BSON_TYPE_BINARY:
      if (value.value.v_binary.subtype == BSON_SUBTYPE_BINARY) return "byte array";
      return "map";
    default:
      // A document and every extended kind (date-time, object id, regular expression,
      // timestamp, decimal, code, symbol, min/max key, undefined, DB pointer).
      return "map";
  }
}

Error bson_invalid_type(const bson_value_t& value, std::string_view expected) {
  return Error("invalid type: " + describe_bson_value(value) + ", expected " +
               std::string(expected));
}

Result<std::string_view> read_bson_text(const bson_value_t& value, std::string_view expected) {
  if (value.value_type == BSON_TYPE_UTF8)
    return std::string_view(value.value.v_utf8.str, value.value.v_utf8.len);
  if (value.value_type == BSON_TYPE_BINARY && value.value.v_binary.subtype == BSON_SUBTYPE_BINARY) {
    const std::string_view bytes(reinterpret_cast<const char*>(value.value.v_binary.data),
                                 value.value.v_binary.data_len);
    if (unicode::is_valid_utf8(bytes)) return bytes;
    return std::unexpected(Error("invalid value: byte array, expected " + std::string(expected)));
  }
  return std::unexpected(bson_invalid_type(value, expected));
}

}  // namespace zun::records
