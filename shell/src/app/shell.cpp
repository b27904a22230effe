#include "app/shell.h"

#include <optional>
#include <utility>

#include "app/batch_mode.h"
#include "app/cli.h"
#include "app/dispatcher.h"
#include "app/loop.h"
#include "app/startup.h"
#include "client/session.h"
#include "client/settings.h"
#include "term/line_editor.h"
#include "term/print.h"

namespace zun::app {

Status run_shell(int argc, char** argv) {
  Cli cli = parse_command_line(argc, argv);
  client::ShellSession session{resolve_base_url(cli), std::nullopt, client::HttpClient::create()};

  print_banner();
  term::out_line(term::Line() << "  " << term::styled("Сервер:").dim() << " "
                              << term::styled(display_address(session.base_url)).bold());
  if (auto probed = probe_server_status(session); !probed) return probed;

  auto editor = term::LineEditor::create(completion_words());
  if (!editor) return std::unexpected(std::move(editor.error()));

  check_saved_token(session, client::load_shell_config());
  run_batch_mode(cli, session);
  run_interactive_loop(session, *editor);
  return {};
}

}  // namespace zun::app
