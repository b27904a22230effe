/*
 * Checks the upload form byte for byte: the file name taken from a path, the body built around the
 * content, and a boundary that the content does not contain.
 */
#include "batch/multipart.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::batch {
namespace {

// Empty and "." components at the end are skipped, so "dir/list.xls//." gives list.xls. A last
// component of ".." or with invalid UTF-8 gives the fallback, while bad bytes in an earlier
// directory do no harm.
TEST(MultipartFileName, LastPlainComponentOrFallback) {
  struct Case {
    std::string path;
    std::string name;
  } cases[] = {
      {"./data/list.xls", "list.xls"},
      {"list.xls", "list.xls"},
      {"/abs/dir//list.xls", "list.xls"},
      {"dir/list.xls/", "list.xls"},
      {"dir/list.xls//.", "list.xls"},
      {"a/./b.xls", "b.xls"},
      {"../up.xls", "up.xls"},
      {"Приборы 2024.xls", "Приборы 2024.xls"},
      {"dir/..", "import.xls"},
      {"..", "import.xls"},
      {"/", "import.xls"},
      {"//", "import.xls"},
      {".", "import.xls"},
      {"./", "import.xls"},
      {"", "import.xls"},
      {"dir/\xff\xfe.xls", "import.xls"},
      {"\xff/ok.xls", "ok.xls"},
      {"...", "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(multipart_file_name(c.path), c.name) << c.path;
}

TEST(MultipartBody, OnePartWithEscapedNameAndUnchangedBytes) {
  // The explicit length carries the NUL in the middle, where a plain C string would stop; 14 also
  // takes in the literal's terminator after "end".
  std::string content("PK\x03\x04\r\n--x\0end", 14);
  std::string body = build_multipart_body("BND", "a\"b\\c\rd\ne.xls", content);
  EXPECT_EQ(
      body,
      "--BND\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"a\\\"b\\\\c\\\rd\\\ne.xls\"\r\n"
      "Content-Type: application/xml\r\n"
      "\r\n" +
          content +
          "\r\n"
          "--BND--\r\n");
}

TEST(MultipartBody, EmptyFileStillHasItsPart) {
  EXPECT_EQ(build_multipart_body("b", "e.xls", ""),
            "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"e.xls\"\r\n"
            "Content-Type: application/xml\r\n\r\n\r\n--b--\r\n");
}

TEST(MultipartBoundary, RandomAndAbsentFromContent) {
  std::string first = make_boundary("");
  EXPECT_GE(first.size(), 32u);
  EXPECT_NE(first, make_boundary(""));
  // Puts a real boundary inside the content, so the next one has to differ from it.
  std::string content = "xx" + first + "yy";
  EXPECT_EQ(content.find(make_boundary(content)), std::string::npos);
}

}  // namespace
}  // namespace zun::batch
