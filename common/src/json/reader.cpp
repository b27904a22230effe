#include "zun/json/reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(ZUN_HAVE_SSE2)
#include <emmintrin.h>
#endif

#include "zun/json/writer.h"
#include "zun/unicode.h"

namespace zun::json {

namespace {

// Bytes that end the plain run of a string: quotation mark, back-slash, controls.
constexpr auto kStringStop = [] {
  struct Table {
    bool v[256] = {};
  } t;
  for (int c = 0; c < 0x20; ++c) t.v[c] = true;
  t.v['"'] = true;
  t.v['\\'] = true;
  return t;
}();

#if defined(ZUN_HAVE_SSE2)
// The stop bytes among the 16 of `v`, one bit each.
[[gnu::always_inline]] inline unsigned stop_bytes(__m128i v) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1f);
  // A byte is a control byte when the unsigned minimum with 0x1f leaves it as it is.
  const __m128i stop =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                   _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}
#endif

// The plain run at `p`: how many of the `n` bytes come before the first stop byte.
// The bits of the run's bytes are OR-ed into `high`, so that an all-ASCII run can skip
// the UTF-8 check. Reply bodies are mostly such runs, so where SSE2 is there (always
// on x86-64) 16 bytes are tested at once (about 5% of a device list's decode, which
// skips and checks its metadata maps with it); the last few bytes of the input, and
// other machines, take the byte loop. Always in line: most strings are keys of a few
// bytes, for which a call costs about as much as the scan.
[[gnu::always_inline]] inline std::size_t plain_run(const char* p, std::size_t n,
                                                    unsigned char& high) {
  std::size_t i = 0;
#if defined(ZUN_HAVE_SSE2)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned stops = stop_bytes(v);
    unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stops != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      highs &= (1u << k) - 1;  // only the bytes before the stop belong to the run
      if (highs != 0) high |= 0x80;
      return i + k;
    }
    if (highs != 0) high |= 0x80;
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (kStringStop.v[c]) break;
    high |= c;
  }
  return i;
}

// The plain run at `p`, as plain_run, for the common case of a string read whole: the
// run's UTF-8 is checked in the same pass, block by block, for the forms of one to
// three bytes that need no range check of their second byte (all but the leads E0 and
// ED), which is all the text of most replies (Latin, Cyrillic, punctuation like №).
// `unchecked` is set when the run holds anything else, or ends within a sequence, or
// reaches the byte loop of the last bytes: the caller then checks the whole text. With
// SSE2 this saves about a quarter of a device list's decode.
[[gnu::always_inline]] inline std::size_t checked_run(const char* p, std::size_t n,
                                                      bool& unchecked) {
  std::size_t i = 0;
#if defined(ZUN_HAVE_SSE2)
  uint32_t carry = 0;  // continuation bytes that the last block's leads still expect
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned stops = stop_bytes(v);
    const unsigned in_run = (stops - 1) & ~stops & 0xFFFFu;  // the bytes before the stop
    const unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(v)) & in_run;
    if ((highs | carry) != 0) {
      // The kind of each high byte from its next bits (moved into the top bit of their
      // byte): 10 a continuation, 11 a lead, 111 the lead of three bytes or more.
      auto bit = [&](int shift) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(v, shift)));
      };
      auto equal = [&](int byte) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
      };
      const unsigned b6 = bit(1);
      const unsigned b5 = bit(2);
      const unsigned lead = highs & b6;
      const unsigned cont = highs & ~b6;
      uint32_t expected = lead << 1 | carry;
      // The overlong leads C0 and C1 are left to the whole check, and so are leads of
      // four bytes, and E0 and ED (their second bytes have narrower ranges).
      unsigned odd = lead & static_cast<unsigned>(_mm_movemask_epi8(
                                _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0xC2)), v)));
      if (const unsigned lead3 = lead & b5; lead3 != 0) {
        expected |= lead3 << 2;
        odd |= lead3 & (bit(3) | static_cast<unsigned>(
                                     _mm_movemask_epi8(_mm_or_si128(equal(0xE0), equal(0xED)))));
      }
      // Only the run's own leads expect continuation bytes: one past the stop byte
      // means the run ends within a sequence.
      if (odd != 0 || cont != (expected & in_run)) unchecked = true;
      carry = (expected >> 16) | ((expected & 0xFFFFu & ~in_run) != 0 ? 1u : 0u);
    }
    if (stops != 0) {
      if (carry != 0) unchecked = true;  // the run ends within a sequence
      return i + static_cast<unsigned>(__builtin_ctz(stops));
    }
  }
  if (carry != 0) unchecked = true;
