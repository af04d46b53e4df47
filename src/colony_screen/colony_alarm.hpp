// The attack siren, synthesised in memory: a tone sweeping between 300 and 1000 Hz twice a
// second for 1.3 s, with a short rise and fall so that it starts and ends at silence.
#pragma once

#include "engine/audio.hpp"

namespace vortana {

class colony_alarm {
  public:
    static constexpr int SAMPLE_RATE = 22050;
    static constexpr double DURATION = 1.3;
    static constexpr double CENTER_HZ = 650.0;
    static constexpr double SWEEP_HZ = 350.0;
    static constexpr double SWEEPS_PER_SECOND = 2.0;
    static constexpr double RISE = 0.04;
    static constexpr double FALL = 0.08;
    static constexpr double AMPLITUDE = 10000.0;

    // The whole part of SAMPLE_RATE × DURATION.
    static int sample_count();
    // A new mono 16-bit clip; the same samples every call.
    static AudioClip create();
};

}  // namespace vortana
