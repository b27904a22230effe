// `journal` (alias `log`): one query of the server's event journal with the operator's
// filters, printed in the order of the reply: one main line per entry and one line per
// field change the server recorded in the entry's details.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "client/session.h"
#include "term/style.h"
#include "zun/json/value.h"
#include "zun/records/schedule.h"

namespace zun::commands {

void run_journal(client::ShellSession& session, std::span<const std::string_view> words);

void print_journal_usage();
void print_journal_entry(const records::EventLog& entry);

// The label of an action, in its colour, bold where the journal marks it.
term::Styled action_label(records::EventAction action);

// A JSON value as a change line shows it: a string's content without quotes, any other
// value as its compact JSON text.
std::string json_value_text(const json::Value& value);

}  // namespace zun::commands
