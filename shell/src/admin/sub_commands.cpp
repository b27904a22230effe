/*
 * Looks up the first word in a table of sub-commands and runs the matching row, or draws the usage
 * page from the same table. Rows are tried in order, so an earlier row wins over a later one with
 * the same word.
 */
#include "admin/sub_commands.h"

#include <algorithm>
#include <string>

#include "term/print.h"
#include "term/style.h"

namespace zun::admin {

void run_sub_command(const SubCommandTable& table, client::ShellSession& session,
                     std::span<const std::string_view> words) {
  if (!words.empty()) {
    for (const SubCommand& row : table.rows) {
      // Without the emptiness test, an empty first word would run the first row that has no alias.
      if (row.word == words[0] || (!row.alias.empty() && row.alias == words[0]))
        return row.run(session, words.subspan(1));
    }
  }
  print_sub_command_usage(table);
}

void print_sub_command_usage(const SubCommandTable& table) {
  using term::Line;
  using term::out_line;
  using term::styled;
  out_line();
  out_line(Line() << "  " << styled(table.command).bold() << " "
                  << styled("<команда> [args]").dim());
  out_line();
  out_line(Line() << "  " << styled("Команды:").bold());
  for (const SubCommand& row : table.rows) {
    Line line;
    line << "    " << styled(row.word).cyan();
    std::string_view args = row.args;
    while (!args.empty()) {
      const std::string_view arg = args.substr(0, args.find(' '));
      line << " " << styled(arg).dim();
      // The last placeholder has no blank after it: "<username>" gives min(10, 11) = 10, which
      // empties `args` and ends the loop.
      args.remove_prefix(std::min(args.size(), arg.size() + 1));
    }
    out_line(line << std::string(row.gap, ' ') << "— " << row.description);
  }
  out_line();
}

}  // namespace zun::admin
