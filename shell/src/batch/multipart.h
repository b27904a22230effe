// The one-part multipart/form-data body of the spreadsheet upload, built by hand so the
// part headers are exactly what the server's form reader expects.
#pragma once

#include <string>
#include <string_view>

namespace zun::batch {

// The form part's file name: the path's last plain component, or "import.xls" when
// the path ends in "..", is a root or "." alone, or its last component is not UTF-8.
std::string multipart_file_name(std::string_view path);

// The whole body with the one part "file" of type application/xml holding `content`.
std::string build_multipart_body(std::string_view boundary, std::string_view file_name,
                                 std::string_view content);

// A random boundary that does not occur in `content`.
std::string make_boundary(std::string_view content);

}  // namespace zun::batch
