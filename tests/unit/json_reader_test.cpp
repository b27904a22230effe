#include "zun/json/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <random>

#include "zun/json/record.h"
#include "zun/json/value.h"

namespace zun::json {

enum class Resource { cold_water, hot_water, heating, electricity, automation };
constexpr auto json_enum(std::type_identity<Resource>) {
  return enum_texts("cold_water", "hot_water", "heating", "electricity", "automation");
}
enum class Pair { left, right };
constexpr auto json_enum(std::type_identity<Pair>) {
  return enum_texts("left", "right");
}
enum class Single { only };
constexpr auto json_enum(std::type_identity<Single>) {
  return enum_texts("only");
}

// One field of each kind, with a defaulted field between the optional ones so that
// the array form's "invalid length" index runs past the elements present.
struct Sample {
  std::string name;
  std::optional<std::string> display_name;
  std::vector<std::string> tags;
  uint8_t priority = 0;
  std::optional<double> ratio;
  bool operator==(const Sample&) const = default;
};
inline auto json_record(std::type_identity<Sample>) {
  return record<Sample>(
      "struct Sample", required("name", &Sample::name),
      optional("display_name", &Sample::display_name), defaulted("tags", &Sample::tags),
      defaulted("priority", &Sample::priority, 5), optional("ratio", &Sample::ratio));
}

struct Outer {
  Sample inner;
  std::vector<Sample> list;
  Object meta;
};
inline auto json_record(std::type_identity<Outer>) {
  return record<Outer>("struct Outer", required("inner", &Outer::inner),
                       defaulted("list", &Outer::list), defaulted("meta", &Outer::meta));
}

namespace {

struct Case {
  std::string_view input;
  std::string_view message;
  uint32_t column;
};

template <class T>
void expect_cases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    auto got = decode<T>(c.input);
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().message, c.message) << c.input;
    EXPECT_EQ(got.error().line, 1u) << c.input;
    EXPECT_EQ(got.error().column, c.column) << c.input;
  }
}

TEST(ReadError, DisplayOmitsAMissingPosition) {
  EXPECT_EQ((ReadError{"boom", 0, 0}).display(), "boom");
  EXPECT_EQ((ReadError{"boom", 3, 7}).display(), "boom at line 3 column 7");
}

TEST(Reader, PositionCountsLinesAndBytesOfTheLine) {
  auto got = decode<Sample>("{\n  \"name\": \"Ж\",\n  \"priority\": 300\n}");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().display(), "invalid value: integer `300`, expected u8 at line 3 column 17");
}

