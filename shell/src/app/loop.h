// The interactive loop: a hint, then one command line after another read at the "zun>"
// prompt and handed to the dispatcher, until exit, quit, Ctrl-C, end of input or an
// editor failure; every way out prints "Выход.".
#pragma once

#include <string>

#include "client/session.h"
#include "term/line_editor.h"

namespace zun::app {

void run_interactive_loop(client::ShellSession& session, term::LineEditor& editor);

// "zun>" in bold, green with a token and yellow without, then a blank. With styles on,
// each escape sequence is enclosed in \001 and \002 for the line editor.
std::string build_prompt(bool has_token);

}  // namespace zun::app
