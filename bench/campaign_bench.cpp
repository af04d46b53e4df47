// Saving and loading a campaign of five developed worlds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"

namespace vortana {
namespace {

// Measures saving, loading and stepping a campaign whose five worlds are all filled to the same
// size. The worlds are built through one campaign, which is bound to each in turn, and the two
// file benchmarks write to a path of their own process and remove it afterwards. All campaigns
// here share this one clock, which is static so that it outlives them.
ManualClock& bench_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// Every world with about 60 buildings and 150 people.
std::unique_ptr<campaign> five_developed_worlds(const std::string& path) {
    auto c = std::make_unique<campaign>(campaign::Options{81021, true, &bench_clock()});
    c->save_path = path;
    for (std::int64_t index = -1; index <= 3; ++index) {
        if (index >= 0) {
            // The world just filled is committed before the next one is bound. The first pass,
            // index -1, skips both and fills the colony the new campaign starts with.
            c->worlds->commit(*c);
            c->worlds->bind(*c, index);
        }
        // Fetched anew in each pass, because binding changes which colony this returns.
        colony_model& m = c->colony();
        for (int i = 0; i < 58; ++i) {
            m.add_building(i % 2 ? "house" : "farm", {20 + (i % 10) * 9, 20 + (i / 10) * 9}, true,
                           1 + i % 3);
        }
        // Tops up to 150 people; a world that already has more gives a negative number and the
        // loop does not run.
        const int missing = 150 - static_cast<int>(m.people.size());
        for (int i = 0; i < missing; ++i) {
            m.add_person(i % 4 ? "worker" : "soldier", {30.0 + i % 20, 80.0 + i / 20});
        }
    }
    c->worlds->commit(*c);
    c->worlds->bind(*c, -1);
    // Stops the program if a world came out smaller, since timings of a half-filled campaign would
    // mislead.
    for (const auto& [index, record] : c->worlds->records) {
        if (record.model->buildings.size() < 58 || record.model->people.size() < 150) std::abort();
    }
    return c;
}

std::string bench_path() {
    return (std::filesystem::temp_directory_path() /
            ("vortana-bench-" + std::to_string(::getpid()) + ".json"))
        .string();
}

void BM_CampaignSave(benchmark::State& state) {
    const std::string path = bench_path();
    auto c = five_developed_worlds(path);
    for (auto _ : state) {
        const bool ok = c->save_progress();
        benchmark::DoNotOptimize(ok);
    }
    // Read before the file is removed; an unreadable file counts as 0 bytes.
    state.counters["file_bytes"] = static_cast<double>(read_file(path).value_or("").size());
    remove_file(path);
}
BENCHMARK(BM_CampaignSave)->Unit(benchmark::kMillisecond);

void BM_CampaignLoad(benchmark::State& state) {
    const std::string path = bench_path();
    five_developed_worlds(path)->save_progress();
    for (auto _ : state) {
        // A new campaign for each pass, so its construction and destruction are part of the load
        // time.
        campaign c(campaign::Options{81021, true, &bench_clock()});
        c.save_path = path;
        c.load_progress();
        benchmark::DoNotOptimize(c.iron);
    }
    remove_file(path);
}
BENCHMARK(BM_CampaignLoad)->Unit(benchmark::kMillisecond);

// One 0.05 s campaign step: the home world in view, four worlds in the background.
void BM_CampaignStep(benchmark::State& state) {
    auto c = five_developed_worlds(bench_path());
    // One step ahead of the loop keeps first-step work out of the timing.
    c->produce(0.05);
    for (auto _ : state)
        c->produce(0.05);
}
BENCHMARK(BM_CampaignStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
