/*
 * Renders a named laser sound sample by sample from a profile's length and pitch range. The name
 * selects the profile and seeds the noise, so equal names give equal noise sequences. Tone and
 * noise are summed, shaped by one envelope and converted to 16-bit samples.
 */
#include "colony_screen/laser_sfx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/pcg32.hpp"

namespace vortana {

namespace {

constexpr std::uint64_t SEED_BASE = 8211;
constexpr double ATTACK_SECONDS = 0.002;
constexpr double DECAY_POWER = 2.8;
constexpr double GLIDE_RATE = 5.0;
constexpr double SNAP_DAMPING = 90.0;
constexpr double GAIN = 0.68;

// 32-bit FNV-1a: small, fixed by definition, so seeds never change with the standard library.
constexpr std::uint32_t fnv1a32(std::string_view text) {
    std::uint32_t h = 2166136261U;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619U;
    }
    return h;
}

}  // namespace

const LaserProfile& laser_sfx::profile(std::string_view name) {
    for (const LaserProfile& p : PROFILES) {
        if (p.name == name) return p;
    }
    return PROFILES[0];
}

std::size_t laser_sfx::sample_count(std::string_view name) {
    return static_cast<std::size_t>(SAMPLE_RATE * profile(name).length);
}

std::uint64_t laser_sfx::noise_seed(std::string_view name) {
    return SEED_BASE + fnv1a32(name);
}

AudioClip laser_sfx::create(std::string_view name) {
    const LaserProfile& p = profile(name);
    const std::size_t count = sample_count(name);
    Pcg32 noise(noise_seed(name));
    std::vector<std::int16_t> samples(count);
    double phase = 0.0;
    double filtered = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double u = t / p.length;
        // The glide approaches end_hz without reaching it: "ship" finishes near 100 Hz, since
        // exp(-5) leaves about 10 of the 1460 Hz span.
        const double frequency = p.end_hz + (p.start_hz - p.end_hz) * std::exp(-GLIDE_RATE * u);
        // Summing phase steps keeps the wave continuous while the frequency changes.
        phase += 2.0 * std::numbers::pi * frequency / SAMPLE_RATE;
        // Starts at zero and rises over about 88 samples, avoiding a jump at the start. Since i
        // stays below count, u stays below 1 and the power never gets a negative base.
        const double envelope = std::min(1.0, t / ATTACK_SECONDS) * std::pow(1.0 - u, DECAY_POWER);
        // One draw per sample, also where the click has died away, so the sequence is fixed.
        filtered = 0.55 * filtered + 0.45 * noise.randf_range(-1.0, 1.0);
        const double tone =
            0.56 * std::sin(phase) + 0.18 * std::sin(1.97 * phase) + 0.12 * std::sin(0.51 * phase);
        const double snap = 0.8 * filtered * std::exp(-SNAP_DAMPING * t);
        // The parts can add up to (0.86 + 0.8) * 0.68, about 1.13, so without the clamp the cast
        // to 16 bits could go out of range.
        const double value = std::clamp((tone + snap) * envelope * GAIN, -1.0, 1.0);
        samples[i] = static_cast<std::int16_t>(value * 32767.0);  // the cast cuts toward zero
    }
    return AudioClip::from_pcm16(std::move(samples), SAMPLE_RATE, 1).clip;
}

}  // namespace vortana
