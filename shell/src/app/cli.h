// The command line: declared once as a table of options, decoded into `Cli`. Help and
// every parse error end the run: `parse_command_line` prints them and gives the status
// the process ends with.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zun::app {

struct Cli {
  std::optional<std::string> server;
  std::optional<std::string> config_file;
  std::optional<std::string> import_devices;
  std::optional<std::string> import_devices_xls;
  std::optional<std::string> import_objects;
};

struct CliOption {
  std::string_view id;
  char short_name;  // '\0' when the option has no short form
  std::string_view long_name;
  std::string_view value_name;  // empty for the help flag
  std::string_view help;
  std::optional<std::string> Cli::*field;  // null for the help flag
};

struct CliCommand {
  std::string_view name;
  std::string_view about;
  std::span<const CliOption> options;
};

const CliCommand& cli_command();

// What the parser prints instead of a `Cli`, and the status the process then ends with.
struct CliExit {
  int status;
  std::string out;
  std::string err;
};

// `args` are the process arguments without the program path; `program` names the
// program in the usage line.
std::expected<Cli, CliExit> decode_command_line(const CliCommand& command, std::string_view program,
                                                std::span<const std::string> args);

// The decoded command line, or the status to end with once help or an error is printed:
// 0 after the help page, 2 after a parse error.
std::expected<Cli, int> parse_command_line(int argc, char** argv);

}  // namespace zun::app
