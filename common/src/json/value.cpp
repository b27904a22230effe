#include "zun/json/value.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "zun/json/writer.h"

namespace zun::json {

namespace {
// Past this many members an object builds a key index instead of scanning.
constexpr std::size_t kIndexFrom = 24;
}  // namespace

Object::Object(const Object& other) : members_(other.members_) {
  if (other.index_)
    index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
}

Object& Object::operator=(const Object& other) {
  if (this != &other) {
    members_ = other.members_;
    index_.reset();
    if (other.index_)
      index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.index_);
  }
  return *this;
}

Object::~Object() = default;

const Member* Object::begin() const {
  return members_.data();
}
const Member* Object::end() const {
  return members_.data() + members_.size();
}
Member* Object::begin() {
  return members_.data();
}
Member* Object::end() {
  return members_.data() + members_.size();
}

const Value* Object::find(std::string_view key) const {
  if (index_) {
    auto it = index_->find(std::string(key));
    return it == index_->end() ? nullptr : &members_[it->second].value;
  }
  for (const Member& m : members_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Value& Object::set(std::string key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  append_new(std::move(key), std::move(value));
  return members_.back().value;
}

void Object::append_new(std::string key, Value value) {
  if (index_) {
    index_->emplace(key, members_.size());
  } else if (members_.size() + 1 >= kIndexFrom) {
    index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t i = 0; i < members_.size(); ++i) index_->emplace(members_[i].key, i);
    index_->emplace(key, members_.size());
  }
  members_.emplace_back(std::move(key), std::move(value));
}

bool Object::erase(std::string_view key) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->key == key) {
      members_.erase(it);
      index_.reset();
      if (members_.size() >= kIndexFrom) {
        index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < members_.size(); ++i) index_->emplace(members_[i].key, i);
      }
      return true;
    }
  }
  return false;
}

bool Object::operator==(const Object& other) const {
  return members_ == other.members_;
}

bool Value::operator==(const Value& other) const {
  return v_ == other.v_;
}

// Most objects read are small (a device's metadata). Their first kGathered members are
// held on the stack and moved into the object at its exact size: one allocation
// instead of one per doubling. A longer object spills there and grows as usual.
constexpr std::size_t kGathered = 8;

static bool read_members(Reader& r, Object& out) {
  std::array<Member, kGathered> gathered;
  std::size_t held = 0;
  bool spilled = false;
  // The members go in through set() in reading order, so a repeated key still keeps
  // its first place and its last value.
  auto spill = [&] {
    out.reserve(out.size() + held);
    for (std::size_t i = 0; i < held; ++i)
      out.set(std::move(gathered[i].key), std::move(gathered[i].value));
    spilled = true;
  };
  return r.in_object([&] {
    bool first = true;
    std::string_view key;
    for (;;) {
      int st = r.next_key(first, key);
      if (st < 0) return false;
      if (st == 0) {
        if (!spilled) spill();
        return true;
      }
      if (!spilled && held < kGathered) {
        // The key view stays valid up to the next string read, past the colon.
        Member& m = gathered[held++];
        m.key.assign(key);
        if (!r.parse_colon() || !read_value(r, m.value)) return false;
        continue;
      }
      if (!spilled) spill();
      std::string k(key);
      if (!r.parse_colon()) return false;
      Value v;
      if (!read_value(r, v)) return false;
      out.set(std::move(k), std::move(v));
    }
  });
}

