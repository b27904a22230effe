#include "client/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "client/charset.h"
#include "term/print.h"
#include "zun/secrets.h"
#include "zun/text.h"

namespace zun::client {

namespace {

constexpr const char* kBuilderError = "builder error";
constexpr const char* kSendError = "error sending request";
constexpr const char* kRedirectError = "error following redirect";
constexpr const char* kBodyError = "request or response body error";
constexpr long kMaxRedirects = 10;

std::string too_many_redirects() {
  return "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed";
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// RFC 9110 token characters, the only ones a header name may hold.
bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool valid_header_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

HttpError builder_error(std::string cause) {
  return HttpError{kBuilderError, std::nullopt, {std::move(cause)}};
}

// The address as the parser understands it (scheme and host in their normal form), for
// error texts, with any user name and password left out: error lines are printed, and a
// password given in the server address must not show in them. An error when it is no
// absolute http or https address.
std::expected<std::string, std::string> check_url(const std::string& url) {
  if (url.find('\0') != std::string::npos) return std::unexpected("the address holds a NUL byte");
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::unexpected("out of memory");
  std::expected<std::string, std::string> result = std::unexpected("");
  char* part = nullptr;
  if (CURLUcode rc = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    result = std::unexpected(curl_url_strerror(rc));
  } else if (curl_url_get(handle, CURLUPART_SCHEME, &part, 0) != CURLUE_OK ||
             (std::strcmp(part, "http") != 0 && std::strcmp(part, "https") != 0)) {
    result = std::unexpected("URL scheme is not allowed");
  } else {
    curl_free(part);
    part = nullptr;
    if (curl_url_get(handle, CURLUPART_HOST, &part, 0) != CURLUE_OK || *part == '\0') {
      result = std::unexpected("the address names no host");
    } else {
      curl_free(part);
      part = nullptr;
      curl_url_set(handle, CURLUPART_USER, nullptr, 0);
      curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
      // A password holding "/", "?" or "#" is no password to the parser, which reads the
      // user name as the host and the rest as a port and path; it is masked all the same.
      const std::string shown =
          curl_url_get(handle, CURLUPART_URL, &part, 0) == CURLUE_OK ? std::string(part) : url;
      result = secrets::mask_password_in(secrets::mask_address(shown, secrets::AddressKind::kUrl),
                                         url, secrets::AddressKind::kUrl);
    }
  }
  curl_free(part);
  curl_url_cleanup(handle);
  return result;
}

// The address for an error text: as check_url shows it, or masked when it is none.
std::string shown_address(const std::string& url) {
  auto checked = check_url(url);
  return checked ? *checked : secrets::mask_address(url, secrets::AddressKind::kUrl);
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The lower-case name wins when both are set, as in most tools.
std::optional<std::string> env_either(const char* lower, const char* upper) {
  if (auto v = env_value(lower)) return v;
  return env_value(upper);
}

struct ProxySettings {
  std::optional<std::string> http;
  std::optional<std::string> https;
  std::optional<std::string> no_proxy;

  static ProxySettings from_environment() {
    ProxySettings p;
    auto all = env_either("all_proxy", "ALL_PROXY");
    p.http = env_value("http_proxy");
    // Under CGI the request's "Proxy:" header arrives as HTTP_PROXY, so the upper-case
    // name is not trusted there.
    if (!p.http && std::getenv("REQUEST_METHOD") == nullptr) p.http = env_value("HTTP_PROXY");
    if (!p.http) p.http = all;
    p.https = env_either("https_proxy", "HTTPS_PROXY");
    if (!p.https) p.https = all;
    p.no_proxy = env_either("no_proxy", "NO_PROXY");
    return p;
  }
};

// Where the certificates of trusted authorities are: OpenSSL's own variables, each in
// place of curl's built-in path when set, as OpenSSL's default verify paths take them.
// A private authority is trusted without a change to the system's store.
struct TrustPaths {
  std::optional<std::string> file;
  std::optional<std::string> dir;

  static TrustPaths from_environment() {
    return {env_value("SSL_CERT_FILE"), env_value("SSL_CERT_DIR")};
  }
};

std::string_view method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
    case HttpMethod::kPatch:
      return "PATCH";
    case HttpMethod::kDelete:
      return "DELETE";
  }
  return "GET";
}

// What the callbacks gather during one transfer. Headers restart with every status line,
// so only the last response's (after redirects) remain.
struct Transfer {
  BodyBytes body;
  std::vector<std::pair<std::string, std::string>> headers;
  long status = 0;
  bool headers_complete = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  // Anything short of the whole piece makes curl give up on the body.
  if (!static_cast<Transfer*>(user)->body.append(std::string_view(data, size * count))) return 0;
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->headers.clear();
    t->headers_complete = false;
    t->status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      t->status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
  } else if (line == "\r\n" || line == "\n") {
    t->headers_complete = true;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    t->headers.emplace_back(std::string(trim_ows(line.substr(0, colon))),
                            std::string(trim_ows(line.substr(colon + 1))));
  }
  return size * count;
}

bool is_followed_redirect(const Transfer& t) {
  bool redirect_code =
      t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308;
  return redirect_code && std::any_of(t.headers.begin(), t.headers.end(), [](const auto& h) {
           return equals_ignoring_ascii_case(h.first, "location");
         });
}

class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }
  // False when curl is out of memory.
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list_, line.c_str());
    if (next == nullptr) return false;
    list_ = next;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

