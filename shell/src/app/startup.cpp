#include "app/startup.h"

#include "client/http_error.h"
#include "client/request_steps.h"
#include "term/message_lines.h"
#include "term/print.h"
#include "zun/config.h"
#include "zun/records/status.h"
#include "zun/secrets.h"

namespace zun::app {
namespace {

constexpr std::string_view kBannerArt =
    "\n"
    "   _____ _          _ _____\n"
    "  |_   _(_)_ __ ___| |__  /   _ _ __\n"
    "    | | | | '__/ _ \\ | / / | | | '_ \\\n"
    "    | | | | | |  __/ |/ /| |_| | | | |\n"
    "    |_| |_|_|  \\___|_/____\\__,_|_| |_|\n";

}  // namespace

std::string resolve_base_url(const Cli& cli) {
  if (cli.server) return *cli.server;
  const config::ServerConfig server_config = config::load_server_config(cli.config_file);
  const std::string& host =
      server_config.api.host == "0.0.0.0" ? std::string("localhost") : server_config.api.host;
  return "http://" + host + ":" + std::to_string(server_config.api.port);
}

std::string display_address(std::string_view address) {
  return secrets::mask_address(address, secrets::AddressKind::kUrl);
}

void print_banner() {
  term::out_line(term::render(term::styled(kBannerArt).cyan()));
  term::out_line(term::Line() << "  " << term::styled("Tirel Zun Shell").white().bold() << " v"
                              << term::styled(kShellVersion).yellow());
  term::out_line();
}

Status probe_server_status(client::ShellSession& session) {
  auto status = client::fetch(client::status_probe(session), client::kReportNothing,
                              records::decode_server_status);
  if (!status) {
    // A server that answers with a body the shell cannot read is an error of the run; one
    // that cannot be reached or refuses is only shown.
    if (status.error().part == client::FailedPart::kDecode)
      return std::unexpected(status.error().error->to_error());
    term::out_line(term::Line() << "  " << term::styled("Статус:").dim() << " "
                                << term::styled("●").red() << " Не удалось подключиться");
    return {};
  }
  term::out_line(
      term::Line() << "  " << term::styled("Статус:").dim() << " " << term::styled("●").green()
                   << " " << term::styled("v" + status->version).green()
                   << ", приборов: " << term::styled(std::to_string(status->devices_total)).cyan()
                   << ", онлайн: " << term::styled(std::to_string(status->devices_online)).cyan());
  return {};
}

void check_saved_token(client::ShellSession& session, const client::ShellConfig& config) {
  if (!config.auth_token) return;
  // A token that cannot stand in a header is never sent; it is as good as refused.
  const bool sendable = client::valid_header_value("Bearer " + *config.auth_token);
  session.token = config.auth_token;
  if (sendable) {
    client::FailureForms forms = client::kReportNothing;
    forms.judge_status = false;
    auto checked = client::send(client::api_get(session, "/api/auth/me"), forms);
    if (checked && checked->is_success()) {
      if (config.username)
        term::out_line(term::Line() << "  " << term::styled("Пользователь:").dim() << " "
                                    << term::styled(*config.username).cyan());
      return;
    }
    // Only the server's own "no" to the token ends a saved login: a server that is down,
    // a mistyped address, a failing server, or one that answered a request the token did
    // not go with (a redirect to another origin leaves it behind) says nothing about it.
    std::string cause;
    if (!checked) {
      cause = checked.error().error->text();
    } else if (checked->status() != 401) {
      cause = "HTTP " + client::status_text(checked->status());
    } else if (const auto& elsewhere = checked->authorization_left_behind_at()) {
      cause = "HTTP " + client::status_text(401) + " — ответ с " + *elsewhere +
              ", куда токен не передаётся";
    }
    if (!cause.empty()) {
      term::out_line(term::warning_line() << "Не удалось проверить сохранённый токен: " << cause);
      return;
    }
  }
  session.token.reset();
  term::out_line(term::warning_line() << "Сохранённый токен недействителен");
  client::ShellConfig fresh = client::load_shell_config();
  fresh.auth_token.reset();
  // The next start asks the server again, so a file that cannot be written costs nothing.
  (void)client::save_shell_config(fresh);
}

}  // namespace zun::app