TEST(Strings, EscapesAndSurrogatesDecode) {
  EXPECT_EQ(*decode<std::string>(R"("a\"b\\c\/d\b\f\n\r\t")"), "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ(*decode<std::string>(R"("\u0041\u00e9\u4E2D")"), "Aé中");
  EXPECT_EQ(*decode<std::string>(R"("\ud83d\ude00 ok")"), "\U0001F600 ok");
  EXPECT_EQ(*decode<std::string>("\"Привет\""), "Привет");
  EXPECT_EQ(*decode<std::string>(R"("")"), "");
}

TEST(Strings, Failures) {
  expect_cases<std::string>({
      {R"("\ude00")", "lone leading surrogate in hex escape", 7},
      {R"("\ud83d\u0041")", "lone leading surrogate in hex escape", 13},
      {R"("\ud83dx")", "unexpected end of hex escape", 8},
      {R"("\ud83d\n")", "unexpected end of hex escape", 9},
      {R"("\ud83d)", "EOF while parsing a string", 7},
      {R"("\x")", "invalid escape", 3},
      {R"("\u00g1")", "invalid escape", 6},
      {R"("\u00)", "EOF while parsing a string", 5},
      {"\"a\x01b\"", "control character (\\u0000-\\u001F) found while parsing a string", 3},
      // Just after the byte that starts the bad sequence, not at the string's end.
      {"\"\xff\"", "invalid unicode code point", 2},
      {"\"abc\xffxyz\"", "invalid unicode code point", 5},
      {"\"\\n\xc3\"", "invalid unicode code point", 4},
      {"\"\xd0\x96\\u0041\x96\\n\"", "invalid unicode code point", 10},
      {R"("abc)", "EOF while parsing a string", 4},
      {"5", "invalid type: integer `5`, expected a string", 1},
      {"{}", "invalid type: map, expected a string", 0},
      {R"("a" "b")", "trailing characters", 5},
  });
}

// A \u escape fails just after its first character that is not a hex digit, wherever that
// character stands and whichever path reads the text: a read string, a key, a skipped
// value, the second half of a pair. Input that ends first is an unfinished string.
TEST(Strings, HexEscapeFailsJustAfterTheFirstNonHexCharacter) {
  for (uint32_t k = 0; k < 4; ++k) {
    std::string digits = "00e9";
    digits[k] = 'G';
    const std::string escape = "\\u" + digits;
    expect_cases<std::string>({
        {"\"" + escape + "\"", "invalid escape", k + 4},
        {"\"\\ud83d" + escape + "\"", "invalid escape", k + 10},
        {"\"\\u" + digits.substr(0, k), "EOF while parsing a string", k + 3},
    });
    expect_cases<Sample>({
        {"{\"x\":\"" + escape + "\"}", "invalid escape", k + 9},
        {"{\"n" + escape + "me\":1}", "invalid escape", k + 6},
        {"{\"name\":\"" + escape + "\"}", "invalid escape", k + 12},
    });
  }
  expect_cases<std::string>({{R"("\u12")", "invalid escape", 6}});
  expect_cases<Value>({{R"([{"name": "\uG234"}])", "invalid escape", 14}});
}

// The string scan tests 16 bytes at a time: a stop byte or a non-ASCII byte must be
// found at every offset against that stride and in the last bytes of the input, in
// read strings and in skipped ones alike.
TEST(Strings, StopAndNonAsciiBytesAtEveryOffsetOfTheScan) {
  for (uint32_t n = 0; n <= 40; ++n) {
    const std::string run(n, 'a');
    const std::string q = "\"";
    EXPECT_EQ(decode<std::string>(q + run + q), run) << n;
    EXPECT_EQ(decode<std::string>(q + run + "\\n" + run + q), run + "\n" + run) << n;
    EXPECT_EQ(decode<std::string>(q + run + "Ж" + run + q), run + "Ж" + run) << n;
    expect_cases<std::string>({
        {q + run + "\xff" + run + q, "invalid unicode code point", n + 2},
        {q + run + "\\t" + run + "\xc3" + q, "invalid unicode code point", 2 * n + 4},
        {q + run + "\x01b" + q, "control character (\\u0000-\\u001F) found while parsing a string",
         n + 2},
        {q + run, "EOF while parsing a string", n + 1},
    });
    EXPECT_EQ(decode<Sample>("{\"x\":\"" + run + "\\\"" + run + "\",\"name\":\"b\"}")->name, "b")
        << n;
    expect_cases<Sample>({
        {"{\"x\":\"" + run + "\x01\"}",
         "control character (\\u0000-\\u001F) found while parsing a string", n + 6},
    });
  }
}

// The scan checks one- to three-byte forms 16 bytes at a time and leaves the rest to a
// check of the whole text: every form, good or bad, must read the same at every offset
// against that stride, also where a sequence crosses from one block into the next.
TEST(Strings, Utf8FormsAtEveryOffsetOfTheScan) {
  struct Form {
    std::string bytes;
    int bad_at;  // where the bad sequence starts; -1 when the form is valid
  };
  const std::vector<Form> forms = {
      {"Ж", -1},
      {"№", -1},
      {"\xE2\x82\xAC", -1},
      {"\xE0\xA0\x80", -1},
      {"\xED\x9F\xBF", -1},
      {"\xEF\xBF\xBF", -1},
      {"\xF0\x9F\x98\x80", -1},
      {"Ж№«»ЖЖ№Ж", -1},
      {"\xC0\x80", 0},
      {"\xC1\xBF", 0},
      {"\xE0\x80\x80", 0},
      {"\xED\xA0\x80", 0},
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},
      {"\x84", 0},
      {"Ж\x96", 2},
      {"Ж\xE2\x84", 2},
      {"\xE2\x84z", 0},
      {"\xD0z", 0},
      {"\xE2\x84\x96\x96", 3},
  };
  for (uint32_t n = 0; n <= 40; ++n) {
    for (const std::string& after : {std::string(), std::string("tail"), std::string(17, 'b')}) {
      for (const Form& f : forms) {
        const std::string text = std::string(n, 'a') + f.bytes + after;
        SCOPED_TRACE(::testing::Message() << "offset " << n << ", " << after.size() << " after");
        auto got = decode<std::string>("\"" + text + "\"");
        if (f.bad_at < 0) {
          ASSERT_TRUE(got.has_value()) << got.error().display();
          EXPECT_EQ(*got, text);
        } else {
          ASSERT_FALSE(got.has_value());
          EXPECT_EQ(got.error().message, "invalid unicode code point");
          EXPECT_EQ(got.error().column, n + static_cast<uint32_t>(f.bad_at) + 2);
        }
      }
    }
  }
}

