#include "zun/json/value.h"

#include <array>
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

PackedObject::PackedObject(Object object) {
  if (!object.empty()) object_ = std::make_unique<Object>(std::move(object));
}

PackedObject::PackedObject(const PackedObject& other) : text_(other.text_) {
  if (other.object_) object_ = std::make_unique<Object>(*other.object_);
}

PackedObject& PackedObject::operator=(const PackedObject& other) {
  if (this != &other) *this = PackedObject(other);
  return *this;
}

// Out of line: g++ 12 takes the empty text of an inlined move for a freed heap block.
PackedObject::PackedObject(PackedObject&& other) noexcept = default;
PackedObject& PackedObject::operator=(PackedObject&& other) noexcept = default;
PackedObject::~PackedObject() = default;

bool PackedObject::empty() const {
  // The text of a map with no member is never kept.
  return text_.empty() && (!object_ || object_->empty());
}

Object PackedObject::object() const {
  if (object_) return *object_;
  Object members;
  if (!text_.empty()) {
    // The text was read once already, so it reads again, with the same result.
    Reader r(text_);
    [[maybe_unused]] const bool ok = read_object(r, members);
  }
  return members;
}

std::optional<Value> PackedObject::find(std::string_view key) const {
  if (object_) {
    const Value* v = object_->find(key);
    return v != nullptr ? std::optional<Value>(*v) : std::nullopt;
  }
  Object members = object();
  Value* v = members.find(key);
  return v != nullptr ? std::optional<Value>(std::move(*v)) : std::nullopt;
}

Object& PackedObject::held() {
  if (!object_) object_ = std::make_unique<Object>(object());
  text_ = SharedText();
  return *object_;
}

bool PackedObject::operator==(const PackedObject& other) const {
  // The same text is the same members; other texts may still be (spaces, escapes, a
  // repeated key, 0.0 and -0.0).
  if (!text_.empty() && text_ == other.text_) return true;
  return object() == other.object();
}

bool read_packed_object(Reader& r, PackedObject& out) {
  const int c = r.peek();
  if (c != '{') {
    if (c == Reader::kEnd) return r.fail_next("EOF while parsing a value");
    return r.invalid_type("a map");
  }
  // Checked by the same reading calls as read_object makes, so with the same errors at
  // the same points, and kept as it stands.
  const std::size_t start = r.offset();
  if (!check_value(r)) return false;
  const std::string_view read = r.text().substr(start, r.offset() - start);
  SharedText text;
  // A map with a member has a key, so a quotation mark; an empty one is not kept.
  if (read.find('"') != std::string_view::npos)
    text = r.arena() != nullptr ? r.arena()->place(read) : SharedText(read);
  out.object_.reset();
  out.text_ = std::move(text);
  return true;
}

void write_packed_object(std::string& out, const PackedObject& o) {
  if (o.object_)
    write_object(out, *o.object_);
  else
    write_object(out, o.object());
}

}  // namespace zun::json
