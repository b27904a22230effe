/*
 * Builds the paths that name one role or user and prints the line for a record whose id is empty.
 * The path builders share with_segment, which holds both the empty check and the encoding, so a
 * caller has to test the result before using it.
 */
#include "client/rest_paths.h"

#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/text.h"

namespace zun::client::rest {
namespace {

std::optional<std::string> with_segment(std::string_view prefix, std::string_view id,
                                        std::string_view suffix) {
  // Tested on the id itself, as the path is never empty once the prefix is in; user_role_path
  // would otherwise yield "/api/users//role".
  if (id.empty()) return std::nullopt;
  std::string path(prefix);
  append_percent_encoded(path, id, UrlPart::kPathSegment);
  path += suffix;
  return path;
}

}  // namespace

std::optional<std::string> role_path(std::string_view id) {
  return with_segment("/api/roles/", id, "");
}

std::optional<std::string> user_path(std::string_view id) {
  return with_segment("/api/users/", id, "");
}

std::optional<std::string> user_role_path(std::string_view id) {
  return with_segment("/api/users/", id, "/role");
}

void print_empty_id(std::string_view whose, std::string_view name) {
  term::err_line(term::failure_line() << "у " << whose << " " << term::styled(name).cyan()
                                      << " пустой id — запрос не отправлен");
}

}  // namespace zun::client::rest