[[noreturn]] void fatal(std::string_view cause) {
  term::err_line(std::string("fatal: the HTTP client cannot be created: ") + std::string(cause));
  std::abort();
}

// The charset parameter of a Content-Type value, unquoted, without white space around it.
std::optional<std::string> charset_of(std::string_view content_type) {
  size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    size_t next = rest.find(';');
    std::string_view param = trim_ows(rest.substr(0, next));
    size_t eq = param.find('=');
    if (eq != std::string_view::npos &&
        equals_ignoring_ascii_case(trim_ows(param.substr(0, eq)), "charset")) {
      std::string_view value = trim_ows(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return std::string(trim_ows(value));
    }
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return std::nullopt;
}

std::optional<std::string> declared_charset(const HttpReply& reply) {
  const std::optional<std::string> content_type = reply.header("content-type");
  return content_type ? charset_of(*content_type) : std::nullopt;
}

}  // namespace

// Visible ASCII, blank, tab and obs-text; control bytes (CR, LF, NUL among them) and DEL
// would split or cut the header, so such a value is never sent.
bool valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7F);
  });
}

std::string HttpError::text() const {
  std::string out = kind;
  if (!url) return out;
  out += " for url (" + *url + ")";
  for (const std::string& cause : causes) out += ": " + cause;
  return out;
}

Error HttpError::to_error() const {
  return url ? Error(text()) : Error(text(), causes);
}

std::optional<std::string> HttpReply::header(std::string_view name) const {
  for (const auto& [key, value] : headers_)
    if (equals_ignoring_ascii_case(key, name)) return value;
  return std::nullopt;
}

std::string HttpReply::text() const {
  if (body_error_) return {};
  return decode_body(body_.view(), declared_charset(*this));
}

TextHead HttpReply::text_head(std::size_t limit) const {
  if (body_error_) return {};
  return decode_body_head(body_.view(), declared_charset(*this), limit);
}

BodyBytes::BodyBytes(std::string_view bytes) {
  if (!append(bytes)) throw std::bad_alloc();
}