// A literal is compared as a whole word where the text has it: a word cut short by the
// end of the input, or with a wrong letter, must still fail at the byte where it goes
// wrong, whether it is read, read as a field or skipped.
TEST(Literals, CutOrWrongAtEveryLetter) {
  for (const std::string word : {"null", "true", "false"}) {
    for (std::size_t k = 1; k < word.size(); ++k) {
      const std::string cut = word.substr(0, k);
      std::string wrong = word;
      wrong[k] = 'x';
      const auto at = static_cast<uint32_t>(k);
      expect_cases<Value>({
          {cut, "EOF while parsing a value", at},
          {"[" + cut, "EOF while parsing a value", at + 1},
          {wrong, "expected ident", at + 1},
          {"[1," + wrong + "]", "expected ident", at + 4},
      });
      expect_cases<Sample>({
          {"{\"x\":" + cut, "EOF while parsing a value", at + 5},
          {"{\"x\":" + wrong + "}", "expected ident", at + 6},
          {"{\"name\":\"n\",\"ratio\":" + wrong + "}", "expected ident", at + 21},
      });
    }
    EXPECT_TRUE(decode<Value>("[" + word + "," + word + "]").has_value()) << word;
    EXPECT_TRUE(decode<Value>(word + " ").has_value()) << word;
  }
  expect_cases<bool>({
      {"tru", "EOF while parsing a value", 3},
      {"fals", "EOF while parsing a value", 4},
      {"falsy", "expected ident", 5},
      {"truE", "expected ident", 4},
      {"truex", "trailing characters", 5},
      {"nul", "EOF while parsing a value", 3},
      {"null", "invalid type: null, expected a boolean", 4},
  });
  expect_cases<std::optional<uint8_t>>({{"nul", "EOF while parsing a value", 3}});
  for (const char* text : {"true", " true", "true "}) EXPECT_EQ(*decode<bool>(text), true) << text;
  for (const char* text : {"false", " false", "false "})
    EXPECT_EQ(*decode<bool>(text), false) << text;
  EXPECT_EQ(*decode<std::optional<uint8_t>>("null"), std::nullopt);
}

// Separators right at the point take a short way; every other spelling of them (space,
// a doubled comma, a comma before the closing bracket) must read or fail as before.
TEST(Containers, SeparatorsWithAndWithoutSpace) {
  for (const char* text : {"[1,2]", "[1 ,2]", "[1, 2]", "[ 1,2 ]", "[1,\n2]", "[[],{}]",
                           R"({"a":1,"b":2})", R"({ "a":1 , "b":2 })", R"({"a":1,
"b":2})"}) {
    EXPECT_TRUE(decode<Value>(text).has_value()) << text;
    EXPECT_TRUE(decode<Sample>(std::string(R"({"name":"n","x":)") + text + "}").has_value())
        << text;
  }
  expect_cases<Value>({
      {"[1,,2]", "expected value", 4},
      {"[,1]", "expected value", 2},
      {"[1,]", "trailing comma", 4},
      {"[1, ]", "trailing comma", 5},
      {"[1,", "EOF while parsing a value", 3},
      {"[1", "EOF while parsing a list", 2},
      {"[1 2]", "expected `,` or `]`", 4},
      {R"({"a":1,,"b":2})", "key must be a string", 8},
      {R"({,"a":1})", "key must be a string", 2},
      {R"({"a":1,})", "trailing comma", 8},
      {R"({"a":1, })", "trailing comma", 9},
      {R"({"a":1,1:2})", "key must be a string", 8},
      {R"({"a":1,)", "EOF while parsing a value", 7},
      {R"({"a":1 "b":2})", "expected `,` or `}`", 8},
  });
}

