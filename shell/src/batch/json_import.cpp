#include "batch/json_import.h"

#include <utility>
#include <vector>

#include "batch/convert.h"
#include "client/http_error.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/records/device.h"
#include "zun/records/status.h"
#include "zun/text_file.h"

namespace zun::batch {
namespace {

// What sets the two modes apart.
struct ListKind {
  RecordKind kind;
  std::string_view api_path;
  std::string_view nothing_to_import;
  std::string_view imported_word;
  std::optional<std::string_view> (*skip_reason)(const json::Value&);
};

constexpr ListKind kDevices = {RecordKind::kDevice, "/api/devices/import",
                               "Нет устройств для импорта", "устройств", device_skip_reason};
constexpr ListKind kFacilities = {RecordKind::kFacility, "/api/facilities/import",
                                  "Нет объектов для импорта", "объектов", facility_skip_reason};

// Converts the record and appends its JSON to `body`; false for a skipped record.
bool append_converted(RecordKind kind, json::Value&& record, std::string& body) {
  if (kind == RecordKind::kDevice) {
    auto device = convert_device_record(std::move(record));
    if (!device) return false;
    records::encode_device(*device, body);
  } else {
    auto facility = convert_facility_record(std::move(record));
    if (!facility) return false;
    records::encode_facility(*facility, body);
  }
  return true;
}

struct Skipped {
  std::size_t position;
  std::string_view reason;
};

enum class BatchOutcome { kNext, kStop };

BatchOutcome send_batch(client::ShellSession& session, const ListKind& kind, std::size_t number,
                        std::string&& body, std::uint64_t& imported) {
  std::string batch = std::to_string(number);
  auto reply =
      session.client
          .request(client::HttpMethod::kPost, session.base_url + std::string(kind.api_path))
          .header("Authorization", "Bearer " + session.token.value_or(""))
          .json_body(std::move(body))
          .send();
  if (!reply) {
    print_error("Пакет " + batch + ": " + reply.error().text());
    return BatchOutcome::kNext;
  }
  if (reply->is_success()) {
    auto result = reply->json(records::decode_import_result);
    if (!result) return BatchOutcome::kStop;
    imported += result->imported;
    term::out_line(term::Line() << "  Пакет " << term::styled(batch).dim() << ": импортировано "
                                << term::styled(std::to_string(result->imported)).cyan() << " "
                                << kind.imported_word);
    return BatchOutcome::kNext;
  }
  if (reply->status() == 401) {
    print_token_refused();
    return BatchOutcome::kStop;
  }
  print_error("Пакет " + batch + ": HTTP " + client::status_text(reply->status()) + " — " +
              reply->text());
  return BatchOutcome::kNext;
}

ModeResult import_list(client::ShellSession& session, const std::string& path,
                       const ListKind& kind) {
  auto text = read_utf8_file(path);
  if (!text) {
    term::err_line("  Не удалось прочитать " + path + ": " + text.error());
    return std::unexpected(ModeFailed{});
  }

  std::size_t count = 0;
  std::size_t skipped = 0;
  std::vector<Skipped> shown;
  auto error = walk_array(*text, [&](json::Value&& record, std::size_t position) {
    ++count;
    if (auto reason = kind.skip_reason(record)) {
      if (shown.size() < kListedEntries) shown.push_back({position, *reason});
      ++skipped;
    }
    return true;
  });
  if (error) {
    term::err_line("  Ошибка парсинга JSON: " + error->display());
    return std::unexpected(ModeFailed{});
  }
  term::out_line(term::Line() << "  " << term::styled("✓").green() << " Прочитано "
                              << term::styled(std::to_string(count)).cyan() << " записей из "
                              << path);
  if (skipped != 0) {
    term::out_line(term::Line() << "  " << term::styled("⚠").yellow() << " Пропущено "
                                << std::to_string(skipped) << " записей:");
    for (const Skipped& entry : shown)
      term::out_line("    #" + std::to_string(entry.position) + ": " + std::string(entry.reason));
    if (skipped > kListedEntries) print_remainder_line(skipped - kListedEntries);
  }
  std::size_t total = count - skipped;
  if (total == 0) {
    print_error(kind.nothing_to_import);
    return std::unexpected(ModeFailed{});
  }

  std::uint64_t imported = 0;
  std::size_t batch_number = 0;
  bool finished = encode_batches(*text, kind.kind, [&](std::string&& body) {
    return send_batch(session, kind, ++batch_number, std::move(body), imported) ==
           BatchOutcome::kNext;
  });
  if (!finished) return std::unexpected(ModeFailed{});

  term::out_line();
  term::out_line(term::Line() << "  " << term::styled("✓").green() << " Импорт завершён: "
                              << term::styled(std::to_string(imported)).cyan() << "/"
                              << term::styled(std::to_string(total)).cyan());
  return {};
}

}  // namespace

std::optional<json::ReadError> walk_array(
    std::string_view text, const std::function<bool(json::Value&&, std::size_t)>& each) {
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
    json::Value element;
    if (!json::read_value(reader, element)) return reader.error();
    if (!each(std::move(element), position)) return std::nullopt;
  }
  reader.leave();
  if (!reader.end_array() || !reader.expect_end()) return reader.error();
  return std::nullopt;
}

bool encode_batches(std::string_view text, RecordKind kind,
                    const std::function<bool(std::string&& body)>& send) {
  std::string body;
  std::size_t in_batch = 0;
  bool stopped = false;
  auto flush = [&] {
    body += ']';
    in_batch = 0;
    if (!send(std::move(body))) stopped = true;
    body.clear();
  };
  auto error = walk_array(text, [&](json::Value&& record, std::size_t) {
    std::size_t mark = body.size();
    body += in_batch == 0 ? '[' : ',';
    if (!append_converted(kind, std::move(record), body)) {
      body.resize(mark);
      return true;
    }
    if (++in_batch == kBatchSize) flush();
    return !stopped;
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
