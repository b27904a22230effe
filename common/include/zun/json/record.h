// Records declared once, read and written from that one declaration.
//
// How to declare a record. Next to the struct (in the struct's own namespace, so that
// argument-dependent lookup finds it) define `json_record(std::type_identity<T>)`
// returning `json::record<T>(name text, fields...)`. Each field is `json::required`,
// `json::optional` (the member is a std::optional; null or a missing key give none) or
// `json::defaulted` (a missing key or a short array gives the default: the
// value-initialised member, or the value given as third argument). The field order is
// the declaration order: the order written, the order of the array form, and the order
// in which a missing field is looked for. The name text is what a value of another kind
// is said to lack ("expected struct T"); an array form that ends too early is said to
// lack the name text with the count of fields ("expected struct T with 3 elements").
//
//   struct Status { std::string version; uint64_t uptime = 0; std::vector<std::string> tags; };
//   inline auto json_record(std::type_identity<Status>) {
//     return json::record<Status>("struct Status", json::required("version", &Status::version),
//                                 json::required("uptime", &Status::uptime),
//                                 json::defaulted("tags", &Status::tags));
//   }
//   auto status = json::decode<Status>(body);   // std::expected<Status, json::ReadError>
//   std::string text = json::to_json(*status);  // {"version":"1","uptime":5,"tags":[]}
//
// A field reads and writes its member with `json::Codec<M>` unless a codec is named
// first: `json::required<json::Usize>("devices_total", &S::devices_total)` (usize has
// no C++ type of its own). `.omit_if(pred)` leaves a field out of the output when
// `pred(member)` holds (a device's empty metadata: `.omit_if(json::is_empty)`).
//
// How to declare a plain enumeration (values 0..N-1 in declaration order): define
// `json_enum(std::type_identity<E>)` returning `json::enum_texts("cold_water", ...)`.
// It reads from a string or from {"text": null} and is written as the string.
//
// How to write a custom codec: specialise `zun::json::Codec<T>` (inside namespace
// zun::json) with
//   static bool read(Reader& r, T& out);              // false: the error is in `r`
//   static void write(std::string& out, const T& v);  // appends compact JSON
// and build `read` from the Reader calls: `r.peek()` looks at the next byte,
// `r.read_str(view, "a string")` reads a string or fails with the type error,
// `r.fail("...")` fails at the current point (after the value just read),
// `read_variant(r, texts, index)` reads an enumeration name with the "unknown variant"
// error, `r.in_enum_object(...)` reads `{"name": content}`, and
// `json::Codec<Inner>::read` reads nested values (records included). Codecs for
// values of their own kind give their own expected text in `r.invalid_type(...)`.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zun/datetime.h"
#include "zun/json/reader.h"
#include "zun/json/value.h"
#include "zun/json/writer.h"
#include "zun/shared_text.h"
#include "zun/uuid.h"

