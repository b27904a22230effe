// The paths of the requests that name one role or user by its id. An id comes from a
// server reply, so it is outside input: it is written as exactly one percent-encoded
// path segment, and no "/", "?", "#" or dot segment in it can point the request at
// another resource. Paths without an id are written where the request is built.
#pragma once

#include <string>
#include <string_view>

namespace zun::client::rest {

// "/api/roles/<id>".
std::string role_path(std::string_view id);
// "/api/users/<id>".
std::string user_path(std::string_view id);
// "/api/users/<id>/role".
std::string user_role_path(std::string_view id);

}  // namespace zun::client::rest
