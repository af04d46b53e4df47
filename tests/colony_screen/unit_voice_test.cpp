/*
 * Checks how units answer orders aloud. The locale gives a language and the unit's role a voice
 * class; joined with the event they form the key of a clip on disk, such as tr-soldier-select. The
 * fixture writes generated clips into a temporary folder and hands the voice a silent backend and
 * a hand-moved clock, so the timing rules are tested without waiting. The last test looks instead
 * for the voices made by the build, and is skipped when there are none.
 */
#include "colony_screen/unit_voice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/signal.hpp"
#include "core/translation.hpp"
#include "engine/audio.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

// Several roles share a voice: a robot speaks as a soldier, a native as a villager, and the elite,
// pilot and technician as workers, so those roles need no clips of their own.
TEST(UnitVoice, RolesAnswerWithTheirClass) {
    struct Case {
        const char* role;
        const char* voice;
    };
    for (const Case c :
         {Case{"nurse", "nurse"}, Case{"soldier", "soldier"}, Case{"robot", "soldier"},
          Case{"villager", "villager"}, Case{"native", "villager"}, Case{"worker", "worker"},
          Case{"elite", "worker"}, Case{"pilot", "worker"}, Case{"technician", "worker"}}) {
        EXPECT_EQ(unit_voice::profile(c.role), c.voice) << c.role;
    }
}

// Other locales fall to Turkish, the empty one and de included.
TEST(UnitVoice, EnglishOnlyForLocalesBeginningWithEn) {
    struct Case {
        const char* locale;
        const char* language;
    };
    for (const Case c : {Case{"en", "en"}, Case{"en_GB", "en"}, Case{"en-US", "en"},
                         Case{"tr", "tr"}, Case{"de", "tr"}, Case{"", "tr"}}) {
        EXPECT_EQ(unit_voice::language_for(c.locale), c.language) << c.locale;
    }
}

class UnitVoiceTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        // The override replaces the base SetUp, so it is called by hand, and first, because the
        // next line builds on root_.
        test::TempFolderTest::SetUp();
        ASSERT_TRUE(make_dirs(join_path(root_.string(), "assets/audio/units")));
    }
    // A clip under the key, half a second unless told.
    void write_clip(const std::string& key, std::size_t samples = 22050) {
        // 22050 samples at 44100 per second on one channel last 0.5 s; 4410 samples last 0.1 s.
        AudioClipResult r =
            AudioClip::from_pcm16(std::vector<std::int16_t>(samples, 1000), 44100, 1);
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.clip.save_wav(unit_voice::clip_path(root_.string(), key)));
    }
    // The tree owns the voice. It works on the fixture's own backend and clock, so wait_ms() moves
    // the time it sees.
    unit_voice& add_voice() {
        return tree_.root().emplace_child<unit_voice>(backend_, clock_, root_.string());
    }
    // Both must move together: the clock supplies the times that last_time() reports, while the
    // backend decides when a clip has ended. 279 ms is 279000 microseconds for the one and 0.279 s
    // for the other.
    void wait_ms(std::int64_t ms) {
        clock_.advance_usec(ms * 1000);
        backend_.advance(static_cast<double>(ms) / 1000.0);
    }

    ScopedLocale turkish_{"tr"};
    // The backend and the clock are declared before the tree, so they outlive the voice nodes that
    // use them.
    NullAudioBackend backend_;
    ManualClock clock_;
    SceneTree tree_;
};

TEST_F(UnitVoiceTest, SelectWithin280MsOfAPlayingLineIsNotHeard) {
    for (const char* key : {"tr-soldier-select", "tr-soldier-accept"})
        write_clip(key);
    write_clip("tr-worker-select", 4410);  // 0.1 s
    unit_voice& voice = add_voice();
    wait_ms(1000);
    // Starts at 1000 and would sound until 1500, so it is still playing at both 1279 and 1280.
    ASSERT_TRUE(voice.respond("soldier", "select"));
    EXPECT_DOUBLE_EQ(backend_.volume_db(1), -9.0);
    wait_ms(279);
    EXPECT_FALSE(voice.respond("robot", "select"));
    // A refused select leaves the time alone, so the 280 ms count from the last line heard and not
    // from the last attempt.
    EXPECT_EQ(voice.last_time(), 1000);
    wait_ms(1);
    EXPECT_TRUE(voice.respond("robot", "select"));  // 280 ms: heard, cutting the first off
    EXPECT_EQ(voice.last_time(), 1280);

    // An order's answer always cuts in.
    wait_ms(100);
    // Passes at 1380, only 100 ms after the line begun at 1280.
    EXPECT_TRUE(voice.respond("soldier", "accept"));
    EXPECT_EQ(voice.current_key(), "tr-soldier-accept");
    EXPECT_TRUE(voice.playing());

    // Once a line has ended, a select passes at once.
    wait_ms(600);
    ASSERT_TRUE(voice.respond("worker", "select"));
    wait_ms(150);
    ASSERT_FALSE(voice.playing());
    // 150 ms is less than 280, but the 0.1 s clip is over, so the limit does not apply. The time
    // is 1000 + 279 + 1 + 100 + 600 + 150 = 2130.
    EXPECT_TRUE(voice.respond("worker", "select"));
    EXPECT_EQ(voice.last_time(), 2130);
}

