/*
 * Fills a sample buffer with a frequency-swept sine under a fade envelope and hands it to
 * AudioClip as mono PCM.
 */
#include "colony_screen/colony_alarm.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace vortana {

int colony_alarm::sample_count() {
    // 22050 × 1.3 gives 28665 samples.
    return static_cast<int>(SAMPLE_RATE * DURATION);
}

AudioClip colony_alarm::create() {
    const int n = sample_count();
    const double rate = SAMPLE_RATE;
    constexpr double TAU = 2.0 * std::numbers::pi;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // The phase is summed step by step, because sin(TAU * f * t) would jump whenever the swept
        // frequency f changes.
        phase += TAU * (CENTER_HZ + SWEEP_HZ * std::sin(TAU * SWEEPS_PER_SECOND * t)) / rate;
        const double envelope = std::min(1.0, t / RISE) * std::min(1.0, (DURATION - t) / FALL);
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::trunc(std::sin(phase) * envelope * AMPLITUDE));
    }
    return AudioClip::from_pcm16(std::move(samples), SAMPLE_RATE, 1).clip;
}

}  // namespace vortana