// The fields of a record are first taken in declaration order, each head (comma, key,
// colon) in one comparison; whatever breaks that order goes on in the general loop.
TEST(Records, FieldsInAndOutOfDeclarationOrder) {
  struct Good {
    std::string text;
    Sample want;
  };
  const std::vector<Good> goods = {
      {R"({"name":"n","display_name":"d","tags":["t"],"priority":1,"ratio":2})",
       {"n", "d", {"t"}, 1, 2.0}},
      {R"({"name":"n","display_name" :"d","tags":[],"priority":1})", {"n", "d", {}, 1, {}}},
      {R"({"name":"n", "display_name":"d"})", {"n", "d", {}, 5, {}}},
      {R"({"name":"n","priority":3,"display_name":"d"})", {"n", "d", {}, 3, {}}},
      {R"({"name":"n","x":1,"display_name":"d"})", {"n", "d", {}, 5, {}}},
      {R"({"names":"m","name":"n"})", {"n", {}, {}, 5, {}}},
      {R"({"ratio":1,"name":"n"})", {"n", {}, {}, 5, 1.0}},
      {R"({ "name":"n" })", {"n", {}, {}, 5, {}}},
  };
  for (const Good& g : goods) {
    auto got = decode<Sample>(g.text);
    ASSERT_TRUE(got.has_value()) << g.text << ": " << got.error().display();
    EXPECT_EQ(*got, g.want) << g.text;
  }
  expect_cases<Sample>({
      {R"({"name":"a","display_name":"d","name":"b"})", "duplicate field `name`", 37},
      {R"({"name":"a","priority":1,"priority":2})", "duplicate field `priority`", 35},
      {R"({"name":"a","display_name":5})", "invalid type: integer `5`, expected a string", 28},
      {R"({"name":"a")", "EOF while parsing an object", 11},
      {R"({"name":"a",})", "trailing comma", 13},
      {R"({"name":"a","display_name")", "EOF while parsing an object", 26},
      {R"({"name":"a","display_name":)", "EOF while parsing a value", 27},
      {R"({"nam":"a"})", "missing field `name`", 11},
  });
}

// A small unsigned integer is read in place when eight bytes of input are left. The same
// number nearer the end is read the general way: both give the same value, or the same
// failure at the same point, at every width.
TEST(Integers, ReadInPlaceAsTheGeneralWayReadsThem) {
  auto reading = []<class T>(T, const std::string& body) {
    std::string values;
    if (body.starts_with('[')) {
      auto got = decode<std::vector<T>>(body);
      if (!got) return got.error().display();
      for (T v : *got) values += std::to_string(v) + ";";
      return values;
    }
    auto got = decode<T>(body);
    return got ? std::to_string(*got) : got.error().display();
  };
  const std::string far_from_the_end(8, ' ');
  for (const std::string number :
       {"0",   "7",    "00",    "007",   "0.5",    "0e1",     "1e2", "1E2", "1.5", "10", "255",
        "256", "4001", "65535", "65536", "999999", "9999999", "-1",  "-0",  "1x",  "2]", "3,"}) {
    for (const std::string& body : {number, "[" + number + "]", "[5," + number + "]"}) {
      EXPECT_EQ(reading(uint8_t{}, body + far_from_the_end), reading(uint8_t{}, body)) << body;
      EXPECT_EQ(reading(uint16_t{}, body + far_from_the_end), reading(uint16_t{}, body)) << body;
      EXPECT_EQ(reading(uint32_t{}, body + far_from_the_end), reading(uint32_t{}, body)) << body;
    }
  }
  // Eight digits and more always go the general way.
  EXPECT_EQ(*decode<uint32_t>("12345678 "), 12345678u);
  EXPECT_EQ(*decode<uint64_t>("18446744073709551615 "), 18446744073709551615u);
  expect_cases<uint32_t>({{"4294967296 ", "invalid value: integer `4294967296`, expected u32", 10},
                          {"00000000 ", "invalid number", 2}});
}

// A sequence cut short by the closing quotation mark is bad even when the bytes after
// the mark would complete it, and a good text before non-ASCII text in the same block
// of the scan stays good.
TEST(Strings, SequencesEndAtTheClosingQuote) {
  for (uint32_t n = 0; n <= 40; ++n) {
    const std::string run(n, 'a');
    for (const std::string lead : {"\xD0", "\xE2", "\xE2\x84"}) {
      SCOPED_TRACE(::testing::Message() << "offset " << n << ", lead of " << lead.size());
      auto got = decode<std::vector<std::string>>("[\"" + run + lead + "\",\"\x96\x96\"]");
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, "invalid unicode code point");
      EXPECT_EQ(got.error().column, n + 3);
    }
    auto got = decode<std::vector<std::string>>("[\"" + run + "\",\"Ж№\",\"" + run + "ИТП\"]");
    ASSERT_TRUE(got.has_value()) << n << ": " << got.error().display();
    EXPECT_EQ(*got, (std::vector<std::string>{run, "Ж№", run + "ИТП"}));
  }
}

