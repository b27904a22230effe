// `bootstrap-admin <username>`: makes a user the system administrator by writing straight
// into the server's MongoDB database, without the REST interface, so it works on a new
// database and while the server is down. It rewrites stored BSON date-times as text,
// makes sure the system role "admin" exists and holds every permission, finds the user
// or creates it with a password typed by the operator, and gives it the role. It prints
// everything it has to say itself; a failure ends the command, never the shell.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zun/error.h"

namespace zun::database {
class AdminStore;
}

namespace zun::bootstrap {

void run_bootstrap_admin(std::span<const std::string_view> words);

// The first step of the command: rewrites the stored date-times of `collection` (see
// AdminStore::normalize_dates), warns on standard error of every one left as it is,
// and prints "  • <collection>: нормализовано <n> datetime-записей" when it rewrote any.
Result<uint64_t> normalize_collection_dates(database::AdminStore& store,
                                            std::string_view collection);

}  // namespace zun::bootstrap
