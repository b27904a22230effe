/*
 * Sends a request and hands back only a successful reply, printing a refused one on the way. The
 * two senders differ in one case: what happens when no reply arrives at all.
 */
#include "admin/request_steps.h"

#include "admin/http_error.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::admin {

std::optional<core::HttpReply> send_reporting(core::HttpRequest request) {
  auto reply = request.send();
  if (!reply) {
    term::err_line(term::Line() << "  " << term::styled("Ошибка соединения:").red() << " "
                                << reply.error().text());
    return std::nullopt;
  }
  if (!reply->is_success()) {
    // The printer takes the reply over, so callers get none rather than a moved-from reply.
    print_http_error(std::move(*reply));
    return std::nullopt;
  }
  return std::move(*reply);
}

std::optional<core::HttpReply> send_quietly(core::HttpRequest request) {
  auto reply = request.send();
  // Only a failed connection is silent here; a reply with an error status is still printed below.
  if (!reply) return std::nullopt;
  if (!reply->is_success()) {
    print_http_error(std::move(*reply));
    return std::nullopt;
  }
  return std::move(*reply);
}

void print_parse_error(const core::HttpError& error) {
  term::err_line(term::Line() << "  " << term::styled("Ошибка парсинга:").red() << " "
                              << error.text());
}

}  // namespace zun::admin
