#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colony_screen/laser_audio.hpp"
#include "colony_screen/laser_sfx.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "engine/audio.hpp"
#include "engine/scene_tree.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

std::vector<std::int16_t> samples_of(const AudioClip& clip) {
    return {clip.samples().begin(), clip.samples().end()};
}

// Sign changes in [from, to) seconds: a rough measure of the pitch there.
int crossings(const std::vector<std::int16_t>& s, double from, double to) {
    int n = 0;
    const auto a = static_cast<std::size_t>(from * laser_sfx::SAMPLE_RATE);
    const auto b = static_cast<std::size_t>(to * laser_sfx::SAMPLE_RATE);
    for (std::size_t i = a + 1; i < b; ++i) {
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    }
    return n;
}

TEST(LaserSfx, ProfilesHaveTheirLengthFormatAndASilentStart) {
    struct Case {
        const char* profile;
        std::size_t samples;  // whole part of 44100 x length
    };
    for (const Case c : {Case{"ship", 12348}, Case{"enemy_ship", 14994}, Case{"infantry", 9702}}) {
        SCOPED_TRACE(c.profile);
        const AudioClip clip = laser_sfx::create(c.profile);
        ASSERT_TRUE(clip.valid());
        EXPECT_EQ(clip.sample_rate(), 44100);
        EXPECT_EQ(clip.channels(), 1);
        ASSERT_EQ(clip.frame_count(), c.samples);
        EXPECT_EQ(clip.encode_wav().size(), 44 + 2 * c.samples);
        const std::vector<std::int16_t> s = samples_of(clip);
        EXPECT_EQ(s.front(), 0);  // the attack starts from silence
        const auto peak = *std::max_element(s.begin(), s.end(),
                                            [](int a, int b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(peak), 8000);
        // The decay reaches silence by the end.
        EXPECT_LT(std::abs(s.back()), 2);
        // The glide falls: far more zero crossings early than late.
        EXPECT_GT(crossings(s, 0.03, 0.06), 3 * crossings(s, 0.15, 0.18));
    }
}

TEST(LaserSfx, RenderingIsRepeatableAndProfilesDiffer) {
    EXPECT_EQ(samples_of(laser_sfx::create("infantry")), samples_of(laser_sfx::create("infantry")));
    EXPECT_NE(samples_of(laser_sfx::create("ship")), samples_of(laser_sfx::create("enemy_ship")));
    // Different names give different seeds, so no two profiles share a click.
    EXPECT_NE(laser_sfx::noise_seed("ship"), laser_sfx::noise_seed("infantry"));
}

TEST(LaserSfx, UnknownProfileIsShapedLikeShipWithItsOwnClick) {
    const std::vector<std::int16_t> ship = samples_of(laser_sfx::create("ship"));
    const std::vector<std::int16_t> other = samples_of(laser_sfx::create("plasma"));
    ASSERT_EQ(other.size(), ship.size());
    // The noise click differs in its first milliseconds ...
    EXPECT_FALSE(std::equal(ship.begin(), ship.begin() + 441, other.begin()));
    // ... and once it has died away only the shared tone is left (truncation may differ by 1).
    for (std::size_t i = 6615; i < ship.size(); ++i) {
        ASSERT_LE(std::abs(ship[i] - other[i]), 1) << "sample " << i;
    }
}

class LaserAudio : public test::TempFolderTest {
  protected:
    void write_sound(const std::string& profile) {
        const std::string path = laser_audio::sound_path(root_.string(), profile);
        ASSERT_TRUE(make_dirs(path.substr(0, path.rfind('/'))));
        std::string error;
        ASSERT_TRUE(laser_sfx::create(profile).save_wav(path, &error)) << error;
    }
    // A laser_audio over the temp folder, added to the tree.
    laser_audio& add_audio() {
        return tree_.root().emplace_child<laser_audio>(backend_, clock_, root_.string());
    }
    void advance_ms(std::int64_t ms) { clock_.advance_usec(ms * 1000); }

    NullAudioBackend backend_;
    ManualClock clock_;
    SceneTree tree_;
};

TEST_F(LaserAudio, ProfileRestartsOnlyAfter75Ms) {
    write_sound("infantry");
    write_sound("ship");
    struct Case {
        std::int64_t gap_ms;
        std::size_t sounds;
    };
    for (const Case c : {Case{74, 1}, Case{75, 2}}) {
        SCOPED_TRACE(c.gap_ms);
        laser_audio& audio = add_audio();
        EXPECT_TRUE(audio.fire("infantry"));
        advance_ms(c.gap_ms);
        EXPECT_EQ(audio.fire("infantry"), c.sounds == 2);
        EXPECT_EQ(audio.playing_count(), c.sounds);
        // The limit is per profile.
        EXPECT_TRUE(audio.fire("ship"));
        audio.detach_and_free();
        advance_ms(1000);
    }
}

TEST_F(LaserAudio, VoicesPlayAtMinus15DbAndPitchOne) {
    write_sound("enemy_ship");
    laser_audio& audio = add_audio();
    EXPECT_EQ(audio.voice_count(), 6u);
    ASSERT_TRUE(audio.fire("enemy_ship"));
    ASSERT_EQ(backend_.voice_count(), 1u);
    EXPECT_DOUBLE_EQ(backend_.volume_db(1), -15.0);
    EXPECT_DOUBLE_EQ(backend_.pitch(1), 1.0);
}

TEST_F(LaserAudio, ShotWithAllVoicesBusyIsDroppedAndPlaysOnceOneFrees) {
    write_sound("infantry");  // 0.22 s
    laser_audio& audio = add_audio();
    // At the clock's zero: a profile never played counts as started at -1000 ms.
    ASSERT_TRUE(audio.fire("infantry"));
    backend_.advance(0.1);  // the first voice is ahead of the others
    for (int i = 0; i < 5; ++i) {
        advance_ms(75);
        ASSERT_TRUE(audio.fire("infantry")) << i;
    }
    ASSERT_EQ(audio.playing_count(), 6u);
    ASSERT_EQ(audio.last_played("infantry"), 375);

    advance_ms(75);  // 450 ms
    EXPECT_FALSE(audio.fire("infantry"));
    EXPECT_EQ(audio.last_played("infantry"), 375);  // the dropped shot kept the old time
    EXPECT_EQ(backend_.voice_count(), 6u);

    // 10 ms after the dropped shot the first voice ends; the profile plays at once.
    advance_ms(10);
    backend_.advance(0.125);
    ASSERT_EQ(audio.playing_count(), 5u);
    EXPECT_TRUE(audio.fire("infantry"));
    EXPECT_EQ(audio.playing_count(), 6u);
    EXPECT_EQ(audio.last_played("infantry"), 460);
}

TEST_F(LaserAudio, MissingOrDamagedSoundLeavesItsProfileSilent) {
    write_sound("infantry");
    const std::string damaged = laser_audio::sound_path(root_.string(), "enemy_ship");
    ASSERT_TRUE(write_file_atomic(damaged, "RIFF not really"));
    int warnings = 0;
    const LogSink previous = set_log_sink(
        [&warnings](LogLevel level, std::string_view) { warnings += level == LogLevel::warning; });
    laser_audio& audio = add_audio();
    set_log_sink(previous);
    EXPECT_EQ(warnings, 1);  // the damaged file, not the missing one

    EXPECT_TRUE(audio.loaded("infantry"));
    for (const char* silent : {"ship", "enemy_ship", "plasma"}) {
        SCOPED_TRACE(silent);
        EXPECT_FALSE(audio.loaded(silent));
        EXPECT_FALSE(audio.fire(silent));
        EXPECT_EQ(audio.last_played(silent), laser_audio::NEVER_PLAYED_MS);
    }
    EXPECT_EQ(backend_.voice_count(), 0u);
    EXPECT_TRUE(audio.fire("infantry"));
}

TEST_F(LaserAudio, LoadsOnceWhenFirstAddedFromTheInstallFolder) {
    struct ResetInstallDir {
        ~ResetInstallDir() { set_install_dir_override(std::nullopt); }
    } reset;
    write_sound("ship");
    set_install_dir_override(at("elsewhere"));
    auto made = std::make_unique<laser_audio>(backend_, clock_);
    laser_audio* audio = made.get();
    EXPECT_FALSE(audio->fire("ship"));  // nothing loaded outside a tree
    EXPECT_EQ(audio->voice_count(), 0u);

    // The folder is read on entering, not at construction.
    set_install_dir_override(root_.string());
    tree_.root().add_child(std::move(made));
    EXPECT_TRUE(audio->loaded("ship"));

    // Leaving and entering again keeps what was loaded, even with the file gone.
    ASSERT_TRUE(remove_file(laser_audio::sound_path(root_.string(), "ship")));
    std::unique_ptr<Node> out = tree_.root().remove_child(*audio);
    ASSERT_TRUE(out);
    tree_.root().add_child(std::move(out));
    EXPECT_TRUE(audio->loaded("ship"));
    EXPECT_EQ(audio->voice_count(), 6u);
    EXPECT_TRUE(audio->fire("ship"));
}

}  // namespace
}  // namespace vortana
