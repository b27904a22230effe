#include "zun/json/record.h"

#include <algorithm>

#include "zun/text.h"

namespace zun::json {

namespace {

// Out of line, so that the short way of read_unsigned saves no registers for it.
[[gnu::noinline]] bool read_unsigned_number(Reader& r, uint64_t& out, uint64_t max,
                                            std::string_view name) {
  Number n;
  if (!r.read_number(n, name)) return false;
  std::string msg;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      if (n.u <= max) {
        out = n.u;
        return true;
      }
      msg = "invalid value: integer `" + std::to_string(n.u) + "`, expected ";
      break;
    case Number::Kind::negative_integer:
      msg = "invalid value: integer `" + std::to_string(n.i) + "`, expected ";
      break;
    case Number::Kind::floating:
      msg = "invalid type: " + describe_number(n) + ", expected ";
      break;
  }
  msg += name;
  return r.fail(std::move(msg));
}

}  // namespace

bool read_unsigned(Reader& r, uint64_t& out, uint64_t max, std::string_view name) {
  // A number of up to seven digits, as ports and addresses are, read in place when it
  // is a plain integer in range: the general way gives every other reading and every
  // failure.
  if (const int c = r.peek(); c >= '0' && c <= '9') {
    const std::string_view rest = r.rest();
    if (rest.size() >= 8) {
      const uint64_t word = text_word(rest.data());
      const int digits = leading_digits(word);
      if (digits < 8) {
        const char next = rest[static_cast<std::size_t>(digits)];
        const uint64_t v = digits_value(word, digits);
        if (next != '.' && next != 'e' && next != 'E' && (c != '0' || digits == 1) && v <= max) {
          out = v;
          r.skip_bytes(static_cast<std::size_t>(digits));
          return true;
        }
      }
    }
  }
  return read_unsigned_number(r, out, max, name);
}

bool read_signed(Reader& r, int64_t& out, std::string_view name) {
  Number n;
  if (!r.read_number(n, name)) return false;
  std::string msg;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      if (n.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        out = static_cast<int64_t>(n.u);
        return true;
      }
      msg = "invalid value: integer `" + std::to_string(n.u) + "`, expected ";
      break;
    case Number::Kind::negative_integer:
      out = n.i;
      return true;
    case Number::Kind::floating:
      msg = "invalid type: " + describe_number(n) + ", expected ";
      break;
  }
  msg += name;
  return r.fail(std::move(msg));
}

bool Codec<double>::read(Reader& r, double& out) {
  Number n;
  if (!r.read_number(n, "f64")) return false;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      out = static_cast<double>(n.u);
      break;
    case Number::Kind::negative_integer:
      out = static_cast<double>(n.i);
      break;
    case Number::Kind::floating:
      out = n.f;
      break;
  }
  return true;
}

namespace {

[[gnu::noinline]] bool read_rfc3339_string(Reader& r, Instant& out) {
  std::string_view text;
  if (!r.read_str(text, "an RFC 3339 formatted date and time string")) return false;
  auto t = parse_rfc3339(text);
  if (!t) return r.fail(std::move(t.error()));
  out = *t;
  return true;
}

}  // namespace

bool Codec<Instant>::read(Reader& r, Instant& out) {
  // The form servers write, read in place: none of its bytes is one that a string would
  // have to escape. Near the end of the input, where its reader could look past the end,
  // the text goes the general way.
  if (r.peek() == '"') {
    const std::string_view rest = r.rest();
    if (rest.size() > kRfc3339Reach) {
      Instant t;
      const std::size_t n = read_common_rfc3339(rest.data() + 1, t);
      if (n != 0 && rest[n + 1] == '"') {
        out = t;
        r.skip_bytes(n + 2);
        return true;
      }
    }
  }
  return read_rfc3339_string(r, out);
}

namespace {

[[gnu::noinline]] bool read_uuid_string(Reader& r, Uuid& out) {
  std::string_view text;
  if (!r.read_str(text, "a formatted UUID string")) return false;
  auto u = parse_uuid(text);
  if (!u) return r.fail("UUID parsing failed: " + u.error());
  out = *u;
  return true;
}

}  // namespace

bool Codec<Uuid>::read(Reader& r, Uuid& out) {
  // The hyphenated form that servers write, read in place: when its 36 bytes make a
  // UUID, none of them is one that a string would have to escape.
  constexpr std::size_t kHyphenated = 36;
  if (r.peek() == '"') {
    const std::string_view bytes = r.quoted_bytes(kHyphenated);
    if (!bytes.empty() && parse_hyphenated_uuid(bytes, out)) {
      r.skip_bytes(kHyphenated + 2);
      return true;
    }
  }
  return read_uuid_string(r, out);
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  std::string msg = "unknown variant `";
  msg += text;
  if (names.empty()) return msg + "`, there are no variants";
  msg += "`, expected ";
  if (names.size() == 1) return msg + "`" + std::string(names[0]) + "`";
  if (names.size() == 2)
    return msg + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  msg += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) msg += ", ";
    msg += '`';
    msg += names[i];
    msg += '`';
  }
  return msg;
}

bool read_variant(Reader& r, std::span<const std::string_view> names, std::size_t& index) {
  std::string_view text;
  if (!r.read_str(text, "variant identifier")) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same_text(names[i], text)) {
      index = i;
      return true;
    }
  }
  return r.fail(unknown_variant(text, names));
}

std::size_t estimated_list_length(std::size_t count, std::size_t text_used, std::size_t text_left,
                                  std::size_t element_size) {
  const std::size_t text_per_element = std::max<std::size_t>(1, text_used / count);
  std::size_t more = text_left / text_per_element;
  more += more / 8;
  return count + std::min(more, text_left / element_size);
}

std::string quoted_key(std::string_view key) {
  for (char c : key)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return {};
  std::string quoted = "\"";
  quoted += key;
  quoted += '"';
  return quoted;
}

std::string invalid_length(std::size_t index, std::string_view name, std::size_t count) {
  std::string msg = "invalid length " + std::to_string(index) + ", expected ";
  msg += name;
  msg += " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
  return msg;
}

}  // namespace zun::json
