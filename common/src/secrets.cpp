#include "zun/secrets.h"

#include <algorithm>
#include <iterator>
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

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f');
}

bool is_ascii_alpha(char c) {
  return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z';
}

// A host name's characters as an HTTP client takes them: letters, digits, "-", ".", "_",
// "~", percent-escapes and the bytes of non-ASCII names.
bool is_host_name(std::string_view host) {
  if (host.empty()) return false;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    if (c == '%') {
      if (!is_percent_escape_at(host, i)) return false;
      i += 2;
    } else if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != '_' &&
               c != '~' && static_cast<unsigned char>(c) < 0x80) {
      return false;
    }
  }
  return true;
}

// "[" IPv6 address, and a zone after "%", "]".
bool is_ip_literal(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  const std::size_t zone = inside.find('%');
  const std::string_view address = inside.substr(0, zone);
  if (address.find(':') == std::string_view::npos) return false;
  for (char c : address)
    if (!is_hex_digit(c) && c != ':' && c != '.') return false;
  return zone == std::string_view::npos || is_host_name(inside.substr(zone));
}

// ":" and a port of at most 65535, or nothing.
bool is_port_part(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.front() != ':' || rest.size() > 6) return false;
  unsigned port = 0;
  for (char c : rest.substr(1)) {
    if (!is_ascii_digit(c)) return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  return port <= 65535;
}

// An address that reads as a URL: a scheme, "//", and up to the first "/", "?" or "#" an
// optional user information ending at the last "@", a host and an optional port. Where
// the user information ends ("@"), npos when it has none; none at all when the address
// does not read so.
std::optional<std::size_t> url_user_info_end(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(address[0]) ||
      address.substr(colon, 3) != "://")
    return std::nullopt;
  for (char c : address.substr(0, colon))
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  const std::size_t begin = colon + 3;
  const std::string_view authority =
      address.substr(begin, find_or_end(address, "/?#", begin) - begin);
  const std::size_t at = authority.rfind('@');
  const std::string_view host_port =
      at == std::string_view::npos ? authority : authority.substr(at + 1);
  const std::size_t host_end =
      host_port.starts_with('[') ? host_port.find(']') + 1 : host_port.find(':');
  if (host_end == 0) return std::nullopt;
  const std::string_view host = host_port.substr(0, host_end);
  if (!(host.starts_with('[') ? is_ip_literal(host) : is_host_name(host)) ||
      !is_port_part(host_port.substr(std::min(host_end, host_port.size()))))
    return std::nullopt;
  return at == std::string_view::npos ? std::string_view::npos : begin + at;
}

// A range of an address that is shown as kMask.
struct Secret {
  std::size_t begin;
  std::size_t end;
};

// The connection string's options whose values are secrets, their names in lower case.
constexpr std::string_view kSecretOptions[] = {"tlscertificatekeyfilepassword", "proxypassword",
                                               "sslclientcertificatekeypassword"};
constexpr std::string_view kMechanismPropertiesOption = "authmechanismproperties";
constexpr std::string_view kSecretMechanismProperty = "AWS_SESSION_TOKEN";

// The text of `raw` percent-decoded, with where in `raw` each decoded byte began (and,
// last, the end of `raw`).
struct Decoded {
  std::string text;
  std::vector<std::size_t> raw_at;
};

Decoded decode_mapped(std::string_view raw) {
  Decoded out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    out.raw_at.push_back(i);
    if (is_percent_escape_at(raw, i)) {
      out.text += percent_decoded(raw.substr(i, 3));
      i += 2;
    } else {
      out.text += raw[i];
    }
  }
  out.raw_at.push_back(raw.size());
  return out;
}

// The values of AWS_SESSION_TOKEN among the "NAME:value" pairs, split at ",", of a
// decoded authMechanismProperties value that starts at `offset` of the address.
void add_session_tokens(std::string_view raw, std::size_t offset, std::vector<Secret>& out) {
  const Decoded value = decode_mapped(raw);
  for (std::size_t begin = 0; begin <= value.text.size();) {
    const std::size_t end = find_or_end(value.text, ",", begin);
    const std::string_view pair = std::string_view(value.text).substr(begin, end - begin);
    const std::size_t colon = pair.find(':');
    if (colon != std::string_view::npos &&
        equals_ignoring_ascii_case(pair.substr(0, colon), kSecretMechanismProperty))
      out.push_back({offset + value.raw_at[begin + colon + 1], offset + value.raw_at[end]});
    begin = end + 1;
  }
}

