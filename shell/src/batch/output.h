// What the three import modes share besides the frame: their outcome, how an upload's
// failure is reported and the lines they print.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "client/request_steps.h"
#include "term/message_lines.h"

namespace zun::batch {

// A mode's outcome. A failed mode has printed its own lines already, so the failure
// carries nothing.
struct ModeFailed {};
using ModeResult = std::expected<void, ModeFailed>;

// How an upload's failure is reported: "  Ошибка: <error>" for a lost request, the
// failed-reply line for a refused one, the token line for a refused token, and
// "  Ошибка парсинга: <error>" for an accepted reply that does not read: the server took
// the data, so the operator must learn that its answer was lost.
inline constexpr client::FailureForms kUploadFailureForms{
    .transport = term::kErrorLabel,
    .status = client::StatusForm::kCodeAndBody,
    .unauthorized = client::UnauthorizedForm::kTokenRefused,
    .parse = client::kParseErrorLabel};

// "  Не удалось прочитать <path>: <error>" on standard error, for an input file that
// cannot be read; `error` is the system's text.
void print_unreadable_file(std::string_view path, std::string_view error);

// At most 10 entries of a list, each printed by `line(i)`, then "    ... и ещё <n>".
template <class F>
void print_capped_list(std::size_t count, F&& line);

void print_remainder_line(std::size_t hidden);

inline constexpr std::size_t kListedEntries = 10;

template <class F>
void print_capped_list(std::size_t count, F&& line) {
  for (std::size_t i = 0; i < count && i < kListedEntries; ++i) line(i);
  if (count > kListedEntries) print_remainder_line(count - kListedEntries);
}

}  // namespace zun::batch
