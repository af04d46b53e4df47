// The three synthesised laser sounds: a pitch glide with two inharmonic partials and a short
// noise click under a power-law decay, rendered as 44.1 kHz mono 16-bit clips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio.hpp"

namespace vortana {

struct LaserProfile {
    std::string_view name;
    double length;    // seconds
    double start_hz;  // the glide starts here ...
    double end_hz;    // ... and falls toward here
};

class laser_sfx {
  public:
    static constexpr int SAMPLE_RATE = 44100;
    // The shipped profiles, in the order the sound tool writes them.
    static constexpr std::array<LaserProfile, 3> PROFILES{{
        {"ship", 0.28, 1550.0, 90.0},
        {"enemy_ship", 0.34, 1050.0, 90.0},
        {"infantry", 0.22, 2000.0, 230.0},
    }};

    // The named profile; any other name is shaped like "ship" (with noise of its own).
    static const LaserProfile& profile(std::string_view name);
    // Whole samples in the profile's sound.
    static std::size_t sample_count(std::string_view name);
    // The seed of the profile's noise: 8211 plus the FNV-1a hash of the name, so every name,
    // also an unknown one, has its own click and the same one on every run and platform.
    static std::uint64_t noise_seed(std::string_view name);

    // The profile's sound as a 44100 Hz mono 16-bit clip.
    static AudioClip create(std::string_view name);
};

}  // namespace vortana
