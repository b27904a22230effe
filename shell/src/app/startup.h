// The steps of start-up before the hand-over: the base address, the banner, the status
// probe and the check of the saved token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/cli.h"
#include "client/http.h"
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

// Prints the status line. Fails only when a 2xx reply does not decode.
Status probe_server_status(client::HttpClient& client, const std::string& base_url);

// Returns the token to keep; prints the user line or the warning, and drops a refused
// token from the settings file.
std::optional<std::string> check_saved_token(client::HttpClient& client,
                                             const std::string& base_url,
                                             const client::ShellConfig& config);

}  // namespace zun::app
