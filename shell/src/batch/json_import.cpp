#include "batch/json_import.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "batch/convert.h"
#include "client/request_steps.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/records/device.h"
#include "zun/records/status.h"
#include "zun/text_file.h"

namespace zun::batch {
namespace {

using RecordNote = std::function<void(std::size_t position, std::optional<std::string_view> reason,
                                      std::span<const ReplacedNumber> replaced)>;

// What sets the two modes apart.
struct ListKind {
  RecordKind kind;
  std::string_view api_path;
  std::string_view nothing_to_import;
  std::string_view imported_word;
  // The first walk: checks the whole text and hands on each record's skip reason and the
  // numbers its conversion replaces.
  std::optional<json::ReadError> (*classify)(std::string_view text, const RecordNote& note);
};

std::optional<json::ReadError> classify_devices(std::string_view text, const RecordNote& note) {
  return check_array(
      text, [&](bool is_object, std::size_t position, std::span<const ReplacedNumber> replaced) {
        note(position, device_skip_reason(is_object), replaced);
        return true;
      });
}

std::optional<json::ReadError> classify_facilities(std::string_view text, const RecordNote& note) {
  return walk_array(text, [&](json::Value&& record, std::size_t position) {
    note(position, facility_skip_reason(record), {});
    return true;
  });
}

constexpr ListKind kDevices = {RecordKind::kDevice, "/api/devices/import",
                               "Нет устройств для импорта", "устройств", classify_devices};
constexpr ListKind kFacilities = {RecordKind::kFacility, "/api/facilities/import",
                                  "Нет объектов для импорта", "объектов", classify_facilities};

struct Skipped {
  std::size_t position;
  std::string_view reason;
};

struct Replaced {
  std::size_t position;
  const NumberField* field;
  std::string given;
};

enum class BatchOutcome {
  kImported,
  // Refused or lost: the next batch is still sent, but the import has failed.
  kLost,
  // Lost after the server had all of it (it went out whole and no reply came, or a
  // gateway gave up waiting for the server's): it may well have been imported.
  kUnknown,
  kStop,
};

// Where a batch stands in the import: its number, and how many records the batches up to
// and with it hold out of all to send.
struct BatchPlace {
  std::size_t number;
  std::size_t sent;
  std::size_t total;
};

BatchOutcome send_batch(client::ShellSession& session, const ListKind& kind,
                        const BatchPlace& place, std::string&& body, std::uint64_t& imported) {
  const std::size_t number = place.number;
  const std::string batch = std::to_string(number);
  const std::string context = "Пакет " + batch + ": ";
  client::FailureForms forms = kUploadFailureForms;
  forms.context = context;
  client::HttpRequest request = client::api_post(session, kind.api_path);
  request.json_body(std::move(body));
  // Moved, not copied: a copy of every batch's body is as long as the batch.
  auto result = client::fetch(std::move(request), forms, records::decode_import_result);
  if (!result) {
    // A lost batch or a refused one leaves the others to try; a refused token or a reply
    // that cannot be read ends the import.
    const client::RequestFailure& failure = result.error();
    if (failure.part == client::FailedPart::kDecode) {
      // The server took this batch and those before it, whatever they came to; the
      // operator needs to know where to take up the import again.
      term::err_line("  Импорт прерван на пакете " + batch + ": отправлено " +
                     std::to_string(place.sent) + " из " + std::to_string(place.total) +
                     " записей");
      return BatchOutcome::kStop;
    }
    const bool status = failure.part == client::FailedPart::kStatus;
    if (status && failure.status == 401) return BatchOutcome::kStop;
    const bool unknown = status ? failure.status == 504 : failure.error->request_sent;
    return unknown ? BatchOutcome::kUnknown : BatchOutcome::kLost;
  }
  imported += result->imported;
  term::out_line(term::Line() << "  Пакет " << term::styled(batch).dim() << ": импортировано "
                              << term::styled(std::to_string(result->imported)).cyan() << " "
                              << kind.imported_word);
  return BatchOutcome::kImported;
}

// What the first walk found: how many records, how many of them are skipped and how
// many numbers are replaced, with the first kListedEntries of each for the operator.
struct Classified {
  std::size_t count = 0;
  std::size_t skipped = 0;
  std::vector<Skipped> shown;
  std::size_t replaced = 0;
  std::vector<Replaced> replaced_shown;
};

std::expected<Classified, json::ReadError> classify_list(std::string_view text,
                                                         const ListKind& kind) {
  Classified found;
  auto error = kind.classify(text, [&](std::size_t position, std::optional<std::string_view> reason,
                                       std::span<const ReplacedNumber> numbers) {
    ++found.count;
    if (reason) {
      if (found.shown.size() < kListedEntries) found.shown.push_back({position, *reason});
      ++found.skipped;
    }
    for (const ReplacedNumber& number : numbers) {
      if (found.replaced_shown.size() < kListedEntries)
        found.replaced_shown.push_back({position, number.field, number.given});
      ++found.replaced;
    }
  });
  if (error) return std::unexpected(std::move(*error));
  return found;
}

void print_classified(const Classified& found, const std::string& path) {
  term::out_line(term::success_line()
                 << "Прочитано " << term::styled(std::to_string(found.count)).cyan()
                 << " записей из " << path);
  if (found.skipped != 0) {
    term::out_line(term::warning_line()
                   << "Пропущено " << std::to_string(found.skipped) << " записей:");
    print_capped_list(found.skipped, [&](std::size_t i) {
      term::out_line("    #" + std::to_string(found.shown[i].position) + ": " +
                     std::string(found.shown[i].reason));
    });
  }
  // A replaced Modbus address polls another meter: the operator must see every record
  // that does not go as written.
  if (found.replaced != 0) {
    term::out_line(term::warning_line()
                   << "Заменено " << std::to_string(found.replaced) << " значений:");
    print_capped_list(found.replaced, [&](std::size_t i) {
      const Replaced& entry = found.replaced_shown[i];
      // The value comes from the file: through a line, so it cannot drive the terminal.
      term::out_line(term::Line() << "    #" << std::to_string(entry.position) << ": "
                                  << entry.field->key << " «" << entry.given << "» → "
                                  << std::to_string(entry.field->fallback));
    });
  }
}

// Sends the `total` records of the text that are not skipped, in batches, and sums up.
ModeResult send_batches(client::ShellSession& session, const ListKind& kind, std::string_view text,
                        std::size_t total) {
  std::uint64_t imported = 0;
  std::size_t batch_number = 0;
  bool any_lost = false;
  std::size_t unknown = 0;
  bool finished = encode_batches(text, kind.kind, [&](std::string&& body) {
    ++batch_number;
    // Every batch but the last holds a full hundred.
    const BatchPlace place{batch_number, std::min(batch_number * kBatchSize, total), total};
    BatchOutcome outcome = send_batch(session, kind, place, std::move(body), imported);
    any_lost = any_lost || outcome == BatchOutcome::kLost || outcome == BatchOutcome::kUnknown;
    if (outcome == BatchOutcome::kUnknown) unknown += place.sent - (batch_number - 1) * kBatchSize;
    return outcome != BatchOutcome::kStop;
  });
  if (!finished) return std::unexpected(ModeFailed{});

  // A batch that did not arrive leaves the import unfinished, however many others did:
  // the summary must not read as a success, nor the exit status.
  term::out_line();
  term::out_line((any_lost ? term::warning_line() : term::success_line())
                 << "Импорт завершён: " << term::styled(std::to_string(imported)).cyan() << "/"
                 << term::styled(std::to_string(total)).cyan());
  // Such records are counted as not imported, yet a second run could make them twice.
  if (unknown != 0)
    term::out_line(term::warning_line() << "Исход неизвестен для " << std::to_string(unknown)
                                        << " записей: проверьте сервер перед повторным импортом");
  if (any_lost) return std::unexpected(ModeFailed{});
  return {};
}

ModeResult import_list(client::ShellSession& session, const std::string& path,
                       const ListKind& kind) {
  auto text = read_utf8_file(path);
  if (!text) {
    print_unreadable_file(path, text.error());
    return std::unexpected(ModeFailed{});
  }
  auto found = classify_list(*text, kind);
  if (!found) {
    // The reader's message may quote the file.
    term::err_line(term::Line() << "  Ошибка парсинга JSON: " << found.error().display());
    return std::unexpected(ModeFailed{});
  }
  print_classified(*found, path);
  const std::size_t total = found->count - found->skipped;
  if (total == 0) {
    term::print_failure(term::kErrorLabel, kind.nothing_to_import);
    return std::unexpected(ModeFailed{});
  }
  return send_batches(session, kind, *text, total);
}

enum class Step { kNext, kStop, kFailed };

// The array frame of both walks: `element` reads the element at the reader's point.
template <class Element>
std::optional<json::ReadError> walk_elements(std::string_view text, Element&& element) {
  json::Reader reader(text);
  int c = reader.peek();
  if (c == json::Reader::kEnd) {
    reader.fail("EOF while parsing a value");
    return reader.error();
  }
  if (c != '[') {
    reader.invalid_type("a sequence");
    return reader.error();
  }
  if (!reader.enter()) return reader.error();
  reader.bump();
  bool first = true;
  for (std::size_t position = 0;; ++position) {
    int next = reader.next_element(first);
    if (next < 0) return reader.error();
    if (next == 0) break;
    Step step = element(reader, position);
    if (step == Step::kFailed) return reader.error();
    if (step == Step::kStop) return std::nullopt;
  }
  reader.leave();
  if (!reader.end_array() || !reader.expect_end()) return reader.error();
  return std::nullopt;
}

// kNumberFields.size() for a key that is none of the number fields.
std::size_t number_field_index(std::string_view key) {
  for (std::size_t i = 0; i < kNumberFields.size(); ++i)
    if (key == kNumberFields[i].key) return i;
  return kNumberFields.size();
}

// The device record at the reader's point, read as check_value reads an object (the same
// reader calls, so the same errors), noting for each number field whether its last value
// gives no number, and that value as given.
bool check_device_record(json::Reader& r, std::string_view text,
                         std::array<ReplacedNumber, kNumberFields.size()>& found,
                         std::array<bool, kNumberFields.size()>& replaced) {
  return r.each_member([&](std::string_view key) {
    const std::size_t field = number_field_index(key);
    if (field == kNumberFields.size()) return json::check_value(r);
    const int c = r.peek();
    if (c == '"') {
      std::string_view value;
      if (!r.parse_string_view(value)) return false;
      replaced[field] = !kNumberFields[field].read(value);
      if (replaced[field]) found[field].given.assign(value);
      return true;
    }
    const std::size_t start = r.offset();
    if (!json::check_value(r)) return false;
    // null stands for a missing key; every other value is no text, so no number.
    replaced[field] = c != 'n';
    if (replaced[field]) found[field].given.assign(text.substr(start, r.offset() - start));
    return true;
  });
}

// Converts the record at the reader's point and appends its JSON to a body.
class RecordAppender {
 public:
  explicit RecordAppender(RecordKind kind) : kind_(kind) {}

