#include "zun/secrets.h"

#include <utility>
#include <vector>

#include "zun/text.h"

namespace zun::secrets {
namespace {

std::string_view host_delimiters(AddressKind kind) {
  return kind == AddressKind::kConnectionString ? "/" : "/?#";
}

// Where the user information starts: after "scheme://", or at the start without one.
std::size_t after_scheme(std::string_view address) {
  const std::size_t scheme = address.find("://");
  return scheme == std::string_view::npos ? 0 : scheme + 3;
}

std::size_t find_or_end(std::string_view text, std::string_view any, std::size_t from) {
  const std::size_t at = text.find_first_of(any, from);
  return at == std::string_view::npos ? text.size() : at;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Every occurrence of `what` in `text`, letters compared without case, replaced by `with`.
void replace_folded(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  const std::string needle = folded(what);
  std::string haystack = folded(text);
  for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + with.size())) {
    text.replace(pos, what.size(), with);
    haystack.replace(pos, what.size(), with);
  }
}

}  // namespace

std::optional<UserInfo> find_user_info(std::string_view address, AddressKind kind) {
  const std::string_view delimiters = host_delimiters(kind);
  const std::size_t start = after_scheme(address);
  const std::size_t hosts_end = find_or_end(address, delimiters, start);
  // The last "@" of the host part ends the user information, so that a password
  // holding "@" is found whole.
  std::size_t at = address.substr(start, hosts_end - start).rfind('@');
  if (at != std::string_view::npos) {
    at += start;
  } else {
    // None there: the password may hold a delimiter, so the user information runs on to
    // the last "@" ahead of the host list that follows it.
    const std::size_t first = address.find('@', hosts_end);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t list_end = find_or_end(address, delimiters, first);
    at = start + address.substr(start, list_end - start).rfind('@');
  }
  const std::size_t colon = address.substr(start, at - start).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  UserInfo info{start, at, start + colon + 1};
  if (start + colon > hosts_end) info.password.reset();
  return info;
}

std::string mask_address(std::string_view address, AddressKind kind) {
  const auto info = find_user_info(address, kind);
  if (!info) return std::string(address);
  std::string out(address.substr(0, info->password.value_or(info->begin)));
  out += kMask;
  out += address.substr(info->end);
  return out;
}

std::string mask_password_in(std::string_view text, std::string_view address, AddressKind kind) {
  std::string out(text);
  const auto info = find_user_info(address, kind);
  if (!info) return out;
  replace_folded(out, address, mask_address(address, kind));

  const std::size_t secret_begin = info->password.value_or(info->begin);
  const std::string_view raw = address.substr(secret_begin, info->end - secret_begin);
  std::vector<std::string> secrets{std::string(raw), percent_decoded(raw)};
  // A reader that ends the hosts at a delimiter inside the password quotes the part
  // before it as a port ("'admin:12345'" of "admin:12345/x@host").
  const std::size_t hosts_end = find_or_end(address, host_delimiters(kind), info->begin);
  if (hosts_end < info->end && hosts_end > secret_begin)
    secrets.emplace_back(address.substr(secret_begin, hosts_end - secret_begin));

  const char opening = info->password ? ':' : '/';
  const std::pair<char, char> quotes[] = {
      {opening, '@'}, {'"', '"'}, {'\'', '\''}, {':', '\''}, {':', '"'}};
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (auto [open, close] : quotes)
      replace_folded(out, open + secret + close, open + std::string(kMask) + close);
  }
  return out;
}

bool has_unescaped_at(std::string_view address, AddressKind kind) {
  const std::size_t start = after_scheme(address);
  const std::string_view hosts =
      address.substr(start, find_or_end(address, host_delimiters(kind), start) - start);
  const std::size_t first = hosts.find('@');
  return first != std::string_view::npos && hosts.find('@', first + 1) != std::string_view::npos;
}

}  // namespace zun::secrets
