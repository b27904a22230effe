// The steps every administration request goes through once it is built: send it, judge
// the status, decode the body. Two flavours: the sub-commands' own requests report each
// failure in one line, while the lookups, the role menu and the permission picker stay
// silent about everything but a failed status.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "client/http.h"

namespace zun::client {

// A request body written by one of the records' JSON writers.
template <class Body>
std::string encoded(void (*write)(const Body&, std::string&), const Body& body) {
  std::string out;
  write(body, out);
  return out;
}

// A 2xx reply. A transport failure prints "  Ошибка соединения: <err>", a failed status
// the line of print_http_error; both give none.
std::optional<client::HttpReply> send_reporting(client::HttpRequest request);

// A 2xx reply. A transport failure gives none without a word, a failed status the line
// of print_http_error and none.
std::optional<client::HttpReply> send_quietly(client::HttpRequest request);

// "  Ошибка парсинга: <err>" on standard error.
void print_parse_error(const client::HttpError& error);

// The body read as a record; a body that cannot be read or decoded prints the parse
// error line and gives none.
template <client::BodyDecoder F>
auto decode_reporting(const client::HttpReply& reply, F&& decode)
    -> std::optional<typename decltype(reply.json(decode))::value_type> {
  auto decoded = reply.json(std::forward<F>(decode));
  if (!decoded) {
    print_parse_error(decoded.error());
    return std::nullopt;
  }
  return std::move(*decoded);
}

// The same without the line.
template <client::BodyDecoder F>
auto decode_quietly(const client::HttpReply& reply, F&& decode)
    -> std::optional<typename decltype(reply.json(decode))::value_type> {
  auto decoded = reply.json(std::forward<F>(decode));
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// The request sent and its reply decoded, as the sub-commands do it: a line for each
// failure, none after any of them.
template <client::BodyDecoder F>
auto fetch_reporting(client::HttpRequest request, F&& decode)
    -> decltype(decode_reporting(std::declval<const client::HttpReply&>(), decode)) {
  auto reply = send_reporting(std::move(request));
  if (!reply) return std::nullopt;
  return decode_reporting(*reply, std::forward<F>(decode));
}

// The same as the lookups do it: only a failed status has a line.
template <client::BodyDecoder F>
auto fetch_quietly(client::HttpRequest request, F&& decode)
    -> decltype(decode_quietly(std::declval<const client::HttpReply&>(), decode)) {
  auto reply = send_quietly(std::move(request));
  if (!reply) return std::nullopt;
  return decode_quietly(*reply, std::forward<F>(decode));
}

}  // namespace zun::client