  // False when the record does not read; `converted` false for a skipped record.
  bool append(json::Reader& reader, std::string& body, bool& converted) {
    if (kind_ == RecordKind::kDevice) {
      // No tree of a device record is built: it is converted as it is read.
      converted = !device_skip_reason(reader.peek() == '{');
      if (!converted) return json::check_value(reader);
      if (!devices_.read(reader, device_)) return false;
      records::encode_device(device_, body);
      return true;
    }
    json::Value record;
    if (!json::read_value(reader, record)) return false;
    auto facility = convert_facility_record(std::move(record));
    converted = facility.has_value();
    if (converted) records::encode_facility(*facility, body);
    return true;
  }

 private:
  RecordKind kind_;
  DeviceRecordReader devices_;
  records::Device device_;
};

}  // namespace

std::optional<json::ReadError> walk_array(
    std::string_view text, const std::function<bool(json::Value&&, std::size_t)>& each) {
  return walk_elements(text, [&](json::Reader& reader, std::size_t position) {
    json::Value element;
    if (!json::read_value(reader, element)) return Step::kFailed;
    return each(std::move(element), position) ? Step::kNext : Step::kStop;
  });
}

std::optional<json::ReadError> check_array(
    std::string_view text,
    const std::function<bool(bool is_object, std::size_t, std::span<const ReplacedNumber>)>& each) {
  // Kept from record to record, so a walk allocates only for the values it keeps.
  std::array<ReplacedNumber, kNumberFields.size()> found;
  std::array<bool, kNumberFields.size()> replaced{};
  return walk_elements(text, [&](json::Reader& reader, std::size_t position) {
    const bool is_object = reader.peek() == '{';
    for (std::size_t i = 0; i < found.size(); ++i) found[i].field = &kNumberFields[i];
    replaced.fill(false);
    if (!(is_object ? check_device_record(reader, text, found, replaced)
                    : json::check_value(reader)))
      return Step::kFailed;
    std::size_t count = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (replaced[i]) std::swap(found[count++], found[i]);
    return each(is_object, position, std::span(found.data(), count)) ? Step::kNext : Step::kStop;
  });
}

bool encode_batches(std::string_view text, RecordKind kind,
                    const std::function<bool(std::string&& body)>& send) {
  std::string body;
  std::size_t in_batch = 0;
  std::size_t last_size = 0;
  bool stopped = false;
  auto flush = [&] {
    body += ']';
    in_batch = 0;
    last_size = body.size();
    if (!send(std::move(body))) stopped = true;
    body.clear();
  };
  // A batch is about as long as the last one; the first is given what a hundred
  // records of the usual exports take. The body is allocated once at that size rather
  // than grown by doubling (a copy each time, the old and the new buffer held at once).
  auto make_room = [&] { body.reserve(last_size != 0 ? last_size + last_size / 8 : 64 << 10); };
  RecordAppender appender(kind);
  auto error = walk_elements(text, [&](json::Reader& reader, std::size_t) {
    std::size_t mark = body.size();
    body += in_batch == 0 ? '[' : ',';
    bool converted = false;
    if (!appender.append(reader, body, converted)) return Step::kFailed;
    if (!converted) {
      body.resize(mark);
      return Step::kNext;
    }
    if (++in_batch == 1) make_room();
    if (in_batch == kBatchSize) flush();
    return stopped ? Step::kStop : Step::kNext;
  });
  if (error || stopped) return false;
  if (in_batch != 0) flush();
  return !stopped;
}

ModeResult import_device_list(client::ShellSession& session, const std::string& path) {
  return import_list(session, path, kDevices);
}

ModeResult import_facility_list(client::ShellSession& session, const std::string& path) {
  return import_list(session, path, kFacilities);
}

}  // namespace zun::batch
