// Any JSON value as a small ordered tree: the free-form parts of records (a device's
// metadata, a journal entry's details) and whole input files of the batch imports.
// An object keeps its members in the order first read or inserted; setting a key that
// is already there keeps its place and replaces its value. Integers that fit 64 bits
// stay integers (unsigned, or signed when negative); every other number is a double.
//
// `PackedObject` is the same map held as the text it was read from, for the free-form
// map of a record that arrives by the thousand in one reply and is mostly carried
// along rather than looked into (a device's metadata): checked, then kept as one text
// (in a reply read with a text arena, a place in a shared block) instead of a tree
// with a block per member text, list and table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zun/json/reader.h"
#include "zun/shared_text.h"

namespace zun::json {

class Value;
struct Member;

// Ordered members with unique keys.
class Object {
 public:
  Object() = default;
  Object(const Object& other);
  Object(Object&&) noexcept = default;
  Object& operator=(const Object& other);
  Object& operator=(Object&&) noexcept = default;
  ~Object();

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  // Room for `n` members in all, so that filling a known number allocates once.
  void reserve(std::size_t n) { members_.reserve(n); }
  const Member* begin() const;
  const Member* end() const;
  Member* begin();
  Member* end();

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Inserts at the end, or replaces the value of an existing key in its place.
  Value& set(std::string key, Value value);
  // Removes a key; false when it was not there.
  bool erase(std::string_view key);

  bool operator==(const Object& other) const;

 private:
  friend class PackedObject;
  // Appends a key known not to be there yet (the members of a packed object).
  void append_new(std::string key, Value value);

  std::vector<Member> members_;
  // Key positions, built only for large objects so that reading stays linear.
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

class Value {
 public:
  using Array = std::vector<Value>;
  enum class Type : uint8_t {
    null,
    boolean,
    unsigned_integer,
    negative_integer,
    floating,
    string,
    array,
    object
  };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int v) : Value(static_cast<int64_t>(v)) {}
  Value(int64_t v) {
    if (v < 0)
      v_ = v;
    else
      v_ = static_cast<uint64_t>(v);
  }
  Value(uint64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::null; }
  bool is_bool() const { return type() == Type::boolean; }
  bool is_string() const { return type() == Type::string; }
  bool is_array() const { return type() == Type::array; }
  bool is_object() const { return type() == Type::object; }
  bool is_number() const {
    return type() == Type::unsigned_integer || type() == Type::negative_integer ||
           type() == Type::floating;
  }

  // Accessors return nullptr for a value of another type.
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }
  const uint64_t* as_u64() const { return std::get_if<uint64_t>(&v_); }
  const int64_t* as_negative() const { return std::get_if<int64_t>(&v_); }
  const double* as_double() const { return std::get_if<double>(&v_); }

  bool operator==(const Value& other) const;

 private:
  // The reader builds values in place rather than through a temporary.
  friend bool read_value(Reader& r, Value& out);

  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object> v_;
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// An object that keeps the text its members were read from. Every look inside (the
// members, a key's value, the size) reads them from that text again and keeps nothing,
// so reading never changes the object and threads may read one object at once;
// emptiness needs no reading. Changing it (reserve, set, erase) lets the text go and
// keeps an Object instead. Reading, writing, comparing and copying give what an Object
// read from the same text gives; a copy or a moved-to object shares the text, which
// stays valid after the original goes.
class PackedObject {
 public:
  PackedObject() = default;
  PackedObject(Object object);
  PackedObject(const PackedObject& other);
  PackedObject(PackedObject&& other) noexcept;
  PackedObject& operator=(const PackedObject& other);
  PackedObject& operator=(PackedObject&& other) noexcept;
  ~PackedObject();

  std::size_t size() const { return object().size(); }
  bool empty() const;
  // The members, read from the text (or copied from the Object held).
  Object object() const;
  // The value of `key`, read as object() reads, or none.
  std::optional<Value> find(std::string_view key) const;

  void reserve(std::size_t n) { held().reserve(n); }
  Value& set(std::string key, Value value) { return held().set(std::move(key), std::move(value)); }
  bool erase(std::string_view key) { return held().erase(key); }

  bool operator==(const PackedObject& other) const;

 private:
  explicit PackedObject(SharedText text) : text_(std::move(text)) {}
  friend bool read_packed_object(Reader& r, PackedObject& out);
  friend void write_packed_object(std::string& out, const PackedObject& o);
  // The members as an Object held here, for a change.
  Object& held();

  // The map's text (never that of an empty map), or the Object (built in code, or
  // changed), or neither (empty).
  SharedText text_;
  std::unique_ptr<Object> object_;
};

// Reads any value at the reader's point (nesting limit applies).
bool read_value(Reader& r, Value& out);
// Reads the value as read_value does, with the same reader calls in the same order (so
// every error and its point are the same), but keeps nothing: a first walk that only
// checks a large file allocates nothing per value. The two must change together.
bool check_value(Reader& r);
// Reads an object's members into `out` (the map form of records: a repeated key
// keeps its last value); anything else fails with "invalid type: <found>, expected a map".
bool read_object(Reader& r, Object& out);

// As read_object, with the same errors, into a packed object (which it replaces).
bool read_packed_object(Reader& r, PackedObject& out);

void write_value(std::string& out, const Value& v);
void write_object(std::string& out, const Object& o);
void write_packed_object(std::string& out, const PackedObject& o);

}  // namespace zun::json
