#include "client/http.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>

namespace zun::client {
namespace {

// The error side of read_number; its message is what the tests later find in causes.
struct Refusal {
  std::string message;
  std::string display() const { return message; }
};

std::expected<int, Refusal> read_number(std::string_view body) {
  if (body == "42") return 42;
  return std::unexpected(Refusal{"expected value at line 1 column 1"});
}

// An error that names the address says why it failed in its text; no cause is then told
// twice by a report that prints the causes below the text.
TEST(HttpError, TextNamesTheAddressAndCauseOnlyWhenItHasAnAddress) {
  HttpError builder{"builder error", std::nullopt, {"x"}};
  EXPECT_EQ(builder.text(), "builder error");
  EXPECT_EQ(builder.to_error().causes, std::vector<std::string>{"x"});
  HttpError send{"error sending request", "http://127.0.0.1:1/api/status", {"refused"}};
  EXPECT_EQ(send.text(), "error sending request for url (http://127.0.0.1:1/api/status): refused");
  Error as_error = send.to_error();
  EXPECT_EQ(as_error.message, send.text());
  EXPECT_TRUE(as_error.causes.empty());
}

TEST(HttpReply, JsonRefusalIsADecodeErrorWithTheReaderMessageAsCause) {
  HttpReply good(200, {}, "42");
  ASSERT_TRUE(good.json(read_number).has_value());
  EXPECT_EQ(*good.json(read_number), 42);

  HttpReply bad(200, {}, "{}");
  auto refused = bad.json(read_number);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "error decoding response body");
  EXPECT_EQ(refused.error().causes, std::vector<std::string>{"expected value at line 1 column 1"});
}

TEST(HttpReply, BrokenBodyShowsWhenTheBodyIsRead) {
  // An error given at construction waits inside the reply: status() and text() still answer, and
  // json() returns that error instead of a decoding one.
  HttpReply broken(200, {{"Content-Type", "text/plain"}}, "",
                   HttpError{"request or response body error", std::nullopt, {"partial"}});
  EXPECT_EQ(broken.status(), 200);
  EXPECT_EQ(broken.text(), "");
  auto read = broken.json(read_number);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text(), "request or response body error");
}

TEST(HttpReply, HeaderLookupIgnoresCaseAndTakesTheFirst) {
  HttpReply reply(200, {{"Set-Cookie", "a"}, {"set-cookie", "b"}}, "");
  EXPECT_EQ(reply.header("SET-COOKIE"), "a");
  EXPECT_EQ(reply.header("Location"), std::nullopt);
}

// The reply reads the charset parameter of its Content-Type, whatever the case of its
// name, the quotes and the white space around it; the first Content-Type counts.
TEST(HttpReply, TextIsReadByTheCharsetOfContentType) {
  const std::string body = "\xcf\xf0\xe8";  // "При" in windows-1251
  const std::pair<const char*, const char*> cases[] = {
      {"text/plain; charset=windows-1251", "При"},
      {"text/plain;charset=cp1251", "При"},
      {"text/plain; Charset = \" cp1251 \" ; q=1", "При"},
      {"text/plain; format=flowed; CHARSET=\"x-cp1251\"", "При"},
      {"text/plain", "\uFFFD\uFFFD\uFFFD"},
      {"text/plain; charset=", "\uFFFD\uFFFD\uFFFD"},
      {"text/plain; charsets=cp1251", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [content_type, text] : cases) {
    HttpReply reply(200, {{"Content-Type", content_type}, {"Content-Type", "charset=utf-8"}}, body);
    EXPECT_EQ(reply.text(), text) << content_type;
    const TextHead head = reply.text_head(2);
    EXPECT_EQ(head.left_out, 1u) << content_type;
  }
}

}  // namespace
}  // namespace zun::client