#endif
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (kStringStop.v[c]) break;
    if (c >= 0x80) unchecked = true;
  }
  return i;
}

constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// An integer of 64 bits with its sign.
[[gnu::always_inline]] inline void set_integer(Number& out, bool negative, uint64_t magnitude) {
  if (!negative) {
    out.kind = Number::Kind::unsigned_integer;
    out.u = magnitude;
  } else if (magnitude == 0) {
    // -0 has no integer form; it is the floating-point negative zero.
    out.kind = Number::Kind::floating;
    out.f = -0.0;
  } else if (magnitude <= uint64_t{1} << 63) {
    out.kind = Number::Kind::negative_integer;
    out.i = static_cast<int64_t>(0 - magnitude);
  } else {
    out.kind = Number::Kind::floating;
    out.f = -static_cast<double>(magnitude);
  }
}

// The digits at `p`, at most `most` of them, added to `sig`; where the first non-digit
// is.
[[gnu::always_inline]] inline const char* add_digits(const char* p, const char* end,
                                                     std::ptrdiff_t most, uint64_t& sig) {
  for (const char* limit = p + std::min(most, end - p); p < limit; ++p) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9) break;
    sig = sig * 10 + digit;
  }
  return p;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the first byte sequence that is not UTF-8 starts in `s`.
std::size_t first_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A stray continuation byte is given length 2, which then fails like any bad lead.
    const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (len > s.size() - i || !unicode::is_valid_utf8(s.substr(i, len))) return i;
    i += len;
  }
  return i;
}

constexpr std::string_view kControlInString =
    "control character (\\u0000-\\u001F) found while parsing a string";

}  // namespace

std::string ReadError::display() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// --- errors

bool Reader::fail(std::string message) {
  state_ = ErrorState::placed;
  error_pos_ = pos_;
  error_message_ = std::move(message);
  return false;
}

bool Reader::fail_next(std::string message) {
  state_ = ErrorState::placed;
  error_pos_ = pos_ < size_ ? pos_ + 1 : size_;
  error_message_ = std::move(message);
  return false;
}

bool Reader::fail_unplaced(std::string message) {
  state_ = ErrorState::unplaced;
  error_message_ = std::move(message);
  return false;
}

void Reader::place_error() {
  if (state_ == ErrorState::unplaced) {
    state_ = ErrorState::placed;
    error_pos_ = pos_;
  }
}

ReadError Reader::error() const {
  ReadError e{error_message_, 0, 0};
  if (state_ != ErrorState::placed) return e;
  uint32_t line = 1;
  std::size_t line_start = 0;
  const char* end = data_ + error_pos_;
  for (const char* p = data_; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    ++line;
    line_start = static_cast<std::size_t>(p - data_) + 1;
  }
  e.line = line;
  e.column = static_cast<uint32_t>(error_pos_ - line_start);
  return e;
}

void Reader::close_after_error(char close) {
  // The container's own end step still runs after a failed body and may consume
  // its bracket (or a comma); an unplaced error then lands where it stopped.
  int c = peek();
  if (c == close) {
    bump();
  } else if (close == ']' && c == ',') {
    bump();
    peek();
  }
  place_error();
}

bool Reader::expect_end() {
  if (peek() == kEnd) return true;
  return fail_next("trailing characters");
}

// --- literals

bool Reader::parse_literal_slow(std::string_view word) {
  ++pos_;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (pos_ >= size_) return fail("EOF while parsing a value");
    if (data_[pos_++] != word[i]) return fail("expected ident");
  }
  return true;
}

// --- strings

bool Reader::parse_string(std::string& out) {
  std::string_view view;
  if (!scan_string(out, view)) return false;
  if (view.data() != out.data()) out.assign(view);
  return true;
}

