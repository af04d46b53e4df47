// The arena's four beeps, synthesised in memory (a falling sine under a linear fade, 22050 Hz
// mono 16-bit), played on one voice so that a new beep cuts off the last.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"

namespace vortana {

class orbit_beeps {
  public:
    static constexpr int SAMPLE_RATE = 22050;
    static constexpr double PEAK = 6000.0;
    struct Beep {
        std::string_view name;
        double f0;        // Hz at the start; the tone ends at 45 % of it
        double duration;  // seconds
    };
    static constexpr std::array<Beep, 4> BEEPS{{
        {"hit", 100.0, 0.15},
        {"boom", 65.0, 0.3},
        {"pickup", 650.0, 0.16},
        {"warning", 300.0, 0.22},
    }};

    // The beep's samples; empty for an unknown name.
    static std::vector<std::int16_t> samples(std::string_view name);

    // The backend must outlive this.
    explicit orbit_beeps(AudioBackend& backend);
    // Plays the beep from its start on the one voice; false for an unknown name.
    bool beep(std::string_view name);
    const AudioPlayer& voice() const { return *voice_; }

  private:
    std::map<std::string, AudioClip, std::less<>> clips_;
    std::unique_ptr<AudioPlayer> voice_;
};

}  // namespace vortana