namespace zun::json {

// Reads and writes one value type; specialised below and by the record modules.
template <class T>
struct Codec;

// --- whole texts

// Reads exactly one value of T with optional whitespace around it; the texts it keeps
// go into `arena` when one is given.
template <class T>
std::expected<T, ReadError> decode(std::string_view body, TextArena* arena = nullptr) {
  Reader r(body);
  r.use_arena(arena);
  T value{};
  if (!Codec<T>::read(r, value) || !r.expect_end()) return std::unexpected(r.error());
  return value;
}

template <class T>
void encode(std::string& out, const T& value) {
  Codec<T>::write(out, value);
}

template <class T>
std::string to_json(const T& value) {
  std::string out;
  Codec<T>::write(out, value);
  return out;
}

// --- scalars

template <>
struct Codec<std::string> {
  static bool read(Reader& r, std::string& out) { return r.read_string(out, "a string"); }
  static void write(std::string& out, const std::string& v) { write_string(out, v); }
};

template <>
struct Codec<SharedText> {
  static bool read(Reader& r, SharedText& out) {
    std::string_view text;
    if (!r.read_str(text, "a string")) return false;
    out = r.arena() != nullptr ? r.arena()->place(text) : SharedText(text);
    return true;
  }
  static void write(std::string& out, const SharedText& v) { write_string(out, v); }
};

template <>
struct Codec<bool> {
  static bool read(Reader& r, bool& out) { return r.read_bool(out); }
  static void write(std::string& out, bool v) { write_bool(out, v); }
};

// Unsigned integers (u8 ... u64, and usize through `Usize`): the expected text is
// the type's name.
bool read_unsigned(Reader& r, uint64_t& out, uint64_t max, std::string_view name);
bool read_signed(Reader& r, int64_t& out, std::string_view name);

template <class U, uint64_t Max, const char* Name>
struct UnsignedCodec {
  static bool read(Reader& r, U& out) {
    uint64_t v;
    if (!read_unsigned(r, v, Max, Name)) return false;
    out = static_cast<U>(v);
    return true;
  }
  static void write(std::string& out, U v) { write_u64(out, v); }
};

inline constexpr char kU8[] = "u8";
inline constexpr char kU16[] = "u16";
inline constexpr char kU32[] = "u32";
inline constexpr char kU64[] = "u64";
inline constexpr char kUsize[] = "usize";

template <>
struct Codec<uint8_t> : UnsignedCodec<uint8_t, 0xff, kU8> {};
template <>
struct Codec<uint16_t> : UnsignedCodec<uint16_t, 0xffff, kU16> {};
template <>
struct Codec<uint32_t> : UnsignedCodec<uint32_t, 0xffffffff, kU32> {};
template <>
struct Codec<unsigned long>
    : UnsignedCodec<unsigned long, std::numeric_limits<uint64_t>::max(), kU64> {};
template <>
struct Codec<unsigned long long>
    : UnsignedCodec<unsigned long long, std::numeric_limits<uint64_t>::max(), kU64> {};
// usize fields: `json::required<json::Usize>(...)` on a std::size_t member.
using Usize = UnsignedCodec<std::size_t, std::numeric_limits<uint64_t>::max(), kUsize>;

template <class I>
struct SignedCodec {
  static bool read(Reader& r, I& out) {
    int64_t v;
    if (!read_signed(r, v, "i64")) return false;
    out = static_cast<I>(v);
    return true;
  }
  static void write(std::string& out, I v) { write_i64(out, v); }
};
template <>
struct Codec<long> : SignedCodec<long> {};
template <>
struct Codec<long long> : SignedCodec<long long> {};

template <>
struct Codec<double> {
  static bool read(Reader& r, double& out);
  static void write(std::string& out, double v) { write_f64(out, v); }
};

template <>
struct Codec<Value> {
  static bool read(Reader& r, Value& out) { return read_value(r, out); }
  static void write(std::string& out, const Value& v) { write_value(out, v); }
};

// The map from text to any value.
template <>
struct Codec<Object> {
  static bool read(Reader& r, Object& out) { return read_object(r, out); }
  static void write(std::string& out, const Object& v) { write_object(out, v); }
};

template <>
struct Codec<PackedObject> {
  static bool read(Reader& r, PackedObject& out) { return read_packed_object(r, out); }
  static void write(std::string& out, const PackedObject& v) { write_packed_object(out, v); }
};

template <>
struct Codec<Instant> {
  static bool read(Reader& r, Instant& out);
  static void write(std::string& out, const Instant& v) {
    out += '"';
    append_rfc3339(out, v);
    out += '"';
  }
};

template <>
struct Codec<Uuid> {
  static bool read(Reader& r, Uuid& out);
  static void write(std::string& out, const Uuid& v) {
    out += '"';
    v.append_to(out);
    out += '"';
  }
};

// --- wrappers, also usable around a custom element codec

template <class T, class Inner = Codec<T>>
struct OptionalCodec {
  static bool read(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      out.reset();
      return r.parse_null();
    }
    return Inner::read(r, out.emplace());
  }
  static void write(std::string& out, const std::optional<T>& v) {
    if (v)
      Inner::write(out, *v);
    else
      out += "null";
  }
};

// A list that is the whole text (a reply of thousands of records) would be moved
// whole at every doubling of its vector. After its first kListSample elements, the
// rest of the text tells about how many more follow: room is made for them at once,
// with a margin. The room is never more bytes than the text has left, so many tiny
// elements cannot claim a large block.
inline constexpr std::size_t kListSample = 32;
std::size_t estimated_list_length(std::size_t count, std::size_t text_used, std::size_t text_left,
                                  std::size_t element_size);

template <class T, class Inner = Codec<T>>
struct ListCodec {
  static bool read(Reader& r, std::vector<T>& out) {
    int c = r.peek();
    if (c != '[') {
      if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
      return r.invalid_type("a sequence");
    }
    return r.in_array([&] {
      bool first = true;
      const std::size_t start = r.offset();
      for (;;) {
        int st = r.next_element(first);
        if (st < 0) return false;
        if (st == 0) return true;
        if (out.size() == kListSample && r.depth() == 1)
          out.reserve(estimated_list_length(out.size(), r.offset() - start, r.size() - r.offset(),
                                            sizeof(T)));
        out.emplace_back();
        if (!Inner::read(r, out.back())) return false;
      }
    });
  }
  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out += ',';
      Inner::write(out, v[i]);
    }
    out += ']';
  }
};

