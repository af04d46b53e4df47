// Record access as the simulation does it each frame: 200 building rows of 30 keys, about 20
// reads and 4 writes per row, with Value against nlohmann::ordered_json on the same data.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"
#include "core/value.hpp"

namespace {

using vortana::Array;
using vortana::Dict;
using vortana::Value;

// Also the number of items counted per iteration in both record benchmarks, so their rates are
// rows per second.
constexpr int ROWS = 200;
constexpr double DT = 1.0 / 60.0;

// Both record benchmarks start from these rows. Values depend only on i, so each run sees the same
// data; row 8, for example, is a "depot" with id 1008, y 36.25, hp 188, level 1 and owner 2.
Array make_rows() {
    static const char* const kinds[] = {"mine", "farm", "turret", "depot", "reactor"};
    Array rows;
    for (int i = 0; i < ROWS; ++i) {
        // Integers, doubles, bools and strings are mixed so that each typed getter has fields to
        // read. The benchmarks below name these keys in their reads, and a key renamed only here
        // would quietly turn those reads into fallbacks.
        Dict r{
            {"id", 1000 + i},       {"kind", kinds[i % 5]}, {"x", 12.5 + i},
            {"y", 40.25 - i * 0.5}, {"hp", 180.0 + i % 20}, {"max_hp", 200.0},
            {"level", 1 + i % 4},   {"owner", i % 3},       {"built", i % 7 != 0},
            {"progress", 0.0},      {"workers", i % 6},     {"name", "Bina " + std::to_string(i)},
            {"state", "idle"},      {"armor", 2.0},         {"shield", 50.0},
            {"energy", 75.0},       {"power_use", 1.5},     {"output", 0.25 * (i % 9)},
            {"storage", 400},       {"target_id", -1},      {"cooldown", 0.8},
            {"range", 160.0},       {"dps", 12.0},          {"upkeep", 3},
            {"planet", i % 4},      {"faction", "mavi"},    {"rotation", 0.0},
            {"queue_len", 0},       {"repair", 0.5},        {"sight", 220.0}};
        rows.push_back(r);
    }
    return rows;
}

// Times the reads and writes alone: the rows are built before the loop. The arithmetic must stay
// in step with the ordered_json version below, or the two figures no longer compare the same work.
void BM_RecordAccess_Value(benchmark::State& state) {
    Array rows = make_rows();
    for (auto _ : state) {
        double sum = 0.0;
        std::size_t text = 0;
        for (Value& row : rows) {
            Dict r = row.as_dict();
            const double dps = get_float(r, "dps", 0.0);
            // With dps at 12 one pass takes 12 / 60 * 0.01 = 0.002 off hp.
            const double hp = get_float(r, "hp", 200.0) - DT * dps * 0.01;
            const double max_hp = get_float(r, "max_hp", 200.0);
            const std::int64_t workers = get_int(r, "workers", 0);
            const double progress = get_float(r, "progress", 0.0) + DT * 0.001 * workers;
            const double cooldown = get_float(r, "cooldown", 0.0) - DT;
            const double energy = get_float(r, "energy", 0.0) - DT * get_float(r, "power_use", 0.0);
            // Every value read ends in a sum, a length or a write, so no read can be dropped as
            // unused. max_hp is 200 in each row and is not written, so the division is sound.
            sum += get_float(r, "x", 0.0) + get_float(r, "y", 0.0) + hp / max_hp;
            sum += static_cast<double>(get_int(r, "id", 0) + get_int(r, "level", 1) +
                                       get_int(r, "owner", 0) + get_int(r, "planet", 0));
            sum += get_float(r, "output", 0.0) + get_float(r, "range", 0.0) +
                   get_float(r, "sight", 0.0);
            sum += get_bool(r, "built", false) ? 1.0 : 0.0;
            text += get_string(r, "kind", "").size() + get_string(r, "name", "").size() +
                    get_string(r, "state", "").size();
            // All four keys already exist, so the writes replace values and the row stays at 30
            // keys.
            r.set("hp", hp);
            r.set("progress", progress);
            r.set("cooldown", cooldown);
            r.set("energy", energy);
        }
        // Without these two the compiler could discard the sums and the reads behind them.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RecordAccess_Value);

// Parses the text of the same rows before timing starts. ordered_json keeps keys in insertion
// order and finds one by scanning from the front, so late keys such as "sight" cost more than
// "id".
void BM_RecordAccess_OrderedJson(benchmark::State& state) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::parse(vortana::to_json(make_rows()));
    for (auto _ : state) {
        double sum = 0.0;
        std::size_t text = 0;
        // r refers to the stored row, so writes carry over between iterations: cooldown starts at
        // 0.8, loses 1/60 each pass and goes below zero after about 48.
        for (nlohmann::ordered_json& r : rows) {
            const double dps = r.value("dps", 0.0);
            const double hp = r.value("hp", 200.0) - DT * dps * 0.01;
            const double max_hp = r.value("max_hp", 200.0);
            // The fallback's type decides what value() returns; a plain 0 would ask for int
            // instead of 64 bits.
            const std::int64_t workers = r.value("workers", std::int64_t{0});
            const double progress = r.value("progress", 0.0) + DT * 0.001 * workers;
            const double cooldown = r.value("cooldown", 0.0) - DT;
            const double energy = r.value("energy", 0.0) - DT * r.value("power_use", 0.0);
            sum += r.value("x", 0.0) + r.value("y", 0.0) + hp / max_hp;
            sum += static_cast<double>(
                r.value("id", std::int64_t{0}) + r.value("level", std::int64_t{1}) +
                r.value("owner", std::int64_t{0}) + r.value("planet", std::int64_t{0}));
            sum += r.value("output", 0.0) + r.value("range", 0.0) + r.value("sight", 0.0);
            sum += r.value("built", false) ? 1.0 : 0.0;
            // value() returns a std::string by value here, so each of these reads also builds a
            // string.
            text += r.value("kind", std::string()).size() + r.value("name", std::string()).size() +
                    r.value("state", std::string()).size();
            r["hp"] = hp;
            r["progress"] = progress;
            r["cooldown"] = cooldown;
            r["energy"] = energy;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RecordAccess_OrderedJson);

// Lookups in one map keyed by ids, as the delta stream's tables are.
void BM_IdKeyedLookup_Value(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Dict table;
    // Maps "0" to 0, "1" to 1 and so on, so every lookup below hits.
    for (int i = 0; i < n; ++i)
        table.insert_or_assign(std::to_string(i), i);
    std::vector<std::string> ids;
    // Every seventh id: 3 lookups for a table of 16, 143 for 1000 and 1429 for 10000.
    for (int i = 0; i < n; i += 7)
        ids.push_back(std::to_string(i));
    for (auto _ : state) {
        std::int64_t sum = 0;
        // The key is made from its text inside the timed loop, so that cost is part of the figure.
        for (const std::string& id : ids)
            sum += get_int(table, vortana::Key::runtime(id), 0);
        benchmark::DoNotOptimize(sum);
    }
    // Counts lookups, not table entries, so the rates of the three table sizes can be compared.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_IdKeyedLookup_Value)->Arg(16)->Arg(1000)->Arg(10000);

}  // namespace