bool read_value(Reader& r, Value& out) {
  // Each kind is built in place in `out`, so that a string, array or object is never
  // moved from a temporary.
  int c = r.peek();
  switch (c) {
    case 'n':
      out.v_.emplace<std::monostate>();
      return r.parse_null();
    case 't':
      out.v_.emplace<bool>(true);
      return r.parse_literal("true");
    case 'f':
      out.v_.emplace<bool>(false);
      return r.parse_literal("false");
    case '"':
      return r.parse_string(out.v_.emplace<std::string>());
    case '[': {
      Value::Array& items = out.v_.emplace<Value::Array>();
      return r.in_array([&] {
        bool first = true;
        for (;;) {
          int st = r.next_element(first);
          if (st < 0) return false;
          if (st == 0) return true;
          items.emplace_back();
          if (!read_value(r, items.back())) return false;
        }
      });
    }
    case '{':
      return read_members(r, out.v_.emplace<Object>());
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    if (!r.parse_number(n)) return false;
    switch (n.kind) {
      case Number::Kind::unsigned_integer:
        out.v_.emplace<uint64_t>(n.u);
        break;
      case Number::Kind::negative_integer:
        out.v_.emplace<int64_t>(n.i);
        break;
      case Number::Kind::floating:
        out.v_.emplace<double>(n.f);
        break;
    }
    return true;
  }
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

bool check_value(Reader& r) {
  int c = r.peek();
  switch (c) {
    case 'n':
      return r.parse_null();
    case 't':
      return r.parse_literal("true");
    case 'f':
      return r.parse_literal("false");
    case '"': {
      std::string_view text;
      return r.parse_string_view(text);
    }
    case '[':
      return r.each_element([&] { return check_value(r); });
    case '{':
      return r.each_member([&](std::string_view) { return check_value(r); });
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    return r.parse_number(n);
  }
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

bool read_object(Reader& r, Object& out) {
  int c = r.peek();
  if (c == '{') return read_members(r, out);
  if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
  return r.invalid_type("a map");
}

// --- packed objects
//
// The bytes of a packed value: a tag byte, then for numbers their 8 bytes, for a string
// its length (4 bytes) and its bytes, for an array or object its count and the length
// of its content (4 bytes each) and the content; an object's members are each a key
// (length and bytes) and a value. Numbers in the machine's own byte order: the bytes
// never leave the process. A block is an object's bytes from its count on.

namespace {

enum Tag : char {
  kNullTag,
  kFalseTag,
  kTrueTag,
  kUnsignedTag,
  kNegativeTag,
  kFloatingTag,
  kStringTag,
  kArrayTag,
  kObjectTag,
};

// An encoded value is at most 9 bytes for every input byte it comes from (a one-digit
// number), so the lengths of 4 bytes hold every value of a text up to this size; a
// larger text is read into an Object instead.
constexpr std::size_t kPackableText = UINT32_MAX / 9;

// The bytes of the map being packed. A plain growing buffer: a map is many small writes
// (a tag, a length, a short text), which are then stores rather than calls.
class PackBuffer {
 public:
  PackBuffer() = default;
  PackBuffer(const PackBuffer&) = delete;
  PackBuffer& operator=(const PackBuffer&) = delete;
  ~PackBuffer() { std::free(data_); }

  std::size_t size() const { return static_cast<std::size_t>(at_ - data_); }
  std::size_t capacity() const { return static_cast<std::size_t>(end_ - data_); }
  const char* data() const { return data_; }
  std::string_view view() const { return {data_, size()}; }
  void clear() { at_ = data_; }
  void let_go() {
    std::free(std::exchange(data_, nullptr));
    at_ = end_ = nullptr;
  }
  // Drops the bytes from `n` on.
  void cut(std::size_t n) { at_ = data_ + n; }

  void add(char c) {
    *room(1) = c;
    ++at_;
  }
  template <class T>
  void put(T v) {
    std::memcpy(room(sizeof v), &v, sizeof v);
    at_ += sizeof v;
  }
  template <class T>
  void put_at(std::size_t at, T v) {
    std::memcpy(data_ + at, &v, sizeof v);
  }
  // The text's length and bytes (a key), after a tag byte (a string value).
  void put_text(std::string_view text) { put_text(text, room(sizeof(uint32_t) + text.size())); }
  void put_text(char tag, std::string_view text) {
    char* p = room(1 + sizeof(uint32_t) + text.size());
    *p = tag;
    put_text(text, p + 1);
  }
  // The `n` bytes at `at` replaced by `bytes` (which must not lie in the buffer).
  void replace(std::size_t at, std::size_t n, std::string_view bytes) {
    const std::size_t tail = size() - at - n;
    if (bytes.size() > n) room(bytes.size() - n);
    std::memmove(data_ + at + bytes.size(), data_ + at + n, tail);
    std::memcpy(data_ + at, bytes.data(), bytes.size());
    at_ = data_ + at + bytes.size() + tail;
  }

 private:
  void put_text(std::string_view text, char* p) {
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(p, &n, sizeof n);
    copy_bytes(p + sizeof n, text.data(), n);
    at_ = p + sizeof n + n;
  }
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]]
      grow(n);
    return at_;
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t used = size();
    const std::size_t want = std::max<std::size_t>({256, capacity() * 2, used + n});
    char* bigger = static_cast<char*>(std::realloc(data_, want));
    if (bigger == nullptr) throw std::bad_alloc();
    data_ = bigger;
    at_ = bigger + used;
    end_ = bigger + want;
  }

  char* data_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

template <class T>
T take(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  p += sizeof(T);
  return v;
}

std::string_view take_text(const char*& p) {
  const auto n = take<uint32_t>(p);
  std::string_view text(p, n);
  p += n;
  return text;
}

// The members of one object while it is packed, to find a repeated key among them: a
// scan over the first ones, a key index past kIndexFrom members (as an Object has).
class PackedKeys {
 public:
  struct Entry {
    std::size_t key_at;  // where the member (its key length) starts in the buffer
    std::size_t value_at;
  };

  explicit PackedKeys(const PackBuffer& buffer) : b_(buffer) {}

  std::size_t size() const { return size_; }
  Entry& operator[](std::size_t i) { return i < kInline ? inline_[i] : more_[i - kInline]; }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t find(std::string_view key) {
    if (index_) {
      auto it = index_->find(std::string(key));
      return it == index_->end() ? npos : it->second;
    }
    // Most keys are new: when no key seen so far shares the new one's mark, none is it.
    if ((seen_marks_ & mark_of(key)) == 0) return npos;
    for (std::size_t i = 0; i < size_; ++i)
      if (same_text(key_of((*this)[i]), key)) return i;
    return npos;
  }

  void add(Entry e) {
    seen_marks_ |= mark_of(key_of(e));
    if (size_ < kInline)
      inline_[size_] = e;
    else
      more_.push_back(e);
    ++size_;
    if (index_) {
      index_->emplace(key_of(e), size_ - 1);
    } else if (size_ == kIndexFrom) {
      index_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      for (std::size_t i = 0; i < size_; ++i) index_->emplace(key_of((*this)[i]), i);
    }
  }

 private:
  static constexpr std::size_t kInline = 16;

  // One of 64 bits, from the key's length and its first and last bytes.
  static uint64_t mark_of(std::string_view key) {
    const unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
    const unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return uint64_t{1} << ((key.size() * 7 + first * 3 + last) & 63);
  }

  std::string_view key_of(const Entry& e) const {
    uint32_t n;
    std::memcpy(&n, b_.data() + e.key_at, sizeof n);
    return std::string_view(b_.data() + e.key_at + sizeof n, n);
  }

  const PackBuffer& b_;
  std::array<Entry, kInline> inline_;
  std::vector<Entry> more_;
  std::size_t size_ = 0;
  uint64_t seen_marks_ = 0;
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

bool pack_value(Reader& r, PackBuffer& b);

// The members of an object, at its `{` (already peeked): the count and the length of
// the content, then the members. The same reading calls as read_members, so the same
// errors at the same points; a repeated key keeps its first place and its last value.
bool pack_members(Reader& r, PackBuffer& b) {
  const std::size_t head = b.size();
  b.put<uint64_t>(0);  // the count and the length, filled in at the end
  PackedKeys keys(b);
  const bool ok = r.in_object([&] {
    bool first = true;
    std::string_view key;
    for (;;) {
      const int st = r.next_key(first, key);
      if (st < 0) return false;
      if (st == 0) return true;
      // The key view lasts only up to the next string read, so the key is copied first.
      const std::size_t key_at = b.size();
      b.put_text(key);
      if (!r.parse_colon()) return false;
      const std::size_t value_at = b.size();
      if (!pack_value(r, b)) return false;
      const std::size_t again =
          keys.find(std::string_view(b.data() + key_at + sizeof(uint32_t), key.size()));
      if (again == PackedKeys::npos) [[likely]] {
        keys.add({key_at, value_at});
        continue;
      }
      // The new value replaces the earlier one in its place; the members after it move.
      PackedKeys::Entry& earlier = keys[again];
      const std::size_t earlier_end = again + 1 < keys.size() ? keys[again + 1].key_at : key_at;
      const std::string value(b.view().substr(value_at));
      b.cut(key_at);
      b.replace(earlier.value_at, earlier_end - earlier.value_at, value);
      const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(value.size()) -
                                   static_cast<std::ptrdiff_t>(earlier_end - earlier.value_at);
      for (std::size_t i = again + 1; i < keys.size(); ++i) {
        PackedKeys::Entry& e = keys[i];
        e.key_at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.key_at) + shift);
        e.value_at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.value_at) + shift);
      }
    }
  });
  if (!ok) return false;
  b.put_at(head, static_cast<uint32_t>(keys.size()));
  b.put_at(head + sizeof(uint32_t), static_cast<uint32_t>(b.size() - head - 2 * sizeof(uint32_t)));
  return true;
}