template <class T>
struct Codec<std::optional<T>> : OptionalCodec<T> {};
template <class T>
struct Codec<std::vector<T>> : ListCodec<T> {};

// --- enumerations

// "unknown variant `<text>`, expected <list>", the list "`a`", "`a` or `b`" or "one of
// `a`, `b`, `c`"; "unknown variant `<text>`, there are no variants" when there are none.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> names);
// Reads an enumeration name (a string, expected text "variant identifier") and finds
// it among `names`; an unknown name fails after the string.
bool read_variant(Reader& r, std::span<const std::string_view> names, std::size_t& index);

// The slot of a name table where the search for `t` starts: a hash of its length and
// three of its bytes, in `slot_bits` bits.
constexpr std::size_t name_slot(std::string_view t, std::size_t slot_bits) {
  if (t.empty()) return 0;
  auto at = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(t[i])); };
  const uint32_t key = static_cast<uint32_t>(t.size()) * 31 + at(0) * 7 + at(t.size() / 2) * 3 +
                       at(t.size() - 1) * 131;
  return (key * 0x9E3779B1u) >> (32 - slot_bits);
}

// A name table as the reading in place sees it, whatever its size.
struct NameIndex {
  std::span<const std::string_view> names;
  std::span<const std::array<char, 16>> padded;  // the names' first 16 bytes, zeros after
  std::span<const uint8_t> slots;                // 0, or the index of a name plus one
  std::size_t slot_bits;
  std::size_t longest;
};

// At a `"`: the name that the string is, read and consumed, its index in `index`; false,
// with nothing consumed, for a string that is not one of the names as it stands (an
// escape, another text), which the caller then reads the general way.
bool read_name_in_place(Reader& r, const NameIndex& names, std::size_t& index);

// The names of an enumeration with a small hash index, built at compile time. A name
// read by the thousand (a device's model) is found in place in one comparison, where
// reading the string and comparing it with each name before it costs about 8% of a
// device list's decode.
template <std::size_t N>
class NameTable {
 public:
  constexpr explicit NameTable(const std::array<std::string_view, N>& names) : names_(names) {
    for (std::size_t i = 0; i < N; ++i) {
      longest_ = std::max(longest_, names[i].size());
      for (std::size_t k = 0; k < names[i].size() && k < 16; ++k) padded_[i][k] = names[i][k];
      std::size_t at = name_slot(names[i], kSlotBits);
      while (slots_[at] != 0) at = (at + 1) % kSlots;
      slots_[at] = static_cast<uint8_t>(i + 1);
    }
  }

  std::span<const std::string_view> names() const { return names_; }
  NameIndex index() const { return {names_, padded_, slots_, kSlotBits, longest_}; }

 private:
  // Always a free slot left, so that a search for an unknown text ends.
  static constexpr std::size_t kSlots = N < 16 ? 32 : 128;
  static constexpr std::size_t kSlotBits = N < 16 ? 5 : 7;
  static_assert(N < 100, "a name table holds fewer than 100 names");

  std::array<std::string_view, N> names_;
  std::array<uint8_t, kSlots> slots_{};
  std::size_t longest_ = 0;
  std::array<std::array<char, 16>, N> padded_{};
};

template <std::size_t N>
bool read_variant(Reader& r, const NameTable<N>& table, std::size_t& index) {
  if (r.peek() == '"' && read_name_in_place(r, table.index(), index)) return true;
  // Anything else takes the general way, which gives every error.
  return read_variant(r, table.names(), index);
}

template <class... S>
constexpr std::array<std::string_view, sizeof...(S)> enum_texts(S... texts) {
  return {std::string_view(texts)...};
}

template <class E>
concept PlainEnum = std::is_enum_v<E> && requires {
  json_enum(std::type_identity<E>{});
};

template <PlainEnum E>
const auto& enum_names() {
  static constexpr auto names = json_enum(std::type_identity<E>{});
  return names;
}

template <PlainEnum E>
std::string_view enum_text(E e) {
  return enum_names<E>()[static_cast<std::size_t>(e)];
}

template <PlainEnum E>
const auto& enum_table() {
  static constexpr NameTable table(json_enum(std::type_identity<E>{}));
  return table;
}

