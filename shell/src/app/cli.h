// The command line: declared once as a table of options, decoded into `Cli`.
// Help and every parse error end the process from `parse_command_line`.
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

// What the parser would print before ending the process.
struct CliExit {
  int status;
  std::string out;
  std::string err;
};

// `args` are the process arguments without the program path; `program` names the
// program in the usage line.
std::expected<Cli, CliExit> decode_command_line(const CliCommand& command, std::string_view program,
                                                std::span<const std::string> args);

Cli parse_command_line(int argc, char** argv);

}  // namespace zun::app
