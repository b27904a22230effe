#include "core/shell.h"

#include <optional>
#include <utility>

#include "core/cli.h"
#include "core/http.h"
#include "core/line_editor.h"
#include "core/loop.h"
#include "core/session.h"

namespace zun::core {
namespace {

// A bare hand-over to the interactive loop, without banner, status probe or saved token.
Status hand_over_to_loop(const Cli& cli) {
  ShellSession session{cli.server.value_or("http://localhost:3700"), std::nullopt,
                       HttpClient::create()};
  auto editor = LineEditor::create();
  if (!editor) return std::unexpected(std::move(editor.error()));
  run_interactive_loop(session, *editor);
  return {};
}

}  // namespace

Status run_shell(int argc, char** argv) {
  Cli cli = parse_command_line(argc, argv);
  return hand_over_to_loop(cli);
}

}  // namespace zun::core