bool Reader::scan_string(std::string& buf, std::string_view& out) {
  const std::size_t start = pos_ + 1;
  bool unchecked = false;
  pos_ = start;
  pos_ += checked_run(data_ + pos_, size_ - pos_, unchecked);
  if (pos_ < size_ && data_[pos_] == '"') [[likely]] {
    out = std::string_view(data_ + start, pos_ - start);
    ++pos_;
    if (unchecked && !unicode::is_valid_utf8(out)) [[unlikely]]
      return fail_invalid_utf8(start, pos_ - 1);
    return true;
  }
  // The rest of the text is checked at its end, as a whole.
  return scan_escaped_string(buf, out, start, unchecked ? 0x80 : 0);
}

// Out of line, so that the plain strings of the fast path above pay nothing for it.
[[gnu::noinline]] bool Reader::scan_escaped_string(std::string& buf, std::string_view& out,
                                                   std::size_t start, unsigned char high) {
  buf.assign(data_ + start, pos_ - start);
  if (!scan_string_slow(buf, start, high)) return false;
  out = buf;
  return true;
}

bool Reader::scan_string_slow(std::string& buf, std::size_t start, unsigned char high) {
  for (;;) {
    if (pos_ >= size_) return fail("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(data_[pos_]);
    if (c == '"') {
      ++pos_;
      // Escapes only ever add well-formed UTF-8; the raw runs are checked here.
      if ((high & 0x80) != 0 && !unicode::is_valid_utf8(buf))
        return fail_invalid_utf8(start, pos_ - 1);
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!parse_escape(buf)) return false;
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return fail(std::string(kControlInString));
    }
    std::size_t run = pos_;
    pos_ += plain_run(data_ + pos_, size_ - pos_, high);
    buf.append(data_ + run, pos_ - run);
  }
}

bool Reader::fail_invalid_utf8(std::size_t start, std::size_t end) {
  // The text is checked once its closing quotation mark is found, but the error points
  // just after the byte that starts the bad sequence. Escapes are ASCII in the raw bytes
  // and decode to whole characters, so the raw bytes go bad where the decoded text does.
  fail("invalid unicode code point");
  error_pos_ = start + first_invalid_utf8(std::string_view(data_ + start, end - start)) + 1;
  return false;
}

bool Reader::parse_hex4(uint16_t& out) {
  // Digit by digit: the error points just after the first one that is not hex, and only
  // input that ends before such a character is an unfinished string.
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= size_) return fail("EOF while parsing a string");
    const int h = hex_value(data_[pos_++]);
    if (h < 0) return fail("invalid escape");
    v = v * 16 + h;
  }
  out = static_cast<uint16_t>(v);
  return true;
}

