// Text from outside the shell (a server reply, a stored document, a file, a driver's
// message) made harmless to print: a terminal takes control characters, and bidirectional
// overrides, as orders rather than text, so a device named "\x1b]0;PWNED\x07" would
// retitle the operator's window. Such characters are shown as U+FFFD instead, one column
// each; every other byte stays as it is, so text without them prints unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zun {

// Whether `text` prints as it is: none of the characters sanitize_for_terminal replaces
// or drops.
bool is_terminal_safe(std::string_view text);

// Appends `text` with U+FFFD in place of every C0 control but line feed and tab, of DEL,
// of every C1 control (U+0080..U+009F, and a byte of that range that belongs to no UTF-8
// sequence, which a terminal reading bytes would take for one) and of the bidirectional
// embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069). A carriage return
// directly before a line feed is dropped instead.
void append_sanitized_for_terminal(std::string& out, std::string_view text);

std::string sanitize_for_terminal(std::string_view text);

}  // namespace zun