// One value, by the same reading calls as read_value.
bool pack_value(Reader& r, PackBuffer& b) {
  const int c = r.peek();
  switch (c) {
    case 'n':
      b.add(kNullTag);
      return r.parse_null();
    case 't':
      b.add(kTrueTag);
      return r.parse_literal("true");
    case 'f':
      b.add(kFalseTag);
      return r.parse_literal("false");
    case '"': {
      std::string_view text;
      if (!r.parse_string_view(text)) return false;
      b.put_text(kStringTag, text);
      return true;
    }
    case '[': {
      b.add(kArrayTag);
      const std::size_t head = b.size();
      b.put<uint64_t>(0);
      uint32_t count = 0;
      const bool ok = r.in_array([&] {
        bool first = true;
        for (;;) {
          const int st = r.next_element(first);
          if (st < 0) return false;
          if (st == 0) return true;
          if (!pack_value(r, b)) return false;
          ++count;
        }
      });
      if (!ok) return false;
      b.put_at(head, count);
      b.put_at(head + sizeof(uint32_t),
               static_cast<uint32_t>(b.size() - head - 2 * sizeof(uint32_t)));
      return true;
    }
    case '{':
      b.add(kObjectTag);
      return pack_members(r, b);
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    if (!r.parse_number(n)) return false;
    switch (n.kind) {
      case Number::Kind::unsigned_integer:
        b.add(kUnsignedTag);
        b.put(n.u);
        break;
      case Number::Kind::negative_integer:
        b.add(kNegativeTag);
        b.put(n.i);
        break;
      case Number::Kind::floating:
        b.add(kFloatingTag);
        b.put(n.f);
        break;
    }
    return true;
  }
  return r.fail_next(c == Reader::kEnd ? "EOF while parsing a value" : "expected value");
}

}  // namespace

