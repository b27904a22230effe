/*
 * Takes the shell from its command line to the end of the interactive loop. The address and the
 * client serve the status probe and the saved token's check first, then move into the session that
 * batch mode and the loop share. A failed probe or line editor ends the run with its error.
 */
#include "core/shell.h"

#include <optional>
#include <utility>

#include "batch/mode.h"
#include "core/cli.h"
#include "core/http.h"
#include "core/line_editor.h"
#include "core/loop.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/startup.h"
#include "term/print.h"

namespace zun::core {

Status run_shell(int argc, char** argv) {
  Cli cli = parse_command_line(argc, argv);
  std::string base_url = resolve_base_url(cli);
  HttpClient client = HttpClient::create();

  print_banner();
  term::out_line(term::Line() << "  " << term::styled("Сервер:").dim() << " "
                              << term::styled(display_address(base_url)).bold());
  if (auto probed = probe_server_status(client, base_url); !probed) return probed;

  auto editor = LineEditor::create();
  if (!editor) return std::unexpected(std::move(editor.error()));

  const ShellConfig saved = load_shell_config();
  std::optional<std::string> token = check_saved_token(client, base_url, saved);

  // The locals are moved from here, so nothing below may use them.
  ShellSession session{std::move(base_url), std::move(token), std::move(client)};
  batch::run_batch_mode(cli, session);
  run_interactive_loop(session, *editor);
  return {};
}

}  // namespace zun::core
