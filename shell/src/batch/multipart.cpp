#include "batch/multipart.h"

#include <cstdint>
#include <random>

#include "zun/unicode.h"

namespace zun::batch {
namespace {

constexpr std::string_view kFallbackFileName = "import.xls";
constexpr std::string_view kPartContentType = "application/xml";

// Quoted-string escaping of a Content-Disposition parameter; the name stays UTF-8 text
// rather than being percent-encoded, as the server expects. Line breaks are the one
// exception: a back-slash does not stop a form reader from ending the header line at a
// raw CR or LF, so they are written as %0D and %0A, as browsers do.
void append_quoted(std::string& out, std::string_view value) {
  out += '"';
  for (char c : value) {
    if (c == '\r') {
      out += "%0D";
      continue;
    }
    if (c == '\n') {
      out += "%0A";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string multipart_file_name(std::string_view path) {
  std::string_view last;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") last = part;
    pos = end + 1;
  }
  if (last.empty() || last == ".." || !unicode::is_valid_utf8(last))
    return std::string(kFallbackFileName);
  return std::string(last);
}

std::string build_multipart_body(std::string_view boundary, std::string_view file_name,
                                 std::string_view content) {
  std::string body;
  body.reserve(content.size() + file_name.size() + 2 * boundary.size() + 160);
  body += "--";
  body += boundary;
  body += "\r\nContent-Disposition: form-data; name=\"file\"; filename=";
  append_quoted(body, file_name);
  body += "\r\nContent-Type: ";
  body += kPartContentType;
  body += "\r\n\r\n";
  body += content;
  body += "\r\n--";
  body += boundary;
  body += "--\r\n";
  return body;
}

std::string make_boundary(std::string_view content) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  for (;;) {
    std::string boundary;
    for (int i = 0; i < 4; ++i) {
      if (i) boundary += '-';
      std::uint64_t bits = (std::uint64_t(random()) << 32) | random();
      for (int shift = 60; shift >= 0; shift -= 4) boundary += kHex[(bits >> shift) & 0xf];
    }
    if (content.find(boundary) == std::string_view::npos) return boundary;
  }
}

}  // namespace zun::batch
