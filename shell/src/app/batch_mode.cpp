/*
 * Turns an import option into one call of the matching batch function and an exit status. The
 * options are tested in a fixed order, spreadsheet first, then device list, then object list; when
 * several are given, the first one found runs and the rest are ignored.
 */
#include "app/batch_mode.h"

#include "batch/json_import.h"
#include "batch/spreadsheet.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "term/style.h"

namespace zun::app {

std::optional<int> run_batch_mode(const app::Cli& cli, client::ShellSession& session) {
  using Mode = batch::ModeResult (*)(client::ShellSession&, const std::string&);
  // Points into `cli` rather than holding a copy, which is enough because `cli` outlives the call.
  const std::string* path = nullptr;
  Mode mode = nullptr;
  if (cli.import_devices_xls) {
    path = &*cli.import_devices_xls;
    mode = batch::upload_device_spreadsheet;
  } else if (cli.import_devices) {
    path = &*cli.import_devices;
    mode = batch::import_device_list;
  } else if (cli.import_objects) {
    path = &*cli.import_objects;
    mode = batch::import_facility_list;
  } else {
    return std::nullopt;
  }

  if (!session.token) {
    term::err_line(term::failure_line() << "Токен не найден. "
                                        << "Сначала выполните " << term::styled("login").yellow()
                                        << " в интерактивном режиме");
    return 1;
  }
  term::out_line();
  batch::ModeResult result = mode(session, *path);
  term::out_line();
  return result ? 0 : 1;
}

}  // namespace zun::app