TEST(TypeErrors, FoundTexts) {
  expect_cases<uint8_t>({
      {"null", "invalid type: null, expected u8", 4},
      {"false", "invalid type: boolean `false`, expected u8", 5},
      {"-1.5", "invalid type: floating point `-1.5`, expected u8", 4},
      {"1e20", "invalid type: floating point `1e20`, expected u8", 4},
      {R"("a\"b\\\n\u0007")", R"(invalid type: string "a\"b\\\n\u{7}", expected u8)", 16},
      {"[1]", "invalid type: sequence, expected u8", 0},
      {"nul", "EOF while parsing a value", 3},
      {"nulx", "expected ident", 4},
      {"x", "expected value", 1},
  });
}

TEST(Integers, WidthsAndRanges) {
  EXPECT_EQ(*decode<uint8_t>("255"), 255);
  EXPECT_EQ(*decode<uint16_t>("65535"), 65535);
  EXPECT_EQ(*decode<uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(*decode<int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*decode<int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(*decode<double>("5"), 5.0);
  EXPECT_EQ(*decode<double>("-7"), -7.0);
  EXPECT_EQ(*decode<double>("1e-400"), 0.0);
  EXPECT_EQ(*decode<double>("2.5E+3"), 2500.0);
  expect_cases<uint8_t>({{"256", "invalid value: integer `256`, expected u8", 3}});
  expect_cases<uint16_t>({{"65536", "invalid value: integer `65536`, expected u16", 5}});
  expect_cases<uint32_t>({{"-1", "invalid value: integer `-1`, expected u32", 2}});
  expect_cases<uint64_t>({
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64",
       20},
      {"-0", "invalid type: floating point `-0.0`, expected u64", 2},
      {"1.0", "invalid type: floating point `1.0`, expected u64", 3},
  });
  expect_cases<int64_t>({
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64", 19},
      {"-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected i64",
       20},
  });
  expect_cases<double>({
      {"1e400", "number out of range", 5},
      {"-1e999", "number out of range", 6},
      {"01", "invalid number", 2},
      {"-", "EOF while parsing a value", 1},
      {"-a", "invalid number", 2},
      {"1.", "EOF while parsing a value", 2},
      {"1.e5", "invalid number", 3},
      {"1e", "EOF while parsing a value", 2},
      {"1e+x", "invalid number", 4},
      {"\"1\"", "invalid type: string \"1\", expected f64", 3},
  });
}

// Short integers and decimals are read without from_chars: every digit count and
// place of the point around the limits of that way (18 digits, 2^53) must give what
// from_chars gives, and what it does not take must still fail as before.
TEST(Numbers, ShortFormsReadAsFromCharsReadsThem) {
  std::mt19937_64 random(15);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.0",
                                    "-0.0",
                                    "0.5",
                                    "9007199254740993.5",
                                    "900719925474099.3",
                                    "0.30000000000000004",
                                    "123456789012345678",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "18446744073709551615"};
  for (int digits = 1; digits <= 21; ++digits) {
    for (int round = 0; round < 40; ++round) {
      std::string d;
      for (int i = 0; i < digits; ++i)
        d += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
      texts.push_back(d);
      texts.push_back("-" + d);
      for (int point = 1; point < digits; ++point) {
        texts.push_back(d.substr(0, point) + "." + d.substr(point));
        texts.push_back("-0." + d.substr(point));
      }
    }
  }
  for (const std::string& text : texts) {
    for (const std::string& after : {std::string(), std::string("]"), std::string(" ")}) {
      double want;
      std::from_chars(text.data(), text.data() + text.size(), want);
      auto got = decode<std::vector<double>>("[" + text + after + (after == "]" ? "" : "]"));
      ASSERT_TRUE(got.has_value()) << text << ": " << got.error().display();
      ASSERT_EQ(got->size(), 1u) << text;
      EXPECT_EQ(std::bit_cast<uint64_t>(got->front()), std::bit_cast<uint64_t>(want)) << text;
    }
    // An integer that fits 64 bits stays one (-0 does not).
    const bool negative = text[0] == '-';
    uint64_t magnitude = 0;
    const auto [end, ec] =
        std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), magnitude);
    const bool integer = ec == std::errc() && end == text.data() + text.size() &&
                         (!negative || (magnitude != 0 && magnitude <= uint64_t{1} << 63));
    auto value = decode<Value>(text);
    ASSERT_TRUE(value.has_value()) << text;
    if (!integer)
      EXPECT_NE(value->as_double(), nullptr) << text;
    else if (negative)
      EXPECT_EQ(*value->as_negative(), static_cast<int64_t>(0 - magnitude)) << text;
    else
      EXPECT_EQ(*value->as_u64(), magnitude) << text;
  }
  expect_cases<Value>({
      {"00", "invalid number", 2},
      {"-01", "invalid number", 3},
      {"1.", "EOF while parsing a value", 2},
      {"1.]", "invalid number", 3},
      {"1.e5", "invalid number", 3},
      {"0.5e", "EOF while parsing a value", 4},
      {"0.5ex", "invalid number", 5},
      {"[1.5.5]", "expected `,` or `]`", 5},
      {"[12a]", "expected `,` or `]`", 4},
      {"-", "EOF while parsing a value", 1},
      {"-x", "invalid number", 2},
      {"--1", "invalid number", 2},
  });
  EXPECT_EQ(*decode<double>("1.5e3"), 1500.0);
  EXPECT_EQ(*decode<double>("25E-1"), 2.5);
}

