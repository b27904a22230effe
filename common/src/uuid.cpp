#include "zun/uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zun/unicode.h"

#if defined(ZUN_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace zun {

namespace {

// Hex digit values, kNotHex for any other byte: what a failure's explanation looks up,
// and where there is no SSE2, the digits themselves (one check per UUID, no branch per
// digit).
constexpr uint8_t kNotHex = 0xff;
constexpr auto kHexValue = [] {
  std::array<uint8_t, 256> t{};
  t.fill(kNotHex);
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 10);
  return t;
}();

bool hyphens_in_place(const char* p) {
  return (p[8] == '-') & (p[13] == '-') & (p[18] == '-') & (p[23] == '-');
}

#if defined(ZUN_HAVE_SSE2)

// The 16 bytes that the 32 hex digits in `a` and `b` spell, into `out`; false (and
// `out` untouched) when any byte is no hex digit. Sixteen digits are classified and
// turned into nibbles at once, where a table costs a load per digit: about 4% of a
// device list's decode.
bool hex_blocks(__m128i a, __m128i b, Uuid& out) {
  auto nibbles = [](__m128i v, __m128i& hex) {
    const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    // Either case: the letters' case bit set, then 'a'..'f' counted from 'a'.
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    hex = _mm_or_si128(is_digit, is_letter);
    // The low nibble of '0'..'9' is their value, that of the letters their value less 9.
    return _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0f)),
                        _mm_and_si128(is_letter, _mm_set1_epi8(9)));
  };
  __m128i hex_a, hex_b;
  const __m128i na = nibbles(a, hex_a);
  const __m128i nb = nibbles(b, hex_b);
  if (_mm_movemask_epi8(_mm_and_si128(hex_a, hex_b)) != 0xffff) return false;
  // Each 16-bit lane holds a digit pair, the high nibble first (in its low byte): the
  // byte they make goes to the lane's low byte, and the lanes of both blocks are packed.
  auto pairs = [](__m128i n) {
    return _mm_and_si128(_mm_or_si128(_mm_slli_epi16(n, 4), _mm_srli_epi16(n, 8)),
                         _mm_set1_epi16(0x00ff));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.bytes.data()),
                   _mm_packus_epi16(pairs(na), pairs(nb)));
  return true;
}

__m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

bool parse_simple(const char* p, Uuid& out) {
  return hex_blocks(load16(p), load16(p + 16), out);
}

bool parse_hyphenated(const char* p, Uuid& out) {
  if (!hyphens_in_place(p)) return false;
  // The digits without the hyphens, gathered from overlapping loads: digits 0..15 are
  // the bytes 0..7, 9..12 and 14..17, digits 16..31 the bytes 19..22 and 24..35.
  const __m128i first8 = _mm_set_epi32(0, 0, -1, -1);
  const __m128i third4 = _mm_set_epi32(0, -1, 0, 0);
  const __m128i first4 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i a = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(first8, load16(p)), _mm_and_si128(third4, load16(p + 1))),
      _mm_andnot_si128(_mm_or_si128(first8, third4), load16(p + 2)));
  const __m128i b =
      _mm_or_si128(_mm_and_si128(first4, load16(p + 19)), _mm_andnot_si128(first4, load16(p + 20)));
  return hex_blocks(a, b, out);
}

#else

