// Turning a name typed by the operator into the server's record: the whole role or user
// list is fetched (nothing is cached) and the first record whose name equals the text
// byte for byte is taken, so its id can go into a request path.
//
// Both print their own messages, in the forms of the administration sub-commands: a
// transport failure as "Ошибка соединения:", a failed status by print_http_error, a
// body that does not decode as "Ошибка парсинга:", no match by "Роль не найдена: <name>"
// or "Пользователь не найден: <name>". A caller that gets none has nothing left to say.
#pragma once

#include <optional>
#include <string_view>

#include "client/session.h"
#include "zun/records/auth.h"

namespace zun::client {

std::optional<records::Role> find_role_by_name(client::ShellSession& session,
                                               std::string_view name);

std::optional<records::UserSummary> find_user_by_username(client::ShellSession& session,
                                                          std::string_view username);

}  // namespace zun::client
