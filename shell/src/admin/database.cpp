#include "admin/database.h"

#include <optional>
#include <utility>

namespace zun::admin {

namespace {

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Where the password of the user information lies, if there is one. The user
// information ends at the last '@' ahead of the first '/'; when the host part has none,
// the last '@' ahead of the options is taken, so a password holding an unescaped '/'
// is still found and hidden rather than shown.
std::optional<Span> password_span(std::string_view uri) {
  const std::size_t scheme = uri.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::string_view rest = uri.substr(start);
  std::size_t at = rest.substr(0, rest.find('/')).rfind('@');
  if (at == std::string_view::npos) at = rest.substr(0, rest.find('?')).rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t colon = rest.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return Span{start + colon + 1, start + at};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view what) {
  if (what.empty()) return;
  for (std::size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + kPasswordMask.size()))
    text.replace(pos, what.size(), kPasswordMask);
}

}  // namespace

std::string mask_connection_string(std::string_view uri) {
  auto span = password_span(uri);
  if (!span) return std::string(uri);
  std::string out(uri.substr(0, span->begin));
  out += kPasswordMask;
  out += uri.substr(span->end);
  return out;
}

std::string mask_password_in(std::string_view text, std::string_view uri) {
  std::string out(text);
  auto span = password_span(uri);
  if (!span) return out;
  const std::string_view raw = uri.substr(span->begin, span->end - span->begin);
  // The longer form first, so a decoded password that is part of the raw one leaves no tail.
  std::string decoded = percent_decoded(raw);
  if (decoded.size() > raw.size()) {
    replace_all(out, decoded);
    replace_all(out, raw);
  } else {
    replace_all(out, raw);
    replace_all(out, decoded);
  }
  return out;
}

}  // namespace zun::admin