BodyBytes::BodyBytes(BodyBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

BodyBytes& BodyBytes::operator=(BodyBytes&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

BodyBytes::~BodyBytes() {
  std::free(data_);
}

bool BodyBytes::append(std::string_view bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > capacity_ - size_) {
    if (bytes.size() > SIZE_MAX / 2 - size_) return false;
    const std::size_t wanted = std::max({size_ + bytes.size(), capacity_ * 2, std::size_t{4096}});
    void* grown = std::realloc(data_, wanted);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = wanted;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

HttpRequest& HttpRequest::header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

HttpRequest& HttpRequest::json_body(std::string body) {
  bool has_type = std::any_of(headers_.begin(), headers_.end(), [](const auto& h) {
    return equals_ignoring_ascii_case(h.first, "content-type");
  });
  if (!has_type) headers_.emplace_back("Content-Type", "application/json");
  body_ = std::move(body);
  return *this;
}

HttpRequest& HttpRequest::body(std::string bytes) {
  body_ = std::move(bytes);
  return *this;
}

struct HttpClient::Impl {
  CURL* easy = nullptr;
  ProxySettings proxies;
  TrustPaths trust;

  ~Impl() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

HttpClient HttpClient::create() {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) fatal(curl_easy_strerror(global));
  auto impl = std::make_unique<Impl>();
  impl->easy = curl_easy_init();
  if (impl->easy == nullptr) fatal("curl_easy_init failed");
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) fatal("curl has no TLS support");
  impl->proxies = ProxySettings::from_environment();
  impl->trust = TrustPaths::from_environment();
  return HttpClient(std::move(impl));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

namespace {

// One exchange with curl: the request as this hop sends it, what came back.
struct Hop {
  std::string_view method;
  // Sent as the request body; none sends no body at all.
  const std::string* body = nullptr;
  // POST, PUT and PATCH without a body still say "Content-Length: 0".
  bool empty_body = false;
  // How many redirects curl may follow itself; none when each one is ours to judge.
  std::optional<long> follow;
};

struct HopResult {
  CURLcode rc = CURLE_OK;
  Transfer transfer;
  std::string cause;
  // Whether the whole request went out before the failure.
  bool request_sent = false;
  // Where a redirect reply points, resolved against the hop's address.
  std::optional<std::string> location;
};

// A request body handed to curl as it asks for it. curl re-sends a body that it can
// rewind when a reused connection dies before the reply; a body read by this callback,
// with no seek callback beside it, cannot be rewound, so the transfer fails instead.
struct BodySource {
  std::string_view bytes;
  std::size_t handed = 0;
};

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<BodySource*>(user);
  const std::size_t take = std::min(size * count, source->bytes.size() - source->handed);
  std::memcpy(buffer, source->bytes.data() + source->handed, take);
  source->handed += take;
  return take;
}

// A reused connection that the server closed after it had read the whole request, and
// before it answered: curl's own text speaks of a rewind.
constexpr const char* kDiedBeforeReply =
    "connection closed before the reply; the request may have reached the server";

// The proxy and the trusted certificates for a request to `url`.
void set_route(CURL* easy, const ProxySettings& proxies, const TrustPaths& trust,
               const std::string& url) {
  // Proxies are chosen here rather than by curl, which ignores the upper-case HTTP_PROXY.
  // An empty proxy text tells curl not to look at the environment itself.
  bool https =
      url.size() >= 6 && equals_ignoring_ascii_case(std::string_view(url).substr(0, 6), "https:");
  const std::optional<std::string>& proxy = https ? proxies.https : proxies.http;
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
  if (proxies.no_proxy) curl_easy_setopt(easy, CURLOPT_NOPROXY, proxies.no_proxy->c_str());
  if (trust.file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, trust.file->c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, trust.file->c_str());
  }
  if (trust.dir) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, trust.dir->c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, trust.dir->c_str());
  }
}

// The hop's method and body; `source` is read while the transfer runs.
void set_method_and_body(CURL* easy, const Hop& hop, BodySource& source) {
  const bool uploads = hop.body || hop.empty_body;
  if (uploads) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(easy, CURLOPT_READDATA, &source);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(source.bytes.size()));
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  const std::string method(hop.method);
  // With no body byte to rewind (a delete, an empty body), curl sends a request again on a
  // fresh connection when a reused one dies before the reply. Such a write therefore takes
  // a fresh connection of its own; such writes are few, so their handshake costs little.
  if (method != "GET" && source.bytes.empty()) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  const bool plain = method == "GET" ? !hop.body : method == "POST";
  if (!plain) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

// The cause of a failed transfer in the words to show, and whether the whole request had
// gone out before it.
void explain_failure(CURL* easy, const char* error_buffer, const BodySource& source,
                     HopResult& result) {
  result.cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result.rc);
  if (result.rc == CURLE_SEND_FAIL_REWIND) result.cause = kDiedBeforeReply;
  // A body is sent once curl has taken all of it; a request without one, once a reply
  // was waited for.
  result.request_sent = source.bytes.empty()
                            ? result.rc == CURLE_GOT_NOTHING || result.rc == CURLE_RECV_ERROR
                            : source.handed == source.bytes.size();
  // curl ends a failed connect with the code's own words ("Couldn't connect to server");
  // the system's reason ("Connection refused", "No route to host") is the one to show.
  long os_error = 0;
  if (result.rc == CURLE_COULDNT_CONNECT &&
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error) == CURLE_OK && os_error != 0) {
    const std::string_view generic = curl_easy_strerror(result.rc);
    const std::string reason = std::strerror(static_cast<int>(os_error));
    if (std::string_view(result.cause).ends_with(generic))
      result.cause.replace(result.cause.size() - generic.size(), generic.size(), reason);
    else
      result.cause += " (" + reason + ")";
  }
}

