#include "app/cli.h"

#include <vector>

#include "term/print.h"
#include "zun/unicode.h"

namespace zun::app {
namespace {

// A row with a null field acts as the help flag: it takes no value and ends the parse.
constexpr CliOption kOptions[] = {
    {"server", 's', "server", "SERVER", "Адрес zun_server (приоритет над конфигурационным файлом)",
     &Cli::server},
    {"config_file", 'c', "config-file", "CONFIG_FILE", "Путь к файлу конфигурации",
     &Cli::config_file},
    {"import_devices", '\0', "import-devices", "FILE",
     "[DEPRECATED] Импорт устройств из JSON файла. Используйте --import-devices-xls",
     &Cli::import_devices},
    {"import_devices_xls", '\0', "import-devices-xls", "FILE",
     "Импорт устройств из Excel XLS файла (Кварна)", &Cli::import_devices_xls},
    {"import_objects", '\0', "import-objects", "FILE",
     "Импорт объектов из JSON файла (неинтерактивный режим)", &Cli::import_objects},
    {"help", 'h', "help", "", "Print help", nullptr},
};

constexpr CliCommand kCommand{"zun_shell", "Tirel Zun Shell — интерактивное управление", kOptions};

std::string usage_line(std::string_view program) {
  return std::string(term::render(term::styled("Usage:").bold())) + " " + std::string(program) +
         " [OPTIONS]";
}

std::string option_display(const CliOption& opt) {
  std::string text = "--" + std::string(opt.long_name);
  if (!opt.value_name.empty()) text += " <" + std::string(opt.value_name) + ">";
  return text;
}

// Works in two passes, since the padding depends on the widest left part. That is 31 characters
// here, so "-h, --help" with its 10 gets 31 - 10 + 2 = 23 blanks. Options without a short form
// start with four blanks, the width of "-h, ", which keeps the long names in one column.
std::string help_page(const CliCommand& command, std::string_view program) {
  std::vector<std::string> lefts;
  std::size_t width = 0;
  for (const CliOption& opt : command.options) {
    std::string left = opt.short_name ? std::string("-") + opt.short_name + ", " : "    ";
    left += option_display(opt);
    width = std::max(width, left.size());
    lefts.push_back(std::move(left));
  }
  std::string page = std::string(command.about) + "\n\n" + usage_line(program) + "\n\n" +
                     term::render(term::styled("Options:").bold()) + "\n";
  for (std::size_t i = 0; i < lefts.size(); ++i) {
    page += "  " + lefts[i] + std::string(width - lefts[i].size() + 2, ' ') +
            std::string(command.options[i].help) + "\n";
  }
  return page;
}

CliExit error_exit(std::string_view program, const std::string& message) {
  std::string text = term::render(term::styled("error:").red().bold()) + " " + message + "\n\n" +
                     usage_line(program) + "\n\nFor more information, try '" +
                     term::render(term::styled("--help").bold()) + "'.\n";
  return CliExit{2, {}, std::move(text)};
}

std::string quoted(std::string_view text) {
  return "'" + term::render(term::styled(text).yellow()) + "'";
}

// The option a word names, with the value written into the word itself ("--name=v",
// "-nv", "-n=v"); no option when the word names none.
struct OptionWord {
  const CliOption* option = nullptr;
  std::optional<std::string> joined;
};

OptionWord option_word(const CliCommand& command, const std::string& word) {
  OptionWord found;
  if (word.size() > 2 && word.starts_with("--")) {
    std::string_view body = std::string_view(word).substr(2);
    std::string_view name = body.substr(0, body.find('='));
    if (name.size() != body.size()) found.joined = std::string(body.substr(name.size() + 1));
    for (const CliOption& o : command.options)
      if (o.long_name == name) found.option = &o;
  } else if (word.size() >= 2 && word[0] == '-' && word[1] != '-') {
    for (const CliOption& o : command.options)
      if (o.short_name == word[1]) found.option = &o;
    if (found.option && word.size() > 2) {
      std::string_view rest = std::string_view(word).substr(2);
      if (rest.starts_with('=')) rest.remove_prefix(1);
      found.joined = std::string(rest);
    }
  }
  return found;
}

}  // namespace

const CliCommand& cli_command() {
  return kCommand;
}

std::expected<Cli, CliExit> decode_command_line(const CliCommand& command, std::string_view program,
                                                std::span<const std::string> args) {
  Cli cli;
  std::vector<bool> seen(command.options.size(), false);
  bool only_positionals = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!unicode::is_valid_utf8(word))
      return std::unexpected(
          error_exit(program, "invalid UTF-8 was detected in one or more arguments"));

    if (!only_positionals && word == "--") {
      only_positionals = true;
      continue;
    }
    OptionWord named = only_positionals ? OptionWord{} : option_word(command, word);
    const CliOption* opt = named.option;
    std::optional<std::string>& joined = named.joined;
    if (opt == nullptr || (opt->field == nullptr && joined))
      return std::unexpected(error_exit(program, "unexpected argument " + quoted(word) + " found"));

    const std::size_t index = static_cast<std::size_t>(opt - command.options.data());
    if (opt->field == nullptr) {
      return std::unexpected(CliExit{0, help_page(command, program), {}});
    }
    if (seen[index])
      return std::unexpected(error_exit(program, "the argument " + quoted(option_display(*opt)) +
                                                     " cannot be used multiple times"));
    seen[index] = true;

    if (!joined) {
      const bool has_next = i + 1 < args.size();
      const bool next_is_option = has_next && args[i + 1].size() > 1 && args[i + 1][0] == '-';
      if (!has_next || next_is_option)
        return std::unexpected(error_exit(
            program,
            "a value is required for " + quoted(option_display(*opt)) + " but none was supplied"));
      ++i;
      if (!unicode::is_valid_utf8(args[i]))
        return std::unexpected(
            error_exit(program, "invalid UTF-8 was detected in one or more arguments"));
      joined = args[i];
    }
    cli.*(opt->field) = std::move(*joined);
  }
  return cli;
}

std::expected<Cli, int> parse_command_line(int argc, char** argv) {
  std::string_view path = argc > 0 ? argv[0] : "zun_shell";
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole path.
  // A path that ends in a slash leaves an empty name, replaced below.
  std::string_view program = path.substr(path.find_last_of('/') + 1);
  if (program.empty()) program = kCommand.name;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto decoded = decode_command_line(kCommand, program, args);
  if (decoded) return std::move(*decoded);
  if (!decoded.error().out.empty()) term::write_out(decoded.error().out);
  if (!decoded.error().err.empty()) term::write_err(decoded.error().err);
  return std::unexpected(decoded.error().status);
}

}  // namespace zun::app
