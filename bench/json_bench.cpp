// JSON text of a 1,000-record document (building-like rows of 30 keys): parse, write and the
// round trip, with nlohmann::ordered_json's own parse and dump of the same text for scale.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"
#include "core/value.hpp"

namespace {

using vortana::Array;
using vortana::Dict;
using vortana::Value;

std::string numbered_key(char prefix, int k) {
    std::string key(1, prefix);
    key += std::to_string(k);
    return key;
}

std::string make_document() {
    static const char* const kinds[] = {"mine", "farm", "turret", "depot", "reactor"};
    Array rows;
    for (int i = 0; i < 1000; ++i) {
        Dict r;
        r.set("id", 1000 + i);
        r.set("kind", kinds[i % 5]);
        r.set("name", "Bina " + std::to_string(i));
        r.set("faction", "mavi");
        r.set("state", i % 2 ? "idle" : "busy");
        r.set("built", i % 7 != 0);
        for (int k = 0; k < 12; ++k) {
            r.insert_or_assign(numbered_key('f', k), 0.37 * k + i);
            r.insert_or_assign(numbered_key('n', k), k * 31 + i);
        }
        rows.push_back(r);
    }
    return vortana::to_json(Dict{{"version", 3}, {"buildings", rows}});
}

void BM_JsonParse(benchmark::State& state) {
    const std::string text = make_document();
    for (auto _ : state) {
        vortana::JsonResult r = vortana::parse_json(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State& state) {
    const Value doc = vortana::parse_json(make_document()).value;
    for (auto _ : state) {
        std::string text = vortana::to_json(doc);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonRoundTrip(benchmark::State& state) {
    const std::string text = make_document();
    for (auto _ : state) {
        std::string out = vortana::to_json(vortana::parse_json(text).value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonRoundTrip)->Unit(benchmark::kMillisecond);

void BM_JsonRoundTrip_OrderedJson(benchmark::State& state) {
    const std::string text = make_document();
    for (auto _ : state) {
        std::string out = nlohmann::ordered_json::parse(text).dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonRoundTrip_OrderedJson)->Unit(benchmark::kMillisecond);

}  // namespace