bool Reader::parse_escape(std::string& buf) {
  if (pos_ >= size_) return fail("EOF while parsing a string");
  char ch = data_[pos_++];
  switch (ch) {
    case '"':
      buf += '"';
      return true;
    case '\\':
      buf += '\\';
      return true;
    case '/':
      buf += '/';
      return true;
    case 'b':
      buf += '\b';
      return true;
    case 'f':
      buf += '\f';
      return true;
    case 'n':
      buf += '\n';
      return true;
    case 'r':
      buf += '\r';
      return true;
    case 't':
      buf += '\t';
      return true;
    case 'u':
      break;
    default:
      return fail("invalid escape");
  }
  uint16_t n1;
  if (!parse_hex4(n1)) return false;
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail("lone leading surrogate in hex escape");
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    unicode::append_utf8(buf, n1);
    return true;
  }
  // A first half must be followed at once by `\u` and a second half.
  for (char want : {'\\', 'u'}) {
    if (pos_ >= size_) return fail("EOF while parsing a string");
    if (data_[pos_++] != want) return fail("unexpected end of hex escape");
  }
  uint16_t n2;
  if (!parse_hex4(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail("lone leading surrogate in hex escape");
  unicode::append_utf8(buf, 0x10000 + ((char32_t(n1) - 0xD800) << 10) + (char32_t(n2) - 0xDC00));
  return true;
}

// --- numbers

bool Reader::parse_number(Number& out) {
  // The usual numbers first (about 5% of a device list's decode): an integer of up to 18 digits, or
  // one with a fraction of up to 18 digits in all that is exact as a double (its digits as an
  // integer below 2^53 divided by a power of ten below 10^18, both exact, so the one rounding of
  // the division gives the nearest double, as from_chars does). Anything else, including every
  // malformed number, takes the general reading, from the start.
  const char* const begin = data_ + pos_;
  const char* const end = data_ + size_;
  const bool negative = *begin == '-';
  const char* p = begin + (negative ? 1 : 0);
  const char* const digits = p;
  uint64_t sig = 0;
  p = add_digits(p, end, 18, sig);
  const auto whole = p - digits;
  if (whole == 0 || (whole > 1 && *digits == '0') || (p < end && is_digit(*p)))
    return parse_number_slow(out);
  if (p == end || (*p != '.' && *p != 'e' && *p != 'E')) {
    pos_ = static_cast<std::size_t>(p - data_);
    set_integer(out, negative, sig);
    return true;
  }
  if (*p != '.') return parse_number_slow(out);
  const char* const fraction = ++p;
  p = add_digits(p, end, 18 - whole, sig);
  const auto places = p - fraction;
  if (places == 0 || sig >= (uint64_t{1} << 53) ||
      (p < end && (is_digit(*p) || *p == 'e' || *p == 'E')))
    return parse_number_slow(out);
  static constexpr double kPowers[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  const double magnitude = static_cast<double>(sig) / kPowers[places];
  pos_ = static_cast<std::size_t>(p - data_);
  out.kind = Number::Kind::floating;
  out.f = negative ? -magnitude : magnitude;
  return true;
}

[[gnu::noinline]] bool Reader::parse_number_slow(Number& out) {
  std::size_t start = pos_;
  bool negative = data_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= size_) return fail("EOF while parsing a value");
  char c = data_[pos_++];
  uint64_t sig = 0;
  bool is_float = false;
  if (c == '0') {
    if (pos_ < size_ && is_digit(data_[pos_])) return fail_next("invalid number");
  } else if (c >= '1' && c <= '9') {
    sig = static_cast<uint64_t>(c - '0');
    while (pos_ < size_ && is_digit(data_[pos_])) {
      uint64_t d = static_cast<uint64_t>(data_[pos_] - '0');
      if (sig > (std::numeric_limits<uint64_t>::max() - d) / 10) {
        // Beyond 64 bits an integer is read as floating point.
        is_float = true;
        while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
        break;
      }
      sig = sig * 10 + d;
      ++pos_;
    }
  } else {
    return fail("invalid number");
  }
  if (pos_ < size_ && data_[pos_] == '.') {
    ++pos_;
    is_float = true;
    std::size_t digits = pos_;
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
    if (pos_ == digits)
      return fail_next(pos_ < size_ ? "invalid number" : "EOF while parsing a value");
  }
  if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    ++pos_;
    is_float = true;
    if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (pos_ >= size_) return fail("EOF while parsing a value");
    if (!is_digit(data_[pos_++])) return fail("invalid number");
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  }
  if (!is_float) {
    set_integer(out, negative, sig);
    return true;
  }
  out.kind = Number::Kind::floating;
  auto r = std::from_chars(data_ + start, data_ + pos_, out.f);
  if (r.ec == std::errc::result_out_of_range) return number_out_of_range_or_zero(start, out);
  if (std::isinf(out.f)) return fail("number out of range");
  return true;
}

bool Reader::number_out_of_range_or_zero(std::size_t start, Number& out) {
  // from_chars reports underflow and overflow alike; a tiny value reads as zero,
  // a huge one fails.
  const char* p = data_ + start;
  const char* end = data_ + pos_;
  bool negative = *p == '-';
  if (negative) ++p;
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  for (; p < end && is_digit(*p); ++p) {
    if (*p != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p) {
      if (seen_nonzero) break;
      if (*p != '0')
        seen_nonzero = true;
      else
        --magnitude;
    }
    while (p < end && is_digit(*p)) ++p;
  }
  int64_t exp = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg_exp = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < end; ++p) exp = std::min<int64_t>(exp * 10 + (*p - '0'), int64_t{1} << 40);
    if (neg_exp) exp = -exp;
  }
  if (magnitude + exp > 0) return fail("number out of range");
  out.f = negative ? -0.0 : 0.0;
  return true;
}

