// The arithmetic the progress rows share: the percent done of a countdown and the whole
// seconds left.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vortana {

// 100 × (1 − remaining / duration) within 0..100; a countdown without a positive duration is
// done once nothing remains.
inline double progress_percent(double remaining, double duration) {
    if (!(duration > 0.0)) return remaining > 0.0 ? 0.0 : 100.0;
    const double p = 100.0 * (1.0 - remaining / duration);
    return std::isfinite(p) ? std::clamp(p, 0.0, 100.0) : 0.0;
}

// The seconds left rounded up, never below 0.
inline std::int64_t seconds_left(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return 0;
    return static_cast<std::int64_t>(std::ceil(seconds));
}

}  // namespace vortana
