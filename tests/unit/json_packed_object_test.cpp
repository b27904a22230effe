/*
 * Checks PackedObject against Object: both read the same texts and must agree on the result, the
 * error and the order of members. Further tests use it as a field of a record, copy and move it,
 * change single members and read it from several threads. Many checks compare the to_json text,
 * which shows values and member order at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "zun/json/record.h"
#include "zun/json/value.h"

namespace zun::json {
namespace {

// Gives no braces, so that runs can be joined in one object: members_of(2, "1") is "k0":1,"k1":1.
// Numbering starts at k0 in each run, so a second run repeats the keys of the first.
std::string members_of(int n, const std::string& value) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + value;
  return text;
}

// nested(2) is [[1]]. The object around it adds one level: 126 arrays inside {"a":...} make 127
// levels and still read, while 127 arrays make 128 and fail.
std::string nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + "1" +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Every text read both ways gives the same result: the same error at the same point,
// or the same members in the same order, written the same.
TEST(PackedObject, ReadsAsAnObjectDoes) {
  // Repeated keys matter most here: the last value wins but stays in the first place, so
  // {"k":1,"j":[true],"k":2} reads as k:2, then j. New values both longer and shorter than the old
  // one are tried.
  const std::vector<std::string> texts = {
      "{}",
      " { } ",
      R"({"a":1})",
      R"({"b":1,"a":[-2,1.5,"x",null,false,true],"b":18446744073709551615})",
      R"({"n":{"x":1,"y":{"z":[]},"x":[2]},"m":{},"l":[[],[{}],{"a":{"a":1,"a":2}}]})",
      R"({"k":1,"j":[true],"k":2})",
      R"({"k":1,"j":{"deep":[1,2,3]},"k":{"replaced":"by a longer value than before"},"z":0})",
      R"({"k":{"long":"value","that":"shrinks"},"j":1,"k":2,"j":3,"k":[4]})",
      R"({"e\u00e9\n":"\ud83d\ude00\"\\\/\b\f\r\t","Имя":"Теплосчётчик №5"})",
      R"({"n":[0,-0,-5,1.5,1e2,-9223372036854775808,18446744073709551616,-1e-400]})",
      "{\"a\" : 1 ,\n\t\"b\" :[ 1 , 2 ] }",
      "{" + members_of(30, "1") + "," + members_of(30, "\"again\"") + "}",
      "{" + members_of(23, "null") + ",\"k3\":[7]," + members_of(3, "{}") + "}",
      "{\"a\":" + nested(126) + "}",
      // failures
      "{\"a\":" + nested(127) + "}",
      R"({"a":1,})",
      R"({"a":1 "b":2})",
      R"({"a" 1})",
      R"({1:2})",
      R"({"a":[1,]})",
      R"({"a":[1 2]})",
      R"({"a":tru})",
      R"({"a":01})",
      R"({"a":1e400})",
      R"({"a":"\x"})",
      R"({"a":"\udc00"})",
      "{\"a\":\"\xC3\x28\"}",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"open",
      R"({"a":)",
      R"({"a")",
      "{",
      "",
      "null",
      "[1]",
      "\"map\"",
      "5",
      R"({"a":1}})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto object = decode<Object>(text);
    const auto packed = decode<PackedObject>(text);
    // Has to stop the test on a mismatch, since the lines below dereference both results or take
    // the error of both.
    ASSERT_EQ(packed.has_value(), object.has_value());
    if (!object) {
      EXPECT_EQ(packed.error(), object.error());
      continue;
    }
    EXPECT_EQ(to_json(*packed), to_json(*object));
    EXPECT_EQ(packed->size(), object->size());
    EXPECT_EQ(packed->empty(), object->empty());
    EXPECT_EQ(packed->object(), *object);
    // The keys are listed one by one so that their order is checked without relying on how Object
    // compares.
    std::vector<std::string> keys;
    for (const Member& m : packed->object()) keys.push_back(m.key);
    std::vector<std::string> object_keys;
    for (const Member& m : *object) object_keys.push_back(m.key);
    EXPECT_EQ(keys, object_keys);
  }
}

struct Holder {
  std::string name;
  PackedObject meta;
  bool operator==(const Holder&) const = default;
};
// Found by argument-dependent lookup through Holder, so it must stay in the same namespace as the
// struct.
inline auto json_record(std::type_identity<Holder>) {
  return record<Holder>("struct Holder", defaulted("name", &Holder::name),
                        defaulted("meta", &Holder::meta).omit_if(is_empty));
}

TEST(PackedObject, FieldOfARecordAndItsErrors) {
  const auto list = decode<std::vector<Holder>>(
      R"([{"name":"a","meta":{"x":[1,{"y":null}]}},{"name":"b"},["c",{"k":"v"}]])");
  ASSERT_TRUE(list.has_value()) << list.error().display();
  // The second element had no meta and is written without one, because omit_if drops an empty map.
  // The third was read from the array form, in field order, and is written as an object.
  EXPECT_EQ(to_json(*list), R"([{"name":"a","meta":{"x":[1,{"y":null}]}},{"name":"b"},)"
                            R"({"name":"c","meta":{"k":"v"}}])");
  // Column 12 is the last byte of null: a defaulted field may be absent, but not null.
  EXPECT_EQ(decode<Holder>(R"({"meta":null})").error().display(),
            "invalid type: null, expected a map at line 1 column 12");
  // Column 22 is the closing quote of the second "meta". Unlike a key inside the map, a repeated
  // field of the record is an error.
  EXPECT_EQ(decode<Holder>(R"({"meta":{"a":1},"meta":{}})").error().display(),
            "duplicate field `meta` at line 1 column 22");
}

TEST(PackedObject, CopiesAndMovesOwnTheirMembers) {
  auto read = decode<PackedObject>(R"({"name":"Узел","tags":["a","b"],"n":{"x":1.5}})");
  ASSERT_TRUE(read.has_value());
  const std::string text = to_json(*read);

  // Held on the heap so that it can be destroyed before the checks. The copies and the find()
  // below must come before the move, which takes its content.
  auto original = std::make_unique<PackedObject>(std::move(*read));
  PackedObject copy = *original;
  PackedObject changed = *original;
  // Replacing n and then putting the old value back leaves the same members as in the text,
  // reached by way of changes.
  changed.set("n", Value(Object{}));
  changed.set("n", *original->find("n"));  // held as an Object before the copy below
  PackedObject copy_of_built = std::as_const(changed);
  PackedObject moved = std::move(*original);
  PackedObject assigned;
  assigned = moved;
  // From here on, an object that still pointed into the original's storage would read freed
  // memory.
  original.reset();

  for (const PackedObject* o : {&copy, &changed, &copy_of_built, &moved, &assigned}) {
    EXPECT_EQ(to_json(*o), text);
    EXPECT_EQ(*o->find("tags"), Value(Value::Array{"a", "b"}));
    EXPECT_EQ(*o, copy);
  }
}

TEST(PackedObject, ChangesKeepTheOtherMembersInPlace) {
  auto o = *decode<PackedObject>(R"({"a":1,"b":[2],"c":"3"})");
  // A known key keeps its place and a new one goes to the end, so b stays before c and d comes
  // last.
  o.set("b", Value("two"));
  o.set("d", Value(nullptr));
  EXPECT_TRUE(o.erase("a"));
  EXPECT_FALSE(o.erase("a"));
  EXPECT_EQ(to_json(o), R"({"b":"two","c":"3","d":null})");
  EXPECT_EQ(o.size(), 3u);

  PackedObject built(Object{});
  EXPECT_TRUE(built.empty());
  built.set("k", Value(1));
  EXPECT_EQ(to_json(built), R"({"k":1})");
  EXPECT_NE(built, o);
  EXPECT_EQ(PackedObject(), *decode<PackedObject>("{}"));
  // Equal members in other bytes (0.0 and -0.0 compare equal) are still equal.
  EXPECT_EQ(*decode<PackedObject>(R"({"z":0.0})"), *decode<PackedObject>(R"({"z":-0.0})"));
}

// Threads that read a shared const object at once all read the same members, and the
// object is read as often as asked: no look leaves anything behind.
TEST(PackedObject, ThreadsReadOneObjectAtOnce) {
  const auto o = *decode<PackedObject>("{" + members_of(40, "[1,\"x\"]") + "}");
  const std::string text = to_json(o);
  // Sized before the threads start and never resized: each thread writes only its own string, so
  // no lock is needed.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  // The thread takes t by value, because the loop goes on changing it; o, seen and text outlive
  // the threads.
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        if (o.size() != 40u || o.find("k39") != Value(Value::Array{1, "x"})) return;
        seen[t] = to_json(o);
      }
    });
  // Joining comes before seen is read, and a std::thread destroyed while still joinable would end
  // the program.
  for (auto& thread : threads) thread.join();
  for (const std::string& s : seen) EXPECT_EQ(s, text);
}

}  // namespace
}  // namespace zun::json