HopResult perform(CURL* easy, const ProxySettings& proxies, const TrustPaths& trust,
                  const std::string& url, curl_slist* headers, const Hop& hop) {
  // A reset keeps the handle's open connections, so they are reused.
  curl_easy_reset(easy);
  HopResult result;
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, hop.follow ? 1L : 0L);
  if (hop.follow) curl_easy_setopt(easy, CURLOPT_MAXREDIRS, *hop.follow);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &result.transfer);
  set_route(easy, proxies, trust, url);
  BodySource source{hop.body ? std::string_view(*hop.body) : std::string_view()};
  set_method_and_body(easy, hop, source);

  result.rc = curl_easy_perform(easy);
  // The handle must not keep pointers into this frame.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_READDATA, nullptr);
  if (result.rc != CURLE_OK) {
    explain_failure(easy, error_buffer, source, result);
  } else if (char* location = nullptr;
             curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
             location != nullptr) {
    result.location = location;
  }
  return result;
}

// Where the redirect that curl would not follow points: the last reply's Location,
// resolved against the address that gave it.
std::optional<std::string> refused_target(CURL* easy, const Transfer& transfer) {
  auto location = std::find_if(transfer.headers.begin(), transfer.headers.end(), [](const auto& h) {
    return equals_ignoring_ascii_case(h.first, "location");
  });
  char* base = nullptr;
  if (location == transfer.headers.end() ||
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &base) != CURLE_OK || base == nullptr)
    return std::nullopt;
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<std::string> target;
  char* resolved = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, base, 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_URL, location->second.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
          CURLUE_OK &&
      curl_url_get(handle, CURLUPART_URL, &resolved, 0) == CURLUE_OK)
    target = resolved;
  curl_free(resolved);
  curl_url_cleanup(handle);
  return target;
}

// The reply, or the error, of the last hop.
std::expected<HttpReply, HttpError> outcome(CURL* easy, HopResult hop,
                                            const std::string& shown_url) {
  if (hop.rc == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return HttpReply(static_cast<int>(status), std::move(hop.transfer.headers),
                     std::move(hop.transfer.body));
  }
  Transfer& transfer = hop.transfer;
  long redirects = 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
  bool redirect_failure =
      hop.rc == CURLE_TOO_MANY_REDIRECTS ||
      ((hop.rc == CURLE_UNSUPPORTED_PROTOCOL || hop.rc == CURLE_URL_MALFORMAT) &&
       (redirects > 0 || is_followed_redirect(transfer)));
  if (redirect_failure) {
    // curl counts the redirects of its own part of the chain only; the limit is the
    // chain's. And it names the reason only: the operator also needs to see where the
    // server points.
    if (hop.rc == CURLE_TOO_MANY_REDIRECTS)
      hop.cause = too_many_redirects();
    else if (auto target = refused_target(easy, transfer))
      hop.cause = "redirect to " + shown_address(*target) + " refused: " + hop.cause;
    return std::unexpected(HttpError{kRedirectError, shown_url, {std::move(hop.cause)}});
  }
  if (transfer.headers_complete && transfer.status >= 200 && !is_followed_redirect(transfer)) {
    // The reply arrived; only its body broke off.
    return HttpReply(static_cast<int>(transfer.status), std::move(transfer.headers), BodyBytes(),
                     HttpError{kBodyError, std::nullopt, {std::move(hop.cause)}});
  }
  return std::unexpected(
      HttpError{kSendError, shown_url, {std::move(hop.cause)}, hop.request_sent});
}

// Scheme, host and port, the last filled in from the scheme when the address has none.
std::optional<std::string> origin_of(const std::string& url) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<std::string> origin;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    std::string text = std::string(scheme) + "://" + host + ":" + port;
    std::transform(text.begin(), text.end(), text.begin(), ascii_lower);
    origin = std::move(text);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(handle);
  return origin;
}

// Every header of a request as curl takes them, in `all`; `untyped` is the same list
// without Content-Type, for a redirect that leaves the body behind, and `foreign` the list
// without the credentials, for a redirect to another scheme, host or port.
struct HeaderLists {
  HeaderList all;
  HeaderList untyped;
  HeaderList foreign;
};