// A value without data: "text", or {"text": null}.
template <std::size_t N>
bool read_plain_enum(Reader& r, const NameTable<N>& names, std::size_t& index) {
  int c = r.peek();
  if (c == '"') return read_variant(r, names, index);
  if (c == '{')
    return r.in_enum_object(
        [&] { return read_variant(r, names, index) && r.parse_colon() && r.read_unit(); });
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

template <PlainEnum E>
struct Codec<E> {
  static bool read(Reader& r, E& out) {
    std::size_t index;
    if (!read_plain_enum(r, enum_table<E>(), index)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static void write(std::string& out, E v) { write_string(out, enum_text(v)); }
};

// --- records

enum class FieldKind : uint8_t { required, optional, defaulted };

template <class R, class M, class C>
struct Field {
  using Record = R;
  using Member = M;
  using Coder = C;

  std::string_view key;
  M R::*member;
  FieldKind kind;
  M fallback{};
  bool (*omit)(const M&) = nullptr;

  Field omit_if(bool (*pred)(const M&)) const {
    Field f = *this;
    f.omit = pred;
    return f;
  }
};

template <class M>
bool is_empty(const M& m) {
  return m.empty();
}

template <class C = void, class R, class M>
Field<R, M, std::conditional_t<std::is_void_v<C>, Codec<M>, C>> required(std::string_view key,
                                                                         M R::*member) {
  return {key, member, FieldKind::required};
}

template <class C = void, class R, class M>
Field<R, M, std::conditional_t<std::is_void_v<C>, Codec<M>, C>> optional(std::string_view key,
                                                                         M R::*member) {
  return {key, member, FieldKind::optional};
}

template <class C = void, class R, class M>
Field<R, M, std::conditional_t<std::is_void_v<C>, Codec<M>, C>> defaulted(
    std::string_view key, M R::*member, std::type_identity_t<M> fallback = M{}) {
  return {key, member, FieldKind::defaulted, std::move(fallback)};
}

template <class R, class... F>
struct RecordDecl {
  std::string_view name;
  std::tuple<F...> fields;
  std::array<std::string_view, sizeof...(F)> keys;
  // Each member's head as a compact text has it after the member before: `,"key":`
  // (empty for a key with a character that a text would have to escape).
  std::array<std::string, sizeof...(F)> heads;
};

// `"key"`, or "" when the key holds a quotation mark, a back-slash or a control byte.
std::string quoted_key(std::string_view key);

template <class R, class... F>
RecordDecl<R, F...> record(std::string_view name, F... fields) {
  static_assert((std::is_same_v<typename F::Record, R> && ...), "fields of another record");
  static_assert(sizeof...(F) <= 64, "a record holds at most 64 fields");
  std::array<std::string_view, sizeof...(F)> keys{fields.key...};
  std::array<std::string, sizeof...(F)> heads{quoted_key(fields.key)...};
  for (std::string& head : heads)
    if (!head.empty()) head = "," + head + ":";
  return {name, std::tuple<F...>(std::move(fields)...), keys, std::move(heads)};
}

template <class R>
concept DeclaredRecord = requires {
  json_record(std::type_identity<R>{});
};

// "invalid length <index>, expected <name> with <count> elements" ("element" for one).
std::string invalid_length(std::size_t index, std::string_view name, std::size_t count);

template <class R>
struct RecordCodec {
  using Decl = std::remove_cvref_t<decltype(json_record(std::type_identity<R>{}))>;
  using Fields = decltype(Decl::fields);
  static constexpr std::size_t N = std::tuple_size_v<Fields>;

  static const Decl& declaration() {
    static const Decl s = json_record(std::type_identity<R>{});
    return s;
  }

  static bool read(Reader& r, R& out) {
    const Decl& s = declaration();
    int c = r.peek();
    if (c == '{') return r.in_object([&] { return read_object_form(r, out, s); });
    if (c == '[') return r.in_array([&] { return read_array_form(r, out, s); });
    if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
    return r.invalid_type(s.name);
  }

  static void write(std::string& out, const R& v) {
    const Decl& s = declaration();
    out += '{';
    bool first = true;
    std::apply([&](const auto&... f) { (write_field(out, v, f, first), ...); }, s.fields);
    out += '}';
  }

 private:
  template <class F>
  static void write_field(std::string& out, const R& v, const F& f, bool& first) {
    const auto& m = v.*(f.member);
    if (f.omit != nullptr && f.omit(m)) return;
    if (!first) out += ',';
    first = false;
    out += '"';
    out += f.key;
    out += "\":";
    F::Coder::write(out, m);
  }

  template <std::size_t I>
  static bool read_field(Reader& r, R& out, const Decl& s) {
    const auto& f = std::get<I>(s.fields);
    using F = std::tuple_element_t<I, Fields>;
    return F::Coder::read(r, out.*(f.member));
  }

  using ReadFn = bool (*)(Reader&, R&, const Decl&);
  static constexpr std::array<ReadFn, N> kReaders =
      []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<ReadFn, N>{&read_field<I>...};
  }
  (std::make_index_sequence<N>{});

  static int find(const Decl& s, std::string_view key, std::size_t hint) {
    // Servers send keys in declaration order, so the field after the last one
    // matched is tried first.
    if (hint < N && s.keys[hint] == key) return static_cast<int>(hint);
    for (std::size_t i = 0; i < N; ++i)
      if (s.keys[i] == key) return static_cast<int>(i);
    return -1;
  }

  // A field without a value from the input: its default, none, or the failure.
  template <class F>
  static bool fill_missing(Reader& r, R& out, const F& f) {
    switch (f.kind) {
      case FieldKind::defaulted:
        out.*(f.member) = f.fallback;
        return true;
      case FieldKind::optional:
        out.*(f.member) = typename F::Member{};
        return true;
      case FieldKind::required:
        break;
    }
    std::string msg = "missing field `";
    msg += f.key;
    msg += '`';
    return r.fail_unplaced(std::move(msg));
  }

  // The members in declaration order, each head right where the last value ended, as
  // servers send them: one comparison finds the key, its comma and its colon, and the
  // field's reader is called directly (about a fifth of a device list's decode). The first member
  // that is not the next field (an absent field, another order, whitespace, an undeclared key, the
  // end) leaves the rest to the general loop, in the state that the general loop would have
  // reached.
  template <std::size_t I>
  [[gnu::always_inline]] static int read_in_order(Reader& r, R& out, const Decl& s) {
    const std::string& head = s.heads[I];
    if (head.empty()) return 0;
    const std::string_view text =
        I == 0 ? std::string_view(head).substr(1) : std::string_view(head);
    if (!r.take_bytes(text)) return 0;
    return read_field<I>(r, out, s) ? 1 : -1;
  }

  static bool read_object_form(Reader& r, R& out, const Decl& s) {
    std::size_t hint = 0;  // the fields read in order
    int st = 1;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (((st = read_in_order<I>(r, out, s)) == 1 && (++hint, true)) && ...);
    }
    (std::make_index_sequence<N>{});
    if (st < 0) return false;
    uint64_t seen = hint == 64 ? ~uint64_t{0} : (uint64_t{1} << hint) - 1;
    bool first = hint == 0;
    for (;;) {
      std::string_view key;
      const int next = r.next_key(first, key);
      if (next < 0) return false;
      if (next == 0) break;
      const int i = find(s, key, hint);
      if (i < 0) {
        if (!r.parse_colon() || !r.skip_value()) return false;
        continue;
      }
      uint64_t bit = uint64_t{1} << i;
      if ((seen & bit) != 0) {
        std::string msg = "duplicate field `";
        msg += s.keys[static_cast<std::size_t>(i)];
        msg += '`';
        // Placed right after the repeated key: its colon and value are never read.
        return r.fail(std::move(msg));
      }
      if (!r.parse_colon() || !kReaders[static_cast<std::size_t>(i)](r, out, s)) return false;
      seen |= bit;
      hint = static_cast<std::size_t>(i) + 1;
    }
    constexpr uint64_t kAll = N == 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1;
    if (seen == kAll) return true;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (((seen >> I) & 1 ? true : fill_missing(r, out, std::get<I>(s.fields))) && ...);
    }
    (std::make_index_sequence<N>{});
  }

  static bool read_array_form(Reader& r, R& out, const Decl& s) {
    bool first = true;
    bool ended = false;
    auto step = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      const auto& f = std::get<I>(s.fields);
      if (!ended) {
        int st = r.next_element(first);
        if (st < 0) return false;
        if (st == 1) return read_field<I>(r, out, s);
        ended = true;
      }
      if (f.kind == FieldKind::defaulted) {
        out.*(f.member) = f.fallback;
        return true;
      }
      return r.fail_unplaced(invalid_length(I, s.name, N));
    };
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (step(std::integral_constant<std::size_t, I>{}) && ...);
    }
    (std::make_index_sequence<N>{});
  }
};

template <DeclaredRecord R>
struct Codec<R> : RecordCodec<R> {};

}  // namespace zun::json
