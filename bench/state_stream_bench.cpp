// The state stream of the room: a team view's delta against nlohmann::json::diff on the same two
// views 0.1 s apart, packet sizes (delta of 0.1 s against the keyframe; bytes per second per
// player at 10 Hz over a stretch of a five-seat match, plain and through permessage-deflate),
// and the client's decode and apply.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "developed_match.hpp"
#include "online/online_delta.hpp"
#include "online/online_match.hpp"

namespace vortana {
namespace {

constexpr double STEP = 0.05;

using bench::developed_match;

// What the room publishes to the team's connections of its home world.
Dict team_view(online_match& match, std::int64_t team) {
    return match.view(team, match.players.at(team).home);
}

struct TwoViews {
    Dict before;
    Dict after;
};

// Team 0's view, then the same 0.1 s (two fixed steps) later: just after the set-up (everyone
// walking to work, the first raiders coming in) or after a minute of ordinary play.
constexpr int SET_UP = 0;
constexpr int ONE_MINUTE = 1200;

const TwoViews& two_views(std::int64_t warm_steps) {
    static std::map<std::int64_t, TwoViews> cache;
    auto found = cache.find(warm_steps);
    if (found != cache.end()) return found->second;
    std::unique_ptr<online_match> match = developed_match();
    for (std::int64_t i = 0; i < warm_steps; ++i)
        match->tick(STEP);
    TwoViews v;
    v.before = team_view(*match, 0);
    match->tick(STEP);
    match->tick(STEP);
    v.after = team_view(*match, 0);
    return cache.emplace(warm_steps, std::move(v)).first->second;
}

// permessage-deflate with its default context takeover: one raw deflate stream over the whole
// connection, each message flushed and its final 00 00 ff ff left off.
class MessageDeflate {
  public:
    MessageDeflate() { deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~MessageDeflate() { deflateEnd(&z_); }
    MessageDeflate(const MessageDeflate&) = delete;
    MessageDeflate& operator=(const MessageDeflate&) = delete;

    std::size_t compressed_size(const std::string& message) {
        std::vector<unsigned char> out(message.size() + 64);
        std::size_t total = 0;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
        z_.avail_in = static_cast<uInt>(message.size());
        do {
            z_.next_out = out.data();
            z_.avail_out = static_cast<uInt>(out.size());
            deflate(&z_, Z_SYNC_FLUSH);
            total += out.size() - z_.avail_out;
        } while (z_.avail_out == 0);
        return total - 4;
    }

  private:
    z_stream z_{};
};

std::size_t alone_deflated(const std::string& message) {
    MessageDeflate d;
    return d.compressed_size(message);
}

Dict delta_of(const Dict& before, const Dict& after) {
    online_delta enc;
    enc.encode(before);
    return enc.encode(after);
}

void BM_StateDeltaEncode(benchmark::State& state) {
    const TwoViews& v = two_views(state.range(0));
    online_delta enc;
    enc.encode(v.before);
    enc.acknowledge(1);
    bool forth = true;
    for (auto _ : state) {
        Dict packet = enc.encode(forth ? v.after : v.before);
        benchmark::DoNotOptimize(packet);
        enc.acknowledge(enc.sequence);
        forth = !forth;
    }
    const std::string delta = to_json(delta_of(v.before, v.after));
    state.counters["delta_bytes"] = static_cast<double>(delta.size());
}
BENCHMARK(BM_StateDeltaEncode)->Arg(SET_UP)->Arg(ONE_MINUTE)->Unit(benchmark::kMicrosecond);

void BM_NlohmannJsonDiff(benchmark::State& state) {
    const TwoViews& v = two_views(state.range(0));
    const nlohmann::json before = nlohmann::json::parse(to_json(v.before));
    const nlohmann::json after = nlohmann::json::parse(to_json(v.after));
    for (auto _ : state) {
        nlohmann::json patch = nlohmann::json::diff(before, after);
        benchmark::DoNotOptimize(patch);
    }
    state.counters["patch_bytes"] =
        static_cast<double>(nlohmann::json::diff(before, after).dump().size());
}
BENCHMARK(BM_NlohmannJsonDiff)->Arg(SET_UP)->Arg(ONE_MINUTE)->Unit(benchmark::kMicrosecond);

// The room's whole side of one publication to one connection: the team's view built, encoded
// and acknowledged, 0.1 s (two fixed steps, not timed) after the last one.
void BM_StatePublication(benchmark::State& state) {
    std::unique_ptr<online_match> match = developed_match();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        match->tick(STEP);
    online_delta enc;
    enc.encode(team_view(*match, 0));
    enc.acknowledge(enc.sequence);
    for (auto _ : state) {
        state.PauseTiming();
        match->tick(STEP);
        match->tick(STEP);
        state.ResumeTiming();
        Dict packet = enc.encode(team_view(*match, 0));
        benchmark::DoNotOptimize(packet);
        enc.acknowledge(enc.sequence);
    }
}
BENCHMARK(BM_StatePublication)
    ->Arg(SET_UP)
    ->Arg(ONE_MINUTE)
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

// The delta of 0.1 s against the keyframe, plain and deflated on their own.
void BM_StateDeltaSizes(benchmark::State& state) {
    const TwoViews& v = two_views(state.range(0));
    online_delta enc;
    const std::string key = to_json(enc.encode(v.before));
    const std::string delta = to_json(enc.encode(v.after));
    for (auto _ : state)
        benchmark::DoNotOptimize(key.size());
    state.counters["keyframe_bytes"] = static_cast<double>(key.size());
    state.counters["delta_bytes"] = static_cast<double>(delta.size());
    state.counters["delta_share_pct"] = 100.0 * static_cast<double>(delta.size()) / key.size();
    state.counters["keyframe_deflated"] = static_cast<double>(alone_deflated(key));
    MessageDeflate stream;
    stream.compressed_size(key);
    state.counters["delta_deflated_after_key"] = static_cast<double>(stream.compressed_size(delta));
}
BENCHMARK(BM_StateDeltaSizes)->Arg(SET_UP)->Arg(ONE_MINUTE)->Iterations(1);

// Every seat's stream of its home world at 10 Hz over ten minutes of play (the match's own fixed
// steps, AI seats at work), each packet acknowledged at once; bytes per second per player.
void BM_StateStreamTenMinutes(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<online_match> match = developed_match();
        std::map<std::int64_t, online_delta> encoders;
        std::map<std::int64_t, MessageDeflate> deflaters;
        std::map<std::int64_t, double> keyframe_of;
        std::vector<double> shares;
        double plain = 0.0;
        double deflated = 0.0;
        double keyframes = 0.0;
        // Every packet's text folded into one number, so that a faster encoder can be shown to
        // send the same bytes (read it from --benchmark_format=json).
        std::uint64_t digest = 0;
        const int publications = static_cast<int>(seconds * 10.0);
        for (int p = 0; p < publications; ++p) {
            match->tick(STEP);
            match->tick(STEP);
            for (auto& [team, player] : match->players) {
                online_delta& enc = encoders[team];
                const std::string packet = to_json(enc.encode(team_view(*match, team)));
                enc.acknowledge(enc.sequence);
                digest = digest * 1099511628211ULL + hash_key_text(packet);
                const double size = static_cast<double>(packet.size());
                if (p == 0) {
                    keyframes += size;
                    keyframe_of[team] = size;
                } else {
                    plain += size;
                    shares.push_back(100.0 * size / keyframe_of[team]);
                }
                const double z = static_cast<double>(deflaters[team].compressed_size(packet));
                if (p > 0) deflated += z;
            }
        }
        std::sort(shares.begin(), shares.end());
        const auto share_at = [&](double q) {
            return shares[static_cast<std::size_t>(q * static_cast<double>(shares.size() - 1))];
        };
        const double players = static_cast<double>(match->players.size());
        const double span = (publications - 1) / 10.0;
        state.counters["bytes_per_s_per_player"] = plain / players / span;
        state.counters["deflated_bytes_per_s_per_player"] = deflated / players / span;
        state.counters["keyframe_bytes_per_player"] = keyframes / players;
        // Each delta against its team's keyframe: the middle, the 99th percentile and the worst.
        state.counters["delta_share_p50_pct"] = share_at(0.5);
        state.counters["delta_share_p99_pct"] = share_at(0.99);
        state.counters["delta_share_max_pct"] = shares.back();
        state.counters["stream_digest"] = static_cast<double>(digest >> 11);  // exact in a double
    }
}
BENCHMARK(BM_StateStreamTenMinutes)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

// The client's side of one publication: decoding the delta and making the plain view, with and
// without reading the packet's text first.
void BM_StateDeltaDecodeApply(benchmark::State& state) {
    const bool from_text = state.range(0) != 0;
    const TwoViews& v = two_views(SET_UP);
    online_delta enc;
    online_delta dec;
    dec.decode(enc.encode(v.before));
    Dict forth = enc.encode(v.after);
    enc.acknowledge(enc.sequence);
    Dict back = enc.encode(v.before);
    const std::string forth_text = to_json(forth);
    const std::string back_text = to_json(back);
    bool going = true;
    for (auto _ : state) {
        Dict packet = from_text ? parse_json(going ? forth_text : back_text).value.as_dict()
                                : (going ? forth : back);
        packet.set("base", dec.acknowledged);
        packet.set("sequence", dec.acknowledged + 1);
        Dict view = dec.decode(packet);
        benchmark::DoNotOptimize(view);
        going = !going;
    }
}
BENCHMARK(BM_StateDeltaDecodeApply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
