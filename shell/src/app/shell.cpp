/*
 * Runs start-up in a fixed order around one session, which the probe, the token check and the
 * batch mode or loop share.
 */
#include "app/shell.h"

#include <optional>
#include <utility>

#include "app/batch_mode.h"
#include "app/cli.h"
#include "app/dispatcher.h"
#include "app/loop.h"
#include "app/startup.h"
#include "app/warnings.h"
#include "client/session.h"
#include "client/settings.h"
#include "term/line_editor.h"
#include "term/print.h"

namespace zun::app {

Result<int> run_shell(int argc, char** argv) {
  const std::expected<Cli, int> cli = parse_command_line(argc, argv);
  if (!cli) return cli.error();
  // Must precede resolve_base_url, which loads the server configuration when no server is given.
  show_warnings();
  client::ShellSession session{resolve_base_url(*cli), std::nullopt, client::HttpClient::create()};

  print_banner();
  term::out_line(term::Line() << "  " << term::styled("Сервер:").dim() << " "
                              << term::styled(display_address(session.base_url)).bold());
  if (auto probed = probe_server_status(session); !probed)
    return std::unexpected(std::move(probed.error()));

  // Created even for a batch run, so an editor failure ends that too, before the saved token is
  // checked.
  auto editor = term::LineEditor::create(completion_words());
  if (!editor) return std::unexpected(std::move(editor.error()));

  check_saved_token(session, client::load_shell_config());
  // Any status, 0 included, ends the run here; only an empty optional starts the loop.
  if (const std::optional<int> status = run_batch_mode(*cli, session)) return *status;
  run_interactive_loop(session, *editor);
  return 0;
}

}  // namespace zun::app
