// The steps of start-up before the hand-over: the base address, the banner, the status
// probe and the check of the saved token.
#pragma once

#include <string>
#include <string_view>

#include "app/cli.h"
#include "client/session.h"
#include "client/settings.h"
#include "zun/error.h"

namespace zun::app {

inline constexpr std::string_view kShellVersion = "0.1.1";

// `cli.server` unchanged, or "http://<host>:<port>" from the server configuration with
// the host "0.0.0.0" replaced by "localhost".
std::string resolve_base_url(const Cli& cli);

// The address as shown to the operator: a password in the user part is masked.
std::string display_address(std::string_view address);

void print_banner();

// Prints the status line. Fails only when a 2xx reply does not decode. The probe carries
// no token.
Status probe_server_status(client::ShellSession& session);

// Puts the saved token into the session and prints the user line when the server accepts
// it. A token the server refuses with 401, or one that cannot be sent in a header, is
// dropped from the session and the settings file with a warning; when the check fails any
// other way the token stays in both and the warning names the cause.
void check_saved_token(client::ShellSession& session, const client::ShellConfig& config);

}  // namespace zun::app
