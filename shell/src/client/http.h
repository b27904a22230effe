// The one HTTP client of a run, on libcurl. Requests are built unsent, the caller adds
// headers and a body, sends, judges the status itself and reads the body. Every call
// blocks until it is done.
//
// Observable behaviour: no User-Agent, the one default header "Accept: */*", redirects
// followed (at most 10, http and https only; the Authorization header only to the first
// scheme, host and port, and a request with a body not at all beyond them: such a redirect
// is "error following redirect" with the cause "redirect to <target> refused: another
// scheme, host or port"; a write (POST, PUT, PATCH, DELETE) answered by 301, 302 or 303
// is not followed, as it would go on as a GET or without its body: that reply is the
// answer; for a read with a body, a 301, 302 or 303 drops the body with its
// Content-Type), proxies from ALL_PROXY, HTTP_PROXY, HTTPS_PROXY, NO_PROXY in either case,
// HTTPS through OpenSSL with host-name checks and the system CA store, or the file and
// folder that SSL_CERT_FILE and SSL_CERT_DIR name. No time limits of our own.
//
// Connections are kept and reused. A request that can change the server (POST, PUT, PATCH,
// DELETE) is sent once: when its connection dies before the reply, it fails with
// "error sending request" rather than going again on another connection.
//
// A reply is read whole while it is sent. A body that breaks off after the status and
// headers have arrived still gives a reply; the failure is kept in it and shows when the
// body is read (`body_error`, `json`), so a caller that never reads the body never sees it.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/charset.h"
#include "zun/error.h"

namespace zun::client {

enum class HttpMethod { kGet, kPost, kPut, kPatch, kDelete };

// An error value of the client. Its text is the kind ("builder error", "error sending
// request", "error following redirect", "request or response body error", "error decoding
// response body"). An error of sending or of a redirect carries the address and its
// cause, which say what to mend, so its text goes on with " for url (<address>)" and
// ": <cause>" for each cause ("error sending request for url (https://…/api/status):
// SSL certificate problem: unable to get local issuer certificate"). Other errors keep
// their causes (the JSON reader's message) out of the text.
struct HttpError {
  std::string kind;
  std::optional<std::string> url;
  std::vector<std::string> causes;
  // An error of sending after the whole request went out, when no reply came: the server
  // may have acted on it.
  bool request_sent = false;

  std::string text() const;
  // The text, with the causes that it does not already hold as the error's causes.
  Error to_error() const;
};

// A decoder takes the whole body and returns the value or an error with `display()`.
template <class F>
concept BodyDecoder = requires(F f, std::string_view body) {
  { f(body).has_value() } -> std::convertible_to<bool>;
  { f(body).error().display() } -> std::convertible_to<std::string>;
};

// The bytes of a reply body as they arrive. They grow by realloc, whose large blocks are
// whole pages that the kernel moves rather than copies, so a body read piece by piece is
// held once however long it gets; a std::string holds it twice each time it grows.
class BodyBytes {
 public:
  BodyBytes() = default;
  explicit BodyBytes(std::string_view bytes);
  BodyBytes(BodyBytes&& other) noexcept;
  BodyBytes& operator=(BodyBytes&& other) noexcept;
  BodyBytes(const BodyBytes&) = delete;
  BodyBytes& operator=(const BodyBytes&) = delete;
  ~BodyBytes();

  // False when memory runs out; the bytes held so far stay.
  bool append(std::string_view bytes);
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Whether `value` can be sent as a header value: visible ASCII, blank, tab and bytes from
// 0x80 up; a request with any other byte in a header fails with "builder error".
bool valid_header_value(std::string_view value);

class HttpReply {
 public:
  HttpReply(int status, std::vector<std::pair<std::string, std::string>> headers, BodyBytes body,
            std::optional<HttpError> body_error = std::nullopt)
      : status_(status),
        headers_(std::move(headers)),
        body_(std::move(body)),
        body_error_(std::move(body_error)) {}
  HttpReply(int status, std::vector<std::pair<std::string, std::string>> headers,
            std::string_view body, std::optional<HttpError> body_error = std::nullopt)
      : HttpReply(status, std::move(headers), BodyBytes(body), std::move(body_error)) {}

  int status() const { return status_; }
  bool is_success() const { return status_ >= 200 && status_ <= 299; }
  // Header value by case-insensitive name; the first when repeated.
  std::optional<std::string> header(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  // "request or response body error" when the body broke off; bytes() and text() are
  // then empty.
  const std::optional<HttpError>& body_error() const { return body_error_; }
  std::string_view bytes() const { return body_.view(); }
  // The body decoded by its byte order mark or the charset of Content-Type, as
  // client/charset.h reads them (UTF-8 when absent or unknown), undecodable bytes
  // replaced by U+FFFD.
  std::string text() const;
  // The same for at most the first `limit` bytes, fewer where the limit would cut a
  // character in two: only that much of the body is ever decoded.
  TextHead text_head(std::size_t limit) const;

  // Where the reply came from, when a redirect to another scheme, host or port left the
  // request's Authorization header behind: the reply then answers a request that did not
  // carry it. The address is shown as in error texts.
  const std::optional<std::string>& authorization_left_behind_at() const {
    return authorization_left_behind_at_;
  }

  // The body read with a record reader; a refusal is "error decoding response body"
  // with the reader's message as its cause.
  template <BodyDecoder F>
  auto json(F&& decode) const
      -> std::expected<typename decltype(decode(std::string_view()))::value_type, HttpError> {
    if (body_error_) return std::unexpected(*body_error_);
    auto decoded = decode(body_.view());
    if (!decoded.has_value())
      return std::unexpected(
          HttpError{"error decoding response body", std::nullopt, {decoded.error().display()}});
    return std::move(*decoded);
  }

 private:
  friend class HttpRequest;
  int status_;
  std::vector<std::pair<std::string, std::string>> headers_;
  BodyBytes body_;
  std::optional<HttpError> body_error_;
  std::optional<std::string> authorization_left_behind_at_;
};

class HttpClient;

class HttpRequest {
 public:
  HttpRequest& header(std::string name, std::string value);
  // Sets Content-Type to application/json unless the request already has one.
  HttpRequest& json_body(std::string body);
  HttpRequest& body(std::string bytes);

  std::expected<HttpReply, HttpError> send();

  HttpMethod method() const { return method_; }
  const std::string& url() const { return url_; }

 private:
  friend class HttpClient;
  HttpRequest(HttpClient& client, HttpMethod method, std::string url)
      : client_(&client), method_(method), url_(std::move(url)) {}
  std::expected<HttpReply, HttpError> send_hops();

  HttpClient* client_;
  HttpMethod method_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::string> body_;
};

class HttpClient {
 public:
  // Aborts the process with a fatal report when curl cannot be initialised.
  static HttpClient create();

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  HttpRequest request(HttpMethod method, std::string url) {
    return HttpRequest(*this, method, std::move(url));
  }

 private:
  friend class HttpRequest;
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zun::client
