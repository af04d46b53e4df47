// The client's application of one state of a developed five-seat match: the home world's view
// applied over the one 0.1 s before it (lists replaced, no rebuild unless a building changed),
// and a planet change (the model restored whole), with no game screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "developed_match.hpp"
#include "online/apply_state.hpp"
#include "online/online_campaign.hpp"
#include "online/online_delta.hpp"
#include "online/online_match.hpp"
#include "online/online_score_view.hpp"

namespace vortana {
namespace {

struct Views {
    Dict home_before, home_after, other;
};

// As the decoder hands them over: through the wire form and back.
const Views& views() {
    static const Views v = [] {
        std::unique_ptr<online_match> match = bench::developed_match();
        const std::int64_t home = match->players.at(0).home;
        const std::int64_t away = match->players.at(1).home;
        const auto plain = [](const Dict& view) {
            return online_delta::unwire(online_delta::wire(view));
        };
        Views out;
        out.home_before = plain(match->view(0, home));
        match->tick(0.05);
        match->tick(0.05);
        out.home_after = plain(match->view(0, home));
        out.other = plain(match->view(0, away));
        return out;
    }();
    return v;
}

void BM_ClientApplyState(benchmark::State& state) {
    const bool planet_change = state.range(0) != 0;
    const Views& v = views();
    online_campaign campaign;
    online_score_view ledger;
    AppliedState held;
    StateTarget target;
    target.campaign = &campaign;
    target.ledger = &ledger;
    apply_state(held, target, v.home_before.duplicate_deep());
    bool going = true;
    for (auto _ : state) {
        state.PauseTiming();
        const Dict& next = planet_change ? (going ? v.other : v.home_before)
                                         : (going ? v.home_after : v.home_before);
        Dict view = next.duplicate_deep();
        state.ResumeTiming();
        benchmark::DoNotOptimize(apply_state(held, target, view));
        going = !going;
    }
}
BENCHMARK(BM_ClientApplyState)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
