/*
 * Sends option lines through word splitting, parse_journal_options and journal_query_path, and
 * compares the API path that comes out. The parameters follow a fixed order whatever the order of
 * the options, and their values are percent-encoded. A request for help shows in show_usage
 * instead of in the path.
 */
#include "commands/journal_query.h"

#include <gtest/gtest.h>

#include <vector>

#include "zun/unicode.h"

namespace zun::commands {
namespace {

std::string path_for(std::string_view line) {
  const auto words = unicode::split_white_space(line);
  const JournalOptions options = parse_journal_options(words);
  EXPECT_FALSE(options.show_usage) << line;
  return journal_query_path(options.filter);
}

TEST(JournalQuery, OptionLinesGiveQueryPaths) {
  // A limit must fit a signed 64-bit integer, otherwise it falls back to 50, even after a good
  // one: "-n 10 -n abc" gives 50. An option at the end without a value changes nothing, so "-n 5
  // -n" keeps 5. For a repeated option the last value wins. An option takes the next word as its
  // value even when that word looks like an option, as in "-u -h".
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"", "/api/event-logs?limit=50"},
      {"-n 10 -u admin", "/api/event-logs?limit=10&username=admin"},
      {"--to x --from y -a delete -e device -u u -n 3",
       "/api/event-logs?limit=3&username=u&entity_type=device&action=delete&from=y&to=x"},
      {"--user admin --user root", "/api/event-logs?limit=50&username=root"},
      {"-n abc", "/api/event-logs?limit=50"},
      {"-n 10 -n abc", "/api/event-logs?limit=50"},
      {"-n +7", "/api/event-logs?limit=7"},
      {"-n 0", "/api/event-logs?limit=0"},
      {"-n -5", "/api/event-logs?limit=-5"},
      {"-n -9223372036854775808", "/api/event-logs?limit=-9223372036854775808"},
      {"-n 9223372036854775808", "/api/event-logs?limit=50"},
      {"-n +-5", "/api/event-logs?limit=50"},
      {"-n -", "/api/event-logs?limit=50"},
      {"-n 1.5", "/api/event-logs?limit=50"},
      {"-n", "/api/event-logs?limit=50"},
      {"-n 5 -n", "/api/event-logs?limit=5"},
      {"--to", "/api/event-logs?limit=50"},
      {"-u -h", "/api/event-logs?limit=50&username=-h"},
      {"stray words", "/api/event-logs?limit=50"},
      {"--User admin -x", "/api/event-logs?limit=50"},
      {"--from 2026-04-01T00:00:00+03:00",
       "/api/event-logs?limit=50&from=2026-04-01T00%3A00%3A00%2B03%3A00"},
      {"-u a&b=c", "/api/event-logs?limit=50&username=a%26b%3Dc"},
      {"-u Иван", "/api/event-logs?limit=50&username=%D0%98%D0%B2%D0%B0%D0%BD"},
      {"-u A-z.0_9~/", "/api/event-logs?limit=50&username=A-z.0_9~%2F"},
  };
  for (const auto& [line, path] : cases) EXPECT_EQ(path_for(line), path) << line;
}

TEST(JournalQuery, HelpAsAnOptionStopsTheScan) {
  for (std::string_view line : {"-h", "--help", "stray -h", "-u admin --help -n 3"}) {
    const auto words = unicode::split_white_space(line);
    EXPECT_TRUE(parse_journal_options(words).show_usage) << line;
  }
  // Here --help is the value of --user, so it does not ask for the usage text.
  const auto words = unicode::split_white_space("--user --help");
  EXPECT_FALSE(parse_journal_options(words).show_usage);
}

}  // namespace
}  // namespace zun::commands
