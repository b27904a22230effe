/*
 * Decodes server status and import replies: each function passes the body to json::decode and
 * returns its record or ReadError unchanged.
 */
#include "zun/records/status.h"

namespace zun::records {

std::expected<ServerStatus, json::ReadError> decode_server_status(std::string_view body) {
  return json::decode<ServerStatus>(body);
}

std::expected<ImportResult, json::ReadError> decode_import_result(std::string_view body) {
  return json::decode<ImportResult>(body);
}

std::expected<XlsImportResponse, json::ReadError> decode_xls_import_response(
    std::string_view body) {
  return json::decode<XlsImportResponse>(body);
}

}  // namespace zun::records
