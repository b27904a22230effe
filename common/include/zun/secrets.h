// Passwords written into addresses, kept off the screen. A server address or a MongoDB
// connection string may carry "user:password@" ahead of its hosts, and a connection
// string options whose values are secrets (tlsCertificateKeyFilePassword, proxyPassword,
// sslClientCertificateKeyPassword, the AWS_SESSION_TOKEN of authMechanismProperties;
// names in any case, as the driver reads them); whatever shows such an address, or a
// message that may quote it, masks them first.
//
// A server address that reads as a URL (a valid host and port ahead of the first "/",
// "?" or "#") has its user information where a URL parser finds it, so an "@" in its
// path, query or fragment stays as it is. Any other address, and every connection
// string, is read as a careful reader reads it rather than as a strict parser does: a
// password that holds an unescaped "@", "/", "?" or "#" (a common slip) is still found
// and masked whole, never shown in part. When even the user name cannot be told apart,
// the whole user information is masked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zun::secrets {

// What replaces a password on screen: fixed, so it tells neither characters nor length.
inline constexpr std::string_view kMask = "***";

// Where the host part of an address ends for its readers: a MongoDB driver reads a
// connection string's hosts up to the first "/", a URL parser up to the first "/", "?"
// or "#".
enum class AddressKind { kConnectionString, kUrl };

// The user information of an address that holds a password: from just after
// "scheme://" (or the start) up to the "@" before the hosts.
struct UserInfo {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Where the password starts (after the first ":"); none when the user name itself
  // runs into a delimiter, so that only the whole user information can be masked.
  std::optional<std::size_t> password;
};

// None when the address carries no password (no user information, or a user name
// without ":").
std::optional<UserInfo> find_user_info(std::string_view address, AddressKind kind);

// The address with its password (or its whole user information, see UserInfo) and, in a
// connection string, the values of the secret options replaced by kMask; an address
// without any comes back unchanged.
std::string mask_address(std::string_view address, AddressKind kind);

// `text` with the password of `address` masked wherever a message may quote it: the
// address whole, the password as user information (":<password>@") and between double
// or single quotes, each as written and percent-decoded, and without regard to the case
// of ASCII letters (readers fold host names to lower case). A bare occurrence is left
// alone: it may be the message's own words ("password" for the password "pass"), and
// masking those would tell where, and so what, the password is. A secret option's value
// is masked with the address and between quotes.
std::string mask_password_in(std::string_view text, std::string_view address, AddressKind kind);

// Whether the user information holds an unescaped "@": the host part (up to its first
// delimiter) holds more than one. Masking takes the last as the end of the user
// information, but a strict reader takes the first, and would look the rest of the
// password up as a host name and quote it in its messages.
bool has_unescaped_at(std::string_view address, AddressKind kind);

}  // namespace zun::secrets
