#include "admin/permission_picker.h"

#include <algorithm>
#include <string>
#include <utility>

#include "client/request_steps.h"
#include "term/menu.h"
#include "term/message_lines.h"
#include "zun/records/permission_json.h"

namespace zun::admin {

std::optional<std::vector<records::Permission>> pick_permissions(
    client::ShellSession& session, std::span<const records::Permission> current) {
  auto catalogue = client::fetch(client::api_get(session, "/api/permissions"),
                                 client::kReportEveryFailure, records::decode_permissions_response);
  if (!catalogue) return std::nullopt;

  term::MultiSelectMenu menu;
  menu.prompt = "Permissions (Space — выбрать, Enter — подтвердить)";
  std::vector<records::Permission> keys;
  for (const records::PermissionGroup& group : catalogue->groups) {
    for (const records::PermissionInfo& info : group.permissions) {
      std::string item = "[" + group.category + "] ";
      records::format_permission(info.key, item);
      item += " — ";
      item += info.description;
      menu.items.push_back(std::move(item));
      menu.checked.push_back(std::ranges::find(current, info.key) != current.end());
      keys.push_back(info.key);
    }
  }
  // An empty catalogue ends the picker as quietly as one that does not decode; the menu
  // would refuse it as well.
  if (menu.items.empty()) return std::nullopt;
  auto chosen = term::multi_select(menu);
  if (!chosen) {
    term::print_terminal_failure(chosen.error());
    return std::nullopt;
  }
  if (!*chosen) return std::nullopt;

  std::vector<records::Permission> result;
  result.reserve((*chosen)->size());
  for (std::size_t index : **chosen) result.push_back(keys[index]);
  return result;
}

}  // namespace zun::admin
