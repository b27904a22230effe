// The paths of the requests that name one role or user by its id. An id comes from a
// server reply, so it is outside input: it is written as exactly one percent-encoded
// path segment, and no "/", "?", "#" or dot segment in it can point the request at
// another resource. An empty id gives no path at all: "/api/roles/" names the whole
// collection, and a DELETE there would be a request on every role. Paths without an id
// are written where the request is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zun::client::rest {

// "/api/roles/<id>", none for an empty id.
std::optional<std::string> role_path(std::string_view id);
// "/api/users/<id>", none for an empty id.
std::optional<std::string> user_path(std::string_view id);
// "/api/users/<id>/role", none for an empty id.
std::optional<std::string> user_role_path(std::string_view id);

// "  Ошибка: у <whose> <name> пустой id — запрос не отправлен" on standard error, for a
// record whose path is none ("Ошибка:" red, the name cyan); `whose` is "роли" or
// "пользователя".
void print_empty_id(std::string_view whose, std::string_view name);

}  // namespace zun::client::rest
