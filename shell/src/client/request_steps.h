// The one step every request of the shell goes through once it is built: send it, judge
// its status, decode the body, and report a failure in the form its command prints.
//
// The forms differ from command to command (the label of a transport failure, how much of
// a refused reply shows, a word on status 401, whether a body that does not decode is
// mentioned), so the caller names them in FailureForms. The failure also comes back as a
// value, for the callers whose next move depends on which part failed: a batch import
// goes on after a lost connection but stops on a refused token.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/http.h"
#include "client/http_error.h"

namespace zun::client {

// A request body written by one of the records' JSON writers.
template <class Body>
std::string encoded(void (*write)(const Body&, std::string&), const Body& body) {
  std::string out;
  write(body, out);
  return out;
}

// How a reply outside 200..299 is reported.
enum class StatusForm {
  kSilent,
  // "  Ошибка: HTTP <status>".
  kCode,
  // The line of print_http_error: "  Ошибка: HTTP <status> — <body>".
  kCodeAndBody,
};

// What status 401 prints in addition to, or in place of, the status line.
enum class UnauthorizedForm {
  kLikeAnyStatus,
  // After the status line: "  Требуется авторизация. Используйте команду login".
  kLoginHint,
  // In its place: "  Ошибка: Токен недействителен. Выполните login".
  kTokenRefused,
};

struct FailureForms {
  // The red label of "  <label> <context><error text>"; none prints nothing.
  std::optional<std::string_view> transport = std::nullopt;
  StatusForm status = StatusForm::kSilent;
  UnauthorizedForm unauthorized = UnauthorizedForm::kLikeAnyStatus;
  // The red label of "  <label> <error text>" for a 2xx body that cannot be read or
  // decoded; none prints nothing.
  std::optional<std::string_view> parse = std::nullopt;
  // Written after the label of a transport or status line, before the rest ("Пакет 3: ").
  std::string_view context = {};
  // False: every reply is decoded whatever its status.
  bool judge_status = true;
};

// The label of the line for an accepted reply that does not read.
inline constexpr std::string_view kParseErrorLabel = "Ошибка парсинга:";

// The administration sub-commands with their lookups by name, role menu and permission
// picker, the journal and the permission catalogue: a line for every failure.
inline constexpr FailureForms kReportEveryFailure{.transport = "Ошибка соединения:",
                                                  .status = StatusForm::kCodeAndBody,
                                                  .parse = kParseErrorLabel};

// Nothing printed: the caller reports the failure its own way, or not at all.
inline constexpr FailureForms kReportNothing{};

enum class FailedPart { kTransport, kStatus, kDecode };

struct RequestFailure {
  FailedPart part;
  // The refused reply's status (kStatus).
  int status = 0;
  // The client's error (kTransport, kDecode).
  std::optional<HttpError> error = std::nullopt;
};

template <class T>
using RequestResult = std::expected<T, RequestFailure>;

// The reply, judged a success unless `forms.judge_status` is false; a failure has been
// reported in its form.
RequestResult<HttpReply> send(HttpRequest request, const FailureForms& forms);

// "  <label> <error text>" on standard error for a body that did not decode, when the
// forms name a label.
void report_decode_failure(const FailureForms& forms, const HttpError& error);

// The request sent and the reply's body decoded with `decode`.
template <BodyDecoder F>
auto fetch(HttpRequest request, const FailureForms& forms, F&& decode)
    -> RequestResult<typename decltype(decode(std::string_view()))::value_type> {
  auto reply = send(std::move(request), forms);
  if (!reply) return std::unexpected(std::move(reply.error()));
  auto decoded = reply->json(std::forward<F>(decode));
  if (!decoded) {
    report_decode_failure(forms, decoded.error());
    return std::unexpected(RequestFailure{FailedPart::kDecode, 0, std::move(decoded.error())});
  }
  return std::move(*decoded);
}

}  // namespace zun::client
