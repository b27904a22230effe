#include "client/request_steps.h"

#include "client/http_error.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::client {

std::optional<client::HttpReply> send_reporting(client::HttpRequest request) {
  auto reply = request.send();
  if (!reply) {
    term::err_line(term::Line() << "  " << term::styled("Ошибка соединения:").red() << " "
                                << reply.error().text());
    return std::nullopt;
  }
  if (!reply->is_success()) {
    print_http_error(std::move(*reply));
    return std::nullopt;
  }
  return std::move(*reply);
}

std::optional<client::HttpReply> send_quietly(client::HttpRequest request) {
  auto reply = request.send();
  if (!reply) return std::nullopt;
  if (!reply->is_success()) {
    print_http_error(std::move(*reply));
    return std::nullopt;
  }
  return std::move(*reply);
}

void print_parse_error(const client::HttpError& error) {
  term::err_line(term::Line() << "  " << term::styled("Ошибка парсинга:").red() << " "
                              << error.text());
}

}  // namespace zun::client
