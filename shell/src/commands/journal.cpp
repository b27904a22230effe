/*
 * Turns the words typed after the command into a query, fetches the matching events and prints
 * them between two rules. Each entry gives a main line, and its details, when there are any, are
 * searched for a "changes" object whose members become indented lines below it. The details are
 * free-form JSON, so the helpers test the shape at each level and print nothing where an object is
 * missing. Old and new values pass through json_value_text, and the metadata branch relies on the
 * way it renders null.
 */
#include "commands/journal.h"

#include <cstdio>
#include <string>

#include "client/request_steps.h"
#include "commands/journal_query.h"
#include "term/print.h"
#include "zun/datetime.h"
#include "zun/json/record.h"
#include "zun/json/writer.h"

namespace zun::commands {
namespace {

using term::styled;

// Counted in characters; with the two-space indent the rule ends at column 80.
constexpr std::size_t kRuleWidth = 78;

std::string rule() {
  std::string bar;
  // The bar character takes several bytes in UTF-8, so it is appended as a string; the fill
  // constructor of std::string repeats a single char and could not build it.
  for (std::size_t i = 0; i < kRuleWidth; ++i) bar += "─";
  return (term::Line() << "  " << styled(bar).dim()).str();
}

// The text of member `name` of `value`, empty when `value` is no object or lacks it.
std::string member_text(const json::Value& value, std::string_view name) {
  const json::Object* object = value.as_object();
  const json::Value* member = object ? object->find(name) : nullptr;
  return member ? json_value_text(*member) : std::string();
}

// A metadata side counts only when it holds something other than null.
bool is_present(const std::string& text) {
  // Works on rendered text: a missing member arrives as an empty string and a JSON null as the
  // word null. If json_value_text rendered null differently, removed and added keys would be shown
  // as changed ones.
  return !text.empty() && text != "null";
}

// The line's form follows from which sides are present. With old 5 and new 7 it reads "key 5 → 7";
// with new missing or null, "- key = 5"; with old missing or null, "+ key = 7". The last branch
// also takes a change that has neither side.
void print_metadata_changes(const json::Value& metadata) {
  const json::Object* members = metadata.as_object();
  if (members == nullptr) return;
  for (const auto& [key, change] : *members) {
    const std::string old_text = member_text(change, "old");
    const std::string new_text = member_text(change, "new");
    term::Line line;
    line << "      ";
    if (is_present(old_text) && is_present(new_text)) {
      line << styled(key).dim() << " " << styled(old_text).red() << " → "
           << styled(new_text).green();
    } else if (is_present(old_text)) {
      line << styled("-").red() << " " << styled(key).dim() << " = " << styled(old_text).red();
    } else {
      line << styled("+").green() << " " << styled(key).dim() << " = " << styled(new_text).green();
    }
    term::out_line(line);
  }
}

// Expects {"changes": {field: {"old": ..., "new": ...}}}. Details without a "changes" object are
// valid and print nothing.
void print_changes(const json::Value& details) {
  const json::Object* fields = details.as_object();
  const json::Value* changes = fields ? fields->find("changes") : nullptr;
  const json::Object* members = changes ? changes->as_object() : nullptr;
  if (members == nullptr) return;
  for (const auto& [key, change] : *members) {
    // The "metadata" member is one level deeper: its members are themselves old/new pairs keyed by
    // metadata name, so it cannot be printed as a single pair.
    if (key == "metadata") {
      print_metadata_changes(change);
      continue;
    }
    // Unlike metadata, an ordinary field always gets the arrow form, so a null side is printed as
    // null and a missing one as nothing.
    term::out_line(term::Line() << "      " << styled(key).dim() << " "
                                << styled(member_text(change, "old")).red() << " → "
                                << styled(member_text(change, "new")).green());
  }
}

// "%Y-%m-%d %H:%M:%S" in UTC, without the fraction.
std::string format_journal_time(Instant t) {
  // The zero-padded widths keep the columns of successive entries aligned, as in "2026-04-01
  // 09:05:07". The cast gives %lld exactly the type it requires.
  const CivilTime c = to_civil(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

}  // namespace

term::Styled action_label(records::EventAction action) {
  using records::EventAction;
  // There is no default case, so a compiler can warn when a new action is left without a label.
  switch (action) {
    case EventAction::create:
      return styled("CREATE").green().bold();
    case EventAction::update:
      return styled("UPDATE").yellow().bold();
    case EventAction::delete_:
      return styled("DELETE").red().bold();
    case EventAction::login:
      return styled("LOGIN").cyan().bold();
    case EventAction::login_failed:
      return styled("LOGIN-FAIL").red().bold();
    case EventAction::logout:
      return styled("LOGOUT").cyan();
    case EventAction::access_denied:
      return styled("DENIED").red().bold();
    case EventAction::rule_start:
      return styled("RULE-START").green();
    case EventAction::rule_stop:
      return styled("RULE-STOP").yellow();
    case EventAction::role_assign:
      return styled("ROLE-ASSIGN").magenta().bold();
  }
  // Reached only by a value that matches none of the cases; the entry is then printed with an
  // empty label.
  return styled("");
}

std::string json_value_text(const json::Value& value) {
  if (const std::string* text = value.as_string()) return *text;
  std::string out;
  json::write_value(out, value);
  return out;
}

void print_journal_usage() {
  // The names listed below are plain text, not tied to parse_journal_options, and the default of
  // 50 repeats kDefaultJournalLimit, so a change there must be made here too.
  const auto option = [](std::string_view name, std::string_view text) {
    term::out_line(term::Line() << "    " << styled(name).cyan() << text);
  };
  term::out_line();
  term::out_line(term::Line() << "  " << styled("journal").bold() << " "
                              << styled("[опции]").dim());
  term::out_line();
  term::out_line(term::Line() << "  " << styled("Опции:").bold());
  option("--user, -u <name>", "  — фильтр по пользователю");
  option("--entity, -e <type>", "  — фильтр по типу (device/facility/schedule)");
  option("--action, -a <type>", "  — фильтр по действию (create/update/delete)");
  option("--from <datetime>", "  — начальная дата (ISO 8601)");
  option("--to <datetime>", "  — конечная дата (ISO 8601)");
  option("--limit, -n <N>", "  — макс. записей (по умолч. 50)");
  term::out_line();
  term::out_line(term::Line() << "  " << styled("Примеры:").bold());
  term::out_line("    journal");
  term::out_line("    journal --user admin --entity device");
  term::out_line("    journal --action delete --limit 10");
  term::out_line("    journal --from 2026-04-01T00:00:00Z");
  term::out_line();
}

// The entity type is a direct index into enum_names, which therefore has to follow the enum's
// declaration order. An entry without an entity name shows a dash in its place.
void print_journal_entry(const records::EventLog& entry) {
  term::out_line(
      term::Line()
      << "  " << styled(format_journal_time(entry.timestamp)).dim() << "  "
      << styled(entry.username).cyan() << "  " << action_label(entry.action) << "  "
      << styled(
             json::enum_names<records::EntityType>()[static_cast<std::size_t>(entry.entity_type)])
             .white()
      << "  " << styled(entry.entity_name.value_or("—")).bold());
  if (entry.details) print_changes(*entry.details);
}

void run_journal(client::ShellSession& session, std::span<const std::string_view> words) {
  const JournalOptions options = parse_journal_options(words);
  // Help is answered before any request, so it works without a login or a reachable server.
  if (options.show_usage) return print_journal_usage();

  auto entries = client::fetch(client::api_get(session, journal_query_path(options.filter)),
                               client::kReportEveryFailure, records::decode_event_log_list);
  // The fetch has already reported the failure, so nothing more is printed here.
  if (!entries) return;
  if (entries->empty()) {
    term::out_line(term::Line() << "  " << styled("Журнал пуст.").dim());
    return;
  }
  term::out_line();
  // The number is the size of this reply, which the limit in the query can hold below the number
  // of matching events.
  term::out_line(term::Line() << "  " << styled("Журнал событий").bold() << " ("
                              << styled(std::to_string(entries->size()) + " записей").dim() << ")");
  term::out_line(rule());
  for (const auto& entry : *entries) print_journal_entry(entry);
  term::out_line(rule());
  term::out_line();
}

}  // namespace zun::commands
