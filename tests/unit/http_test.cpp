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

// Only the start of the body is decoded, and it never ends in half a character: the
// bytes left out are counted in the body's own encoding.
TEST(HttpReply, TextHeadCutsOnACharacterBoundary) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string content_type;
    std::string body;
    std::size_t limit;
    std::string text;
    std::size_t left_out;
  } cases[] = {
      {"short body whole", "", "abc", 8, "abc", 0},
      {"exactly the limit", "", "abcd", 4, "abcd", 0},
      {"ascii cut", "", "abcdef", 4, "abcd", 2},
      {"two-byte letter kept whole", "", "abcжz", 5, "abcж", 1},
      {"two-byte letter not split", "", "abcdжz", 5, "abcd", 3},
      {"four-byte sign not split", "", "ab\xF0\x9F\x98\x80", 4, "ab", 4},
      {"stray continuation bytes cut at the limit", "", "a\x80\x80\x80\x80\x80", 4,
       "a\uFFFD\uFFFD\uFFFD", 2},
      {"byte order mark skipped, counted in the limit", "", "\xEF\xBB\xBFжжж", 7, "жж", 2},
      {"single-byte charset", "text/plain; charset=windows-1251", "\xcf\xf0\xe8", 2, "Пр", 1},
      {"utf-16 unit not split", "",
       "\xFF\xFE"
       "a\0b\0c\0"s,
       5, "a", 4},
      {"utf-16 pair not split", "",
       "\xFF\xFE"
       "a\0\x3D\xD8\x00\xDE"s,
       6, "a", 4},
      {"utf-16be pair not split", "",
       "\xFE\xFF\0"
       "a\xD8\x3D\xDE\x00"s,
       6, "a", 4},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!c.content_type.empty()) headers.emplace_back("Content-Type", c.content_type);
    HttpReply reply(500, headers, c.body);
    const TextHead head = reply.text_head(c.limit);
    EXPECT_EQ(head.text, c.text) << c.what;
    EXPECT_EQ(head.left_out, c.left_out) << c.what;
    if (c.left_out == 0) {
      EXPECT_EQ(head.text, reply.text()) << c.what;
    }
  }
}

}  // namespace
}  // namespace zun::client
