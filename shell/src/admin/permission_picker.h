// The permission picker: the server's permission catalogue in a multiple-choice menu,
// the permissions a role holds already checked. The role command asks it before creating
// or editing a role.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "client/session.h"
#include "zun/records/permission.h"

namespace zun::admin {

// The checked permissions in catalogue order (a key listed twice in the catalogue and
// checked twice comes twice), an empty list when none is checked. None when the
// catalogue cannot be had or is empty, or the menu fails; a catalogue that cannot be had
// has its line (connection, status or parse), an empty one and a failed menu have none.
// A current permission that the catalogue does not list is dropped.
std::optional<std::vector<records::Permission>> pick_permissions(
    client::ShellSession& session, std::span<const records::Permission> current);

}  // namespace zun::admin
