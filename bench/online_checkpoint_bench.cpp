// The team view, the checkpoint and its restore of a developed five-seat online match (two
// humans, three AI seats, every home developed and every team on every home world): the view
// the room builds per connection ten times a second, and the save and load of the whole match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/files.hpp"
#include "core/json.hpp"
#include "developed_match.hpp"
#include "online/online_match.hpp"

namespace vortana {
namespace {


using bench::developed_match;

// A team's own developed home, and another team's visit to it with every cell explored, so that
// all of the owner's proxies are shown.
void BM_TeamViewOfADevelopedMatch(benchmark::State& state) {
    std::unique_ptr<online_match> match = developed_match();
    const std::int64_t viewer = state.range(0);
    colony_model& shown = *match->players.at(viewer).campaign->worlds->find(-1)->model;
    std::fill(shown.explored.begin(), shown.explored.end(), std::uint8_t{1});
    std::size_t buildings = 0, attackers = 0;
    for (auto _ : state) {
        TeamView v = match->view(viewer, -1);
        buildings = get_array(get_dict(v, "model"), "buildings").size();
        attackers = get_array(get_dict(v, "model"), "attackers").size();
        benchmark::DoNotOptimize(v);
    }
    state.counters["buildings"] = static_cast<double>(buildings);
    state.counters["attackers"] = static_cast<double>(attackers);
}
BENCHMARK(BM_TeamViewOfADevelopedMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CheckpointAndWrite(benchmark::State& state) {
    std::unique_ptr<online_match> match = developed_match();
    const std::string path =
        (std::filesystem::temp_directory_path() / "vortana-bench-checkpoint.json").string();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = to_json(match->checkpoint());
        bytes = text.size();
        if (!write_file_atomic(path, text)) state.SkipWithError("cannot write the checkpoint");
    }
    remove_file(path);
    state.counters["kib"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_CheckpointAndWrite)->Unit(benchmark::kMillisecond);

// From the text of the file, as the room reads it at start.
void BM_RestoreFromText(benchmark::State& state) {
    const std::string text = to_json(developed_match()->checkpoint());
    for (auto _ : state) {
        online_match fresh(bench::bench_clock());
        const JsonResult parsed = parse_json(text);
        if (!fresh.restore(parsed.value)) state.SkipWithError("restore refused the checkpoint");
        benchmark::DoNotOptimize(fresh.players);
    }
}
BENCHMARK(BM_RestoreFromText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortana
