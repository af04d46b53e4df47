/*
 * Collects frame samples until the room's clock has covered one interval, then turns them into a
 * single log line and starts over. Frames that stepped the match are sampled twice, once among the
 * ticks and once among all frames.
 */
#include "online/room_frame_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/format.hpp"

namespace vortana {

namespace {

double at_rank(const std::vector<double>& sorted, double fraction) {
    const auto n = static_cast<double>(sorted.size());
    // The rank counts from 1: the median of 5 samples is ceil(2.5) = 3, index 2, and p99 of 50
    // samples is ceil(49.5) = 50, the largest. Needs a non-empty list, which summarize checks
    // first.
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(fraction * n)));
    return sorted[std::min(rank, sorted.size()) - 1];
}

}  // namespace

double room_frame_stats::interval_of(const char* setting) {
    if (!setting || !*setting) return 0.0;
    char* end = nullptr;
    const double seconds = std::strtod(setting, &end);
    // Trailing text turns the log off, so "10s" gives 0, as do "inf" and "-5".
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) return 0.0;
    return seconds;
}

room_frame_stats::Summary room_frame_stats::summarize(std::vector<double> samples_ms) {
    if (samples_ms.empty()) return {};
    std::sort(samples_ms.begin(), samples_ms.end());
    return {samples_ms.size(), at_rank(samples_ms, 0.50), at_rank(samples_ms, 0.99),
            samples_ms.back()};
}

std::string room_frame_stats::add(double ms, double cpu_ms, std::int64_t steps, double dt) {
    if (interval_ <= 0.0) return {};
    frames_.push_back(ms);
    if (steps > 0) {
        steps_ += steps;
        ticks_.push_back(ms);
        tick_cpu_.push_back(cpu_ms);
    }
    clock_ += dt;
    if (clock_ < interval_) return {};
    const Summary t = summarize(ticks_);
    const Summary c = summarize(tick_cpu_);
    const Summary f = summarize(frames_);
    // Time past the interval is dropped, not carried into the next one.
    clock_ = 0.0;
    const std::int64_t steps_taken = std::exchange(steps_, 0);
    ticks_.clear();
    tick_cpu_.clear();
    frames_.clear();
    return format(
        "ROOM FRAMES ticks=%d steps=%d tick_p50=%.3f tick_p99=%.3f tick_max=%.3f "
        "tick_cpu_p50=%.3f tick_cpu_p99=%.3f frames=%d frame_p50=%.3f "
        "frame_p99=%.3f frame_max=%.3f ms",
        static_cast<std::int64_t>(t.count), steps_taken, t.p50, t.p99, t.max, c.p50, c.p99,
        static_cast<std::int64_t>(f.count), f.p50, f.p99, f.max);
}

}  // namespace vortana
