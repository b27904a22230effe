/*
 * Finds the command for a typed line in one table, which also supplies the completion words and
 * the rows of the help page. execute_command splits the line, looks up the first word and passes
 * the rest to the row's handler. Words that leave the loop sit in the same table, but find_command
 * hides them and is_leave_word reports them. The caller must therefore ask is_leave_word first, or
 * "exit" is answered as an unknown command.
 */
#include "app/dispatcher.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "admin/role_command.h"
#include "admin/user_command.h"
#include "bootstrap/bootstrap_admin.h"
#include "commands/add_device.h"
#include "commands/add_object.h"
#include "commands/journal.h"
#include "commands/listing.h"
#include "commands/login.h"
#include "term/print.h"
#include "term/style.h"
#include "zun/unicode.h"

namespace zun::app {
namespace {

// Hands a command what it takes of the session and the words after the command word.
template <auto run>
void call(client::ShellSession& session, Words words) {
  using Run = decltype(run);
  // The first signature that fits is used, and the branches not taken are discarded at compile
  // time, so functions with different parameters can share one handler type. A command that takes
  // no words ignores any that follow: "help me" runs print_help just like "help".
  if constexpr (std::is_invocable_v<Run, client::ShellSession&, Words>)
    run(session, words);
  else if constexpr (std::is_invocable_v<Run, client::ShellSession&>)
    run(session);
  else if constexpr (std::is_invocable_v<Run, Words>)
    run(words);
  else
    run();
}

using enum HelpBlock;

// Tab offers the words in table order. The help page orders each block by `help_place`.
constexpr CommandRow kTable[] = {
    {"help", "", call<print_help>, kClosing, 0, "эта справка"},
    {"status", "", call<commands::show_status>, kCommands, 1, "статус сервера"},
    {"devices", "ls", call<commands::list_devices>, kCommands, 2, "список приборов"},
    {"objects", "", call<commands::list_facilities>, kCommands, 3, "список объектов"},
    {"schedules", "", call<commands::list_schedules>, kCommands, 4, "список расписаний"},
    {"login", "", call<commands::run_login>, kCommands, 0, "авторизация на сервере"},
    {"add-device", "", call<commands::run_add_device>, kCommands, 5, "добавить прибор"},
    {"add-object", "", call<commands::run_add_object>, kCommands, 6, "добавить объект"},
    {"journal", "log", call<commands::run_journal>, kCommands, 7, "журнал событий"},
    {"user", "", call<admin::run_user_command>, kAdministration, 1,
     "list|create|delete|set-role|reset-password"},
    {"role", "", call<admin::run_role_command>, kAdministration, 2, "list|show|create|edit|delete"},
    {"permission", "permissions", call<commands::list_permissions>, kAdministration, 3, "list"},
    {"bootstrap-admin", "", call<bootstrap::run_bootstrap_admin>, kAdministration, 0, "<user>"},
    {"exit", "quit", nullptr, kClosing, 1, "выход"},
};

// In the description blocks the dashes stand in one column, except after words too long
// for it, which get a single blank.
constexpr std::size_t kDashColumn = 10;

// Matches exactly, by word or alias. The emptiness test matters because execute_command passes an
// empty word for a blank line, which would otherwise match `help`, the first row without an alias.
const CommandRow* find_row(std::string_view word) {
  for (const CommandRow& row : kTable) {
    if (row.word == word || (!row.alias.empty() && row.alias == word)) return &row;
  }
  return nullptr;
}

void print_help_block(HelpBlock block) {
  using term::Line;
  using term::styled;
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : kTable)
    if (row.block == block) rows.push_back(&row);
  // Places need to be distinct only within a block. The sort is not stable, so two rows with the
  // same place would have no fixed order.
  std::ranges::sort(rows, {}, &CommandRow::help_place);
  for (const CommandRow* row : rows) {
    Line line;
    line << "  " << styled(row->word).cyan();
    if (block == kAdministration) {
      line << " " << styled(row->help).dim();
    } else {
      // Counts characters rather than bytes. "help" has 4 and gets 6 blanks, while "add-device"
      // has 10 and gets one; without the comparison, the unsigned subtraction would wrap for
      // longer words.
      const std::size_t width = unicode::char_count(row->word).value;
      line << std::string(width < kDashColumn ? kDashColumn - width : 1, ' ') << "— " << row->help;
    }
    term::out_line(line);
  }
}

}  // namespace

const CommandRow* find_command(std::string_view word) {
  const CommandRow* row = find_row(word);
  return row != nullptr && !row->leaves_loop() ? row : nullptr;
}

bool is_leave_word(std::string_view line) {
  // Compares the whole line, not its first word, so "exit now" does not count as leaving.
  const CommandRow* row = find_row(line);
  return row != nullptr && row->leaves_loop();
}

// Each alias directly follows its word. The leave words are included, since they can be typed at
// the same prompt.
std::vector<std::string> completion_words() {
  std::vector<std::string> words;
  for (const CommandRow& row : kTable) {
    words.emplace_back(row.word);
    if (!row.alias.empty()) words.emplace_back(row.alias);
  }
  return words;
}

void execute_command(client::ShellSession& session, std::string_view line) {
  // The words are views into `line`, so the line's text must stay alive until the handler returns.
  const std::vector<std::string_view> words = unicode::split_white_space(line);
  const std::string_view word = words.empty() ? std::string_view() : words.front();
  const CommandRow* row = find_command(word);
  if (row == nullptr) return print_unknown_command(word);
  // Dropping the first word is valid because a row was found: no row matches an empty word, so
  // `words` has at least one element here.
  row->handler(session, Words(words).subspan(1));
}

void print_unknown_command(std::string_view word) {
  using term::styled;
  term::out_line(term::Line() << styled("Неизвестная команда:").red() << " '" << word
                              << "'. Введите " << styled("help").yellow());
}

void print_help() {
  using term::Line;
  using term::out_line;
  using term::styled;
  out_line();
  out_line(Line() << "  " << styled("Команды:").bold());
  print_help_block(kCommands);
  out_line();
  out_line(Line() << "  " << styled("Администрирование:").bold());
  print_help_block(kAdministration);
  out_line();
  print_help_block(kClosing);
  out_line();
}

}  // namespace zun::app
