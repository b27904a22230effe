/*
 * Checks how JSON text becomes a server configuration, which file the loader picks, and what it
 * logs on the way. The decoding tests work on strings alone and compare error messages down to
 * line and column. The loader tests share a fixture that points the user configuration directory
 * at a fresh temporary one and collects log messages, since the loader returns a configuration
 * even when a file fails and only the event tells why. The last test sets the environment itself
 * and puts it back.
 */
#include "zun/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "zun/log.h"

namespace zun::config {
namespace {

namespace fs = std::filesystem;

struct DecodeCase {
  std::string text;
  std::string error;  // empty: decodes
};

// An empty object and an empty array both decode to the defaults, because the configuration may be
// written as an object or as an array of its sections in order.
TEST(ServerConfig, DefaultsEverywhere) {
  auto empty = decode_server_config("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, default_server_config());
  EXPECT_EQ(default_server_config().api.host, "0.0.0.0");
  EXPECT_EQ(default_server_config().api.port, 3700);
  EXPECT_EQ(default_server_config().mongodb.uri, "mongodb://127.0.0.1:27017");
  EXPECT_EQ(default_server_config().mongodb.database, "zun");
  // Only the scheme of the default connection is checked, not the address behind it.
  EXPECT_EQ(default_server_config().tirel_driver.connection.substr(0, 5), "ws://");
  EXPECT_FALSE(default_server_config().jwt_secret);
  auto empty_array = decode_server_config(" [] \n");
  ASSERT_TRUE(empty_array.has_value());
  EXPECT_EQ(*empty_array, default_server_config());
}

// A section that is present replaces only the fields it gives; the others keep their defaults, as
// do sections left out.
TEST(ServerConfig, PartialSectionsKeepDefaults) {
  auto port_only = decode_server_config(R"({"api":{"port":8080}})");
  ASSERT_TRUE(port_only.has_value());
  EXPECT_EQ(port_only->api.host, "0.0.0.0");
  EXPECT_EQ(port_only->api.port, 8080);
  EXPECT_EQ(port_only->poll, PollConfig{});

  // In array form the position names the field: the first element of api is the host, and the
  // missing second one leaves the port at 3700.
  auto host_array = decode_server_config(R"({"api":["127.0.0.1"]})");
  ASSERT_TRUE(host_array.has_value());
  EXPECT_EQ(host_array->api.host, "127.0.0.1");
  EXPECT_EQ(host_array->api.port, 3700);

  // The same holds at the top level, where mongodb comes first and api second.
  auto two_sections =
      decode_server_config(R"([{"uri":"mongodb://db:1","database":"x"},{"host":"h"}])");
  ASSERT_TRUE(two_sections.has_value());
  EXPECT_EQ(two_sections->mongodb.database, "x");
  EXPECT_EQ(two_sections->api.host, "h");
  EXPECT_EQ(two_sections->tirel_driver, TirelDriverConfig{});

  // driver_enabled is a map, so a repeated key is allowed and the last value wins: "a" is true,
  // then false, and ends false. The unknown key "extra" is skipped together with its nested value.
  auto full = decode_server_config(
      R"({"jwt_secret":"s","poll":{"overwrite_existing":true,"traffic_stats_period_hours":1},)"
      R"("tirel_driver":{"time_correction_threshold_secs":-5},)"
      R"("driver_enabled":{"a":true,"b":false,"a":false},"extra":[{"deep":[1,2]}]})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->jwt_secret, "s");
  EXPECT_TRUE(full->poll.overwrite_existing);
  EXPECT_EQ(full->poll.traffic_stats_period_hours, 1u);
  EXPECT_EQ(full->tirel_driver.time_correction_threshold_secs, -5);
  EXPECT_EQ(full->driver_enabled, (std::map<std::string, bool>{{"a", false}, {"b", false}}));

  // null means "no secret" for this optional field, while the refusals below show that a section
  // or a plain string does not accept it.
  auto null_secret = decode_server_config(R"({"jwt_secret":null})");
  ASSERT_TRUE(null_secret.has_value());
  EXPECT_FALSE(null_secret->jwt_secret);
}

// The columns show where decoding stops. A duplicate field is reported at the closing quote of the
// second key, column 23, before its colon is read, so a line break after the key changes nothing.
// The seven-element array fails at column 22, where the seventh element starts, so six positions
// are accepted. Skipped values must still be valid JSON, as the trailing comma inside "comment"
// shows.
TEST(ServerConfig, RefusalsWithTheirMessages) {
  const std::vector<DecodeCase> cases = {
      {R"({"api":null})", "invalid type: null, expected struct ApiConfig at line 1 column 11"},
      {R"({"api":{"port":70000}})",
       "invalid value: integer `70000`, expected u16 at line 1 column 20"},
      {R"({"api":{"port":-1}})", "invalid value: integer `-1`, expected u16 at line 1 column 17"},
      {R"({"api":{"port":8080.5}})",
       "invalid type: floating point `8080.5`, expected u16 at line 1 column 21"},
      {R"({"api":{"port":"80"}})", "invalid type: string \"80\", expected u16 at line 1 column 19"},
      {R"({"api":{"port":1,"port":1}})", "duplicate field `port` at line 1 column 23"},
      {"{\"api\":{\"port\":1,\"port\"\n:1}}", "duplicate field `port` at line 1 column 23"},
      {R"({"comment":[1,],"api":{"port":1}})", "trailing comma at line 1 column 15"},
      {R"({"mongodb":{"uri":null}})", "invalid type: null, expected a string at line 1 column 22"},
      {R"({"driver_enabled":[]})", "invalid type: sequence, expected a map at line 1 column 18"},
      {R"({"driver_enabled":{"a":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 24"},
      {"[{},{},null,{},{},{},{}]", "trailing characters at line 1 column 22"},
      {"[{},{},null,{},{},{},]", "trailing comma at line 1 column 22"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct ServerConfig at line 1 column 3"},
  };
  for (const DecodeCase& c : cases) {
    auto decoded = decode_server_config(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error().display(), c.error) << c.text;
  }
}

// Runs the loader with a private XDG_CONFIG_HOME and captures its events.
class ConfigSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char pattern[] = "/tmp/zun-config-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    // Keeps the first field of each event, which holds the message text. at(0) throws if an event
    // has no fields, instead of reading past the end.
    log::set_sink([this](const log::Event& e) {
      EXPECT_EQ(e.target, "zun_common::config");
      events_.push_back(e.fields.at(0).second);
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be removed before the fixture is destroyed; a
    // later event would otherwise write to a dead events_.
    log::set_sink({});
    fs::remove_all(root_);
  }
  // Creates the parent directories and returns the full path, as the log messages print it. The
  // stream is a temporary that closes at the end of its statement, so the text is in the file
  // before the loader runs.
  std::string write(const std::string& relative, const std::string& text) {
    fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  std::string root_;
  std::vector<std::string> events_;
};

TEST_F(ConfigSearch, UserFileIsFoundAndLoaded) {
  std::string path = write("tirel-zun/zunserver.json", R"({"api":{"host":"10.0.0.1"}})");
  EXPECT_EQ(user_server_config_path(), path);
  EXPECT_EQ(load_server_config(std::nullopt).api.host, "10.0.0.1");
  EXPECT_EQ(events_, std::vector<std::string>{"Конфигурация загружена из " + path});
}

// A file that fails to decode is dropped as a whole: the first port, 1, does not survive into the
// result.
TEST_F(ConfigSearch, BrokenUserFileGivesDefaults) {
  std::string path = write("tirel-zun/zunserver.json", R"({"api":{"port":1,"port":2}})");
  EXPECT_EQ(load_server_config(std::nullopt), default_server_config());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0], "Ошибка разбора конфигурации " + path +
                            ": duplicate field `port` at line 1 column 23. Используются "
                            "значения по умолчанию");
}

// A valid user file is in place, yet the missing explicit path gives the defaults: the loader does
// not fall back to the next candidate.
TEST_F(ConfigSearch, ExplicitPathIsTheOnlyFileRead) {
  write("tirel-zun/zunserver.json", R"({"api":{"host":"user-file"}})");
  std::string missing = root_ + "/nope.json";
  EXPECT_EQ(load_server_config(missing), default_server_config());
  EXPECT_EQ(events_, std::vector<std::string>{"Не удалось прочитать " + missing +
                                              ": No such file or directory (os error 2). "
                                              "Используются значения по умолчанию"});
}

// A directory at the user path counts as a file that was found but could not be read, so the
// message is a read failure and not "not found".
TEST_F(ConfigSearch, DirectoryAndInvalidUtf8AreReadFailures) {
  fs::create_directories(fs::path(root_) / "tirel-zun/zunserver.json");
  EXPECT_EQ(load_server_config(std::nullopt), default_server_config());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_NE(events_[0].find("Is a directory (os error 21)"), std::string::npos);

  std::string bad = write("bad.json", "{\"api\":{\"host\":\"\xff\"}}");
  // Drops the event of the first load, so the size check below counts only the second.
  events_.clear();
  load_server_config(bad);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_NE(events_[0].find("stream did not contain valid UTF-8"), std::string::npos);
}

TEST_F(ConfigSearch, NoFileAnywhere) {
  // The system path lies outside the fixture's temporary directory, so the test can only run where
  // nothing exists there.
  if (fs::exists(kSystemConfigPath)) GTEST_SKIP() << "a system-wide file exists here";
  EXPECT_EQ(load_server_config(std::nullopt), default_server_config());
  EXPECT_EQ(events_, std::vector<std::string>{
                         "Конфигурационный файл не найден, используются значения по умолчанию"});
}

TEST(UserConfigDir, DecisionOrder) {
  const char* saved_xdg = getenv("XDG_CONFIG_HOME");
  const char* saved_home = getenv("HOME");
  // Copies the values before the first setenv, which may invalidate the pointers that getenv
  // returned. After this the pointers serve only to tell "unset" from "set".
  std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";

  setenv("XDG_CONFIG_HOME", "/x/y", 1);
  setenv("HOME", "/home/op", 1);
  EXPECT_EQ(user_config_dir(), "/x/y");
  // A relative XDG_CONFIG_HOME is ignored just like an empty one, and HOME with .config is used in
  // its place.
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  EXPECT_EQ(user_config_dir(), "/home/op/.config");
  EXPECT_EQ(user_server_config_path(), "/home/op/.config/tirel-zun/zunserver.json");
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(user_config_dir(), "/home/op/.config");

  // A variable that was not set before is unset again, since setting it to an empty string would
  // leave a different environment for later tests.
  if (saved_xdg)
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (saved_home)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace zun::config
