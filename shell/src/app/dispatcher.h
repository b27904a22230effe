// The one way from the interactive loop into the commands: a line is split into words on
// Unicode White_Space, its first word picks a row of the command table by exact,
// case-sensitive equality, and the row's handler runs to its end with what it needs.
// Handlers print their own results and errors; the dispatcher prints only the help page
// and the line for an unknown command, and hands nothing back to the loop.
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "client/session.h"

namespace zun::app {

using Words = std::span<const std::string_view>;

// What a handler receives. A null pointer marks a command whose handler is not built
// yet; until it is, the command answers like an unknown one.
using PlainHandler = void (*)();
using SessionHandler = void (*)(client::ShellSession&);
using SessionWordsHandler = void (*)(client::ShellSession&, Words);
using WordsHandler = void (*)(Words);
using Handler = std::variant<PlainHandler, SessionHandler, SessionWordsHandler, WordsHandler>;

struct CommandRow {
  std::string_view word;
  std::string_view alias;  // empty when the command has none
  Handler handler;
};

// The row whose word or alias equals `word`, or null.
const CommandRow* find_command(std::string_view word);

// Runs one trimmed command line.
void execute_command(client::ShellSession& session, std::string_view line);

void print_help();

// "Неизвестная команда: '<word>'. Введите help"
void print_unknown_command(std::string_view word);

}  // namespace zun::app
