#include "client/rest_paths.h"

#include "zun/text.h"

namespace zun::client::rest {
namespace {

std::string with_segment(std::string_view prefix, std::string_view id, std::string_view suffix) {
  std::string path(prefix);
  append_percent_encoded(path, id, UrlPart::kPathSegment);
  path += suffix;
  return path;
}

}  // namespace

std::string role_path(std::string_view id) {
  return with_segment("/api/roles/", id, "");
}

std::string user_path(std::string_view id) {
  return with_segment("/api/users/", id, "");
}

std::string user_role_path(std::string_view id) {
  return with_segment("/api/users/", id, "/role");
}

}  // namespace zun::client::rest
