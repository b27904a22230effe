// Decoding a device list reply, as `devices` receives it, against simdjson on demand
// touching every value (the yardstick) and nlohmann::json building its tree. Bodies of
// 1,000, 10,000 and 100,000 devices.
//
// Three parts. The Google Benchmark cases time our decode and the list's destruction
// apart, and the two peers. Then alternating rounds: each round times simdjson and our
// decode and destruction back to back, in turn ours first and simdjson first, and takes
// the ratios within the round, so that the load of a shared machine hits both sides
// alike; the medians of the per-round ratios are printed. Last, the heap peak of one
// decode and destruction, the only case where the allocation functions below count.
//
//   records_bench [--rounds=N] [Google Benchmark flags]   (N = 0: no rounds)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "zun/records/device.h"

// The replaced operators pair malloc with free on purpose; GCC cannot see that pairing
// through the inlined replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Heap accounting, on only while a peak is measured: outside it the operators below
// are malloc and free behind one untaken branch, so the timed cases pay nothing for
// it. A block counts with the size the allocator really gave it, which needs no
// header, so a block allocated outside the window may be freed inside it.
bool g_counting = false;
long long g_live = 0;
long long g_peak = 0;
long long g_allocations = 0;

[[gnu::noinline]] void note_alloc(void* p) {
  g_live += static_cast<long long>(malloc_usable_size(p));
  g_peak = std::max(g_peak, g_live);
  ++g_allocations;
}

[[gnu::noinline]] void note_free(void* p) {
  g_live -= static_cast<long long>(malloc_usable_size(p));
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  if (g_counting) [[unlikely]]
    note_alloc(p);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  if (g_counting) [[unlikely]]
    note_free(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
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

// A body with its padded copy for simdjson, made once per size.
struct Body {
  std::string text;
  simdjson::padded_string padded;
};

const Body& body_for(std::size_t count) {
  static std::map<std::size_t, Body> bodies;
  auto it = bodies.find(count);
  if (it == bodies.end()) {
    std::string text = device_list_body(count);
    simdjson::padded_string padded(text);
    it = bodies.emplace(count, Body{std::move(text), std::move(padded)}).first;
  }
  return it->second;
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

std::size_t simdjson_pass(simdjson::ondemand::parser& parser, const Body& body) {
  auto doc = parser.iterate(body.padded);
  std::size_t seen = 0;
  for (auto element : doc.get_array()) seen += touch(element.value());
  return seen;
}

// --- Google Benchmark cases

// Our decode of the body, stopping when it fails (the cases time only bodies that read).
std::vector<zun::records::Device> decode_or_exit(const Body& body) {
  auto devices = zun::records::decode_device_list(body.text);
  if (!devices) {
    std::fprintf(stderr, "the body does not decode: %s\n", devices.error().display().c_str());
    std::exit(1);
  }
  return std::move(*devices);
}

void BM_ZunDecode(benchmark::State& state) {
  const Body& body = body_for(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto devices = zun::records::decode_device_list(body.text);
    benchmark::DoNotOptimize(devices);
    state.PauseTiming();
    if (!devices) state.SkipWithError(devices.error().display().c_str());
    devices = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
}

void BM_ZunDestroy(benchmark::State& state) {
  const Body& body = body_for(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto devices = decode_or_exit(body);
    benchmark::DoNotOptimize(devices);
    state.ResumeTiming();
    devices = {};
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const Body& body = body_for(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(body.text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
}

void BM_SimdjsonOndemand(benchmark::State& state) {
  const Body& body = body_for(static_cast<std::size_t>(state.range(0)));
  simdjson::ondemand::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(simdjson_pass(parser, body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.text.size()));
}

}  // namespace

BENCHMARK(BM_ZunDecode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZunDestroy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonOndemand)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

namespace {

// --- alternating rounds

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Round {
  double simdjson = 0;
  double decode = 0;
  double destroy = 0;
};

// `reps` passes of each side; small bodies take several so that a round is long
// enough to time, each decode still destroyed before the next one starts.
Round one_round(simdjson::ondemand::parser& parser, const Body& body, std::size_t reps,
                bool ours_first) {
  Round round;
  auto ours = [&] {
    for (std::size_t i = 0; i < reps; ++i) {
      auto start = Clock::now();
      auto devices = decode_or_exit(body);
      round.decode += seconds_since(start);
      benchmark::DoNotOptimize(devices);
      start = Clock::now();
      devices = {};
      round.destroy += seconds_since(start);
    }
  };
  auto theirs = [&] {
    auto start = Clock::now();
    for (std::size_t i = 0; i < reps; ++i) benchmark::DoNotOptimize(simdjson_pass(parser, body));
    round.simdjson += seconds_since(start);
  };
  if (ours_first) {
    ours();
    theirs();
  } else {
    theirs();
    ours();
  }
  return round;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Peak {
  double heap_bytes = 0;
  long long allocations = 0;
};

// The heap above what was live before, over one decode and the list's destruction,
// with none of the blocks that earlier decodes left for reuse.
Peak peak_of_one_decode(const Body& body) {
  zun::TextArena::release_spare_blocks();
  g_live = 0;
  g_peak = 0;
  g_allocations = 0;
  g_counting = true;
  {
    auto devices = zun::records::decode_device_list(body.text);
    benchmark::DoNotOptimize(devices);
  }
  g_counting = false;
  return {static_cast<double>(g_peak), g_allocations};
}

void report_rounds(int rounds) {
  std::printf(
      "\nAlternating rounds against simdjson on demand touching every value "
      "(medians of %d per-round ratios)\n",
      rounds);
  std::printf("%8s %9s %10s %10s %11s %12s %15s %10s %12s\n", "devices", "body MiB", "decode ms",
              "destroy ms", "simdjson ms", "decode/simd", "(dec+destr)/simd", "peak/body",
              "allocations");
  for (std::size_t count : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000}}) {
    const Body& body = body_for(count);
    const std::size_t reps = std::max<std::size_t>(1, 100000 / count);
    simdjson::ondemand::parser parser;
    one_round(parser, body, reps, true);  // warm-up: the parser's buffers, the heap
    std::vector<double> decode_ratio, total_ratio, decode_ms, destroy_ms, simdjson_ms;
    for (int i = 0; i < rounds; ++i) {
      const Round r = one_round(parser, body, reps, i % 2 == 0);
      decode_ratio.push_back(r.decode / r.simdjson);
      total_ratio.push_back((r.decode + r.destroy) / r.simdjson);
      decode_ms.push_back(r.decode * 1e3 / static_cast<double>(reps));
      destroy_ms.push_back(r.destroy * 1e3 / static_cast<double>(reps));
      simdjson_ms.push_back(r.simdjson * 1e3 / static_cast<double>(reps));
    }
    const Peak peak = peak_of_one_decode(body);
    const double body_bytes = static_cast<double>(body.text.size());
    std::printf("%8zu %9.2f %10.3f %10.3f %11.3f %11.2fx %15.2fx %9.2fx %12lld\n", count,
                body_bytes / (1 << 20), median(decode_ms), median(destroy_ms), median(simdjson_ms),
                median(decode_ratio), median(total_ratio), peak.heap_bytes / body_bytes,
                peak.allocations);
  }
}

// Takes `--rounds=N` out of the arguments before Google Benchmark sees them.
int take_rounds(int& argc, char** argv, int fallback) {
  int rounds = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      rounds = std::atoi(argv[i] + 9);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = take_rounds(argc, argv, 21);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (rounds > 0) report_rounds(rounds);
  return 0;
}
