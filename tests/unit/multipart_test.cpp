/*
 * Checks how a file is packed as a multipart/form-data upload: the name derived from its path, the
 * framing of the single part and the choice of boundary. The functions are tested apart, and the
 * body tests pass short fixed boundaries so that whole bodies can be compared byte for byte.
 */
#include "batch/multipart.h"

#include <gtest/gtest.h>

#include <string>

namespace zun::batch {
namespace {

TEST(MultipartFileName, LastPlainComponentOrFallback) {
  // Trailing slashes and "." are dropped before the last component is taken, so "dir/list.xls//."
  // gives list.xls. A final "..", a bare root, an empty path or a last component that is not UTF-8
  // gives the fallback; bad bytes in a directory do no harm.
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
  // The length keeps the bytes after the embedded NUL and also takes in the literal's terminator
  // as the fourteenth byte.
  std::string content("PK\x03\x04\r\n--x\0end", 14);
  std::string body = build_multipart_body("BND", "a\"b\\c\rd\ne.xls", content);
  EXPECT_EQ(
      body,
      "--BND\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"a\\\"b\\\\c%0Dd%0Ae.xls\"\r\n"
      "Content-Type: application/xml\r\n"
      "\r\n" +
          content +
          "\r\n"
          "--BND--\r\n");
}

// A raw CR or LF would end the part header early and let the file name add headers of
// its own; the name is still one parameter whatever it holds.
TEST(MultipartBody, FileNameCannotSplitThePartHeader) {
  // A percent sign is not escaped, so "100%0A.xls" stays as it is; tabs and Cyrillic letters pass
  // unchanged as well.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\r\nX-Injected: 1.xls", "a%0D%0AX-Injected: 1.xls"},
      {"\n\n.xls", "%0A%0A.xls"},
      {"\r.xls", "%0D.xls"},
      {"\\\r\"", "\\\\%0D\\\""},
      {"100%0A.xls", "100%0A.xls"},
      {"Отчёт\t1.xls", "Отчёт\t1.xls"},
  };
  for (auto [name, written] : cases) {
    const std::string body = build_multipart_body("B", name, "x");
    const std::string expected_head =
        "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + std::string(written) +
        "\"\r\nContent-Type: application/xml\r\n\r\nx";
    // The compared head runs to the first content byte, so an extra header before it would be
    // noticed.
    EXPECT_EQ(body.substr(0, expected_head.size()), expected_head) << name;
  }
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
  std::string content = "xx" + first + "yy";
  // The content holds the first boundary, which therefore must not be returned again.
  EXPECT_EQ(content.find(make_boundary(content)), std::string::npos);
}

}  // namespace
}  // namespace zun::batch
