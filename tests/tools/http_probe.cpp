// Sends the requests named on its command line through one HttpClient, in order, and
// prints one JSON line per request: the status, headers, body and body error of the reply,
// or the client's error with its causes. The end-to-end tests read these lines.
//
//   http_probe ([--base URL] [--token T | --no-token]
//               (--send METHOD URL | --api METHOD PATH)
//               [-H NAME VALUE]... [--json BODY | --body BYTES | --filler N]
//               [--pause MS])...
// --base and --token hold for the requests after them; --pause waits before the next one.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/http.h"
#include "client/session.h"
#include "term/print.h"
#include "zun/unicode.h"

namespace {

using zun::client::HttpMethod;

// One request with the settings in force when its `--send` or `--api` was read. `base`, `token`
// and `pause` are copies, so a later `--base` or `--no-token` leaves requests already planned as
// they were.
struct Planned {
  // Chooses between the session's `api_*` calls and a plain request on the client that gets
  // `target` as typed.
  bool api = false;
  HttpMethod method = HttpMethod::kGet;
  std::string target;
  std::string base;
  std::optional<std::string> token;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> json;
  std::optional<std::string> body;
  std::chrono::milliseconds pause{0};
};

std::string quote(std::string_view raw) {
  std::string text = zun::unicode::to_utf8_lossy(raw);
  std::string out = "\"";
  for (char ch : text) {
    // Where `char` is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character below 0x20.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Two lowercase digits per byte, high half first: 0x4A gives "4a". This keeps the exact bytes that
// `quote` would replace when they are not UTF-8.
std::string hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<HttpMethod> parse_method(std::string_view word) {
  if (word == "GET") return HttpMethod::kGet;
  if (word == "POST") return HttpMethod::kPost;
  if (word == "PUT") return HttpMethod::kPut;
  if (word == "PATCH") return HttpMethod::kPatch;
  if (word == "DELETE") return HttpMethod::kDelete;
  return std::nullopt;
}

// Gives the value for a key the caller has just written, then a sibling "causes" member; the
// caller also closes the object.
std::string error_fields(const zun::client::HttpError& error) {
  std::string out = quote(error.text()) + ",\"causes\":[";
  for (size_t i = 0; i < error.causes.size(); ++i) out += (i ? "," : "") + quote(error.causes[i]);
  return out + "]";
}

int usage(const char* what) {
  zun::term::err_line(std::string("http_probe: ") + what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zun::term::init_printer();
  std::string base;
  std::optional<std::string> token;
  std::vector<Planned> plan;
  std::chrono::milliseconds pause{0};
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // True when `n` more arguments follow the current one. An option short of its values matches
    // no branch and ends as a bad argument.
    auto need = [&](size_t n) { return i + n < args.size(); };
    if (arg == "--base" && need(1)) {
      base = args[++i];
    } else if (arg == "--token" && need(1)) {
      token = args[++i];
    } else if (arg == "--no-token") {
      token.reset();
    } else if ((arg == "--send" || arg == "--api") && need(2)) {
      auto method = parse_method(args[i + 1]);
      if (!method) return usage("unknown method");
      // Nothing is sent while arguments are still being read, so a mistake late in the command
      // line stops the whole run before the first request.
      plan.push_back(Planned{arg == "--api", *method, args[i + 2], base, token, {}, {}, {}, pause});
      // A pause is used up by one request; the next starts again from zero.
      pause = std::chrono::milliseconds(0);
      // Skips the method and target; the loop's own increment then passes the option.
      i += 2;
    } else if (arg == "-H" && need(2) && !plan.empty()) {
      // Headers and bodies belong to the latest planned request, so one given before any request
      // is rejected.
      plan.back().headers.emplace_back(args[i + 1], args[i + 2]);
      i += 2;
    } else if (arg == "--json" && need(1) && !plan.empty()) {
      plan.back().json = args[++i];
    } else if (arg == "--body" && need(1) && !plan.empty()) {
      plan.back().body = args[++i];
    } else if (arg == "--pause" && need(1)) {
      pause = std::chrono::milliseconds(std::stoul(args[++i]));
    } else if (arg == "--filler" && need(1) && !plan.empty()) {
      // Shares `body` with `--body`, so the later of the two wins; `--filler 3` gives "xxx".
      plan.back().body = std::string(std::stoul(args[++i]), 'x');
    } else {
      return usage(("bad argument: " + arg).c_str());
    }
  }

  // All requests share this session and its client; only the base and token are swapped before
  // each.
  zun::client::ShellSession session{base, std::nullopt, zun::client::HttpClient::create()};
  for (const Planned& p : plan) {
    std::this_thread::sleep_for(p.pause);
    session.base_url = p.base;
    session.token = p.token;
    auto request = p.api ? [&] {
      switch (p.method) {
        case HttpMethod::kGet:
          return zun::client::api_get(session, p.target);
        case HttpMethod::kPost:
          return zun::client::api_post(session, p.target);
        case HttpMethod::kPut:
          return zun::client::api_put(session, p.target);
        case HttpMethod::kPatch:
          return zun::client::api_patch(session, p.target);
        case HttpMethod::kDelete:
          // Leaves the switch for the return below, which gives the lambda a result on every path.
          break;
      }
      return zun::client::api_delete(session, p.target);
    }()
                         : session.client.request(p.method, p.target);
    for (const auto& [name, value] : p.headers) request.header(name, value);
    if (p.json) request.json_body(*p.json);
    if (p.body) request.body(*p.body);

    auto reply = request.send();
    if (!reply) {
      zun::term::out_line("{\"error\":" + error_fields(reply.error()) + "}");
      // A failed request still yields its line, and the ones after it are sent.
      continue;
    }
    std::string line = "{\"status\":" + std::to_string(reply->status()) + ",\"headers\":[";
    for (size_t i = 0; i < reply->headers().size(); ++i) {
      const auto& [name, value] = reply->headers()[i];
      line += (i ? ",[" : "[") + quote(name) + "," + quote(value) + "]";
    }
    // The body appears twice: exact bytes in hex, and text for easy comparison.
    line += "],\"bytes\":" + quote(hex(reply->bytes())) + ",\"text\":" + quote(reply->text());
    if (const auto& error = reply->body_error()) line += ",\"body_error\":" + error_fields(*error);
    zun::term::out_line(line + "}");
  }
  // Failed requests also end in 0; only the printed lines tell them apart.
  return 0;
}