// The 16 bytes from the digit pairs starting at `at[i]`; false when any is no hex digit.
bool parse_pairs(const char* p, const std::array<uint8_t, 16>& at, Uuid& out) {
  Uuid u;
  uint8_t seen = 0;  // the OR of all digit values: above 15 once any was kNotHex
  for (std::size_t i = 0; i < 16; ++i) {
    const uint8_t hi = kHexValue[static_cast<unsigned char>(p[at[i]])];
    const uint8_t lo = kHexValue[static_cast<unsigned char>(p[at[i] + 1])];
    seen |= hi | lo;
    u.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  if (seen > 15) return false;
  out = u;
  return true;
}

bool parse_simple(const char* p, Uuid& out) {
  static constexpr std::array<uint8_t, 16> kAt = {0,  2,  4,  6,  8,  10, 12, 14,
                                                  16, 18, 20, 22, 24, 26, 28, 30};
  return parse_pairs(p, kAt, out);
}

bool parse_hyphenated(const char* p, Uuid& out) {
  if (!hyphens_in_place(p)) return false;
  static constexpr std::array<uint8_t, 16> kAt = {0,  2,  4,  6,  9,  11, 14, 16,
                                                  19, 21, 24, 26, 28, 30, 32, 34};
  return parse_pairs(p, kAt, out);
}

#endif

// Why a text that is none of the four forms failed: the first bad character, then the
// shape of the hyphen groups.
std::string explain(std::string_view input) {
  if (!unicode::is_valid_utf8(input)) return "non-UTF8 input";
  std::string_view body = input;
  std::size_t offset = 0;
  bool simple = true;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
    simple = false;
  } else if (input.starts_with("urn:uuid:")) {
    body = input.substr(9);
    offset = 9;
    simple = false;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {};
  for (std::size_t i = 0; i < body.size();) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c >= 0x80) {
      std::size_t at = i;
      unicode::decode_at(body, i);
      return "invalid character: found `" + std::string(body.substr(at, i - at)) + "` at " +
             std::to_string(at + offset + 1);
    }
    if (c == '-') {
      if (hyphens < 4) bounds[hyphens] = i;
      ++hyphens;
    } else if (kHexValue[c] == kNotHex) {
      return "invalid character: found `" + std::string(1, static_cast<char>(c)) + "` at " +
             std::to_string(i + offset + 1);
    }
    ++i;
  }
  if (hyphens == 0 && simple)
    return "invalid length: expected length 32 for simple format, found " +
           std::to_string(input.size());
  if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  constexpr std::size_t kStarts[5] = {0, 9, 14, 19, 24};
  constexpr std::size_t kLengths[5] = {8, 4, 4, 4, 12};
  for (std::size_t g = 0; g < 4; ++g) {
    if (bounds[g] != kStarts[g + 1] - 1)
      return "invalid group length in group " + std::to_string(g) + ": expected " +
             std::to_string(kLengths[g]) + ", found " + std::to_string(bounds[g] - kStarts[g]);
  }
  if (body.size() != kStarts[4] + kLengths[4])
    return "invalid group length in group 4: expected 12, found " +
           std::to_string(body.size() - kStarts[4]);
  return "failed to parse a UUID";
}

// Random bytes for the ids, drawn from the kernel a few thousand at a time: a library
// call per id that re-seeded and read the kernel's source each time was a fifth of a
// bulk import's CPU. Each thread has its own pool, so no lock is taken.
struct RandomPool {
  std::array<uint8_t, 4096> bytes;
  std::size_t used = sizeof(bytes);  // empty until the first draw
  uint64_t generation = 0;
};

thread_local RandomPool t_pool;

// Bumped in a forked child. A child starts with a copy of its parent's pool and would
// hand out the same ids as the parent; a pool filled in an older generation is thrown
// away instead.
std::atomic<uint64_t> g_fork_generation{1};

uint64_t fork_generation() {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr,
                   [] { g_fork_generation.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)registered;
  return g_fork_generation.load(std::memory_order_relaxed);
}

// The kernel's random source may return fewer bytes than asked, or be interrupted by
// a signal; only a source that cannot be read at all ends the program, since an id
// that is not random could silently collide with another on the server.
void fill_random(uint8_t* out, std::size_t size) {
  while (size != 0) {
    ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "zun: cannot read the system's random source: %s\n",
                   std::strerror(errno));
      std::abort();
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace

Uuid Uuid::new_v4() {
  RandomPool& pool = t_pool;
  const uint64_t generation = fork_generation();
  if (pool.generation != generation || pool.bytes.size() - pool.used < 16) {
    fill_random(pool.bytes.data(), pool.bytes.size());
    pool.used = 0;
    pool.generation = generation;
  }
  Uuid u;
  std::memcpy(u.bytes.data(), pool.bytes.data() + pool.used, 16);
  pool.used += 16;
  u.bytes[6] = static_cast<uint8_t>((u.bytes[6] & 0x0f) | 0x40);  // version 4
  u.bytes[8] = static_cast<uint8_t>((u.bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
  return u;
}

bool Uuid::is_nil() const {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

void Uuid::append_to(std::string& out) const {
  // Formed on the stack and appended at once: every record of an import writes one.
  static constexpr char kHex[] = "0123456789abcdef";
  char text[36];
  char* at = text;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *at++ = '-';
    *at++ = kHex[bytes[i] >> 4];
    *at++ = kHex[bytes[i] & 15];
  }
  out.append(text, sizeof text);
}

std::string Uuid::to_string() const {
  std::string s;
  s.reserve(36);
  append_to(s);
  return s;
}

bool parse_hyphenated_uuid(std::string_view text, Uuid& out) {
  return text.size() == 36 && parse_hyphenated(text.data(), out);
}

std::expected<Uuid, std::string> parse_uuid(std::string_view text) {
  Uuid u;
  bool ok = false;
  if (text.size() == 32)
    ok = parse_simple(text.data(), u);
  else if (text.size() == 36)
    ok = parse_hyphenated(text.data(), u);
  else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    ok = parse_hyphenated(text.data() + 1, u);
  else if (text.size() == 45 && text.starts_with("urn:uuid:"))
    ok = parse_hyphenated(text.data() + 9, u);
  if (ok) return u;
  return std::unexpected(explain(text));
}

}  // namespace zun
