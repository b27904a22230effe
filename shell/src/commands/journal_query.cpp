/*
 * Reads the option words into a filter in one left-to-right pass, then writes the filter out as a
 * request path. The two halves meet only in JournalFilter, so a new filter needs a field there, a
 * branch in the parser and an add call in the path.
 */
#include "commands/journal_query.h"

#include "zun/text.h"

namespace zun::commands {

JournalOptions parse_journal_options(std::span<const std::string_view> words) {
  JournalOptions options;
  JournalFilter& f = options.filter;
  std::size_t i = 0;
  while (i < words.size()) {
    const std::string_view word = words[i];
    if (word == "--help" || word == "-h") {
      options.show_usage = true;
      return options;
    }
    std::optional<std::string>* text_field = nullptr;
    bool is_limit = false;
    if (word == "--user" || word == "-u") {
      text_field = &f.user;
    } else if (word == "--entity" || word == "-e") {
      text_field = &f.entity;
    } else if (word == "--action" || word == "-a") {
      text_field = &f.action;
    } else if (word == "--from") {
      text_field = &f.from;
    } else if (word == "--to") {
      text_field = &f.to;
    } else if (word == "--limit" || word == "-n") {
      is_limit = true;
    }
    const bool is_value_option = text_field != nullptr || is_limit;
    // A last word "--user" has no value after it and is skipped like an unknown word.
    if (!is_value_option || i + 1 >= words.size()) {
      ++i;
      continue;
    }
    // The next word is taken whatever it looks like: in "--user --entity device" the user becomes
    // "--entity" and "device" is then skipped. A repeated option overwrites the earlier value.
    const std::string_view value = words[i + 1];
    if (is_limit) {
      f.limit = parse_decimal<std::int64_t>(value).value_or(kDefaultJournalLimit);
    } else {
      *text_field = std::string(value);
    }
    i += 2;
  }
  return options;
}

std::string journal_query_path(const JournalFilter& filter) {
  std::string path = "/api/event-logs?limit=" + std::to_string(filter.limit);
  const auto add = [&path](std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    path += '&';
    path += name;
    path += '=';
    // Encoding keeps characters such as '&' in a value from starting another parameter.
    append_percent_encoded(path, *value, UrlPart::kQueryValue);
  };
  add("username", filter.user);
  add("entity_type", filter.entity);
  add("action", filter.action);
  add("from", filter.from);
  add("to", filter.to);
  return path;
}

}  // namespace zun::commands
