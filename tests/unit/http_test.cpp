#include "client/http.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>

namespace zun::client {
namespace {

struct Refusal {
  std::string message;
  std::string display() const { return message; }
};

std::expected<int, Refusal> read_number(std::string_view body) {
  if (body == "42") return 42;
  return std::unexpected(Refusal{"expected value at line 1 column 1"});
}

TEST(HttpError, TextNamesTheAddressOnlyWhenItHasOne) {
  EXPECT_EQ((HttpError{"builder error", std::nullopt, {"x"}}).text(), "builder error");
  HttpError send{"error sending request", "http://127.0.0.1:1/api/status", {"refused"}};
  EXPECT_EQ(send.text(), "error sending request for url (http://127.0.0.1:1/api/status)");
  Error as_error = send.to_error();
  EXPECT_EQ(as_error.message, send.text());
  EXPECT_EQ(as_error.causes, std::vector<std::string>{"refused"});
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

}  // namespace
}  // namespace zun::client
