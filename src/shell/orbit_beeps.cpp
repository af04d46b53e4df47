/*
 * Renders the beep table to PCM at construction and keeps the clips that load, so playing one is a
 * map lookup and a clip swap on the shared voice.
 */
#include "shell/orbit_beeps.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace vortana {

std::vector<std::int16_t> orbit_beeps::samples(std::string_view name) {
    for (const Beep& b : BEEPS) {
        if (b.name != name) continue;
        // 0.15 × 22050 is not whole: the count is rounded down.
        const auto n = static_cast<std::size_t>(std::floor(b.duration * SAMPLE_RATE + 1e-9));
        std::vector<std::int16_t> out(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            // Falls linearly from 1 at the first sample to almost 0 at the last, so the clip ends
            // without a click.
            const double envelope = 1.0 - static_cast<double>(i) / static_cast<double>(n);
            const double f = b.f0 * (1.0 - 0.55 * t / b.duration);
            out[i] = static_cast<std::int16_t>(
                std::trunc(std::sin(2.0 * std::numbers::pi * f * t) * envelope * PEAK));
        }
        return out;
    }
    return {};
}

orbit_beeps::orbit_beeps(AudioBackend& backend)
    : voice_(std::make_unique<AudioPlayer>(backend)) {
    voice_->set_volume_db(0.0);
    for (const Beep& b : BEEPS) {
        AudioClipResult made = AudioClip::from_pcm16(samples(b.name), SAMPLE_RATE, 1);
        if (made.ok()) clips_.emplace(std::string(b.name), std::move(made.clip));
    }
}

bool orbit_beeps::beep(std::string_view name) {
    const auto it = clips_.find(name);
    // Missing for an unknown name and for a beep whose clip failed to build; the voice is then
    // left as it was.
    if (it == clips_.end()) return false;
    voice_->set_clip(it->second);
    return voice_->play();
}

}  // namespace vortana
