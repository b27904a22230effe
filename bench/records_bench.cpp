// Decoding a device list reply, as `devices` receives it, against two peers in the same
// run: nlohmann::json building its tree, and simdjson on demand touching every value.
// Bodies of 1,000, 10,000 and 100,000 devices; throughput in bytes per second, and the
// heap peak of one decode of the largest body, counted by the operator new below.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "zun/records/device.h"

namespace {

// Heap accounting for the peak-memory figure. Sizes are kept in a header before each
// block, so the delete side knows what it gives back.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_alloc(std::size_t size) {
  auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(raw) = size;
  const std::size_t now = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return raw + kHeader;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  auto* raw = static_cast<unsigned char*>(p) - kHeader;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(raw), std::memory_order_relaxed);
  std::free(raw);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_alloc(size);
}
void* operator new[](std::size_t size) {
  return counted_alloc(size);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}

namespace {

const char* const kTypes[] = {
    "karat307", "sks3",        "vzlet_tsrv03x",  "vzlet_tsrv024", "vkt7",
    "km5",      "magika",      "spt941",         "tv7",           "uvr_t_m2",
    "aswega",   "ergomera125", "tirel_automatic"};
const char* const kResources[] = {"cold_water", "hot_water", "heating", "electricity",
                                  "automation"};
const char* const kNames[] = {"Теплосчётчик", "Водомер ХВС", "Водомер ГВС", "Электросчётчик",
                              "Контроллер ИТП"};
const char* const kStreets[] = {"ул. Ленина", "пр. Мира", "ул. Советская", "наб. Обводного канала"};

// One realistic reply body: Cyrillic names and addresses, both connection kinds, custom
// device types, optional texts both present and null, metadata maps of mixed values.
std::string device_list_body(std::size_t count) {
  std::mt19937 rng(20240611);
  std::string out = "[";
  char buf[512];
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    const unsigned r = rng();
    std::snprintf(buf, sizeof buf,
                  "{\"id\":\"%08x-%04x-4%03x-8%03x-%012llx\",\"name\":\"%s №%zu\",", r,
                  static_cast<unsigned>(i & 0xFFFF), r % 0xFFF, (r >> 12) % 0xFFF,
                  static_cast<unsigned long long>(i) * 7919ULL, kNames[r % 5], i + 1);
    out += buf;
    out += "\"device_type\":";
    if (r % 10 == 0)
      out += "{\"custom\":\"Пульсар-М v" + std::to_string(r % 4) + "\"}";
    else
      out += std::string("\"") + kTypes[r % 13] + "\"";
    std::snprintf(buf, sizeof buf, ",\"resource_type\":\"%s\",", kResources[(r >> 4) % 5]);
    out += buf;
    if ((r >> 8) % 3 == 0)
      std::snprintf(buf, sizeof buf, "\"connection\":{\"server\":{\"listen_port\":%u}},",
                    5000 + (r >> 10) % 1000);
    else
      std::snprintf(buf, sizeof buf,
                    "\"connection\":{\"client\":{\"host\":\"10.%u.%u.%u\",\"port\":%u}},",
                    (r >> 3) % 256, (r >> 11) % 256, (r >> 19) % 256, 4001 + (r >> 7) % 8);
    out += buf;
    std::snprintf(buf, sizeof buf, "\"modbus_address\":%u,", (r >> 5) % 248 + 1);
    out += buf;
    if ((r >> 6) % 4 == 0)
      out += "\"serial_number\":null,\"location\":null,";
    else {
      std::snprintf(buf, sizeof buf,
                    "\"serial_number\":\"SN-%07u\",\"location\":\"%s, д. %u, подвал\",",
                    r % 10000000, kStreets[(r >> 9) % 4], (r >> 13) % 120 + 1);
      out += buf;
    }
    std::snprintf(buf, sizeof buf,
                  "\"enabled\":%s,\"created_at\":\"2024-%02u-%02uT%02u:%02u:%02u.%03uZ\","
                  "\"updated_at\":\"2025-01-%02uT08:00:00+03:00\"",
                  (r & 1) ? "true" : "false", (r >> 2) % 12 + 1, (r >> 4) % 28 + 1, (r >> 6) % 24,
                  (r >> 8) % 60, (r >> 10) % 60, (r >> 12) % 1000, (r >> 14) % 28 + 1);
    out += buf;
    if ((r >> 15) % 3 != 0) {
      std::snprintf(buf, sizeof buf,
                    ",\"metadata\":{\"floor\":%u,\"installer\":\"ООО «Теплоучёт»\","
                    "\"calibrated\":%s,\"ratio\":%u.%02u,\"tags\":[\"ИТП\",\"узел %u\"]}",
                    (r >> 16) % 9, (r >> 17) & 1 ? "true" : "false", (r >> 18) % 3, (r >> 20) % 100,
                    (r >> 21) % 40);
      out += buf;
    }
    out += '}';
  }
  out += ']';
  return out;
}

