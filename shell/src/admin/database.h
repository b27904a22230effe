// The server's MongoDB database as bootstrap-admin uses it: connecting by connection
// string, and the few collection operations it needs (find all through a cursor, find
// one, insert one, update one with $set, replace one by _id), as small owners over the
// MongoDB C driver. Failures are values holding the driver's own message. A connection
// string may carry a password, so anything that shows it (or a driver message that may
// quote it) goes through the masking helpers first.
#pragma once

#include <string>
#include <string_view>

namespace zun::admin {

// What replaces a password on screen: fixed, so it tells neither characters nor length.
inline constexpr std::string_view kPasswordMask = "***";

// The connection string with the password of its user information replaced by the mask;
// a string without a password comes back unchanged.
std::string mask_connection_string(std::string_view uri);

// `text` with every occurrence of the password of `uri` (as written and percent-decoded)
// replaced by the mask, for driver messages that may quote the connection string.
std::string mask_password_in(std::string_view text, std::string_view uri);

}  // namespace zun::admin
