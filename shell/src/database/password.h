// Password hashing for the user documents that bootstrap-admin stores: bcrypt,
// version 2b, cost 12, with a fresh salt from the system's random source, in the
// usual 60-character "$2b$12$..." form that the server verifies logins against.
#pragma once

#include <string>
#include <string_view>

#include "zun/error.h"

namespace zun::database {

inline constexpr unsigned long kBcryptCost = 12;

Result<std::string> hash_password(std::string_view password);

// True when `password` matches a stored bcrypt text; a malformed hash never matches.
bool verify_password(std::string_view password, std::string_view hash);

}  // namespace zun::database
