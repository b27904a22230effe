// Converting and encoding a JSON device list of 100,000 records, as the device import
// does it: one checking walk over the text, then conversion and encoding batch by batch.
// Besides the time, the benchmark reports the peak of heap bytes in use above what the
// file text itself takes, counted by replacing the global allocation functions.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "batch/convert.h"
#include "batch/json_import.h"

// The replaced operators pair malloc with free on purpose; GCC cannot see that pairing
// through the inlined replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void note_alloc(void* p) {
  if (!p) return;
  long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                  static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void note_free(void* p) {
  if (p) g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

constexpr std::size_t kRecords = 100'000;

// Records shaped like the collection software's export: texts everywhere, a few keys
// that end up in the metadata, now and then a client connection.
std::string device_list_text(std::size_t n) {
  static const char* kLabels[] = {"ВКТ-7", "Карат 307", "ТВ7", "Магика", "Неизвестный"};
  std::string text = "[\n";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) text += ",\n";
    bool client = i % 7 == 0;
    text += "{\"name\":\"" + std::string(kLabels[i % 5]) + "\",\"device_number\":\"" +
            std::to_string(100000 + i) + "\",\"network_address\":\"" + std::to_string(i % 256) +
            "\",\"port\":\"" + std::to_string(4000 + i % 100) + "\",\"connection_type\":\"" +
            (client ? "Прозрачный TCP-сервер" : "GSM-модем") + "\",\"ip_address\":\"10.0." +
            std::to_string(i % 250) + "." + std::to_string(i % 200) +
            "\",\"city\":\"Екатеринбург\",\"street\":\"ул. Ленина\",\"house_number\":\"" +
            std::to_string(i % 120) + "\",\"apartment\":\"" + std::to_string(i % 40) +
            "\",\"device_status\":\"" + (i % 13 == 0 ? "В ремонте" : "Работает") +
            "\",\"comment\":\"строка " + std::to_string(i) + "\",\"owner\":null}";
  }
  text += "\n]\n";
  return text;
}

void BM_ConvertAndEncodeDeviceList(benchmark::State& state) {
  const std::string text = device_list_text(kRecords);
  long long peak_above_text = 0;
  std::size_t body_bytes = 0;
  for (auto _ : state) {
    long long base = g_live.load();
    g_peak.store(base);
    std::size_t count = 0;
    auto error = zun::batch::check_array(
        text, [&](bool, std::size_t, std::span<const zun::batch::ReplacedNumber>) {
          ++count;
          return true;
        });
    if (error || count != kRecords) state.SkipWithError("the list does not read");
    body_bytes = 0;
    zun::batch::encode_batches(text, zun::batch::RecordKind::kDevice, [&](std::string&& body) {
      body_bytes += body.size();
      benchmark::DoNotOptimize(body.data());
      return true;
    });
    peak_above_text = std::max(peak_above_text, g_peak.load() - base);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
  state.counters["file_MiB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["sent_MiB"] = static_cast<double>(body_bytes) / (1 << 20);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_above_text) / (1 << 20);
}
BENCHMARK(BM_ConvertAndEncodeDeviceList)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first walk alone (checking every element and classifying it), to tell the
// checking cost from the conversion and encoding cost.
void BM_CheckingWalkOnly(benchmark::State& state) {
  const std::string text = device_list_text(kRecords);
  for (auto _ : state) {
    std::size_t count = 0;
    auto error = zun::batch::check_array(
        text, [&](bool is_object, std::size_t, std::span<const zun::batch::ReplacedNumber>) {
          count += zun::batch::device_skip_reason(is_object) ? 0 : 1;
          return true;
        });
    if (error || count != kRecords) state.SkipWithError("the list does not read");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_CheckingWalkOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
