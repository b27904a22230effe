// The sub-commands of an administration command (`user`, `role`) as one table. The first
// word after the command picks a row by exact, case-sensitive equality with the row's
// word or alias, and the row runs with the words after it; no word, or a word that no row
// has, shows the usage page, which is drawn from the same rows.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "client/session.h"

namespace zun::admin {

struct SubCommand {
  std::string_view word;
  std::string_view alias;  // empty when the sub-command has none; the usage page omits it
  // Receives the words after the sub-command word.
  void (*run)(client::ShellSession&, std::span<const std::string_view>);
  // The usage page's line: the argument placeholders after the word, separated by blanks
  // (each one dimmed), then `gap` blanks and the dash. The pages' gaps do not line the
  // dashes up, so each row keeps its own count rather than one column for the table.
  std::string_view args;
  std::size_t gap;
  std::string_view description;
};

struct SubCommandTable {
  std::string_view command;
  std::span<const SubCommand> rows;
};

void run_sub_command(const SubCommandTable& table, client::ShellSession& session,
                     std::span<const std::string_view> words);

// The usage page, on standard output: the command and "<команда> [args]", then one line
// per row under "Команды:", between empty lines.
void print_sub_command_usage(const SubCommandTable& table);

}  // namespace zun::admin
