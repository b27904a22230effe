// The journal's filters: the option words typed after `journal` and the query path they
// make. Parsing never fails: unknown words are skipped, a value option without a value is
// skipped, and a limit that does not read is the default.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zun::commands {

inline constexpr std::int64_t kDefaultJournalLimit = 50;

struct JournalFilter {
  std::int64_t limit = kDefaultJournalLimit;
  std::optional<std::string> user;
  std::optional<std::string> entity;
  std::optional<std::string> action;
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const JournalFilter&) const = default;
};

struct JournalOptions {
  JournalFilter filter;
  // `--help` or `-h` met as an option: show the usage page and send nothing.
  bool show_usage = false;
};

JournalOptions parse_journal_options(std::span<const std::string_view> words);

// "/api/event-logs?limit=N" followed by the present filters in the fixed order
// username, entity_type, action, from, to.
std::string journal_query_path(const JournalFilter& filter);

}  // namespace zun::commands
