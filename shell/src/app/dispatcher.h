// The one way from the interactive loop into the commands, and the command table that
// also gives the help page and the words completed on Tab. A line is split into words on
// Unicode White_Space, its first word picks a row of the table by exact, case-sensitive
// equality, and the row's handler runs to its end with the session and the words after
// the command word. Handlers print their own results and errors; the dispatcher prints
// only the help page and the line for an unknown command, and hands nothing back to the
// loop. The words that leave the loop (exit, quit) are rows of the table too, but the
// loop takes them before the dispatcher, which answers them like unknown words.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "client/session.h"

namespace zun::app {

using Words = std::span<const std::string_view>;

// Every command is run the same way; one that needs no words, or no session, ignores them.
using Handler = void (*)(client::ShellSession&, Words);

enum class HelpBlock { kCommands, kAdministration, kClosing };

struct CommandRow {
  std::string_view word;   // the word the help page shows
  std::string_view alias;  // empty when the command has none
  Handler handler;         // null for the words that leave the loop
  HelpBlock block;
  int help_place;  // the row's place in its block of the help page
  // The description after the dash, or in the administration block the dimmed usage.
  std::string_view help;

  bool leaves_loop() const { return handler == nullptr; }
};

// The command row whose word or alias equals `word`, or null; the words that leave the
// loop have no command row.
const CommandRow* find_command(std::string_view word);

// Whether `line` is exactly one of the words that leave the loop.
bool is_leave_word(std::string_view line);

// Every word and alias of the table, in table order: what Tab offers.
std::vector<std::string> completion_words();

// Runs one trimmed command line.
void execute_command(client::ShellSession& session, std::string_view line);

void print_help();

// "Неизвестная команда: '<word>'. Введите help"
void print_unknown_command(std::string_view word);

}  // namespace zun::app
