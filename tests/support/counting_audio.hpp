// An audio backend for timeline tests: it records every clip started, by its length and volume,
// at the time the test sets in `now`.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/audio.hpp"

namespace vortana::test {

class CountingBackend final : public NullAudioBackend {
  public:
    struct Start {
        double at;
        std::size_t frames;
        double volume_db;
    };
    int play(const AudioClip& clip, double volume_db, double pitch) override {
        starts.push_back({now, clip.frame_count(), volume_db});
        return NullAudioBackend::play(clip, volume_db, pitch);
    }
    // Start times of the clips of one length.
    std::vector<double> starts_of(std::size_t frames) const {
        std::vector<double> out;
        for (const Start& s : starts)
            if (s.frames == frames) out.push_back(s.at);
        return out;
    }
    std::vector<Start> starts;
    double now = 0.0;
};

}  // namespace vortana::test