// The values of the secret options, in the order they stand. The options follow the
// first "?" after the user information; each is "name=value", split at "&" before any
// decoding, as the driver splits them, and the name is compared decoded and without case.
std::vector<Secret> find_secret_options(std::string_view address) {
  std::vector<Secret> found;
  // The hosts begin after the user information, with a password or without.
  std::size_t hosts = after_scheme(address);
  if (const auto info = find_user_info(address, AddressKind::kConnectionString)) {
    hosts = info->end;
  } else {
    const std::size_t at = address.substr(0, find_or_end(address, "/", hosts)).rfind('@');
    if (at != std::string_view::npos && at >= hosts) hosts = at;
  }
  const std::size_t query = address.find('?', hosts);
  if (query == std::string_view::npos) return found;
  for (std::size_t begin = query + 1; begin <= address.size();) {
    const std::size_t end = find_or_end(address, "&", begin);
    const std::string_view option = address.substr(begin, end - begin);
    const std::size_t equals = option.find('=');
    if (equals != std::string_view::npos) {
      const std::string name = folded(percent_decoded(option.substr(0, equals)));
      const std::size_t value = begin + equals + 1;
      if (std::find(std::begin(kSecretOptions), std::end(kSecretOptions), name) !=
          std::end(kSecretOptions))
        found.push_back({value, end});
      else if (name == kMechanismPropertiesOption)
        add_session_tokens(address.substr(value, end - value), value, found);
    }
    begin = end + 1;
  }
  return found;
}

// The address with each of the ranges, in order and apart, shown as kMask.
std::string masked(std::string_view address, const std::vector<Secret>& secrets) {
  std::string out;
  std::size_t shown = 0;
  for (const Secret& secret : secrets) {
    out += address.substr(shown, secret.begin - shown);
    out += kMask;
    shown = secret.end;
  }
  out += address.substr(shown);
  return out;
}

// Every range of the address that is shown as kMask: the password (or the whole user
// information) and, in a connection string, the values of the secret options.
std::vector<Secret> find_secrets(std::string_view address, AddressKind kind) {
  std::vector<Secret> secrets;
  if (const auto info = find_user_info(address, kind))
    secrets.push_back({info->password.value_or(info->begin), info->end});
  if (kind == AddressKind::kConnectionString)
    for (const Secret& option : find_secret_options(address)) secrets.push_back(option);
  return secrets;
}

}  // namespace

std::optional<UserInfo> find_user_info(std::string_view address, AddressKind kind) {
  if (kind == AddressKind::kUrl) {
    // An address that reads as a URL has its user information where a URL parser finds
    // it, so that an "@" of the path, query or fragment is no end of one.
    if (const auto end = url_user_info_end(address)) {
      if (*end == std::string_view::npos) return std::nullopt;
      const std::size_t begin = after_scheme(address);
      const std::size_t colon = address.substr(begin, *end - begin).find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      return UserInfo{begin, *end, begin + colon + 1};
    }
  }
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
  return masked(address, find_secrets(address, kind));
}

std::string mask_password_in(std::string_view text, std::string_view address, AddressKind kind) {
  std::string out(text);
  const std::vector<Secret> options =
      kind == AddressKind::kConnectionString ? find_secret_options(address) : std::vector<Secret>();
  const auto info = find_user_info(address, kind);
  if (!info && options.empty()) return out;
  replace_folded(out, address, mask_address(address, kind));
  // An option's value quoted on its own, as written or decoded.
  for (const Secret& option : options) {
    const std::string_view raw = address.substr(option.begin, option.end - option.begin);
    for (const std::string& value : {std::string(raw), percent_decoded(raw)}) {
      if (value.empty()) continue;
      for (char quote : {'"', '\''})
        replace_folded(out, quote + value + quote, quote + std::string(kMask) + quote);
    }
  }
  if (!info) return out;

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
