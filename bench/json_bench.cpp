// JSON text of two documents, each beside nlohmann::ordered_json's own parse and dump of the
// same text for scale: a 1,000-record file (building-like rows of 30 keys) and the snapshot of
// a developed colony.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/json.hpp"
#include "core/value.hpp"
#include "developed_colony.hpp"

namespace {

using nlohmann::ordered_json;
using vortana::Array;
using vortana::Dict;
using vortana::Value;

// Times reading, writing and the round trip of JSON text, with the same loop shape for both
// libraries so that their figures can be set side by side. Each document is a function that makes
// its text on first use and then returns the same string. The measures take such a function as an
// argument, and a table at the end registers each pairing under its own name.
std::string numbered_key(char prefix, int k) {
    std::string key(1, prefix);
    key += std::to_string(k);
    return key;
}

// Six named fields and twelve pairs of numbers make up the 30 keys. The values depend only on the
// row and key numbers, so the text is the same in each run.
std::string make_records() {
    static const char* const kinds[] = {"mine", "farm", "turret", "depot", "reactor"};
    Array rows;
    for (int i = 0; i < 1000; ++i) {
        Dict r;
        r.set("id", 1000 + i);
        r.set("kind", kinds[i % 5]);
        r.set("name", "Bina " + std::to_string(i));
        r.set("faction", "mavi");
        r.set("state", i % 2 ? "idle" : "busy");
        // False for each seventh row, starting with row 0.
        r.set("built", i % 7 != 0);
        // Each pass adds one fractional and one whole number, so both number forms are exercised:
        // row 10 with k = 3 gets f3 of about 11.11 and n3 = 103.
        for (int k = 0; k < 12; ++k) {
            r.insert_or_assign(numbered_key('f', k), 0.37 * k + i);
            r.insert_or_assign(numbered_key('n', k), k * 31 + i);
        }
        rows.push_back(r);
    }
    return vortana::to_json(Dict{{"version", 3}, {"buildings", rows}});
}

// The static string outlives the benchmarks, so they can hold a reference to it. It is made when a
// measure first calls this, ahead of that measure's timed loop.
const std::string& records() {
    static const std::string text = make_records();
    return text;
}

// The colony is developed on the first call only, so a run that filters out its benchmarks does
// not pay for it.
const std::string& colony_snapshot() {
    static const std::string text = vortana::to_json(vortana::bench::developed()->data());
    return text;
}

using Document = const std::string& (*)();

// The reads keep the previous document until the next one is made, as a program that uses
// what it reads does: freeing each tree before the next read lets the allocator hand whole
// pages back and fault them in again, which measures the kernel rather than the reader.
void parse_value(benchmark::State& state, Document doc) {
    const std::string& text = doc();
    vortana::JsonResult previous;
    for (auto _ : state) {
        vortana::JsonResult r = vortana::parse_json(text);
        benchmark::DoNotOptimize(r);
        previous = std::move(r);
    }
    // The rate is in bytes of input text, the same for both parsers on one document.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void parse_ordered_json(benchmark::State& state, Document doc) {
    const std::string& text = doc();
    ordered_json previous;
    for (auto _ : state) {
        ordered_json j = ordered_json::parse(text);
        benchmark::DoNotOptimize(j);
        // The tree held until now is freed here, inside the timed loop, so the time covers
        // releasing one tree as well as building one.
        previous = std::move(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Parses once, untimed, and then writes the same value over and over.
void write_value(benchmark::State& state, Document doc) {
    const Value v = vortana::parse_json(doc()).value;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = vortana::to_json(v);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // Counts the text this writer produced, not the text it was parsed from; the value does not
    // change, so the last length holds for each iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The rate uses the length of this library's own compact output, which may differ from the other
// writer's if they format numbers differently. Compare times as well as rates.
void write_ordered_json(benchmark::State& state, Document doc) {
    const ordered_json j = ordered_json::parse(doc());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = j.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The parsed tree is a temporary that dies at the end of the statement, so unlike the parse
// measures each pass frees its tree before the next one is read.
void round_trip_value(benchmark::State& state, Document doc) {
    const std::string& text = doc();
    for (auto _ : state) {
        std::string out = vortana::to_json(vortana::parse_json(text).value);
        benchmark::DoNotOptimize(out);
    }
    // The text is counted once, as input, although each pass both reads and writes it.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void round_trip_ordered_json(benchmark::State& state, Document doc) {
    const std::string& text = doc();
    for (auto _ : state) {
        std::string out = ordered_json::parse(text).dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Each measure on each document, ours beside ordered_json's.
[[maybe_unused]] const bool registered = [] {
    using Measure = void (*)(benchmark::State&, Document);
    // The entries share one signature, so a new measure needs only a function of that shape and a
    // row here.
    const std::pair<const char*, Measure> measures[] = {
        {"BM_JsonParse", parse_value},
        {"BM_JsonParse_OrderedJson", parse_ordered_json},
        {"BM_JsonWrite", write_value},
        {"BM_JsonWrite_OrderedJson", write_ordered_json},
        {"BM_JsonRoundTrip", round_trip_value},
        {"BM_JsonRoundTrip_OrderedJson", round_trip_ordered_json},
    };
    // These are the functions, not their texts, so registering builds neither document.
    const std::pair<const char*, Document> documents[] = {{"records", records},
                                                          {"colony", colony_snapshot}};
    // Two documents by six measures give twelve benchmarks, with names such as
    // BM_JsonParse/records.
    for (const auto& [document_name, doc] : documents) {
        for (const auto& [measure_name, measure] : measures) {
            // `doc` is stored with the benchmark and passed to the measure after the state on each
            // run.
            benchmark::RegisterBenchmark((std::string(measure_name) + "/" + document_name).c_str(),
                                         measure, doc)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    // The value only gives the constant something to hold: initialising it runs the lambda, which
    // registers the benchmarks before main starts them.
    return true;
}();

}  // namespace
