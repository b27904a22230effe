/*
 * Reads the spreadsheet into memory, wraps it in a multipart form, posts it and prints the counts
 * from the server's reply. An unreadable file or a failed request ends the mode as failed once its
 * lines are printed. Errors listed in the server's summary do not: they are shown and the mode
 * still succeeds.
 */
#include "batch/spreadsheet.h"

#include "batch/multipart.h"
#include "client/request_steps.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/records/status.h"
#include "zun/text_file.h"

namespace zun::batch {

ModeResult upload_device_spreadsheet(client::ShellSession& session, const std::string& path) {
  auto content = read_file_bytes(path);
  if (!content) {
    print_unreadable_file(path, content.error());
    return std::unexpected(ModeFailed{});
  }
  term::out_line(term::success_line()
                 << "Файл " << path << " (" << term::styled(std::to_string(content->size())).cyan()
                 << " байт)");

  // The boundary is picked against the content first, since one that occurred in the file would
  // end the part early; the request header must name the same string.
  std::string boundary = make_boundary(*content);
  std::string body = build_multipart_body(boundary, multipart_file_name(path), *content);
  // The body holds its own copy by now; clear() alone would keep the old capacity during the
  // upload.
  content->clear();
  content->shrink_to_fit();
  term::out_line(term::Line() << "  " << term::styled("→").dim() << " Отправка на сервер...");

  auto summary =
      client::fetch(client::api_post(session, "/api/devices/import-xls")
                        .header("Content-Type", "multipart/form-data; boundary=" + boundary)
                        .body(std::move(body)),
                    kUploadFailureForms, records::decode_xls_import_response);
  if (!summary) return std::unexpected(ModeFailed{});

  term::out_line();
  term::out_line(term::success_line()
                 << "Импорт завершён: " << term::styled(std::to_string(summary->imported)).cyan()
                 << " приборов импортировано");
  if (summary->skipped != 0)
    term::out_line(term::warning_line()
                   << "Пропущено: " << term::styled(std::to_string(summary->skipped)).yellow()
                   << " записей");
  if (!summary->errors.empty()) {
    term::out_line(term::warning_line() << "Ошибки:");
    // With 13 errors, 10 are printed, then a line for the other 3.
    print_capped_list(summary->errors.size(), [&](std::size_t i) {
      term::out_line(term::Line() << "    " << term::styled(std::to_string(i + 1)).dim() << ": "
                                  << summary->errors[i]);
    });
  }
  return {};
}

}  // namespace zun::batch