Value PackedObject::unpack_value(const char*& p) {
  switch (static_cast<Tag>(*p++)) {
    case kNullTag:
      return Value();
    case kFalseTag:
      return Value(false);
    case kTrueTag:
      return Value(true);
    case kUnsignedTag:
      return Value(take<uint64_t>(p));
    case kNegativeTag:
      return Value(take<int64_t>(p));
    case kFloatingTag:
      return Value(take<double>(p));
    case kStringTag:
      return Value(take_text(p));
    case kArrayTag: {
      const auto count = take<uint32_t>(p);
      p += sizeof(uint32_t);
      Value::Array items;
      items.reserve(count);
      for (uint32_t i = 0; i < count; ++i) items.push_back(unpack_value(p));
      return Value(std::move(items));
    }
    case kObjectTag: {
      Object o;
      unpack_members(p, o);
      return Value(std::move(o));
    }
  }
  return Value();
}

namespace {

void write_packed_value(std::string& out, const char*& p);

void write_packed_members(std::string& out, const char*& p) {
  const auto count = take<uint32_t>(p);
  p += sizeof(uint32_t);
  out += '{';
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    write_string(out, take_text(p));
    out += ':';
    write_packed_value(out, p);
  }
  out += '}';
}

void write_packed_value(std::string& out, const char*& p) {
  switch (static_cast<Tag>(*p++)) {
    case kNullTag:
      out += "null";
      return;
    case kFalseTag:
      write_bool(out, false);
      return;
    case kTrueTag:
      write_bool(out, true);
      return;
    case kUnsignedTag:
      write_u64(out, take<uint64_t>(p));
      return;
    case kNegativeTag:
      write_i64(out, take<int64_t>(p));
      return;
    case kFloatingTag:
      write_f64(out, take<double>(p));
      return;
    case kStringTag:
      write_string(out, take_text(p));
      return;
    case kArrayTag: {
      const auto count = take<uint32_t>(p);
      p += sizeof(uint32_t);
      out += '[';
      for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) out += ',';
        write_packed_value(out, p);
      }
      out += ']';
      return;
    }
    case kObjectTag:
      write_packed_members(out, p);
      return;
  }
}

}  // namespace

void write_object(std::string& out, const Object& o) {
  out += '{';
  bool first = true;
  for (const Member& m : o) {
    if (!first) out += ',';
    first = false;
    write_string(out, m.key);
    out += ':';
    write_value(out, m.value);
  }
  out += '}';
}

void write_value(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::null:
      out += "null";
      return;
    case Value::Type::boolean:
      write_bool(out, *v.as_bool());
      return;
    case Value::Type::unsigned_integer:
      write_u64(out, *v.as_u64());
      return;
    case Value::Type::negative_integer:
      write_i64(out, *v.as_negative());
      return;
    case Value::Type::floating:
      write_f64(out, *v.as_double());
      return;
    case Value::Type::string:
      write_string(out, *v.as_string());
      return;
    case Value::Type::array: {
      out += '[';
      bool first = true;
      for (const Value& e : *v.as_array()) {
        if (!first) out += ',';
        first = false;
        write_value(out, e);
      }
      out += ']';
      return;
    }
    case Value::Type::object:
      write_object(out, *v.as_object());
      return;
  }
}

