#include "zun/json/record.h"

#include <algorithm>

#if defined(ZUN_HAVE_SSE2)
#include <emmintrin.h>
#endif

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
  // is a plain integer in range (about 5% of a device list's decode): the general way
  // gives every other reading and every failure.
  if (const int c = r.peek(); c >= '0' && c <= '9') {
    const std::string_view rest = r.rest();
    if (rest.size() >= 8) {
      std::size_t digits = 0;
      uint64_t v = 0;
      for (; digits < 8 && rest[digits] >= '0' && rest[digits] <= '9'; ++digits)
        v = v * 10 + static_cast<uint64_t>(rest[digits] - '0');
      if (digits < 8) {
        const char next = rest[digits];
        if (next != '.' && next != 'e' && next != 'E' && (c != '0' || digits == 1) && v <= max) {
          out = v;
          r.skip_bytes(digits);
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
  // The hyphenated form that servers write, read in place (about 3% of a device list's
  // decode): when its 36 bytes make a UUID, none of them is one that a string would
  // have to escape.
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
    if (names[i] == text) {
      index = i;
      return true;
    }
  }
  return r.fail(unknown_variant(text, names));
}

namespace {

// At a `"` in `rest`: the bytes up to the next `"` when it comes within `longest` + 1
// bytes, else none. They are a string's whole text only when none of them is a
// back-slash or a control byte, which a caller that compares them with plain names makes
// sure of.
std::string_view short_quoted_bytes(std::string_view rest, std::size_t longest) {
  const std::size_t window = std::min(longest + 1, rest.size() - 1);
#if defined(ZUN_HAVE_SSE2)
  if (window <= 16 && rest.size() >= 17) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + 1));
    const unsigned quotes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')))) &
        ((1u << window) - 1);
    if (quotes == 0) return {};
    return rest.substr(1, static_cast<std::size_t>(__builtin_ctz(quotes)));
  }
#endif
  for (std::size_t i = 1; i <= window; ++i)
    if (rest[i] == '"') return rest.substr(1, i - 1);
  return {};
}

// The index of `text` among the names, or their count. With SSE2, and 16 bytes readable
// from the text's start, a name of up to 16 bytes is compared in one step, whatever its
// length, so that the many different names of a list cost no mispredicted branches.
std::size_t find_name(const NameIndex& index, std::string_view text, bool sixteen_readable) {
  const std::size_t slot_mask = index.slots.size() - 1;
#if defined(ZUN_HAVE_SSE2)
  if (sixteen_readable && text.size() <= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const unsigned wanted = (1u << text.size()) - 1;
    for (std::size_t at = name_slot(text, index.slot_bits);; at = (at + 1) & slot_mask) {
      const uint8_t slot = index.slots[at];
      if (slot == 0) return index.names.size();
      const std::size_t i = slot - 1u;
      const __m128i name =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(index.padded[i].data()));
      const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, name)));
      if ((same & wanted) == wanted && index.names[i].size() == text.size()) return i;
    }
  }
#endif
  (void)sixteen_readable;
  for (std::size_t at = name_slot(text, index.slot_bits);; at = (at + 1) & slot_mask) {
    const uint8_t slot = index.slots[at];
    if (slot == 0) return index.names.size();
    if (index.names[slot - 1u] == text) return slot - 1u;
  }
}

}  // namespace

bool read_name_in_place(Reader& r, const NameIndex& names, std::size_t& index) {
  // The names have nothing to escape, so bytes equal to one are the whole string.
  const std::string_view rest = r.rest();
  const std::string_view quoted = short_quoted_bytes(rest, names.longest);
  if (quoted.data() == nullptr) return false;
  index = find_name(names, quoted, rest.size() > 16);
  if (index == names.names.size()) return false;
  r.skip_bytes(quoted.size() + 2);
  return true;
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
