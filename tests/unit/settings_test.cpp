/*
 * Exercises the shell configuration from end to end: its path, its JSON text, what loading accepts
 * and how saving replaces the file. The fixture points XDG_CONFIG_HOME at a fresh temporary
 * directory, so the functions under test and the fixture's raw write and read helpers meet at the
 * same file. Loading is judged by the value returned, saving by the bytes, permission bits and
 * directory listing left behind.
 */
#include "client/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zun::client {
namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/zun-settings-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path() const { return root_ + "/tirel-zun/shell.json"; }
  void write(const std::string& text) {
    fs::create_directories(root_ + "/tirel-zun");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(path(), std::ios::binary) << text;
  }
  std::string read() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
};

TEST_F(Settings, PathUnderTheConfigurationDirectory) {
  EXPECT_EQ(shell_config_path(), path());
}

TEST_F(Settings, TextIsIndentedWithBothKeys) {
  EXPECT_EQ(shell_config_text({}), "{\n  \"auth_token\": null,\n  \"username\": null\n}");
  EXPECT_EQ(shell_config_text({"a\"b\\c\n", "Оператор"}),
            "{\n  \"auth_token\": \"a\\\"b\\\\c\\n\",\n  \"username\": \"Оператор\"\n}");
}

TEST_F(Settings, LoadReadsWhatItCanAndNothingElse) {
  struct Case {
    std::string text;
    ShellConfig expected;
  };
  // Objects are read by key, arrays by position: ["t"] is a token without a user name, while three
  // elements give an empty configuration. A rejected text yields nothing at all, so the valid
  // token before the trailing x is dropped too.
  const std::vector<Case> cases = {
      {R"({"auth_token":"t","username":"u"})", {"t", "u"}},
      {R"({"username":"u","other":[1,{"x":null}]})", {std::nullopt, "u"}},
      {R"({"auth_token":null})", {}},
      {"[]", {}},
      {"{}", {}},
      {R"(["t"])", {"t", std::nullopt}},
      {R"(["t","u","v"])", {}},
      {R"({"auth_token":"a","auth_token":"b"})", {}},
      {R"({"auth_token":5})", {}},
      {R"({"auth_token":"t"} x)", {}},
      {"\xEF\xBB\xBF{\"auth_token\":\"t\"}", {}},
      {"{\"auth_token\":\"\xff\"}", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    write(c.text);
    EXPECT_EQ(load_shell_config(), c.expected) << c.text;
  }
  fs::remove(path());
  EXPECT_EQ(load_shell_config(), ShellConfig{});
}

TEST_F(Settings, SaveCreatesTheDirectoryAndAPrivateFile) {
  EXPECT_TRUE(save_shell_config({"tok", "op"}));
  EXPECT_EQ(read(), "{\n  \"auth_token\": \"tok\",\n  \"username\": \"op\"\n}");
  struct stat st;
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(load_shell_config(), (ShellConfig{"tok", "op"}));
}

TEST_F(Settings, SaveReplacesAWiderFileAndLeavesNoTemporaryBehind) {
  write("old");
  // Rewriting a file in place would keep its 0644 mode; the 0600 expected below means that saving
  // narrows it.
  chmod(path().c_str(), 0644);
  save_shell_config({std::nullopt, "op"});
  struct stat st;
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read(), "{\n  \"auth_token\": null,\n  \"username\": \"op\"\n}");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ + "/tirel-zun"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"shell.json"});
}

TEST_F(Settings, FailedSaveGivesTheCauseAndKeepsTheFile) {
  write("{\"auth_token\":\"keep\"}");
  // A file-size limit of nothing fails the write of the new text whoever runs the test
  // (directory permissions do not stop root); with SIGXFSZ ignored the write returns
  // EFBIG instead of ending the process.
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Only the soft limit drops to zero; the untouched hard limit lets an unprivileged process raise
  // it again.
  rlimit none = before;
  none.rlim_cur = 0;
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  auto saved = save_shell_config({"new", std::nullopt});
  // Both settings are restored before the assertions, since a failing ASSERT returns at once and
  // would leave later tests unable to write files. The limit goes first, while SIGXFSZ is still
  // ignored.
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "File too large (os error 27)");
  EXPECT_EQ(read(), "{\"auth_token\":\"keep\"}");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ + "/tirel-zun"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"shell.json"});
}

TEST_F(Settings, SaveWhoseDirectoryCannotBeMadeGivesTheCause) {
  // A regular file holding the directory's name gives ENOTDIR, even for root.
  std::ofstream(root_ + "/tirel-zun") << "a file where the directory should be";
  auto saved = save_shell_config({"x", "y"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Not a directory (os error 20)");
  EXPECT_EQ(load_shell_config(), ShellConfig{});
}

}  // namespace
}  // namespace zun::client
