// The audio facade: 16-bit PCM clips (WAV load and save, clips made in memory), the backend
// interface that plays them on voices, a null backend for the room and tests, and player voices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/signal.hpp"

namespace vortana {

struct AudioClipResult;

// Interleaved signed 16-bit samples with their rate and channel count. Copies share the samples.
class AudioClip {
  public:
    static constexpr int MAX_CHANNELS = 2;
    static constexpr int MAX_SAMPLE_RATE = 384000;

    AudioClip() = default;

    // Samples interleaved by channel (left, right for stereo). Refuses a rate outside
    // 1..MAX_SAMPLE_RATE, a channel count other than 1 or 2, or a partial last frame.
    static AudioClipResult from_pcm16(std::vector<std::int16_t> samples, int sample_rate,
                                      int channels);
    // PCM WAV, 16 bits, mono or stereo, any rate. Other formats and damaged files give an error.
    static AudioClipResult load_wav(const std::string& path);
    static AudioClipResult decode_wav(std::string_view bytes);
    // MPEG audio layers 1-3 through libmpg123, decoded to 16 bits at the stream's own rate.
    // Data without audio frames, or a stream that changes rate or channels, gives an error.
    static bool mp3_available();
    static AudioClipResult load_mp3(const std::string& path);
    static AudioClipResult decode_mp3(std::string_view bytes);

    // A canonical 44-byte-header PCM WAV; empty text for a clip without a format.
    std::string encode_wav() const;
    // Written atomically (path + ".tmp", then renamed); false with a reason on failure.
    bool save_wav(const std::string& path, std::string* error = nullptr) const;

    int sample_rate() const { return sample_rate_; }
    int channels() const { return channels_; }
    // False for a default clip; a valid clip may still hold no frames.
    bool valid() const { return sample_rate_ > 0 && channels_ > 0; }
    bool empty() const { return frame_count() == 0; }
    std::span<const std::int16_t> samples() const;
    std::size_t frame_count() const;
    // Seconds at pitch 1.
    double duration() const;

  private:
    std::shared_ptr<const std::vector<std::int16_t>> samples_;
    int sample_rate_ = 0;
    int channels_ = 0;
};

struct AudioClipResult {
    AudioClip clip;     // a default clip on failure
    std::string error;  // empty on success
    bool ok() const noexcept { return error.empty(); }
};

// Volume conversions. Non-finite or very low decibels are silence; a gain of 0 or less is
// -infinity dB.
double db_to_linear(double db);
double linear_to_db(double linear);

// Plays clips on voices. A voice id is never reused by one backend; -1 means none.
class AudioBackend {
  public:
    static constexpr double MIN_PITCH = 0.01;
    static constexpr double MAX_PITCH = 16.0;
    static constexpr double MAX_VOLUME_DB = 24.0;

    virtual ~AudioBackend() = default;

    // Starts the clip from its beginning on a new voice; -1 for a clip with no frames. Pitch
    // scales speed and length together and is clamped to MIN_PITCH..MAX_PITCH.
    virtual int play(const AudioClip& clip, double volume_db, double pitch) = 0;
    // Ends the voice at once; an ended or unknown voice is left alone. No voice_finished.
    virtual void stop(int voice) = 0;
    virtual bool is_playing(int voice) const = 0;
    virtual void set_volume_db(int voice, double volume_db) = 0;
    virtual void set_pitch(int voice, double pitch) = 0;
    // Moves playback on by the frame time; voices that reach their clip's end finish.
    virtual void advance(double seconds) = 0;

    // A voice reached the end of its clip by itself.
    Signal<int> voice_finished;

    // The clamps every backend applies: NaN pitch is 1, NaN volume is silence.
    static double clamp_pitch(double pitch);
    static double clamp_volume_db(double volume_db);
};

// Keeps the voices' state and moves their position by the injected frame time, without sound.
class NullAudioBackend : public AudioBackend {
  public:
    int play(const AudioClip& clip, double volume_db, double pitch) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    void advance(double seconds) override;

    // Reads for tests and the room; 0 (or -1 for ids) for a voice that is not playing.
    std::size_t voice_count() const { return voices_.size(); }
    double position(int voice) const;  // seconds into the clip
    double volume_db(int voice) const;
    double pitch(int voice) const;

  private:
    struct Voice {
        AudioClip clip;
        double volume_db = 0.0;
        double pitch = 1.0;
        double frame = 0.0;  // position in clip frames
    };
    std::map<int, Voice> voices_;
    int next_id_ = 1;
};

// One voice of a sound source: a clip with its volume and pitch, restarted by play(). The
// backend must outlive the player; destroying the player stops its sound.
class AudioPlayer {
  public:
    explicit AudioPlayer(AudioBackend& backend);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void set_clip(AudioClip clip);
    const AudioClip& clip() const { return clip_; }
    // Changes apply to the sound already playing too.
    void set_volume_db(double volume_db);
    double volume_db() const { return volume_db_; }
    void set_pitch(double pitch);
    double pitch() const { return pitch_; }

    // Starts the clip from its beginning, cutting off what this player was playing. False when
    // there is nothing to play.
    bool play();
    // Plays the WAV file at `path`, read only when it is not the file last loaded; a missing or
    // damaged file leaves the player silent (with a warning) and is tried again next time.
    bool play_file(const std::string& path);
    void stop();
    bool playing() const;

    // The clip played to its end (not after stop() or a restart).
    Signal<> finished;

  private:
    AudioBackend* backend_;
    AudioClip clip_;
    std::string file_;  // the file clip_ came from, if any
    double volume_db_ = 0.0;
    double pitch_ = 1.0;
    int voice_ = -1;
    Lifetime lifetime_;
};

}  // namespace vortana
