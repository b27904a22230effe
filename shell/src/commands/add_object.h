// `add-object`: asks for a facility's name, city, address and optional coordinates, lets
// the operator link devices picked by number from the server's list, and sends one
// complete facility record with a fresh identifier. Every prompt but the device numbers
// can be cancelled, which ends the wizard with nothing sent.
#pragma once

#include "client/session.h"

namespace zun::commands {

void run_add_object(client::ShellSession& session);

}  // namespace zun::commands
