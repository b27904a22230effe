// The report of a server reply whose status is not a success, and the status text that
// every failed-reply line shows: the three-digit code, a space and its standard reason
// phrase ("404 Not Found"), or "<unknown status code>" for a code that has none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/http.h"

namespace zun::client {

// The standard reason phrase of a status code, none for a code without one.
std::optional<std::string_view> reason_phrase(int status);

// "404 Not Found", "599 <unknown status code>".
std::string status_text(int status);

// Writes "  Ошибка: HTTP <status> — <body>" on standard error, "Ошибка:" in red and the
// body exactly as given (line breaks included).
void print_failed_reply(int status, std::string_view body);

// The same for a received reply, its body read as text. The reply is taken over: the
// caller has judged it a failure and has nothing more to do with it.
inline void print_http_error(client::HttpReply reply) {
  const client::HttpReply taken = std::move(reply);
  print_failed_reply(taken.status(), taken.text());
}

}  // namespace zun::client
