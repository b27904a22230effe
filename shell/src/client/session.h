// The session state of a run and the request helpers that commands build their
// token-bearing requests with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/http.h"

namespace zun::client {

struct ShellSession {
  std::string base_url;
  std::optional<std::string> token;
  HttpClient client;
};

// Each joins base_url and path by plain concatenation and adds
// "Authorization: Bearer <token>" when the session holds a token (an empty one too).
HttpRequest api_get(ShellSession& session, std::string_view path);
HttpRequest api_post(ShellSession& session, std::string_view path);
HttpRequest api_put(ShellSession& session, std::string_view path);
HttpRequest api_patch(ShellSession& session, std::string_view path);
HttpRequest api_delete(ShellSession& session, std::string_view path);

// GET <base_url>/api/status without the token, whatever the session holds: the probe of
// start-up and of `status` asks a server that needs no login.
HttpRequest status_probe(ShellSession& session);

}  // namespace zun::client