// --- skipping

bool Reader::skip_string() {
  ++pos_;
  for (;;) {
    unsigned char ignored_high = 0;
    pos_ += plain_run(data_ + pos_, size_ - pos_, ignored_high);
    if (pos_ >= size_) return fail("EOF while parsing a string");
    char c = data_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c != '\\') return fail(std::string(kControlInString));
    ++pos_;
    if (pos_ >= size_) return fail("EOF while parsing a string");
    switch (data_[pos_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        // A skipped text is only checked for its shape, not for its code points.
        uint16_t ignored;
        if (!parse_hex4(ignored)) return false;
        break;
      }
      default:
        return fail("invalid escape");
    }
  }
}

bool Reader::skip_number() {
  if (data_[pos_] == '-') ++pos_;
  char c = pos_ < size_ ? data_[pos_++] : '\0';
  if (c == '0') {
    if (pos_ < size_ && is_digit(data_[pos_])) return fail_next("invalid number");
  } else if (c >= '1' && c <= '9') {
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  } else {
    return fail("invalid number");
  }
  if (pos_ < size_ && data_[pos_] == '.') {
    ++pos_;
    std::size_t digits = pos_;
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
    if (pos_ == digits) return fail_next("invalid number");
  }
  if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (pos_ >= size_ || !is_digit(data_[pos_])) {
      if (pos_ < size_) ++pos_;
      return fail("invalid number");
    }
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  }
  return true;
}

bool Reader::skip_value() {
  // Open brackets live in frames_, so depth costs no stack.
  std::size_t base = frames_.size();
  auto fail_here = [&](auto&& f) {
    frames_.resize(base);
    return f;
  };
  for (;;) {
    int c = peek();
    bool opened = false;
    switch (c) {
      case 'n':
        if (!parse_literal("null")) return fail_here(false);
        break;
      case 't':
        if (!parse_literal("true")) return fail_here(false);
        break;
      case 'f':
        if (!parse_literal("false")) return fail_here(false);
        break;
      case '"':
        if (!skip_string()) return fail_here(false);
        break;
      case '[':
      case '{':
        frames_ += static_cast<char>(c);
        bump();
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (!skip_number()) return fail_here(false);
          break;
        }
        // A `]` can only stand here right after a comma: `[]` closes below.
        if (c == ']' && frames_.size() > base && frames_.back() == '[')
          fail_next("trailing comma");
        else
          fail_next(c == kEnd ? "EOF while parsing a value" : "expected value");
        return fail_here(false);
    }
    // After a value (or a fresh bracket): close finished containers, then find
    // the start of the next value.
    bool accept_comma = !opened;
    for (;;) {
      if (frames_.size() == base) return true;
      char frame = frames_.back();
      int d = peek();
      if (d == kEnd) {
        fail_next(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
        return fail_here(false);
      }
      if (accept_comma && d == ',') {
        bump();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        bump();
        frames_.pop_back();
        accept_comma = true;
        continue;
      }
      if (accept_comma) {
        fail_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        return fail_here(false);
      }
      break;
    }
    if (frames_.back() == '{') {
      int k = peek();
      if (k != '"') {
        // Likewise a `}` here follows a comma.
        fail_next(k == kEnd  ? "EOF while parsing an object"
                  : k == '}' ? "trailing comma"
                             : "key must be a string");
        return fail_here(false);
      }
      if (!skip_string()) return fail_here(false);
      int colon = peek();
      if (colon != ':') {
        fail_next(colon == kEnd ? "EOF while parsing an object" : "expected `:`");
        return fail_here(false);
      }
      bump();
    }
  }
}

// --- typed reads

bool Reader::read_str_slow(std::string_view& out, std::string_view expecting) {
  int c = peek();
  if (c == '"') return parse_string_view(out);
  if (c == kEnd) return fail_next("EOF while parsing a value");
  return invalid_type(expecting);
}

bool Reader::read_string_slow(std::string& out, std::string_view expecting) {
  int c = peek();
  if (c == '"') return parse_string(out);
  if (c == kEnd) return fail_next("EOF while parsing a value");
  return invalid_type(expecting);
}

