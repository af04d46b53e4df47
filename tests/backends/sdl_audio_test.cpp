#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdl/sdl_audio.hpp"

using namespace vortana;

namespace {

// Silent, headless playback unless the caller chose a driver (test discovery cannot pass a
// second variable beside the video driver).
const bool audio_driver_chosen = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

AudioClip constant_clip(std::int16_t value, std::size_t frames, int rate, int channels) {
    std::vector<std::int16_t> s(frames * static_cast<std::size_t>(channels), value);
    if (channels == 2) {
        for (std::size_t i = 1; i < s.size(); i += 2)
            s[i] = static_cast<std::int16_t>(-value);
    }
    return AudioClip::from_pcm16(std::move(s), rate, channels).clip;
}

}  // namespace

TEST(SdlAudioMixerTest, GainChannelsAndMixingSum) {
    SoftwareMixer m(1000);
    m.add(1, constant_clip(1000, 100, 1000, 1), 0.0, 1.0);
    m.add(2, constant_clip(2000, 100, 1000, 2), -6.0206, 1.0);  // half gain, right inverted
    std::vector<std::int16_t> out(20);
    m.mix(out);
    for (std::size_t f = 0; f < 10; ++f) {
        EXPECT_NEAR(out[f * 2], 1000 + 1000, 2) << f;      // mono feeds both sides
        EXPECT_NEAR(out[f * 2 + 1], 1000 - 1000, 2) << f;  // stereo keeps its sides apart
    }
    m.set_volume_db(1, -200.0);
    m.remove(2);
    m.mix(out);
    for (const std::int16_t s : out)
        EXPECT_EQ(s, 0);
}

TEST(SdlAudioMixerTest, LoudVoicesClipInsteadOfWrapping) {
    SoftwareMixer m(1000);
    m.add(1, constant_clip(30000, 10, 1000, 1), 0.0, 1.0);
    m.add(2, constant_clip(30000, 10, 1000, 1), 0.0, 1.0);
    std::vector<std::int16_t> out(4);
    m.mix(out);
    EXPECT_EQ(out[0], 32767);
}

// Clip frames consumed per output frame: rate ratio times pitch.
TEST(SdlAudioMixerTest, RateAndPitchSetHowLongAVoiceLasts) {
    struct Case {
        int clip_rate;
        double pitch;
        std::size_t output_frames;  // for a 100-frame clip at output rate 1000
    };
    for (const Case c :
         {Case{1000, 1.0, 100}, Case{1000, 2.0, 50}, Case{500, 1.0, 200}, Case{2000, 0.5, 100}}) {
        SoftwareMixer m(1000);
        m.add(7, constant_clip(100, 100, c.clip_rate, 1), 0.0, c.pitch);
        std::vector<std::int16_t> out((c.output_frames - 1) * 2);
        m.mix(out);
        EXPECT_TRUE(m.take_ended().empty()) << c.clip_rate << " " << c.pitch;
        EXPECT_NE(out.back(), 0);
        std::vector<std::int16_t> rest(8);
        m.mix(rest);
        EXPECT_EQ(m.take_ended(), std::vector<int>{7}) << c.clip_rate << " " << c.pitch;
        EXPECT_FALSE(m.contains(7));
    }
}

// Runs with SDL_AUDIODRIVER=dummy: the device, if it opens, pulls audio in real time; without
// one the frame time drives playback. Either way the clip must end by itself.
TEST(SdlAudioBackendTest, PlaysStopsAndEndsAClipByItself) {
    ASSERT_TRUE(audio_driver_chosen);
    SdlAudioBackend backend;
    const AudioClip clip = constant_clip(1000, 480, 48000, 1);  // 10 ms
    EXPECT_EQ(backend.play(AudioClip(), 0.0, 1.0), -1);

    const int first = backend.play(constant_clip(1000, 48000 * 60, 48000, 1), 0.0, 1.0);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(backend.is_playing(first));
    int finished = 0;
    Lifetime life;
    backend.voice_finished.connect(life, [&](int) { ++finished; });
    backend.stop(first);
    EXPECT_FALSE(backend.is_playing(first));
    backend.advance(0.02);
    EXPECT_EQ(finished, 0);

    const int second = backend.play(clip, 0.0, 1.0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(backend.is_playing(second));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (backend.is_playing(second) && std::chrono::steady_clock::now() < deadline) {
        backend.advance(0.005);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(backend.is_playing(second));
    EXPECT_EQ(finished, 1);
}

TEST(SdlAudioBackendTest, PlayerFinishesThroughTheBackend) {
    SdlAudioBackend backend;
    AudioPlayer player(backend);
    player.set_clip(constant_clip(500, 240, 24000, 2));
    int finished = 0;
    Lifetime life;
    player.finished.connect(life, [&] { ++finished; });
    ASSERT_TRUE(player.play());
    player.set_pitch(2.0);
    player.set_volume_db(-6.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (finished == 0 && std::chrono::steady_clock::now() < deadline) {
        backend.advance(0.005);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.playing());
}

// Without a device the frame time alone moves playback, exactly.
TEST(SdlAudioBackendTest, WithoutADeviceFrameTimeDrivesPlayback) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
        SdlAudioBackend backend;
        ASSERT_FALSE(backend.has_device());
        std::vector<int> finished;
        Lifetime life;
        backend.voice_finished.connect(life, [&](int id) { finished.push_back(id); });
        const int voice = backend.play(constant_clip(1000, 480, 48000, 1), 0.0, 1.0);  // 10 ms
        backend.advance(0.005);
        EXPECT_TRUE(backend.is_playing(voice));
        EXPECT_NEAR(backend.position(voice), 0.005, 1e-4);
        backend.set_pitch(voice, 0.5);
        backend.advance(0.008);  // 4 ms of clip at half speed
        EXPECT_TRUE(backend.is_playing(voice));
        backend.advance(1e9);  // a long pause ends the voice without mixing it all
        EXPECT_FALSE(backend.is_playing(voice));
        EXPECT_EQ(finished, std::vector<int>{voice});
    }
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}
