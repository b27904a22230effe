#include "client/lookups.h"

#include <utility>
#include <vector>

#include "client/request_steps.h"
#include "term/message_lines.h"

namespace zun::client {

std::optional<records::Role> find_role_by_name(client::ShellSession& session,
                                               std::string_view name) {
  auto roles =
      fetch(api_get(session, "/api/roles"), kReportEveryFailure, records::decode_role_list);
  if (!roles) return std::nullopt;
  for (records::Role& role : *roles) {
    if (role.name == name) return std::move(role);
  }
  term::print_failure("Роль не найдена:", name);
  return std::nullopt;
}

std::optional<records::UserSummary> find_user_by_username(client::ShellSession& session,
                                                          std::string_view username) {
  auto list = fetch(api_get(session, "/api/users"), kReportEveryFailure,
                    records::decode_user_list_response);
  if (!list) return std::nullopt;
  for (records::UserSummary& user : list->users) {
    if (user.username == username) return std::move(user);
  }
  term::print_failure("Пользователь не найден:", username);
  return std::nullopt;
}

}  // namespace zun::client
