/*
 * Checks how command-line words become either a Cli or a CliExit, and how an error with its causes
 * is printed. The decoding tests go through one helper that turns styles off, so the expected
 * texts hold no escape sequences. A CliExit carries a status and separate texts for standard
 * output and standard error, and the tests compare both texts in full. The report tests need no
 * command line: they build errors by hand and compare the result.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/report.h"
#include "term/style.h"

namespace zun::app {
namespace {

// args holds only the words after the program name, which is passed separately and appears in the
// usage line.
std::expected<Cli, CliExit> decode(std::vector<std::string> args) {
  term::set_styles_enabled(false);
  return decode_command_line(cli_command(), "zun_shell", args);
}

// Covers a value glued to the short option, one after "=", and one in the next word. Options not
// given stay without a value.
TEST(CommandLine, ValuesInEveryAcceptedForm) {
  auto cli = decode({"-shttp://a:1", "--config-file=/etc/x.json", "--import-objects", "o.json"});
  ASSERT_TRUE(cli.has_value());
  EXPECT_EQ(cli->server, "http://a:1");
  EXPECT_EQ(cli->config_file, "/etc/x.json");
  EXPECT_EQ(cli->import_objects, "o.json");
  EXPECT_FALSE(cli->import_devices);
  EXPECT_FALSE(cli->import_devices_xls);
}

// An empty string and a missing option are different results: server holds "" here.
TEST(CommandLine, EmptyValueAfterEqualsIsPresent) {
  auto cli = decode({"--server="});
  ASSERT_TRUE(cli.has_value());
  EXPECT_EQ(cli->server, "");
}

// Blanks around a value are not trimmed, and a lone "-" counts as a value, not as an option.
TEST(CommandLine, ValuesAreKeptExactly) {
  auto cli = decode({"-s", " http://x/ ", "-c", "-", "--import-devices-xls", "a b.xls"});
  ASSERT_TRUE(cli.has_value());
  EXPECT_EQ(cli->server, " http://x/ ");
  EXPECT_EQ(cli->config_file, "-");
  EXPECT_EQ(cli->import_devices_xls, "a b.xls");
}

// message is only the part between "error: " and the usage text; the loop adds the rest, which is
// the same for each case.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(CommandLine, ErrorsEndWithStatusTwoAndTheUsage) {
  const std::vector<ErrorCase> cases = {
      {{"--version"}, "unexpected argument '--version' found"},
      {{"extra"}, "unexpected argument 'extra' found"},
      {{"-x"}, "unexpected argument '-x' found"},
      {{"--server"}, "a value is required for '--server <SERVER>' but none was supplied"},
      {{"-c", "--server", "x"},
       "a value is required for '--config-file <CONFIG_FILE>' but none was supplied"},
      {{"-s", "a", "-s", "b"}, "the argument '--server <SERVER>' cannot be used multiple times"},
      {{"--import-objects", "a", "--import-objects=b"},
       "the argument '--import-objects <FILE>' cannot be used multiple times"},
      {{"-s", "\xff"}, "invalid UTF-8 was detected in one or more arguments"},
      {{"--help=x"}, "unexpected argument '--help=x' found"},
  };
  // In the "-c --server x" case the word after -c is itself an option, so it is not taken as the
  // value and -c is the one reported.
  for (const ErrorCase& c : cases) {
    auto cli = decode(c.args);
    ASSERT_FALSE(cli.has_value()) << c.message;
    EXPECT_EQ(cli.error().status, 2);
    EXPECT_EQ(cli.error().out, "");
    EXPECT_EQ(cli.error().err, "error: " + c.message +
                                   "\n\nUsage: zun_shell [OPTIONS]\n\nFor more information, try "
                                   "'--help'.\n");
  }
}

// Help ends the decoding with status 0 and writes to out, the reverse of an error, even when a
// valid option comes before it.
TEST(CommandLine, HelpPage) {
  for (const char* flag : {"-h", "--help"}) {
    auto cli = decode({"-s", "x", flag});
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error().status, 0);
    EXPECT_EQ(cli.error().err, "");
    EXPECT_EQ(cli.error().out,
              "Tirel Zun Shell — интерактивное управление\n"
              "\n"
              "Usage: zun_shell [OPTIONS]\n"
              "\n"
              "Options:\n"
              "  -s, --server <SERVER>            Адрес zun_server (приоритет над "
              "конфигурационным файлом)\n"
              "  -c, --config-file <CONFIG_FILE>  Путь к файлу конфигурации\n"
              "      --import-devices <FILE>      [DEPRECATED] Импорт устройств из JSON файла. "
              "Используйте --import-devices-xls\n"
              "      --import-devices-xls <FILE>  Импорт устройств из Excel XLS файла (Кварна)\n"
              "      --import-objects <FILE>      Импорт объектов из JSON файла "
              "(неинтерактивный режим)\n"
              "  -h, --help                       Print help\n");
  }
}

// A single cause is printed without a number; from two on they are numbered from 0. Further lines
// of a cause are indented to start under its text.
TEST(ErrorReport, ChainForms) {
  EXPECT_EQ(error_report(Error("boom")), "Error: boom\n");
  EXPECT_EQ(error_report(Error("error decoding response body", {"missing field `version`"})),
            "Error: error decoding response body\n\nCaused by:\n    missing field `version`\n");
  EXPECT_EQ(error_report(Error::wrap("top", Error::wrap("cause", Error("root\nsecond line")))),
            "Error: top\n\nCaused by:\n    0: cause\n    1: root\n       second line\n");
}

}  // namespace
}  // namespace zun::app
