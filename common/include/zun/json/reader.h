// Pull reader over one JSON text held in memory. It hands out tokens one at a time
// (whitespace skipped, strings decoded, numbers classified) and keeps the byte offset,
// from which an error's line and column are worked out only when it is reported. The
// record engine (record.h) and the any-value tree (value.h) are built on it; custom
// codecs use the same calls.
//
// Error contract: every reading call returns false on failure and leaves exactly one
// error in the reader. An error is placed at the current point (`fail`), just after
// the next byte (`fail_next`, the syntax errors), or left unplaced (`fail_unplaced`)
// for the enclosing container to place once it has looked for its closing bracket:
// that is how "missing field" lands just after the `}` it was found at.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zun {
class TextArena;
}

namespace zun::json {

// A reading failure: its message and the point it happened at (both 0: no point).
struct ReadError {
  std::string message;
  uint32_t line = 0;
  uint32_t column = 0;

  // The message followed by " at line L column C" when the error has a point.
  std::string display() const;
  bool operator==(const ReadError&) const = default;
};

// A JSON number as read: an integer that fits 64 bits stays an integer.
struct Number {
  enum class Kind : uint8_t { unsigned_integer, negative_integer, floating };
  Kind kind = Kind::unsigned_integer;
  uint64_t u = 0;  // unsigned_integer
  int64_t i = 0;   // negative_integer
  double f = 0;    // floating
};

class Reader {
 public:
  static constexpr int kEnd = -1;
  // Levels 1..127 may be open at once; opening the 128th fails.
  static constexpr int kDepthLimit = 128;

  explicit Reader(std::string_view input) : data_(input.data()), size_(input.size()) {}

