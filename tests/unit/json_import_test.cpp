/*
 * Tests three passes over the text of a JSON array. walk_array builds each element, check_array
 * validates without building and reports the numbers that the conversion would replace, and
 * encode_batches converts records and hands out request bodies of at most 100. Each calls back as
 * it goes and stops when the callback returns false. The first two return an error or nothing, and
 * a requested stop counts as nothing; encode_batches returns whether it ran to the end.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "batch/json_import.h"
#include "zun/json/value.h"

namespace zun::batch {
namespace {

// nested_arrays(3) gives "[[[]]]", so the outer array is one of the levels.
std::string nested_arrays(int levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(WalkArray, NestingLimitCountsTheOuterArray) {
  std::size_t seen = 0;
  auto count = [&](json::Value&&, std::size_t) {
    ++seen;
    return true;
  };
  // 127 levels are accepted and 128 are not. The callback sees one element, since only direct
  // children of the outer array are handed over.
  EXPECT_EQ(walk_array(nested_arrays(127), count), std::nullopt);
  EXPECT_EQ(seen, 1u);
  auto error = walk_array(nested_arrays(128), count);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "recursion limit exceeded");
}

TEST(WalkArray, StopsWhenAsked) {
  std::vector<std::size_t> positions;
  auto error = walk_array("[1,2,3,4]", [&](json::Value&&, std::size_t position) {
    positions.push_back(position);
    // The callback returns true for position 0 and false for position 1. Element 1 has been handed
    // over by then, but 2 and 3 are not.
    return position < 1;
  });
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1}));
}

// The device import's first walk builds no elements; it must accept exactly what the
// building walk accepts and fail with the same error at the same point.
TEST(CheckArray, SameVerdictAsTheBuildingWalk) {
  // Errors are placed before, inside and after elements. The depth cases put objects as well as
  // arrays at level 128, so both walks must count the two kinds alike: in the last text the outer
  // array, the record and 126 inner arrays make 128.
  const std::string texts[] = {
      "[]",
      " [ {\"a\":1} , 5 , \"x\" , [1,{\"b\":[]}] , null , true , false , -0.5e3 ] \n",
      "[{\"a\":1,\"a\":{\"b\":[1,2]}}]",
      "[{\"k\":\"\\u0416\\ud83d\\ude00\\n\"}]",
      "",
      "   ",
      "{}",
      "5",
      "[1,]",
      "[1 2]",
      "[{\"a\" 1}]",
      "[{\"a\":1,}]",
      "[{1:2}]",
      "[{\"a\":1]",
      "[\"\\ud800\"]",
      "[\"\\ud800\\u0041\"]",
      "[\"\\x\"]",
      "[\"a\x01\"]",
      "[1e400]",
      "[1e-400, 123456789012345678901234567890]",
      "[-]",
      "[01]",
      "[1.]",
      "[nul]",
      "[tru",
      "[{\"a\":[1,2",
      "[\"abc",
      "[] x",
      "[[]] []",
      nested_arrays(127),
      nested_arrays(128),
      "[" + std::string(126, '[') + "{}" + std::string(126, ']') + "]",
      "[" + std::string(126, '[') + "{\"a\":{}}" + std::string(126, ']') + "]",
      // The number fields are read apart from the other keys, with the same errors.
      "[{\"port\":\"\\ud800\"}]",
      "[{\"port\":01}]",
      "[{\"port\":[1,}]",
      "[{\"network_address\":{\"a\":1]}]",
      "[{\"port\":nul}]",
      "[{\"port\"}]",
      "[{\"port\":",
      "[{\"network_address\":\"7\",\"port\":" + std::string(127, '[') + std::string(127, ']') +
          "}]",
      "[{\"port\":" + std::string(126, '[') + std::string(126, ']') + "}]",
  };
  for (const std::string& text : texts) {
    // Elements handed over before an error count too, so both lists must match even when the text
    // fails halfway.
    std::vector<std::pair<std::size_t, bool>> built;
    auto walked = walk_array(text, [&](json::Value&& element, std::size_t position) {
      built.emplace_back(position, element.is_object());
      return true;
    });
    std::vector<std::pair<std::size_t, bool>> checked;
    auto check = check_array(
        text, [&](bool is_object, std::size_t position, std::span<const ReplacedNumber>) {
          checked.emplace_back(position, is_object);
          return true;
        });
    // The cut keeps messages short for the deeply nested texts.
    EXPECT_EQ(check, walked) << text.substr(0, 60);
    EXPECT_EQ(checked, built) << text.substr(0, 60);
  }
}

TEST(CheckArray, NumbersTheConversionReplaces) {
  struct Case {
    std::string record;
    // "<key> «<given>»" for each replaced number, port first.
    std::vector<std::string> replaced;
  };
  // A string passes when it holds a whole number in range, up to 65535 for port and 255 for
  // network_address, and a leading plus is allowed. A bare JSON number is replaced even when it is
  // in range, as is a string with spaces around the digits, while null is not reported. With a
  // repeated key only the last value counts, so "x" followed by "80" reports nothing. Keys inside
  // nested objects are ignored. The given text keeps its source spelling, such as 4.0e3, but
  // strings lose their quotes.
  const std::vector<Case> cases = {
      {R"({"port":" 80"})", {"port « 80»"}},
      {R"({"network_address":"7 "})", {"network_address «7 »"}},
      {R"({"port":4001})", {"port «4001»"}},
      {R"({"port": 4.0e3 })", {"port «4.0e3»"}},
      {R"({"port":"65536","network_address":"256"})", {"port «65536»", "network_address «256»"}},
      {R"({"network_address":[1, 2],"port":"a"})", {"port «a»", "network_address «[1, 2]»"}},
      {R"({"port":"80","port":true})", {"port «true»"}},
      {R"({"network_address":"-1"})", {"network_address «-1»"}},
      {R"({"network_address":""})", {"network_address «»"}},
      {R"({"port":"x","port":"80"})", {}},
      {R"({"port":"80","port":null})", {}},
      {R"({"port":null,"network_address":null})", {}},
      {R"({"port":"65535","network_address":"+255"})", {}},
      {R"({"port":"80"})", {}},
      {R"({"name":"port","comment":{"port":"x"}})", {}},
      {R"({})", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    // The record becomes the only element of an array, because check_array takes the whole list.
    auto error = check_array("[" + c.record + "]", [&](bool is_object, std::size_t,
                                                       std::span<const ReplacedNumber> numbers) {
      EXPECT_TRUE(is_object);
      for (const ReplacedNumber& number : numbers)
        seen.push_back(std::string(number.field->key) + " «" + number.given + "»");
      return true;
    });
    EXPECT_EQ(error, std::nullopt) << c.record;
    EXPECT_EQ(seen, c.replaced) << c.record;
  }
}

TEST(CheckArray, ReplacedNumbersBelongToTheirOwnRecord) {
  std::vector<std::pair<std::size_t, std::size_t>> counts;
  auto error =
      check_array(R"([{"port":"x","network_address":"y"}, 5, {"port":"1"}, {"port":2}])",
                  [&](bool, std::size_t position, std::span<const ReplacedNumber> numbers) {
                    counts.emplace_back(position, numbers.size());
                    return true;
                  });
  EXPECT_EQ(error, std::nullopt);
  // The findings start afresh for each element: two for the first record, none for the bare 5,
  // none for "1", and one for the unquoted 2.
  EXPECT_EQ(counts,
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {1, 0}, {2, 0}, {3, 1}}));
}

// Bodies of the batches, each read back as JSON: the names of their records.
std::vector<std::vector<std::string>> batch_names(const std::string& text, RecordKind kind,
                                                  std::size_t stop_after = 0) {
  std::vector<std::vector<std::string>> batches;
  bool finished = encode_batches(text, kind, [&](std::string&& body) {
    json::Reader reader(body);
    json::Value value;
    // expect_end makes sure that each body is one complete document with nothing after it.
    EXPECT_TRUE(json::read_value(reader, value) && reader.expect_end()) << body;
    std::vector<std::string> names;
    if (const json::Value::Array* records = value.as_array())
      for (const json::Value& record : *records)
        names.push_back(*record.as_object()->find("name")->as_string());
    batches.push_back(std::move(names));
    // With stop_after 0 this never asks for a stop, because at least one batch has been added by
    // now.
    return batches.size() != stop_after;
  });
  // The result is false only when the callback asked for a stop; running out of records first
  // still counts as finished.
  EXPECT_EQ(finished, stop_after == 0 || batches.size() < stop_after);
  return batches;
}

TEST(EncodeBatches, HundredConvertedRecordsPerBatchSkippedOnesLeftOut) {
  // Facilities: every third record has no name, so batch edges fall between skips.
  std::string text = "[";
  std::vector<std::string> expected;
  // Of the 330 elements 110 are skipped, which leaves 220 and so batches of 100, 100 and 20.
  for (int i = 0; i < 330; ++i) {
    if (i) text += ',';
    if (i % 3 == 2) {
      // The skipped elements alternate between an object without a name and a bare number, so both
      // reasons to skip are met.
      text += i % 2 ? "5" : "{\"city\":\"x\"}";
    } else {
      text += "{\"name\":\"f" + std::to_string(i) + "\"}";
      expected.push_back("f" + std::to_string(i));
    }
  }
  // The list ends with one more skipped record, which must not add an empty batch.
  text += ",{}]";
  auto batches = batch_names(text, RecordKind::kFacility);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 100u);
  EXPECT_EQ(batches[1].size(), 100u);
  EXPECT_EQ(batches[2].size(), 20u);
  std::vector<std::string> all;
  for (const auto& batch : batches) all.insert(all.end(), batch.begin(), batch.end());
  // Joined together, the batches keep the source order, with nothing lost or repeated at their
  // edges.
  EXPECT_EQ(all, expected);
}

std::string device_list(int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) text += std::string(i ? "," : "") + "{\"name\":\"КМ-5\"}";
  return text + "]";
}

TEST(EncodeBatches, ExactlyOneBatchAndAnEarlyStop) {
  auto exact = batch_names(device_list(100), RecordKind::kDevice);
  // A full batch at the very end of the list must not be followed by an empty one.
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].size(), 100u);
  // The bodies carry converted records: the input name "КМ-5" comes out as "КМ-5 #?".
  EXPECT_EQ(exact[0][0], "КМ-5 #?");
  // 201 records need 100, 100 and 1. The 250 below would need three batches too, but the callback
  // stops after the first.
  EXPECT_EQ(batch_names(device_list(201), RecordKind::kDevice).size(), 3u);
  EXPECT_EQ(batch_names(device_list(250), RecordKind::kDevice, 1).size(), 1u);
}

}  // namespace
}  // namespace zun::batch