TEST(Nesting, LimitIs127LevelsForReadValues) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(decode<Value>(ok).has_value());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  expect_cases<Value>({{deep, "recursion limit exceeded", 128}});
}

TEST(Nesting, UndeclaredValuesSkipAtAnyDepth) {
  std::string deep = std::string(5000, '[') + "{\"k\":1}" + std::string(5000, ']');
  auto got = decode<Sample>(R"({"skip":)" + deep + R"(,"name":"n"})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(got->name, "n");
}

TEST(Skipping, MalformedUndeclaredValuesStillFail) {
  expect_cases<Sample>({
      {R"({"x":[1,]})", "trailing comma", 9},
      {R"({"x":{"a":1,}})", "trailing comma", 13},
      {R"({"x":[,]})", "expected value", 7},
      {R"({"x":{,}})", "key must be a string", 7},
      {R"({"x":{"a":]})", "expected value", 11},
      {R"({"x":{"a" 1}})", "expected `:`", 11},
      {R"({"x":[1 2]})", "expected `,` or `]`", 9},
      {R"({"x":"\q"})", "invalid escape", 8},
      {R"({"x":01})", "invalid number", 7},
      {R"({"x":[)", "EOF while parsing a list", 6},
      {R"({"x":tx})", "expected ident", 7},
  });
}

TEST(Records, OptionalAndDefaultedFieldsInTheObjectForm) {
  auto got = decode<Sample>(R"({"name":"n"})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, (Sample{"n", std::nullopt, {}, 5, std::nullopt}));
  got = decode<Sample>(R"({"ratio":1,"display_name":null,"name":"n","tags":["a"],"priority":0})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, (Sample{"n", std::nullopt, {"a"}, 0, 1.0}));
  got = decode<Sample>(R"({"n\u0061me":"escaped key"})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(got->name, "escaped key");
}

// A list that is the whole text makes room for the rest after its first elements;
// the room is a guess, so lists shorter and longer than it must read alike, and the
// guess must stay within the bytes the text has left.
TEST(Lists, WholeTextListsOfEveryLengthAroundTheGuess) {
  for (std::size_t n : {0, 1, 31, 32, 33, 34, 100, 1000}) {
    std::string text = "[";
    std::vector<Sample> want;
    for (std::size_t i = 0; i < n; ++i) {
      // Later elements are longer than the first ones, so the guess falls short.
      const std::string name(i < 40 ? 1 : 30, static_cast<char>('a' + i % 26));
      text += (i ? "," : "") + std::string("{\"name\":\"") + name + "\"}";
      want.push_back(Sample{name, {}, {}, 5, {}});
    }
    text += "]";
    auto got = decode<std::vector<Sample>>(text);
    ASSERT_TRUE(got.has_value()) << n << ": " << got.error().display();
    EXPECT_EQ(*got, want) << n;
  }
  EXPECT_EQ(estimated_list_length(32, 320, 1000, 8), 32 + 100 + 12);     // 10 bytes each, 1/8 more
  EXPECT_EQ(estimated_list_length(32, 64, 1'000'000, 1000), 32 + 1000);  // capped by the bytes
}

TEST(Records, ArrayFormFillsDefaultedFieldsOfAShortArray) {
  auto got = decode<Sample>(R"(["n",null,["t"],7,2.5])");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, (Sample{"n", std::nullopt, {"t"}, 7, 2.5}));
  expect_cases<Sample>({
      // The optional `ratio` is needed; the defaulted fields before it are not.
      {R"(["n",null])", "invalid length 4, expected struct Sample with 5 elements", 10},
      {R"(["n"])", "invalid length 1, expected struct Sample with 5 elements", 5},
      {R"(["n",null,[],1,null,1])", "trailing characters", 21},
      {"[ ]", "invalid length 0, expected struct Sample with 5 elements", 3},
  });
}

TEST(Records, FieldFailures) {
  expect_cases<Sample>({
      {R"({"name":"a","display_name":null,"display_name":"b"})", "duplicate field `display_name`",
       46},
      {R"({"tags":null,"name":"a"})", "invalid type: null, expected a sequence", 12},
      {R"({"priority":null})", "invalid type: null, expected u8", 16},
      {R"({"display_name":"x"})", "missing field `name`", 20},
      {R"("x")", "invalid type: string \"x\", expected struct Sample", 3},
      // Placed just after the repeated key, whatever follows it.
      {R"({"name":"a","name"})", "duplicate field `name`", 18},
      {R"({"name":"a","name" :"b"})", "duplicate field `name`", 18},
      {"{\"name\":\"a\",\"name\"\n:\"b\"}", "duplicate field `name`", 18},
  });
  expect_cases<Outer>({
      {R"({"inner":5})", "invalid type: integer `5`, expected struct Sample", 10},
      {R"({"inner":{"name":"a"},"list":[{"name":"b"},{}]})", "missing field `name`", 45},
      {R"({"inner":{"name":"a"},"meta":null})", "invalid type: null, expected a map", 33},
  });
}

TEST(Records, MapKeepsTheLastValueOfARepeatedKey) {
  auto got = decode<Outer>(R"({"inner":["a",null],"meta":{"k":1,"j":[true],"k":2}})");
  ASSERT_FALSE(got.has_value());  // "ratio" is needed in the array form
  got = decode<Outer>(R"({"inner":{"name":"a"},"meta":{"k":1,"j":[true],"k":2}})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  ASSERT_EQ(got->meta.size(), 2u);
  EXPECT_EQ(*got->meta.find("k"), Value(uint64_t{2}));
  EXPECT_EQ(got->meta.begin()->key, "k");
}

// Small objects are gathered before they are built, longer ones spill into the object
// and large ones get a key index: a repeated key keeps its first place and its last
// value on both sides of each step.
TEST(Value, RepeatedKeysAtEverySizeOfObject) {
  for (int n = 1; n <= 30; ++n) {
    for (int again : {0, n / 2, n - 1}) {
      std::string text = "{";
      for (int i = 0; i < n; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
      text += "\"k" + std::to_string(again) + "\":\"again\"}";
      auto got = decode<Object>(text);
      ASSERT_TRUE(got.has_value()) << text;
      ASSERT_EQ(got->size(), static_cast<std::size_t>(n)) << text;
      int i = 0;
      for (const Member& m : *got) {
        EXPECT_EQ(m.key, "k" + std::to_string(i)) << text;
        EXPECT_EQ(m.value, i == again ? Value("again") : Value(static_cast<uint64_t>(i))) << text;
        ++i;
      }
      EXPECT_EQ(*got->find("k" + std::to_string(again)), Value("again")) << text;
    }
  }
}

TEST(Value, ReadsATreeInOrder) {
  auto got = decode<Value>(R"({"b":1,"a":[-2,1.5,"x",null,false],"b":18446744073709551615})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  const Object& o = *got->as_object();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o.begin()->key, "b");
  EXPECT_EQ(*o.begin()->value.as_u64(), 18446744073709551615u);
  const auto& a = *o.find("a")->as_array();
  EXPECT_EQ(*a[0].as_negative(), -2);
  EXPECT_EQ(*a[1].as_double(), 1.5);
  EXPECT_EQ(*a[2].as_string(), "x");
  EXPECT_TRUE(a[3].is_null());
  EXPECT_EQ(*a[4].as_bool(), false);
  EXPECT_TRUE(decode<Value>("-0")->as_double() != nullptr);
  EXPECT_TRUE(decode<Value>("1e2")->as_double() != nullptr);
}

// Names that share the bytes the index looks at land in one slot and are told apart
// by the comparison; a text that is no name is never found. Both with 16 bytes to read
// after the name's start and without, since the comparison differs.
TEST(NameTable, FindsEveryNameAndNothingElse) {
  static constexpr NameTable table(std::array<std::string_view, 7>{
      "aXbc", "aYbc", "aZbc", "", "a", "vzlet_tsrv024", "vzlet_tsrv026"});
  auto read = [&](std::string_view name, const std::string& after) {
    const std::string text = "\"" + std::string(name) + "\"" + after;
    Reader r(text);
    std::size_t index = 0;
    if (!read_variant(r, table, index)) return std::size_t{7};
    EXPECT_EQ(r.offset(), name.size() + 2) << name;
    return index;
  };
  for (const std::string& after : {std::string(), std::string(20, ' ')}) {
    for (std::size_t i = 0; i < table.names().size(); ++i)
      EXPECT_EQ(read(table.names()[i], after), i) << table.names()[i];
    for (std::string_view other : {"aWbc", "aXb", "aXbcd", "A", "vzlet_tsrv025", "vzlet_tsrv02"})
      EXPECT_EQ(read(other, after), 7u) << other;
  }
}

TEST(PlainEnum, BothFormsAndTheirFailures) {
  EXPECT_EQ(*decode<Resource>(R"("heating")"), Resource::heating);
  EXPECT_EQ(*decode<Resource>(R"({"heating":null})"), Resource::heating);
  EXPECT_EQ(*decode<Resource>(R"( { "automation" : null } )"), Resource::automation);
  expect_cases<Resource>({
      {R"({"heating":1})", "invalid type: integer `1`, expected unit", 12},
      {R"("steam")",
       "unknown variant `steam`, expected one of `cold_water`, `hot_water`, `heating`, "
       "`electricity`, `automation`",
       7},
      {R"({"heating":null,"x":null})", "expected value", 16},
      {R"({"heating":null x})", "expected value", 17},
      {R"({"heating":null)", "EOF while parsing an object", 15},
      {R"({1:null})", "invalid type: integer `1`, expected variant identifier", 2},
      {R"({"heating" null})", "expected `:`", 12},
      {"5", "expected value", 1},
      {"null", "expected value", 1},
      {"", "EOF while parsing a value", 0},
  });
  expect_cases<Pair>({{R"("up")", "unknown variant `up`, expected `left` or `right`", 4}});
  expect_cases<Single>({{R"("x")", "unknown variant `x`, expected `only`", 3}});
}

TEST(DateTimeAndUuidFields, ErrorsCarryThePosition) {
  expect_cases<Instant>({
      {R"("2024-02-30T00:00:00Z")", "input is out of range", 22},
      {"5", "invalid type: integer `5`, expected an RFC 3339 formatted date and time string", 1},
  });
  expect_cases<Uuid>({
      {R"("67e55044")",
       "UUID parsing failed: invalid length: expected length 32 for simple format, found 8", 10},
      {"true", "invalid type: boolean `true`, expected a formatted UUID string", 4},
      {R"("{67e55044-10b1-426f-9247-bb680e5fe0c}")",
       "UUID parsing failed: invalid group length in group 4: expected 12, found 11", 39},
  });
}

// Times and UUIDs in the form servers write are read in place, without the string scan.
// A time is read in place only with enough input after it, so the same string at the
// very end of the input is read the general way: both give the same instant, or the
// same failure at the same point.
TEST(DateTimeAndUuidFields, ReadInPlaceAsTheGeneralWayReadsThem) {
  auto reading = [](const std::string& body) {
    auto got = decode<Instant>(body);
    if (!got) return got.error().display();
    return std::to_string(got->seconds) + "s " + std::to_string(got->nanos) + "ns";
  };
  const std::string far_from_the_end(kRfc3339Reach, ' ');
  for (std::string base : {"2024-09-15T03:18:04.786Z", "2025-01-09T08:00:00+03:00",
                           "2024-05-01T10:00:00.123456789-23:59"}) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      for (char b : {'0', '9', ':', '+', '.', 'Z', 'z', ' ', '\x80', '\x01', '\0'}) {
        std::string text = base;
        if (at == base.size())
          text += b;
        else
          text[at] = b;
        const std::string quoted = "\"" + text + "\"";
        ASSERT_EQ(reading(quoted + far_from_the_end), reading(quoted)) << text;
      }
    }
  }
  EXPECT_EQ(reading("\"\\u0032024-09-15T03:18:04.786Z\"" + far_from_the_end),
            reading("\"2024-09-15T03:18:04.786Z\"" + far_from_the_end));

  const std::string id = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  for (std::size_t at = 0; at < id.size(); ++at) {
    for (char b : {'0', 'f', 'F', 'g', '-', ' '}) {
      std::string text = id;
      text[at] = b;
      const auto want = parse_uuid(text);
      const auto got = decode<Uuid>("\"" + text + "\"");
      ASSERT_EQ(got.has_value(), want.has_value()) << text;
      if (want) {
        EXPECT_EQ(*got, *want) << text;
      } else {
        EXPECT_EQ(got.error().display(),
                  "UUID parsing failed: " + want.error() + " at line 1 column 38")
            << text;
      }
    }
  }
}

}  // namespace
}  // namespace zun::json
