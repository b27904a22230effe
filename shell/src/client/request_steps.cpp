/*
 * Sends a built request and turns a transport error or a refused status into a RequestFailure,
 * printing what FailureForms asks for on the way. The fetch template calls send first and
 * report_decode_failure only once a reply was accepted, so one request reports at most one kind of
 * failure.
 */
#include "client/request_steps.h"

#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::client {
namespace {

void print_labelled(std::string_view label, std::string_view context, std::string_view text) {
  term::err_line(term::failure_line(label) << context << text);
}

void report_refused_reply(const FailureForms& forms, HttpReply reply) {
  // Read before the switch, because the reply may be moved into print_http_error there and the
  // login hint is decided afterwards.
  const bool unauthorized = reply.status() == 401;
  // This return comes before the switch, so the line appears even when the status form is kSilent.
  if (unauthorized && forms.unauthorized == UnauthorizedForm::kTokenRefused)
    return term::print_failure(term::kErrorLabel, "Токен недействителен. Выполните login");
  switch (forms.status) {
    case StatusForm::kSilent:
      break;
    case StatusForm::kCode:
      print_http_error(std::move(reply), ReplyBody::kLeftOut, forms.context);
      break;
    case StatusForm::kCodeAndBody:
      print_http_error(std::move(reply), ReplyBody::kShown, forms.context);
      break;
  }
  if (unauthorized && forms.unauthorized == UnauthorizedForm::kLoginHint)
    term::err_line(term::Line() << "  Требуется авторизация. Используйте команду "
                                << term::styled("login").yellow());
}

}  // namespace

RequestResult<HttpReply> send(HttpRequest request, const FailureForms& forms) {
  auto reply = request.send();
  if (!reply) {
    if (forms.transport) print_labelled(*forms.transport, forms.context, reply.error().text());
    return std::unexpected(RequestFailure{FailedPart::kTransport, 0, std::move(reply.error())});
  }
  // With judge_status false, a 500 reply is returned as a value and fetch goes on to decode its
  // body.
  if (forms.judge_status && !reply->is_success()) {
    // Saved before the reply is moved away, since the returned failure still needs it.
    const int status = reply->status();
    report_refused_reply(forms, std::move(*reply));
    return std::unexpected(RequestFailure{FailedPart::kStatus, status, std::nullopt});
  }
  return std::move(*reply);
}

void report_decode_failure(const FailureForms& forms, const HttpError& error) {
  if (forms.parse) term::print_failure(*forms.parse, error.text());
}

}  // namespace zun::client
