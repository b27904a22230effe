/*
 * Runs command lines through execute_command and print_help and compares the exact bytes that
 * reach standard output. StdoutCapture points descriptor 1 at a temporary file for the span of one
 * call, and the fixture's run() wraps such a capture around one command and returns the text. The
 * style switch is state shared by the whole process, so the fixture turns it off around each of
 * its tests, and a test that expects escape codes turns it on itself. The CommandTable tests print
 * nothing and query the lookup functions directly.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "term/style.h"

namespace zun::app {
namespace {

// The printer writes to file descriptor 1 directly, so the capture swaps that descriptor.
class StdoutCapture {
 public:
  // Members are initialised in declaration order, so the old target of descriptor 1 is saved
  // before the body replaces it.
  StdoutCapture() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    restore();
    std::fclose(file_);
  }
  std::string finish() {
    // Descriptor 1 goes back before the file is read, so a failure message printed afterwards
    // reaches the real output.
    restore();
    std::string text;
    // The duplicated descriptor shares its file offset with file_, so after the writes the
    // position is at the end and reading must start over.
    std::rewind(file_);
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) text.append(buffer, n);
    return text;
  }

 private:
  // Takes effect once: saved_ becomes -1, so the destructor that runs after finish() neither
  // redirects again nor closes the descriptor twice.
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { term::set_styles_enabled(false); }
  void TearDown() override { term::set_styles_enabled(false); }

  std::string run(std::string_view line) {
    StdoutCapture capture;
    execute_command(session_, line);
    return capture.finish();
  }

  client::ShellSession session_{"http://127.0.0.1:9", std::nullopt, client::HttpClient::create()};
};

const char kHelpPage[] =
    "\n"
    "  Команды:\n"
    "  login     — авторизация на сервере\n"
    "  status    — статус сервера\n"
    "  devices   — список приборов\n"
    "  objects   — список объектов\n"
    "  schedules — список расписаний\n"
    "  add-device — добавить прибор\n"
    "  add-object — добавить объект\n"
    "  journal   — журнал событий\n"
    "\n"
    "  Администрирование:\n"
    "  bootstrap-admin <user>\n"
    "  user list|create|delete|set-role|reset-password\n"
    "  role list|show|create|edit|delete\n"
    "  permission list\n"
    "\n"
    "  help      — эта справка\n"
    "  exit      — выход\n"
    "\n";

TEST_F(DispatcherTest, HelpPageBytes) {
  StdoutCapture capture;
  print_help();
  EXPECT_EQ(capture.finish(), kHelpPage);
}

TEST_F(DispatcherTest, HelpPageStyles) {
  term::set_styles_enabled(true);
  StdoutCapture capture;
  print_help();
  const std::string page = capture.finish();
  // Padding stays outside the escape codes: login is coloured, reset, and then followed by its
  // five spaces, so the columns line up as on the plain page.
  EXPECT_NE(page.find("  \x1b[1mКоманды:\x1b[0m\n"), std::string::npos);
  EXPECT_NE(page.find("  \x1b[36mlogin\x1b[0m     — авторизация на сервере\n"), std::string::npos);
  EXPECT_NE(page.find("  \x1b[36mbootstrap-admin\x1b[0m \x1b[2m<user>\x1b[0m\n"),
            std::string::npos);
}

TEST_F(DispatcherTest, WordsAreSplitOnAnyWhiteSpace) {
  // Tabs, a no-break space and an ideographic space all separate the command word.
  for (std::string_view line : {"help\textra", "help\u00a0extra", "help\u3000x y", "help"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), kHelpPage);
  }
}

TEST_F(DispatcherTest, UnknownCommandLine) {
  struct Case {
    std::string_view line;
    std::string_view expected;
  };
  // Matching is case-sensitive, and only the first word is quoted back, so "Help me" reports
  // 'Help'. A line of nothing but white space has no word and reports ''. The leave words are
  // unknown to execute_command; is_leave_word recognises them.
  const Case cases[] = {
      {"HELP", "Неизвестная команда: 'HELP'. Введите help\n"},
      {"Help me", "Неизвестная команда: 'Help'. Введите help\n"},
      {"hel", "Неизвестная команда: 'hel'. Введите help\n"},
      {"exit", "Неизвестная команда: 'exit'. Введите help\n"},
      {"quit", "Неизвестная команда: 'quit'. Введите help\n"},
      {" \t\u00a0", "Неизвестная команда: ''. Введите help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), c.expected);
  }
}

TEST_F(DispatcherTest, UnknownCommandLineStyles) {
  term::set_styles_enabled(true);
  EXPECT_EQ(run("nope"),
            "\x1b[31mНеизвестная команда:\x1b[0m 'nope'. Введите \x1b[33mhelp\x1b[0m\n");
}

TEST(CommandTable, AliasesShareTheirCommandsRow) {
  const std::pair<std::string_view, std::string_view> aliases[] = {
      {"ls", "devices"}, {"log", "journal"}, {"permission", "permissions"}};
  for (auto [alias, word] : aliases) {
    SCOPED_TRACE(alias);
    ASSERT_NE(find_command(word), nullptr);
    // Comparing the pointers proves that both words reach the same row, not two rows with equal
    // contents.
    EXPECT_EQ(find_command(alias), find_command(word));
  }
}

TEST(CommandTable, EveryCommandWordHasARow) {
  // The words as the help page shows them; "permissions" is the alias of "permission".
  for (std::string_view word :
       {"help", "status", "devices", "objects", "schedules", "permission", "login", "add-device",
        "add-object", "journal", "user", "role", "bootstrap-admin"}) {
    ASSERT_NE(find_command(word), nullptr) << word;
    // An alias would also find a row, but one whose word differs, so this pins the main name of
    // the row.
    EXPECT_EQ(find_command(word)->word, word);
  }
  // "dev" and "devicesx" rule out prefix matching in either direction.
  for (std::string_view word : {"", "exit", "quit", "STATUS", "dev", "devicesx"})
    EXPECT_EQ(find_command(word), nullptr) << word;
}

TEST(CommandTable, LeaveWordsAreWholeAndExact) {
  for (std::string_view line : {"exit", "quit"}) EXPECT_TRUE(is_leave_word(line)) << line;
  for (std::string_view line : {"Exit", "QUIT", "exit now", "exi", "", "help", "ls"})
    EXPECT_FALSE(is_leave_word(line)) << line;
}

}  // namespace
}  // namespace zun::app
