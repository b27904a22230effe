// The two JSON import modes: a file holding one JSON array of records is read, each
// record is converted on the shell's side, and the records are created on the server in
// batches of 100. A refused or lost batch is reported and the next one is sent, and the
// import then ends as failed under a warning summary; only a refused token or an accepted
// batch whose reply makes no sense ends the mode early. A batch lost after the server had
// it whole (no reply came, or a gateway gave up waiting with 504) is counted as not
// imported, and the summary says for how many records the outcome is unknown.
//
// Large files: the text is walked twice, element by element. The first walk checks the
// whole array and classifies the records (the skipped list and the total come before
// anything is sent); the second converts and encodes one batch at a time. Only the text
// and one batch are ever held, never a tree of the whole file or all converted records.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/convert.h"
#include "batch/output.h"
#include "client/session.h"
#include "zun/json/reader.h"
#include "zun/json/value.h"

namespace zun::batch {

inline constexpr std::size_t kBatchSize = 100;

enum class RecordKind { kDevice, kFacility };

// Reads `text` as one JSON array with only whitespace after it and hands each element
// to `each` with its position; `each` returns false to stop the walk early.
std::optional<json::ReadError> walk_array(
    std::string_view text, const std::function<bool(json::Value&&, std::size_t)>& each);

// A number of a device record that the conversion replaces by its field's fallback: the
// value as the record gives it, a text's content or any other value's JSON text as
// written.
struct ReplacedNumber {
  const NumberField* field = nullptr;
  std::string given;
};

// The same check of the array, with the same errors, building no element: `each`
// learns whether the element is an object and, for an object, the numbers its conversion
// will replace (a key given twice counts with its last value; a missing key or null is no
// replacement), port before network address. The first walk of the device import, whose
// only reason to skip a record is that it is no object.
std::optional<json::ReadError> check_array(
    std::string_view text,
    const std::function<bool(bool is_object, std::size_t, std::span<const ReplacedNumber>)>& each);

// The second walk: converts the records of an array already checked by `walk_array`
// and hands each batch of up to 100 converted records to `send` as a JSON array body.
// Stops when `send` returns false; false when stopped or when the text does not read.
bool encode_batches(std::string_view text, RecordKind kind,
                    const std::function<bool(std::string&& body)>& send);

ModeResult import_device_list(client::ShellSession& session, const std::string& path);
ModeResult import_facility_list(client::ShellSession& session, const std::string& path);

}  // namespace zun::batch
