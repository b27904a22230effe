// What the two creating wizards (add-device, add-object) share: the frame they open
// with, the two label styles of their prompts, the cancel test of an answer, and the one
// request that creates the record together with the lines that report how it went.
#pragma once

#include <string>
#include <string_view>

#include "client/session.h"
#include "zun/uuid.h"

namespace zun::commands {

// Without a login: prints the login requirement and returns false. Otherwise prints a
// blank line, "  <title> (Esc/Ctrl-C — отмена)" with the title bold, a blank line, and
// returns true.
bool open_create_wizard(const client::ShellSession& session, std::string_view title);

// A prompt's label, bold (an answer the record needs) or dimmed (one it may go without).
std::string bold_label(std::string_view text);
std::string dim_label(std::string_view text);

// Whether a prompt's answer is the cancel mark.
bool is_cancel(std::string_view answer);

// POSTs the encoded record to `path`. A transport failure prints "  Ошибка: <text>", a
// failed reply the server's error lines; success prints "  ✓ <noun> '<name>' создан
// (<id>)" between blank lines, the name cyan and the id dimmed.
void post_new_record(client::ShellSession& session, std::string_view path, std::string body,
                     std::string_view noun, std::string_view name, const Uuid& id);

}  // namespace zun::commands
