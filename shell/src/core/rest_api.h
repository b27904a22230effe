// Paths of the server's REST interface that carry an identifier. An identifier comes
// from a server reply, so it is outside input: it is written as exactly one
// percent-encoded path segment, and no "/", "?", "#" or dot segment in it can point the
// request at another resource.
#pragma once

#include <string>
#include <string_view>

namespace zun::core::rest {

// Appends `segment` as one path segment: unreserved characters (ASCII letters, digits,
// "-", ".", "_", "~") stay, every other byte becomes "%" and two upper-case hex digits.
// The dot segments "." and ".." are written as "%2E" and "%2E%2E", which the client
// does not fold away and the server reads back as the same text.
void append_path_segment(std::string_view segment, std::string& out);

// "/api/roles/<id>".
std::string role_path(std::string_view id);
// "/api/users/<id>".
std::string user_path(std::string_view id);
// "/api/users/<id>/role".
std::string user_role_path(std::string_view id);

}  // namespace zun::core::rest
