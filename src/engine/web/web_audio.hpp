// The audio backend of web builds: each voice a Web Audio buffer source through a gain node.
// The voices' state and their ends follow the frame time, as the silent backend keeps them, so
// the game sees the same voices finish whether or not the page may play sound yet (browsers
// start audio only after the first click or key).
#pragma once

#include "engine/audio.hpp"

namespace vortana {

class WebAudioBackend final : public AudioBackend {
  public:
    WebAudioBackend();
    ~WebAudioBackend() override;
    WebAudioBackend(const WebAudioBackend&) = delete;
    WebAudioBackend& operator=(const WebAudioBackend&) = delete;

    // Whether the browser has Web Audio at all.
    bool has_device() const { return device_; }

    int play(const AudioClip& clip, double volume_db, double pitch) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override { return voices_.is_playing(voice); }
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    void advance(double seconds) override;

  private:
    NullAudioBackend voices_;
    bool device_ = false;
    Lifetime lifetime_;
};

}  // namespace vortana
