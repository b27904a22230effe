// Peak resident memory while a large reply comes in, three ways: a 2xx body read as
// bytes, a refused reply whose body goes into a failed-reply line, and a device list
// decoded into records. A server thread in the same process writes each body in small
// pieces, so only the client holds it. The peak is the process's high-water mark (VmHWM,
// reset through /proc/self/clear_refs before each request) above its resident size just
// before the request; `peak_per_body` is that peak over the body's size.
//
// The body size is ZUN_BENCH_REPLY_MIB mebibytes (256 when unset).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "client/http.h"
#include "client/http_error.h"
#include "zun/records/device.h"

namespace {

std::size_t body_size() {
  const char* mib = std::getenv("ZUN_BENCH_REPLY_MIB");
  return static_cast<std::size_t>(mib ? std::atol(mib) : 256) << 20;
}

long status_kib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
  return 0;
}

// Resident now, in bytes, with the high-water mark brought down to it.
long long reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return static_cast<long long>(status_kib("VmRSS:")) << 10;
}

long long peak_since_reset() {
  return static_cast<long long>(status_kib("VmHWM:")) << 10;
}

constexpr std::string_view kDevice =
    R"({"id":"6f1c0a7e-2b3d-4c5e-8f90-a1b2c3d4e5f6","name":"Теплосчётчик","device_type":"km5",)"
    R"("resource_type":"heating","connection":{"server":{"listen_port":4001}},)"
    R"("modbus_address":1,"serial_number":null,"location":"подвал","enabled":true,)"
    R"("created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z","metadata":{}})";

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Answers one request per connection: "/devices" with a device list of about `size`
// bytes, "/refused" with status 500 and `size` bytes of text, anything else with 200 and
// `size` bytes of text.
void serve(int listener, std::size_t size) {
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const bool devices = head.starts_with("GET /devices ");
    const bool refused = head.starts_with("GET /refused ");
    std::string piece;
    std::size_t pieces = 0;
    std::size_t length = 0;
    if (devices) {
      for (int i = 0; i < 64; ++i) (piece += kDevice) += ',';
      pieces = size / piece.size();
      length = 1 + pieces * piece.size() + std::string_view(kDevice).size() + 1;
    } else {
      piece.assign(64 << 10, 'x');
      for (std::size_t i = 0; i < piece.size(); i += 80) piece[i] = '\n';
      pieces = size / piece.size();
      length = pieces * piece.size();
    }
    std::string reply =
        std::string("HTTP/1.1 ") + (refused ? "500 Internal Server Error" : "200 OK") +
        "\r\nContent-Type: " + (devices ? "application/json" : "text/plain") +
        "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    bool ok = write_all(fd, reply) && (!devices || write_all(fd, "["));
    for (std::size_t i = 0; ok && i < pieces; ++i) ok = write_all(fd, piece);
    if (ok && devices) write_all(fd, std::string(kDevice) + "]");
    ::close(fd);
  }
}

struct Server {
  int listener = -1;
  int port = 0;

  explicit Server(std::size_t size) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::perror("reply_memory_bench: listen");
      std::exit(1);
    }
    port = ntohs(address.sin_port);
    std::thread(serve, listener, size).detach();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
  }
};

// Standard error goes to /dev/null while the failed-reply lines are written.
struct QuietStderr {
  int saved = ::dup(2);
  QuietStderr() {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStderr() {
    ::dup2(saved, 2);
    ::close(saved);
  }
};

template <class Step>
void measure(benchmark::State& state, std::string_view path, Step step) {
  const std::size_t size = body_size();
  static Server server(size);
  auto client = zun::client::HttpClient::create();
  long long peak = 0;
  for (auto _ : state) {
    const long long before = reset_peak();
    auto reply = client.request(zun::client::HttpMethod::kGet, server.url(path)).send();
    if (!reply) {
      state.SkipWithError(reply.error().text().c_str());
      return;
    }
    if (!step(std::move(*reply))) state.SkipWithError("the reply was not as expected");
    peak = std::max(peak, peak_since_reset() - before);
  }
  state.counters["body_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_per_body"] = static_cast<double>(peak) / static_cast<double>(size);
}

void BM_PlainBody(benchmark::State& state) {
  measure(state, "/plain", [](zun::client::HttpReply reply) {
    benchmark::DoNotOptimize(reply.bytes().data());
    return reply.is_success() && !reply.bytes().empty();
  });
}
BENCHMARK(BM_PlainBody)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefusedBodyInTheFailedReplyLine(benchmark::State& state) {
  measure(state, "/refused", [](zun::client::HttpReply reply) {
    if (reply.status() != 500) return false;
    QuietStderr quiet;
    zun::client::print_http_error(std::move(reply));
    return true;
  });
}
BENCHMARK(BM_RefusedBodyInTheFailedReplyLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// `decode_MiB` is the peak of the decoding alone, over the body already held: the rest
// of the peak is the body, once.
void BM_DeviceListDecoded(benchmark::State& state) {
  long long decode_peak = 0;
  measure(state, "/devices", [&](zun::client::HttpReply reply) {
    const long long before = reset_peak();
    auto devices = reply.json(zun::records::decode_device_list);
    decode_peak = peak_since_reset() - before;
    return devices && !devices->empty();
  });
  state.counters["decode_MiB"] = static_cast<double>(decode_peak) / (1 << 20);
}
BENCHMARK(BM_DeviceListDecoded)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