std::expected<void, HttpError> fill_header_lists(
    const std::vector<std::pair<std::string, std::string>>& fields, bool has_body,
    HeaderLists& lists) {
  bool has_type = false;
  for (const auto& [name, value] : fields) {
    if (!valid_header_name(name)) return std::unexpected(builder_error("invalid header name"));
    if (!valid_header_value(value)) return std::unexpected(builder_error("invalid header value"));
    const bool type = equals_ignoring_ascii_case(name, "content-type");
    if (type) has_type = true;
    const bool credential = equals_ignoring_ascii_case(name, "authorization") ||
                            equals_ignoring_ascii_case(name, "cookie");
    // curl reads "Name:" as "drop this header"; "Name;" is how it sends an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    if (!lists.all.add(line) || (!type && !lists.untyped.add(line)) ||
        (!credential && !lists.foreign.add(line)))
      return std::unexpected(builder_error("out of memory"));
  }
  // curl would add "Expect: 100-continue" to large bodies and a form Content-Type to
  // every body; neither is ours to send.
  if (!lists.all.add("Expect:") || !lists.untyped.add("Expect:") || !lists.foreign.add("Expect:"))
    return std::unexpected(builder_error("out of memory"));
  if (has_body && !has_type && !lists.all.add("Content-Type:"))
    return std::unexpected(builder_error("out of memory"));
  return {};
}

}  // namespace

std::expected<HttpReply, HttpError> HttpRequest::send() {
  auto reply = send_hops();
  const bool has_authorization = std::any_of(headers_.begin(), headers_.end(), [](const auto& h) {
    return equals_ignoring_ascii_case(h.first, "authorization");
  });
  char* last = nullptr;
  if (reply && has_authorization &&
      curl_easy_getinfo(client_->impl_->easy, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK &&
      last != nullptr && origin_of(last) != origin_of(url_))
    reply->authorization_left_behind_at_ = shown_address(last);
  return reply;
}

std::expected<HttpReply, HttpError> HttpRequest::send_hops() {
  auto checked = check_url(url_);
  if (!checked) return std::unexpected(builder_error(checked.error()));
  const std::string& shown_url = *checked;
  HeaderLists lists;
  if (auto filled = fill_header_lists(headers_, body_.has_value(), lists); !filled)
    return std::unexpected(filled.error());

  CURL* easy = client_->impl_->easy;
  const ProxySettings& proxies = client_->impl_->proxies;
  const TrustPaths& trust = client_->impl_->trust;
  const bool body_method =
      method_ == HttpMethod::kPost || method_ == HttpMethod::kPut || method_ == HttpMethod::kPatch;
  const bool write = method_ != HttpMethod::kGet;
  Hop first{method_name(method_), body_ ? &*body_ : nullptr, !body_ && body_method, std::nullopt};
  if (!body_ && !write) {
    first.follow = kMaxRedirects;
    return outcome(easy, perform(easy, proxies, trust, url_, lists.all.get(), first), shown_url);
  }

  // curl would take a request body along to wherever a redirect points, though it keeps
  // the Authorization header to the first host, and it would turn a write into a GET. So
  // each redirect of a write or of a request with a body is judged here before it is taken.
  const auto first_origin = origin_of(url_);
  std::string url = url_;
  for (long hops = 0;; ++hops) {
    // A write without a body may go to another host, as curl would take it, but without
    // the headers that curl keeps to the first one.
    const bool home = hops == 0 || origin_of(url) == first_origin;
    HopResult hop =
        perform(easy, proxies, trust, url, (home ? lists.all : lists.foreign).get(), first);
    if (hop.rc != CURLE_OK || !is_followed_redirect(hop.transfer))
      return outcome(easy, std::move(hop), shown_url);
    const long status = hop.transfer.status;
    // A 301, 302 or 303 would send a write on as a GET, or without its body: the server
    // did not take the write, and its answer is the reply.
    if (write && status != 307 && status != 308) return outcome(easy, std::move(hop), shown_url);
    if (hops == kMaxRedirects)
      return std::unexpected(HttpError{kRedirectError, shown_url, {too_many_redirects()}});
    if (!hop.location)
      return std::unexpected(HttpError{kRedirectError, shown_url, {"malformed redirect location"}});
    const auto refused = [&](std::string_view reason) {
      return std::unexpected(HttpError{
          kRedirectError,
          shown_url,
          {"redirect to " + shown_address(*hop.location) + " refused: " + std::string(reason)}});
    };
    if (auto target = check_url(*hop.location); !target) return refused(target.error());
    if (body_ && origin_of(url) != origin_of(*hop.location))
      return refused("another scheme, host or port");
    url = std::move(*hop.location);
    if (status == 307 || status == 308) continue;
    // 301, 302 and 303 leave the body of a GET behind, and its type with it. What follows
    // carries no body, so curl may follow it alone.
    Hop rest{"GET", nullptr, false, kMaxRedirects - hops - 1};
    return outcome(easy, perform(easy, proxies, trust, url, lists.untyped.get(), rest), shown_url);
  }
}

}  // namespace zun::client
