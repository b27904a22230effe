#include "zun/records/status.h"

#include <gtest/gtest.h>

namespace zun::records {
namespace {

struct FailCase {
  std::string_view body;
  std::string_view message;
  uint32_t line;
  uint32_t column;
};

void expect_failure(const std::expected<auto, json::ReadError>& got, const FailCase& c) {
  ASSERT_FALSE(got.has_value()) << c.body;
  EXPECT_EQ(got.error().message, c.message) << c.body;
  EXPECT_EQ(got.error().line, c.line) << c.body;
  EXPECT_EQ(got.error().column, c.column) << c.body;
}

const ServerStatus kStatus{"1.4.2", 3600, 2, 10, 7};

TEST(ServerStatus, ReadsKeysInAnyOrderAndSkipsUndeclaredOnes) {
  auto got = decode_server_status(
      R"({"devices_online":7,"extra":{"a":[1,{"b":[true,null,"x"]}],"c":-1.5e3},)"
      R"("version":"1.4.2","active_connections":2,"uptime_secs":3600,"devices_total":10})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, kStatus);
}

TEST(ServerStatus, ArrayFormReadsTheSameRecord) {
  auto got = decode_server_status(R"(["1.4.2",3600,2,10,7])");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, kStatus);
}

TEST(ServerStatus, WhitespaceAroundTheBodyIsAccepted) {
  auto got = decode_server_status(
      " \r\n{\"version\":\"1.4.2\",\"uptime_secs\":3600,\"active_connections\":2,"
      "\"devices_total\":10,\"devices_online\":7}\n   ");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(*got, kStatus);
}

TEST(ServerStatus, Failures) {
  const FailCase cases[] = {
      {"{}", "missing field `version`", 1, 2},
      {"", "EOF while parsing a value", 1, 0},
      {"   ", "EOF while parsing a value", 1, 3},
      {"null", "invalid type: null, expected struct ServerStatus", 1, 4},
      {"<html>", "expected value", 1, 1},
      {"\xEF\xBB\xBF{}", "expected value", 1, 1},
      {R"(["1.4.2",3600,2,10,7,8])", "trailing characters", 1, 22},
      {R"(["1.4.2",3600,2,10])", "invalid length 4, expected struct ServerStatus with 5 elements",
       1, 19},
      {R"(["1.4.2",3600,2,10,7,])", "trailing comma", 1, 22},
      {R"({"version":"1","uptime_secs":1,"active_connections":1,"devices_total":1,)"
       R"("devices_online":1}{})",
       "trailing characters", 1, 92},
      {"{\n  \"version\": 5\n}", "invalid type: integer `5`, expected a string", 2, 14},
      {R"({"version":"1","uptime_secs":1,"uptime_secs":1})", "duplicate field `uptime_secs`", 1,
       44},
      {R"({"version":"1" "uptime_secs":1})", "expected `,` or `}`", 1, 16},
      {R"({"version" "1"})", "expected `:`", 1, 12},
      {R"({"version":"1",})", "trailing comma", 1, 16},
      {R"({version:"1"})", "key must be a string", 1, 2},
      {R"({"version":"1")", "EOF while parsing an object", 1, 14},
      {R"({"version":"1)", "EOF while parsing a string", 1, 13},
      {R"({"version":tru})", "expected ident", 1, 15},
      {R"({"version":"1","uptime_secs":-1})", "invalid value: integer `-1`, expected u64", 1, 31},
      {R"({"version":"1","uptime_secs":1,"active_connections":1.5})",
       "invalid type: floating point `1.5`, expected usize", 1, 55},
      {R"({"version":"1","uptime_secs":1,"active_connections":1,"devices_total":1})",
       "missing field `devices_online`", 1, 72},
      {R"({"x":{"y":[1,2,{]}]}})", "key must be a string", 1, 17},
      {R"({"version":"1","x":[1,],"uptime_secs":2})", "trailing comma", 1, 23},
      {"{\"version\":\"ab\xffxyz\"}", "invalid unicode code point", 1, 15},
  };
  for (const auto& c : cases) expect_failure(decode_server_status(c.body), c);
}

TEST(ServerStatus, DisplayAddsThePosition) {
  auto got = decode_server_status("{}");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().display(), "missing field `version` at line 1 column 2");
}

TEST(ImportResult, Failures) {
  const FailCase cases[] = {
      {R"({"imported":-1})", "invalid value: integer `-1`, expected u64", 1, 14},
      {R"({"imported":1.0})", "invalid type: floating point `1.0`, expected u64", 1, 15},
      {R"({"imported":"3"})", "invalid type: string \"3\", expected u64", 1, 15},
      {"[]", "invalid length 0, expected struct ImportResult with 1 element", 1, 2},
      {R"({"imported":1,"imported":2})", "duplicate field `imported`", 1, 24},
      {"{\"imported\":1,\"imported\"\n:2}", "duplicate field `imported`", 1, 24},
      {R"({"imported":1,"imported" :2})", "duplicate field `imported`", 1, 24},
      {R"({"imported":1,"imported"})", "duplicate field `imported`", 1, 24},
      {R"({"imported":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64", 1, 32},
      {R"({"imported":1e400})", "number out of range", 1, 17},
      {R"({"imported":01})", "invalid number", 1, 14},
      {R"({"imported":-})", "invalid number", 1, 14},
      {R"({"imported":1.})", "invalid number", 1, 15},
      {R"({"imported":1e})", "invalid number", 1, 15},
      {R"({"imported":-0})", "invalid type: floating point `-0.0`, expected u64", 1, 14},
      {R"({"imported":[1]})", "invalid type: sequence, expected u64", 1, 12},
      {R"({"imported":true})", "invalid type: boolean `true`, expected u64", 1, 16},
  };
  for (const auto& c : cases) expect_failure(decode_import_result(c.body), c);
}

TEST(ImportResult, Reads) {
  auto got = decode_import_result(R"({"imported":18446744073709551615})");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_EQ(got->imported, 18446744073709551615u);
  EXPECT_EQ(decode_import_result("[3]")->imported, 3u);
}

TEST(XlsImportResponse, ReadsAndFails) {
  auto ok = decode_xls_import_response(R"({"imported":0,"skipped":0,"errors":[]})");
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  EXPECT_EQ(*ok, XlsImportResponse{});
  auto full = decode_xls_import_response(R"([2,1,["строка 3: нет имени","x"]])");
  ASSERT_TRUE(full.has_value()) << full.error().display();
  EXPECT_EQ(full->errors, (std::vector<std::string>{"строка 3: нет имени", "x"}));

  const FailCase cases[] = {
      {R"({"imported":3,"skipped":1})", "missing field `errors`", 1, 26},
      {R"({"skipped":1,"errors":[]})", "missing field `imported`", 1, 25},
      {R"({"imported":0,"skipped":0,"errors":[1]})", "invalid type: integer `1`, expected a string",
       1, 37},
      {R"({"imported":0,"skipped":0,"errors":null})", "invalid type: null, expected a sequence", 1,
       39},
      {R"({"imported":0,"skipped":0,"errors":["a" "b"]})", "expected `,` or `]`", 1, 41},
      {R"({"imported":0,"skipped":0,"errors":["a",]})", "trailing comma", 1, 41},
      {R"({"imported":0,"skipped":0,"errors":["a")", "EOF while parsing a list", 1, 39},
      {R"([1,2])", "invalid length 2, expected struct XlsImportResponse with 3 elements", 1, 5},
  };
  for (const auto& c : cases) expect_failure(decode_xls_import_response(c.body), c);
}

}  // namespace
}  // namespace zun::records
