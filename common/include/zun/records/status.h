// The three small replies of the server: its status (start-up probe and the status
// command), the count of one JSON import batch, and the result of the spreadsheet
// upload. The shell only reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zun/json/record.h"

namespace zun::records {

struct ServerStatus {
  std::string version;
  uint64_t uptime_secs = 0;
  std::size_t active_connections = 0;
  std::size_t devices_total = 0;
  std::size_t devices_online = 0;
  bool operator==(const ServerStatus&) const = default;
};

struct ImportResult {
  uint64_t imported = 0;
  bool operator==(const ImportResult&) const = default;
};

struct XlsImportResponse {
  uint64_t imported = 0;
  uint64_t skipped = 0;
  std::vector<std::string> errors;
  bool operator==(const XlsImportResponse&) const = default;
};

inline auto json_record(std::type_identity<ServerStatus>) {
  using S = ServerStatus;
  return json::record<S>("struct ServerStatus", json::required("version", &S::version),
                         json::required("uptime_secs", &S::uptime_secs),
                         json::required<json::Usize>("active_connections", &S::active_connections),
                         json::required<json::Usize>("devices_total", &S::devices_total),
                         json::required<json::Usize>("devices_online", &S::devices_online));
}

inline auto json_record(std::type_identity<ImportResult>) {
  return json::record<ImportResult>("struct ImportResult",
                                    json::required("imported", &ImportResult::imported));
}

inline auto json_record(std::type_identity<XlsImportResponse>) {
  using X = XlsImportResponse;
  return json::record<X>("struct XlsImportResponse", json::required("imported", &X::imported),
                         json::required("skipped", &X::skipped),
                         json::required("errors", &X::errors));
}

// Whole reply bodies (the whole-body rule applies).
std::expected<ServerStatus, json::ReadError> decode_server_status(std::string_view body);
std::expected<ImportResult, json::ReadError> decode_import_result(std::string_view body);
std::expected<XlsImportResponse, json::ReadError> decode_xls_import_response(std::string_view body);

}  // namespace zun::records