TEST_F(UnitVoiceTest, PlaysTheClipOfTheLocaleAndStopsOnALanguageSwitch) {
    for (const char* key : {"tr-villager-reject", "en-villager-reject", "en-worker-accept"}) {
        write_clip(key);
    }
    unit_voice& voice = add_voice();
    Signal<std::string> language_changed;
    voice.follow_language(language_changed);

    ASSERT_TRUE(voice.respond("native", "reject"));
    EXPECT_EQ(voice.current_key(), "tr-villager-reject");
    // No signal is emitted here: the next respond() picks the new language from the locale by
    // itself.
    set_locale("en_GB");
    ASSERT_TRUE(voice.respond("native", "reject"));
    EXPECT_EQ(voice.current_key(), "en-villager-reject");
    ASSERT_TRUE(voice.respond("pilot", "accept"));
    EXPECT_EQ(voice.current_key(), "en-worker-accept");

    // The signal alone silences the line; no time has passed, so the half-second clip could not
    // have ended by itself.
    language_changed.emit("tr");
    EXPECT_FALSE(voice.playing());
}

TEST_F(UnitVoiceTest, AnswersTheColonysReplies) {
    write_clip("tr-soldier-reject");
    colony_model model(clock_);
    {
        // The reference lives only in this block, so it cannot be used once the node has been
        // freed.
        unit_voice& voice = add_voice();
        voice.follow_replies(model);
        model.unit_reply.emit("robot", "reject");
        EXPECT_EQ(voice.current_key(), "tr-soldier-reject");
        EXPECT_TRUE(voice.playing());
        voice.detach_and_free();
    }
    // The step lets the tree drop the detached node, and its backend voice goes with it.
    tree_.step(0.0);
    ASSERT_EQ(backend_.voice_count(), 0U);
    model.unit_reply.emit("robot", "reject");  // the voice is gone: nothing answers
    EXPECT_EQ(backend_.voice_count(), 0U);
}

TEST_F(UnitVoiceTest, MissingClipsAndEmptyRolesStaySilent) {
    write_clip("tr-worker-select");
    // The nurse's lines are MP3.
    std::filesystem::copy_file(VORTANA_SOURCE_DIR "/tests/engine/data/sine_stereo_22050.mp3",
                               unit_voice::clip_path(root_.string(), "tr-nurse-accept"));
    unit_voice& voice = add_voice();
    EXPECT_TRUE(voice.has_clip("tr-worker-select"));
    // Whether an MP3 can be decoded depends on the build, so the expectation follows
    // mp3_available() instead of a fixed answer.
    EXPECT_EQ(voice.has_clip("tr-nurse-accept"), AudioClip::mp3_available());
    // The empty role is refused although a select clip for the worker is on disk.
    EXPECT_FALSE(voice.respond("", "select"));
    EXPECT_FALSE(voice.respond("worker", "accept"));
    EXPECT_FALSE(voice.respond("soldier", "select"));
    // A refused answer starts nothing on the backend. This is checked before the nurse's line,
    // which may start a voice.
    EXPECT_EQ(backend_.voice_count(), 0U);
    EXPECT_EQ(voice.respond("nurse", "accept"), AudioClip::mp3_available());
}

TEST(UnitVoiceAssets, LoadsEveryGeneratedReply) {
    const std::string root = VORTANA_BUILD_DIR;
    if (!dir_exists(join_path(root, "assets/audio/units"))) GTEST_SKIP() << "no generated voices";
    NullAudioBackend backend;
    ManualClock clock;
    SceneTree tree;
    unit_voice& voice = tree.root().emplace_child<unit_voice>(backend, clock, root);
    // Walks the voice's own lists, so a language, class or event added there needs a clip for each
    // new combination.
    for (const std::string_view language : unit_voice::LANGUAGES) {
        for (const std::string_view voice_class : unit_voice::CLASSES) {
            for (const std::string_view event : unit_voice::EVENTS) {
                const std::string key = std::string(language) + "-" + std::string(voice_class) +
                                        "-" + std::string(event);
                EXPECT_TRUE(voice.has_clip(key)) << key;
            }
        }
    }
}

}  // namespace
}  // namespace vortana