bool Reader::read_bool_slow(bool& out) {
  int c = peek();
  if (c == 't') {
    out = true;
    return parse_literal("true");
  }
  if (c == 'f') {
    out = false;
    return parse_literal("false");
  }
  if (c == kEnd) return fail_next("EOF while parsing a value");
  return invalid_type("a boolean");
}

bool Reader::read_number_slow(Number& out, std::string_view expecting) {
  int c = peek();
  if (c == '-' || is_digit(c)) return parse_number(out);
  if (c == kEnd) return fail_next("EOF while parsing a value");
  return invalid_type(expecting);
}

bool Reader::read_unit_slow() {
  int c = peek();
  if (c == 'n') return parse_null();
  if (c == kEnd) return fail_next("EOF while parsing a value");
  return invalid_type("unit");
}

std::string describe_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::negative_integer:
      return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::floating:
      break;
  }
  return "floating point `" + shortest_f64(n.f) + "`";
}

std::string describe_string(std::string_view text) {
  std::string s = "string \"";
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t at = i;
    if (c < 0x80) {
      cp = c;
      ++i;
    } else {
      cp = unicode::decode_at(text, i);
    }
    switch (cp) {
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      case 0:
        s += "\\0";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
          char buf[8];
          auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(cp), 16);
          s += "\\u{";
          s.append(buf, r.ptr);
          s += '}';
        } else {
          s.append(text.substr(at, i - at));
        }
    }
  }
  s += '"';
  return s;
}

bool Reader::invalid_type(std::string_view expecting) {
  std::string found;
  int c = peek();
  switch (c) {
    case 'n':
      if (!parse_null()) return false;
      found = "null";
      break;
    case 't':
      if (!parse_literal("true")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      if (!parse_literal("false")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      std::string_view text;
      if (!parse_string_view(text)) return false;
      found = describe_string(text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        found = describe_number(n);
        break;
      }
      return fail_next("expected value");
  }
  std::string msg = "invalid type: ";
  msg += found;
  msg += ", expected ";
  msg += expecting;
  return fail(std::move(msg));
}

// --- containers

int Reader::next_element_slow(bool& first) {
  int c = peek();
  if (c == kEnd) return fail_next("EOF while parsing a list"), -1;
  if (c == ']') return 0;
  if (first) {
    first = false;
    return 1;
  }
  if (c != ',') return fail_next("expected `,` or `]`"), -1;
  bump();
  int d = peek();
  if (d == ']') return fail_next("trailing comma"), -1;
  if (d == kEnd) return fail_next("EOF while parsing a value"), -1;
  return 1;
}

bool Reader::end_array_slow() {
  int c = peek();
  if (c == ']') {
    bump();
    return true;
  }
  if (c == ',') {
    bump();
    return fail_next(peek() == ']' ? "trailing comma" : "trailing characters");
  }
  return fail_next(c == kEnd ? "EOF while parsing a list" : "trailing characters");
}

int Reader::next_key_slow(bool& first, std::string_view& key) {
  int c = peek();
  if (c == '}') return 0;
  if (c == kEnd) return fail_next("EOF while parsing an object"), -1;
  if (first) {
    first = false;
  } else if (c == ',') {
    bump();
    c = peek();
  } else {
    return fail_next("expected `,` or `}`"), -1;
  }
  if (c == '"') return parse_string_view(key) ? 1 : -1;
  if (c == '}') return fail_next("trailing comma"), -1;
  if (c == kEnd) return fail_next("EOF while parsing a value"), -1;
  return fail_next("key must be a string"), -1;
}

bool Reader::parse_colon_after_space() {
  int c = peek();
  if (c == ':') {
    bump();
    return true;
  }
  return fail_next(c == kEnd ? "EOF while parsing an object" : "expected `:`");
}

bool Reader::end_object_slow() {
  int c = peek();
  if (c == '}') {
    bump();
    return true;
  }
  if (c == ',') return fail_next("trailing comma");
  return fail_next(c == kEnd ? "EOF while parsing an object" : "trailing characters");
}

}  // namespace zun::json
