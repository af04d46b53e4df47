// The sounds the build makes, read back through the game's own decoders: every voice line the
// colony's people and alarms can play, and the three laser shots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "colony_screen/laser_sfx.hpp"
#include "core/files.hpp"
#include "engine/audio.hpp"

namespace vortana {
namespace {

// An override that is set but empty counts as unset, so the build folder fixed at compile time is
// used then too.
std::string audio_folder() {
    const char* override_root = std::getenv("VORTANA_ASSET_ROOT");
    const std::string root = override_root && *override_root ? override_root : VORTANA_BUILD_DIR;
    return join_path(root, "assets/audio");
}

class GeneratedAudio : public ::testing::Test {
  protected:
    // Without the folder the tests are skipped, not failed. Once it exists, a single file that
    // does not load fails the test that reads it.
    void SetUp() override {
        if (!dir_exists(audio_folder())) GTEST_SKIP() << audio_folder() << " does not exist";
    }

    // The extension picks the decoder. The ASSERT returns from this helper alone, so a caller's
    // loop still tries the files after a broken one. Both duration bounds are exclusive: a clip of
    // exactly 0.2 or 6.0 seconds fails.
    static void expect_spoken_line(const std::string& relative) {
        const std::string path = join_path(audio_folder(), relative);
        const bool mp3 = relative.ends_with(".mp3");
        const AudioClipResult result = mp3 ? AudioClip::load_mp3(path) : AudioClip::load_wav(path);
        ASSERT_TRUE(result.ok()) << relative << ": " << result.error;
        EXPECT_EQ(result.clip.channels(), 1) << relative;
        EXPECT_GT(result.clip.duration(), 0.2) << relative;
        EXPECT_LT(result.clip.duration(), 6.0) << relative;
    }
};

TEST_F(GeneratedAudio, EveryUnitReplyLoads) {
    for (const char* language : {"tr", "en"}) {
        for (const char* voice : {"worker", "villager", "soldier", "nurse"}) {
            for (const char* event : {"select", "accept", "reject"}) {
                // The nurse is the one voice stored as mp3, which gives names such as
                // units/tr-nurse-select.mp3 beside units/tr-worker-select.wav.
                const std::string extension = std::string(voice) == "nurse" ? ".mp3" : ".wav";
                expect_spoken_line(std::string("units/") + language + "-" + voice + "-" + event +
                                   extension);
            }
        }
    }
}

TEST_F(GeneratedAudio, LifeSupportAndAttackWarningsLoad) {
    for (const char* language : {"tr", "en"}) {
        for (const char* resource : {"water", "oxygen"})
            expect_spoken_line(std::string(resource) + "-low-" + language + ".wav");
        expect_spoken_line(std::string("alerts/colony-attack-") + language + ".wav");
    }
}

TEST_F(GeneratedAudio, LaserFilesHoldExactlyTheSynthesisedShots) {
    for (const char* profile : {"ship", "enemy_ship", "infantry"}) {
        const AudioClipResult file = AudioClip::load_wav(
            join_path(audio_folder(), std::string("lasers/") + profile + ".wav"));
        ASSERT_TRUE(file.ok()) << profile << ": " << file.error;
        const AudioClip made = laser_sfx::create(profile);
        ASSERT_EQ(file.clip.sample_rate(), 44100);
        // This has to stop a shorter file, because std::equal below is given no end for the file's
        // samples. The comparison after it is exact, with no tolerance for rounding.
        ASSERT_EQ(file.clip.frame_count(), made.frame_count()) << profile;
        EXPECT_TRUE(
            std::equal(made.samples().begin(), made.samples().end(), file.clip.samples().begin()))
            << profile;
    }
}

}  // namespace
}  // namespace vortana
