#include "app/dispatcher.h"

#include <vector>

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

// The handlers named in the comments are wired in as they are built.
const CommandRow kCommands[] = {
    {"help", "", PlainHandler{print_help}},
    {"status", "", SessionHandler{commands::show_status}},
    {"devices", "ls", SessionHandler{commands::list_devices}},
    {"objects", "", SessionHandler{commands::list_facilities}},
    {"schedules", "", SessionHandler{commands::list_schedules}},
    {"permissions", "permission", SessionWordsHandler{commands::list_permissions}},
    {"login", "", SessionHandler{commands::run_login}},
    {"add-device", "", SessionHandler{commands::run_add_device}},
    {"add-object", "", SessionHandler{commands::run_add_object}},
    {"journal", "log", SessionWordsHandler{commands::run_journal}},
    {"user", "", SessionWordsHandler{admin::run_user_command}},
    {"role", "", SessionWordsHandler{admin::run_role_command}},
    {"bootstrap-admin", "", WordsHandler{bootstrap::run_bootstrap_admin}},
};

struct Invocation {
  client::ShellSession& session;
  Words rest;

  void operator()(PlainHandler run) const { run(); }
  void operator()(SessionHandler run) const { run(session); }
  void operator()(SessionWordsHandler run) const { run(session, rest); }
  void operator()(WordsHandler run) const { run(rest); }
};

bool is_wired(const Handler& handler) {
  return std::visit([](auto run) { return run != nullptr; }, handler);
}

}  // namespace

const CommandRow* find_command(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    if (row.word == word || (!row.alias.empty() && row.alias == word)) return &row;
  }
  return nullptr;
}

void execute_command(client::ShellSession& session, std::string_view line) {
  const std::vector<std::string_view> words = unicode::split_white_space(line);
  const std::string_view word = words.empty() ? std::string_view() : words.front();
  const CommandRow* row = find_command(word);
  if (row == nullptr || !is_wired(row->handler)) {
    print_unknown_command(word);
    return;
  }
  const Words rest = words.empty() ? Words() : Words(words).subspan(1);
  std::visit(Invocation{session, rest}, row->handler);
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
  auto command = [](std::string_view word, std::string_view rest) {
    out_line(Line() << "  " << styled(word).cyan() << rest);
  };
  auto admin = [](std::string_view word, std::string_view usage) {
    out_line(Line() << "  " << styled(word).cyan() << " " << styled(usage).dim());
  };

  out_line();
  out_line(Line() << "  " << styled("Команды:").bold());
  command("login", "     — авторизация на сервере");
  command("status", "    — статус сервера");
  command("devices", "   — список приборов");
  command("objects", "   — список объектов");
  command("schedules", " — список расписаний");
  command("add-device", " — добавить прибор");
  command("add-object", " — добавить объект");
  command("journal", "   — журнал событий");
  out_line();
  out_line(Line() << "  " << styled("Администрирование:").bold());
  admin("bootstrap-admin", "<user>");
  admin("user", "list|create|delete|set-role|reset-password");
  admin("role", "list|show|create|edit|delete");
  admin("permission", "list");
  out_line();
  command("help", "      — эта справка");
  command("exit", "      — выход");
  out_line();
}

}  // namespace zun::app
