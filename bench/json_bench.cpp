// Decoding a device list of 100,000 entries: the record engine binding straight into
// records, against nlohmann::json building a tree first.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "zun/json/record.h"

namespace {

struct Row {
  zun::Uuid id;
  std::string name;
  std::string device_type;
  std::optional<std::string> serial_number;
  uint8_t modbus_address = 0;
  bool enabled = false;
  zun::Instant created_at;
  zun::json::Object metadata;
};

// The tag argument carries no data: having Row as its template argument lets argument-dependent
// lookup find this overload in the unnamed namespace.
inline auto json_record(std::type_identity<Row>) {
  namespace j = zun::json;
  return j::record<Row>(
      "struct Row", j::required("id", &Row::id), j::required("name", &Row::name),
      j::required("device_type", &Row::device_type),
      j::optional("serial_number", &Row::serial_number),
      j::required("modbus_address", &Row::modbus_address), j::required("enabled", &Row::enabled),
      j::required("created_at", &Row::created_at), j::defaulted("metadata", &Row::metadata));
}

// Built on the first call and kept for the rest of the process. Each benchmark calls it before its
// loop, so building the text is never timed, and all of them work on the same bytes.
const std::string& device_list() {
  static const std::string body = [] {
    std::vector<Row> rows(100'000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].id = zun::Uuid::new_v4();
      rows[i].name = "Счётчик тепла №" + std::to_string(i);
      rows[i].device_type = "tv7";
      // Even rows get a number, row 2 for instance \"100002\"; odd rows leave the optional empty,
      // so decoding meets both cases.
      if (i % 2 == 0) rows[i].serial_number = std::to_string(100000 + i);
      // Cycles through 1 to 247, which fits uint8_t: row 246 gets 247 and row 247 starts again at
      // 1.
      rows[i].modbus_address = static_cast<uint8_t>(i % 247 + 1);
      rows[i].enabled = i % 3 != 0;
      rows[i].created_at = zun::Instant{1714557600 + static_cast<int64_t>(i), 0};
      if (i % 10 == 0) rows[i].metadata.set("address", zun::json::Value("ул. Новая, 5"));
    }
    return zun::json::to_json(rows);
  }();
  return body;
}

void BM_RecordEngine(benchmark::State& state) {
  const std::string& body = device_list();
  for (auto _ : state) {
    // The rows are local to the iteration, so the time includes destroying them, just as the loop
    // below includes destroying its tree.
    auto rows = zun::json::decode<std::vector<Row>>(body);
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_RecordEngine)->Unit(benchmark::kMillisecond);

void BM_NlohmannTree(benchmark::State& state) {
  const std::string& body = device_list();
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_NlohmannTree)->Unit(benchmark::kMillisecond);

void BM_WriteList(benchmark::State& state) {
  // Decoded once ahead of the loop, so that only the writing is timed.
  auto rows = *zun::json::decode<std::vector<Row>>(device_list());
  for (auto _ : state) {
    std::string out = zun::json::to_json(rows);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteList)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