  // Skips whitespace and returns the next byte without consuming it, or kEnd.
  int peek() {
    // Every whitespace byte lies at or below the space: one comparison passes the rest.
    // This and the other shortcuts for compact text below (a value, element or key right
    // at the point) save about 15% of a device list's decode.
    if (pos_ < size_) {
      const auto c = static_cast<unsigned char>(data_[pos_]);
      if (c > ' ') [[likely]]
        return c;
    }
    while (pos_ < size_) {
      unsigned char c = static_cast<unsigned char>(data_[pos_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++pos_;
    }
    return kEnd;
  }
  // Consumes the byte that peek() returned.
  void bump() { ++pos_; }
  std::size_t offset() const { return pos_; }
  std::size_t size() const { return size_; }
  // The whole input.
  std::string_view text() const { return {data_, size_}; }
  // Levels open now: 1 inside the outermost array or object.
  int depth() const { return kDepthLimit - depth_left_; }
  // Where the texts that records keep are placed (none: each text gets a block of its
  // own). A list of thousands of records reads with one.
  TextArena* arena() const { return arena_; }
  void use_arena(TextArena* arena) { arena_ = arena; }

  // --- errors (all return false, so a reader can `return r.fail(...)`)
  bool fail(std::string message);
  bool fail_next(std::string message);
  bool fail_unplaced(std::string message);
  // Gives a pending unplaced error the current point.
  void place_error();
  bool has_error() const { return state_ != ErrorState::none; }
  // The error with its line and column (0 and 0 when it never got a point).
  ReadError error() const;

  // --- nesting: enter() before consuming `[` or `{`, leave() after the contents
  bool enter() {
    if (--depth_left_ == 0) return fail_next("recursion limit exceeded");
    return true;
  }
  void leave() { ++depth_left_; }

  // --- tokens; each starts at the byte that peek() returned
  bool parse_null() { return parse_literal("null"); }
  // `true`, `false` or `null`: the whole word in a comparison or two when the text
  // has it; anything else byte by byte, which places the error.
  [[gnu::always_inline]] bool parse_literal(std::string_view word) {
    if (take_bytes(word)) [[likely]]
      return true;
    return parse_literal_slow(word);
  }
  // A string: into `out`, or as a view into the input (or into a scratch buffer
  // when it holds escapes), valid until the next string is read.
  bool parse_string(std::string& out);
  bool parse_string_view(std::string_view& out) { return scan_string(scratch_, out); }
  bool parse_number(Number& out);
  // Skips one well-formed value of any depth without recursion and without the
  // nesting limit (the values of undeclared keys).
  bool skip_value();

  // --- typed reads as every value type does them: whitespace, end of input,
  // and the type error naming `expecting` for a value of another kind
  // Each first looks for its value right at the point, as compact texts have it.
  bool read_str(std::string_view& out, std::string_view expecting) {
    if (at('"')) [[likely]]
      return parse_string_view(out);
    return read_str_slow(out, expecting);
  }
  bool read_string(std::string& out, std::string_view expecting = "a string") {
    if (at('"')) [[likely]]
      return parse_string(out);
    return read_string_slow(out, expecting);
  }
  bool read_bool(bool& out) {
    // Both words compared at once, without a branch on which it is: a list's booleans
    // follow no pattern, and this saves about 5% of a device list's decode.
    if (size_ - pos_ >= 5) {
      uint32_t head;
      std::memcpy(&head, data_ + pos_, sizeof head);
      const bool is_true = head == word_of("true");
      const bool is_false = (head == word_of("fals")) & (data_[pos_ + 4] == 'e');
      if (is_true | is_false) [[likely]] {
        out = is_true;
        pos_ += is_true ? 4 : 5;
        return true;
      }
    }
    return read_bool_slow(out);
  }
  bool read_number(Number& out, std::string_view expecting) {
    if (pos_ < size_ && (data_[pos_] == '-' || (data_[pos_] >= '0' && data_[pos_] <= '9')))
        [[likely]]
      return parse_number(out);
    return read_number_slow(out, expecting);
  }
  bool read_unit() {  // null, expecting "unit"
    if (at('n') && take_bytes("null")) return true;
    return read_unit_slow();
  }
  // "invalid type: <found>, expected <expecting>" for the value at the point; a
  // scalar is consumed first, an array or object is not; other text fails with
  // the syntax error.
  bool invalid_type(std::string_view expecting);

  // --- containers, at the level of one member
  // After `[`: 1 when an element follows (separator consumed), 0 at `]` (left in
  // place), -1 on error. `first` starts true.
  int next_element(bool& first) {
    // Compact text: the element (or its comma and then the element) right at the point.
    const std::size_t p = first ? pos_ : pos_ + 1;
    if (p < size_ && (first || data_[pos_] == ',')) {
      const auto c = static_cast<unsigned char>(data_[p]);
      if (c > ' ' && c != ']' && c != ',') [[likely]] {
        pos_ = p;
        first = false;
        return 1;
      }
    }
    return next_element_slow(first);
  }
  // After the last element: consumes `]`, or fails with "trailing characters" etc.
  bool end_array() {
    if (at(']')) [[likely]] {
      ++pos_;
      return true;
    }
    return end_array_slow();
  }
  // After `{`: 1 with the key read, 0 at `}` (left in place), -1 on error.
  int next_key(bool& first, std::string_view& key) {
    // Compact text: the key's quotation mark (after the comma) right at the point.
    const std::size_t p = first ? pos_ : pos_ + 1;
    if (p < size_ && data_[p] == '"' && (first || data_[pos_] == ',')) [[likely]] {
      pos_ = p;
      first = false;
      return parse_string_view(key) ? 1 : -1;
    }
    if (at('}')) return 0;
    return next_key_slow(first, key);
  }
  // Consumes `text` when the input has exactly that at the point (no whitespace skipped).
  [[gnu::always_inline]] bool take_bytes(std::string_view text) {
    if (size_ - pos_ < text.size() || !same_bytes(data_ + pos_, text.data(), text.size()))
      return false;
    pos_ += text.size();
    return true;
  }
  // At a `"`: the `n` bytes after it when a `"` follows them, else none. They are the
  // string's text only if none of them needs escaping, which the caller makes sure of
  // (by what it accepts) before it takes them with skip_bytes(n + 2).
  std::string_view quoted_bytes(std::size_t n) const {
    if (size_ - pos_ < n + 2 || data_[pos_ + n + 1] != '"') return {};
    return std::string_view(data_ + pos_ + 1, n);
  }
  // The input from the point on, for a value read in place (a time, a small number)
  // by a caller that checks every byte it takes with skip_bytes.
  std::string_view rest() const { return std::string_view(data_ + pos_, size_ - pos_); }
  void skip_bytes(std::size_t n) { pos_ += n; }
  bool parse_colon() {
    if (pos_ < size_ && data_[pos_] == ':') {
      ++pos_;
      return true;
    }
    return parse_colon_after_space();
  }
  bool end_object() {
    if (at('}')) [[likely]] {
      ++pos_;
      return true;
    }
    return end_object_slow();
  }

  // Full container frames: at `[` / `{` (already peeked), enter the level, run
  // `body`, then close. On failure the closing bracket is still looked for and a
  // pending unplaced error is placed after it.
  template <class Body>
  bool in_array(Body&& body) {
    if (!enter()) return false;
    bump();
    bool ok = body();
    leave();
    if (ok) return end_array();
    close_after_error(']');
    return false;
  }
  template <class Body>
  bool in_object(Body&& body) {
    if (!enter()) return false;
    bump();
    bool ok = body();
    leave();
    if (ok) return end_object();
    close_after_error('}');
    return false;
  }

  // A whole array at `[` (already peeked): `element()` reads each element.
  template <class Element>
  bool each_element(Element&& element) {
    return in_array([&] {
      bool first = true;
      for (;;) {
        const int st = next_element(first);
        if (st <= 0) return st == 0;
        if (!element()) return false;
      }
    });
  }
  // A whole object at `{` (already peeked): for each member, its key read and its colon
  // consumed, `member(key)` reads the value.
  template <class Member>
  bool each_member(Member&& member) {
    return in_object([&] {
      bool first = true;
      std::string_view key;
      for (;;) {
        const int st = next_key(first, key);
        if (st <= 0) return st == 0;
        if (!parse_colon() || !member(key)) return false;
      }
    });
  }

  // Enumeration object `{"name": content}`: at `{` (already peeked), enter the
  // level, run `body` (which reads the name, the colon and the content), then
  // demand `}` ("expected value" / "EOF while parsing an object" otherwise).
  template <class Body>
  bool in_enum_object(Body&& body) {
    if (!enter()) return false;
    bump();
    bool ok = body();
    leave();
    if (!ok) return false;
    int c = peek();
    if (c == '}') {
      bump();
      return true;
    }
    return fail_next(c == kEnd ? "EOF while parsing an object" : "expected value");
  }

  // The whole-body rule's tail: only whitespace may follow the value.
  bool expect_end();

 private:
  enum class ErrorState : uint8_t { none, placed, unplaced };

  bool at(char c) const { return pos_ < size_ && data_[pos_] == c; }
  // Whether the `n` bytes at `a` and at `b` are the same, in a few word loads. The
  // record heads and literals compared by take_bytes are a few bytes long, where a call
  // to memcmp costs more than the comparison: in line, this saves about 8% of a device
  // list's decode.
  [[gnu::always_inline]] static bool same_bytes(const char* a, const char* b, std::size_t n) {
    auto word = [](const char* p) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    };
    auto half = [](const char* p) {
      uint32_t w;
      std::memcpy(&w, p, sizeof w);
      return w;
    };
    if (n >= 8) {
      // Whole words, then the last word again where it overlaps the one before.
      std::size_t i = 0;
      for (; i + 8 < n; i += 8)
        if (word(a + i) != word(b + i)) return false;
      return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static constexpr uint32_t word_of(const char (&text)[5]) {
    return std::bit_cast<uint32_t>(std::array<char, 4>{text[0], text[1], text[2], text[3]});
  }
  bool read_str_slow(std::string_view& out, std::string_view expecting);
  bool read_string_slow(std::string& out, std::string_view expecting);
  bool read_bool_slow(bool& out);
  bool read_number_slow(Number& out, std::string_view expecting);
  bool read_unit_slow();
  bool parse_number_slow(Number& out);
  bool parse_colon_after_space();
  bool end_array_slow();
  bool end_object_slow();
  bool parse_literal_slow(std::string_view word);
  int next_element_slow(bool& first);
  int next_key_slow(bool& first, std::string_view& key);
  bool scan_string(std::string& buf, std::string_view& out);
  bool scan_escaped_string(std::string& buf, std::string_view& out, std::size_t start,
                           unsigned char high);
  bool scan_string_slow(std::string& buf, std::size_t start, unsigned char high);
  bool fail_invalid_utf8(std::size_t start, std::size_t end);
  bool parse_escape(std::string& buf);
  bool parse_hex4(uint16_t& out);
  bool skip_string();
  bool skip_number();
  void close_after_error(char close);
  bool number_out_of_range_or_zero(std::size_t start, Number& out);

  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int depth_left_ = kDepthLimit;
  ErrorState state_ = ErrorState::none;
  std::size_t error_pos_ = 0;
  std::string error_message_;
  std::string scratch_;  // decoded text of escaped strings
  std::string frames_;   // open brackets of skip_value
  TextArena* arena_ = nullptr;
};

// The <found> text of a type error: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_number(const Number& n);
std::string describe_string(std::string_view text);

}  // namespace zun::json
