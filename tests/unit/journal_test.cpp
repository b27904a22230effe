/*
 * Checks two text helpers of the journal: json_value_text, which turns a JSON value into text for
 * display, and action_label, which gives an action its styled label. The values come from JSON
 * source through the real reader.
 */
#include "commands/journal.h"

#include <gtest/gtest.h>

#include "zun/json/reader.h"
#include "zun/json/value.h"

namespace zun::commands {
namespace {

// A failed read is reported but does not stop the test, and text after the value is not checked
// for.
json::Value parse(std::string_view text) {
  json::Reader reader(text);
  json::Value value;
  EXPECT_TRUE(json::read_value(reader, value)) << text;
  return value;
}

TEST(JsonValueText, ScalarsAndContainers) {
  // A string on its own is shown bare with its escapes resolved, while strings inside a container
  // keep their quotes. Members keep their source order, b before a, and spaces are dropped.
  // 18446744073709551615 is the largest unsigned 64-bit number and must keep every digit.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"null", "null"},
      {"true", "true"},
      {"false", "false"},
      {"42", "42"},
      {"-7", "-7"},
      {"18446744073709551615", "18446744073709551615"},
      {"1.5", "1.5"},
      {"-0.25", "-0.25"},
      {R"("plain")", "plain"},
      {R"("a\"b\\c\n")", "a\"b\\c\n"},
      {R"("")", ""},
      {"[1, 2]", "[1,2]"},
      {R"({"b": 1, "a": [true, null], "c": {"x": "y"}})",
       R"({"b":1,"a":[true,null],"c":{"x":"y"}})"},
  };
  for (const auto& [json_text, shown] : cases)
    EXPECT_EQ(json_value_text(parse(json_text)), shown) << json_text;
}

TEST(ActionLabel, TextColourAndWeight) {
  using records::EventAction;
  struct Case {
    EventAction action;
    std::string_view text;
    term::Color color;
    bool bold;
  };
  // Weight separates actions that share a colour: create and rule_start are both green, but only
  // create is bold.
  const Case cases[] = {
      {EventAction::create, "CREATE", term::Color::kGreen, true},
      {EventAction::update, "UPDATE", term::Color::kYellow, true},
      {EventAction::delete_, "DELETE", term::Color::kRed, true},
      {EventAction::login, "LOGIN", term::Color::kCyan, true},
      {EventAction::login_failed, "LOGIN-FAIL", term::Color::kRed, true},
      {EventAction::logout, "LOGOUT", term::Color::kCyan, false},
      {EventAction::access_denied, "DENIED", term::Color::kRed, true},
      {EventAction::rule_start, "RULE-START", term::Color::kGreen, false},
      {EventAction::rule_stop, "RULE-STOP", term::Color::kYellow, false},
      {EventAction::role_assign, "ROLE-ASSIGN", term::Color::kMagenta, true},
  };
  for (const Case& c : cases) {
    const term::Styled label = action_label(c.action);
    EXPECT_EQ(label.text, c.text);
    EXPECT_EQ(label.color, c.color) << c.text;
    EXPECT_EQ(label.is_bold, c.bold) << c.text;
    EXPECT_FALSE(label.is_dim);
  }
}

}  // namespace
}  // namespace zun::commands
