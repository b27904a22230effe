/*
 * Checks that status_text joins the number with its reason phrase, and that codes without one,
 * such as 299, keep the number before a fixed placeholder.
 */
#include "client/http_error.h"

#include <gtest/gtest.h>

namespace zun::client {
namespace {

TEST(HttpStatusText, CodeAndReasonPhrase) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(401), "401 Unauthorized");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(409), "409 Conflict");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

}  // namespace
}  // namespace zun::client
