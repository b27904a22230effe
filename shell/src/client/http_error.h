// The report of a server reply whose status is not a success, and the status text that
// every failed-reply line shows: the three-digit code, a space and its standard reason
// phrase ("404 Not Found"), or "<unknown status code>" for a code that has none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "client/http.h"

namespace zun::client {

// The standard reason phrase of a status code, none for a code without one.
std::optional<std::string_view> reason_phrase(int status);

// "404 Not Found", "599 <unknown status code>".
std::string status_text(int status);

// Whether a failed-reply line ends in the reply's body.
enum class ReplyBody { kShown, kLeftOut };

// How much of a refused reply's body its line shows at most: 64 KiB.
inline constexpr std::size_t kFailedReplyShownBytes = std::size_t{64} << 10;

// Writes "  Ошибка: <context>HTTP <status> — <body>" on standard error, "Ошибка:" in red
// and the body read as text, exactly as it reads (line breaks included); with the body
// left out the line ends after the status. A body longer than kFailedReplyShownBytes
// shows that much (less the end of a character cut in two), followed by
// "… (ещё <n> байт не показано)" with the number of bytes not shown. The reply is taken
// over: the caller has judged it a failure and has nothing more to do with it.
void print_http_error(client::HttpReply reply, ReplyBody body = ReplyBody::kShown,
                      std::string_view context = {});

}  // namespace zun::client
