// The desktop audio backend: a small software mixer (voices with volume and pitch, resampled to
// the device rate) fed to SDL2's audio device, or driven by the frame time when none opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio.hpp"

namespace vortana {

// Mixes voices into interleaved stereo 16-bit frames. Not thread-safe by itself.
class SoftwareMixer {
  public:
    explicit SoftwareMixer(int output_rate);

    int output_rate() const { return output_rate_; }
    // The clip must hold frames; volume and pitch are already clamped.
    void add(int voice, const AudioClip& clip, double volume_db, double pitch);
    void remove(int voice);
    bool contains(int voice) const { return voices_.contains(voice); }
    void set_volume_db(int voice, double volume_db);
    void set_pitch(int voice, double pitch);
    // Seconds into the voice's clip; 0 for an unknown voice.
    double position(int voice) const;

    // Overwrites out (stereo frames) with the mix and moves the voices on. A voice that runs
    // out stays known, silent, until take_ended() hands it over.
    void mix(std::span<std::int16_t> out);
    std::vector<int> take_ended();
    // Some voice still has frames to play.
    bool sounding() const;

  private:
    struct Voice {
        AudioClip clip;
        double gain = 1.0;
        double pitch = 1.0;
        double frame = 0.0;  // position in clip frames
        bool ended = false;
    };
    int output_rate_;
    std::map<int, Voice> voices_;
    std::vector<float> accumulator_;
};

class SdlAudioBackend : public AudioBackend {
  public:
    static constexpr int OUTPUT_RATE = 48000;

    // Opens the default audio device; without one, playback follows advance() in silence.
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    int play(const AudioClip& clip, double volume_db, double pitch) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    // With a device, only reports the voices the device played to their end.
    void advance(double seconds) override;

    bool has_device() const { return device_ != 0; }
    double position(int voice) const;

  private:
    static void callback(void* self, std::uint8_t* stream, int length);

    mutable std::mutex mutex_;
    SoftwareMixer mixer_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    int next_id_ = 1;
    double pending_frames_ = 0.0;  // fraction of a frame carried between advances
};

}  // namespace vortana