const std::string& body_for(std::size_t count) {
  static std::map<std::size_t, std::string> bodies;
  auto it = bodies.find(count);
  if (it == bodies.end()) it = bodies.emplace(count, device_list_body(count)).first;
  return it->second;
}

void BM_ZunDecodeDeviceList(benchmark::State& state) {
  const std::string& body = body_for(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto devices = zun::records::decode_device_list(body);
    if (!devices) state.SkipWithError(devices.error().display().c_str());
    benchmark::DoNotOptimize(devices);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& body = body_for(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// Touches every value, so that on-demand parsing does the whole job.
std::size_t touch(simdjson::ondemand::value value) {
  using simdjson::ondemand::json_type;
  std::size_t seen = 1;
  switch (value.type().value()) {
    case json_type::object:
      for (auto field : value.get_object()) {
        seen += field.unescaped_key().value().size();
        seen += touch(field.value());
      }
      break;
    case json_type::array:
      for (auto element : value.get_array()) seen += touch(element.value());
      break;
    case json_type::string:
      seen += value.get_string().value().size();
      break;
    case json_type::number:
      seen += static_cast<std::size_t>(value.get_double().value());
      break;
    case json_type::boolean:
      seen += value.get_bool().value();
      break;
    case json_type::null:
      seen += value.is_null();
      break;
  }
  return seen;
}

void BM_SimdjsonOndemand(benchmark::State& state) {
  const std::string& body = body_for(static_cast<std::size_t>(state.range(0)));
  simdjson::padded_string padded(body);
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    auto doc = parser.iterate(padded);
    std::size_t seen = 0;
    for (auto element : doc.get_array()) seen += touch(element.value());
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// The heap peak above what was live before, for one decode of the body; the body itself
// is already allocated and not counted.
template <class Decode>
void report_peak(benchmark::State& state, Decode decode) {
  const std::string& body = body_for(static_cast<std::size_t>(state.range(0)));
  std::size_t peak_delta = 0;
  for (auto _ : state) {
    const std::size_t base = g_live.load();
    g_peak.store(base);
    decode(body);
    peak_delta = g_peak.load() - base;
  }
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_delta) / (1024.0 * 1024.0);
  state.counters["body_MiB"] = static_cast<double>(body.size()) / (1024.0 * 1024.0);
}

void BM_PeakHeapZun(benchmark::State& state) {
  report_peak(state, [](const std::string& body) {
    auto devices = zun::records::decode_device_list(body);
    benchmark::DoNotOptimize(devices);
  });
}

void BM_PeakHeapNlohmann(benchmark::State& state) {
  report_peak(state, [](const std::string& body) {
    auto tree = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(tree);
  });
}

}  // namespace

BENCHMARK(BM_ZunDecodeDeviceList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonOndemand)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakHeapZun)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakHeapNlohmann)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// The console output plus, at the end, the throughput of our decode over each peer's
// for every body size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"1000", "10000", "100000"}) {
      const double zun = rates_["BM_ZunDecodeDeviceList/" + std::string(size)];
      const double nl = rates_["BM_NlohmannParse/" + std::string(size)];
      const double simd = rates_["BM_SimdjsonOndemand/" + std::string(size)];
      if (zun <= 0 || nl <= 0 || simd <= 0) continue;
      std::printf("%7s devices: zun/nlohmann %.2fx, simdjson/zun %.2fx\n", size, zun / nl,
                  simd / zun);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