void PackedObject::unpack_members(const char*& p, Object& out) {
  const auto count = take<uint32_t>(p);
  p += sizeof(uint32_t);
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string key(take_text(p));
    out.append_new(std::move(key), unpack_value(p));
  }
}

namespace {

// The packed bytes of an object from its count on: count, content length, members.
uint32_t packed_count(const SharedText& bytes) {
  if (bytes.empty()) return 0;
  uint32_t count;
  std::memcpy(&count, bytes.data(), sizeof count);
  return count;
}

}  // namespace

PackedObject::PackedObject(Object object) {
  if (!object.empty()) object_.store(new Object(std::move(object)), std::memory_order_relaxed);
}

PackedObject::PackedObject(const PackedObject& other) : bytes_(other.bytes_) {
  if (bytes_.empty())
    if (const Object* o = other.object_.load(std::memory_order_acquire))
      object_.store(new Object(*o), std::memory_order_relaxed);
}

PackedObject::PackedObject(PackedObject&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      object_(other.object_.exchange(nullptr, std::memory_order_relaxed)) {}

PackedObject& PackedObject::operator=(const PackedObject& other) {
  // An empty map given to an empty field (a record's missing metadata) copies nothing.
  const bool both_empty = bytes_.empty() && other.bytes_.empty() &&
                          object_.load(std::memory_order_relaxed) == nullptr &&
                          other.object_.load(std::memory_order_acquire) == nullptr;
  if (this != &other && !both_empty) *this = PackedObject(other);
  return *this;
}

PackedObject& PackedObject::operator=(PackedObject&& other) noexcept {
  if (this != &other) {
    delete object_.exchange(other.object_.exchange(nullptr, std::memory_order_relaxed),
                            std::memory_order_relaxed);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

PackedObject::~PackedObject() {
  delete object_.load(std::memory_order_relaxed);
}

std::size_t PackedObject::size() const {
  if (!bytes_.empty()) return packed_count(bytes_);
  const Object* o = object_.load(std::memory_order_acquire);
  return o != nullptr ? o->size() : 0;
}

const Object& PackedObject::object() const {
  if (const Object* o = object_.load(std::memory_order_acquire)) return *o;
  if (bytes_.empty()) {
    static const Object kEmpty;
    return kEmpty;
  }
  auto built = std::make_unique<Object>();
  const char* p = bytes_.data();
  unpack_members(p, *built);
  // Two threads may build at once; the first one stored is kept.
  Object* stored = nullptr;
  if (object_.compare_exchange_strong(stored, built.get(), std::memory_order_acq_rel,
                                      std::memory_order_acquire))
    return *built.release();
  return *stored;
}

Object& PackedObject::object() {
  Object* o = object_.load(std::memory_order_relaxed);
  if (o == nullptr) {
    o = new Object();
    if (!bytes_.empty()) {
      const char* p = bytes_.data();
      unpack_members(p, *o);
    }
    object_.store(o, std::memory_order_relaxed);
  }
  bytes_ = SharedText();
  return *o;
}

bool PackedObject::operator==(const PackedObject& other) const {
  // Equal bytes are equal members; unequal bytes may still be (0.0 and -0.0).
  if (!bytes_.empty() && bytes_ == other.bytes_) return true;
  return object() == other.object();
}

bool read_packed_object(Reader& r, PackedObject& out) {
  const int c = r.peek();
  if (c != '{') {
    if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
    return r.invalid_type("a map");
  }
  if (r.size() > kPackableText) {
    Object o;
    if (!read_members(r, o)) return false;
    out = PackedObject(std::move(o));
    return true;
  }
  // One buffer per thread for the bytes of the map being read, so that a map costs
  // only its own block (or its place in the reader's arena); a large one is not kept.
  static thread_local PackBuffer buffer;
  buffer.clear();
  if (!pack_members(r, buffer)) return false;
  uint32_t count;
  std::memcpy(&count, buffer.data(), sizeof count);
  SharedText bytes;
  if (count != 0)
    bytes = r.arena() != nullptr ? r.arena()->place(buffer.view()) : SharedText(buffer.view());
  if (out.bytes_.empty() && !out.object_.load(std::memory_order_relaxed))
    out.bytes_ = std::move(bytes);  // a fresh record's field: nothing to let go
  else
    out = PackedObject(std::move(bytes));
  if (buffer.capacity() > (std::size_t{1} << 16)) buffer.let_go();
  return true;
}

void write_packed_object(std::string& out, const PackedObject& o) {
  if (o.bytes_.empty()) {
    write_object(out, o.object());
    return;
  }
  const char* p = o.bytes_.data();
  write_packed_members(out, p);
}

}  // namespace zun::json
