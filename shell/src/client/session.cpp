/*
 * Builds requests from the session's base URL, token and HTTP client, without sending them. The
 * api_ helpers differ only in their method and share api_request, which adds the token, while
 * status_probe goes to the client directly and so bypasses that step.
 */
#include "client/session.h"

#include <string>

namespace zun::client {

namespace {

HttpRequest api_request(ShellSession& session, HttpMethod method, std::string_view path) {
  std::string url = session.base_url;
  // No slash is added or dropped here, so a base URL ending in "/" joined with "/api/roles" would
  // hold "//api/roles".
  url += path;
  HttpRequest request = session.client.request(method, std::move(url));
  // The token is read at each call, so a change in the session affects only requests built later.
  if (session.token) request.header("Authorization", "Bearer " + *session.token);
  return request;
}

}  // namespace

HttpRequest api_get(ShellSession& session, std::string_view path) {
  return api_request(session, HttpMethod::kGet, path);
}

HttpRequest api_post(ShellSession& session, std::string_view path) {
  return api_request(session, HttpMethod::kPost, path);
}

HttpRequest api_put(ShellSession& session, std::string_view path) {
  return api_request(session, HttpMethod::kPut, path);
}

HttpRequest api_patch(ShellSession& session, std::string_view path) {
  return api_request(session, HttpMethod::kPatch, path);
}

HttpRequest api_delete(ShellSession& session, std::string_view path) {
  return api_request(session, HttpMethod::kDelete, path);
}

HttpRequest status_probe(ShellSession& session) {
  return session.client.request(HttpMethod::kGet, session.base_url + "/api/status");
}

}  // namespace zun::client
