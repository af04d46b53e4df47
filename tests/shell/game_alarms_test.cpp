// The main scene's siren and spoken warnings: the attack timeline, cancelling, the life-support
// rotation, the stop when a shortage ends and the siren's hold-back.
#include "shell/game_alarms.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "colony_screen/colony_attack_alert.hpp"
#include "core/translation.hpp"
#include "engine/audio.hpp"
#include "engine/widgets.hpp"
#include "support/counting_audio.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

using test::CountingBackend;

// Clip lengths in frames. The tests tell clips apart by length alone, since starts_of takes one of
// these numbers, so all seven must stay different from each other.
constexpr std::size_t SIREN = 28665;
constexpr std::size_t ATTACK_TR = 500;
constexpr std::size_t ATTACK_EN = 520;
constexpr std::size_t WATER_TR = 2205;  // 0.1 s each, so the voice ends well within 30 s
constexpr std::size_t WATER_EN = 2300;
constexpr std::size_t OXYGEN_TR = 2400;
constexpr std::size_t OXYGEN_EN = 2500;
constexpr double DT = 0.125;  // exact in binary, so 12 s is a whole number of frames

class GameAlarmsTest : public test::TempFolderTest {
  protected:
    // The base set-up runs first because every path below hangs off root_. The folder must exist
    // before the clips are written into it, and the clips before the alarms under test are built
    // on it.
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(root_ / "assets/audio/alerts");
        write(colony_attack_alert::alert_path(root_.string(), "tr"), ATTACK_TR);
        write(colony_attack_alert::alert_path(root_.string(), "en"), ATTACK_EN);
        write(game_alarms::support_clip_path(root_.string(), "water", "tr"), WATER_TR);
        write(game_alarms::support_clip_path(root_.string(), "water", "en"), WATER_EN);
        write(game_alarms::support_clip_path(root_.string(), "oxygen", "tr"), OXYGEN_TR);
        write(game_alarms::support_clip_path(root_.string(), "oxygen", "en"), OXYGEN_EN);
        alarms = std::make_unique<game_alarms>(backend, root_.string());
        alarms->set_labels(&attack, &alert);
    }
    // One channel, so the vector's length is the clip's frame count. The ASSERT leaves only this
    // helper when a save fails; the calling set-up goes on.
    static void write(const std::string& path, std::size_t frames) {
        const AudioClip clip =
            AudioClip::from_pcm16(std::vector<std::int16_t>(frames, 100), 22050, 1).clip;
        ASSERT_TRUE(clip.save_wav(path));
    }
    // Frames of both alarms, as the frame step runs them.
    void run(double seconds, const std::vector<std::string>& worlds,
             const std::vector<std::string>& short_resources) {
        // Each pass is one frame: 30 s gives 240 frames, the last starting at 29.875 s. The small
        // margin keeps rounding from adding one more.
        for (double t = 0.0; t < seconds - 1e-9; t += DT) {
            // The attack goes before life support, so a siren started in this frame can already
            // hold back a warning due in the same frame.
            alarms->update_attack(DT, worlds, "tr");
            alarms->update_support(DT, short_resources, "KRİTİK", true);
            backend.advance(DT);
            // The clock moves after both alarms, so sounds of the very first frame are stamped
            // 0.0. It carries on over several run calls in one test.
            backend.now += DT;
        }
    }

    ScopedTranslations translations_;
    CountingBackend backend;
    Label attack;
    Label alert;
    // Declared last and so destroyed first, while the backend and labels it was given still exist.
    std::unique_ptr<game_alarms> alarms;
};

TEST_F(GameAlarmsTest, ThirtySecondsOfAttackGiveThreeSirensEachFollowedByTheVoice) {
    // Sirens fall at 0, 12 and 24 s; a fourth would come at 36 s. The third voice, near 24.9 s,
    // still fits in the run.
    run(30.0, {"Mars", "Aster"}, {});
    EXPECT_TRUE(attack.is_visible());
    EXPECT_EQ(attack.text(), "SALDIRI ALTINDAYIZ! • Mars / Aster");
    const std::vector<double> sirens = backend.starts_of(SIREN);
    ASSERT_EQ(sirens.size(), 3U);
    EXPECT_DOUBLE_EQ(sirens[0], 0.0);
    EXPECT_DOUBLE_EQ(sirens[1], 12.0);
    EXPECT_DOUBLE_EQ(sirens[2], 24.0);
    const std::vector<double> voices = backend.starts_of(ATTACK_TR);
    ASSERT_EQ(voices.size(), 3U);
    // The 0.9 s delay is no whole number of frames. The neighbouring frames start at 0.875 and 1.0
    // s, hence a tolerance of one frame.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(voices[i] - sirens[i], 0.9, DT);
    EXPECT_EQ(alarms->attack_voice().clip().frame_count(), ATTACK_TR);
}

TEST_F(GameAlarmsTest, AnAttackEndingHalfASecondAfterTheSirenCancelsTheVoice) {
    run(0.5, {"Kora"}, {});
    // After four frames the 0.9 s delay is still running. A negative value, checked below, means
    // that no voice is pending.
    EXPECT_GE(alarms->attack_voice_delay, 0.0);
    run(3.0, {}, {});
    EXPECT_EQ(backend.starts_of(SIREN).size(), 1U);
    EXPECT_TRUE(backend.starts_of(ATTACK_TR).empty());
    EXPECT_LT(alarms->attack_voice_delay, 0.0);
    EXPECT_FALSE(attack.is_visible());
}

TEST_F(GameAlarmsTest, TheSpokenAttackFollowsTheLanguageAndAMissingClipLeavesTheSirenAlone) {
    alarms->update_attack(DT, {"Mars"}, "en");
    // With the call above this makes nine frames, 1.125 s, enough to pass the voice delay.
    for (int i = 0; i < 8; ++i)
        alarms->update_attack(DT, {"Mars"}, "en");
    EXPECT_EQ(backend.starts_of(ATTACK_EN).size(), 1U);

    std::filesystem::remove_all(root_ / "assets/audio/alerts");
    // Built after the clips are gone and without set_labels, so the attack must also run with no
    // label to write to.
    game_alarms mute(backend, root_.string());
    backend.starts.clear();
    // Ten frames are 1.25 s, so the voice is absent for want of its clip and not because its time
    // has not come.
    for (int i = 0; i < 10; ++i)
        mute.update_attack(DT, {"Mars"}, "tr");
    EXPECT_EQ(backend.starts_of(SIREN).size(), 1U);
    EXPECT_EQ(backend.starts.size(), 1U);
}

TEST_F(GameAlarmsTest, WaterAndOxygenTakeTurnsEveryThirtySecondsInTheCampaignsOrder) {
    // Turns fall at 0, 30 and 60 s: water, oxygen, water. The extra second lets the third one
    // start inside the run.
    run(61.0, {}, {"water", "oxygen"});
    EXPECT_TRUE(alert.is_visible());
    EXPECT_EQ(alert.text(), "KRİTİK");
    const std::vector<double> water = backend.starts_of(WATER_TR);
    const std::vector<double> oxygen = backend.starts_of(OXYGEN_TR);
    ASSERT_EQ(water.size(), 2U);
    ASSERT_EQ(oxygen.size(), 1U);
    EXPECT_DOUBLE_EQ(water[0], 0.0);
    EXPECT_NEAR(oxygen[0], 30.0, DT);
    EXPECT_NEAR(water[1], 60.0, DT);
    for (const auto& s : backend.starts)
        EXPECT_DOUBLE_EQ(s.volume_db, -2.0);

    // English locale: the English clips.
    set_locale("en");
    game_alarms english(backend, root_.string());
    english.update_support(DT, {"oxygen"}, "", true);
    EXPECT_EQ(english.alert_voice().clip().frame_count(), OXYGEN_EN);
}

TEST_F(GameAlarmsTest, AShortageThatEndsStopsItsWarningAtOnceAndTheOtherMayStart) {
    // The backend is never advanced in this test, so even a 0.1 s clip still counts as playing at
    // the next call.
    alarms->update_support(DT, {"water", "oxygen"}, "", true);
    ASSERT_TRUE(alarms->alert_voice().playing());
    EXPECT_EQ(alarms->spoken_resource, "water");
    // Water recovers while its warning is still being spoken.
    alarms->update_support(DT, {"oxygen"}, "", true);
    EXPECT_EQ(alarms->spoken_resource, "oxygen");
    EXPECT_EQ(alarms->alert_voice().clip().frame_count(), OXYGEN_TR);
    // The replacement warning gets a full cooldown of its own, not what was left of water's.
    EXPECT_DOUBLE_EQ(alarms->alert_cooldown, 30.0);
    // No shortage at all: everything starts over.
    alarms->update_support(DT, {}, "", true);
    EXPECT_FALSE(alarms->alert_voice().playing());
    EXPECT_FALSE(alert.is_visible());
    // With the cursor back at 0, the next shortage begins again with the first resource in the
    // list.
    EXPECT_EQ(alarms->alert_cursor, 0);
    EXPECT_TRUE(alarms->spoken_resource.empty());
    // The colony screen shows its own warning, so the label stays hidden over it.
    alarms->update_support(DT, {"water"}, "KRİTİK", false);
    EXPECT_FALSE(alert.is_visible());
}

TEST_F(GameAlarmsTest, TheSirenHoldsBackALifeSupportWarningForSixSeconds) {
    run(DT, {"Mars"}, {"water"});
    // The siren came first in the frame, so the warning waits.
    EXPECT_TRUE(backend.starts_of(WATER_TR).empty());
    EXPECT_GT(alarms->alert_cooldown, 5.0);
    // 48 more frames after the first one, so the last starts at exactly 6.0 s, the moment the
    // hold-back ends.
    run(6.0, {"Mars"}, {"water"});
    const std::vector<double> water = backend.starts_of(WATER_TR);
    ASSERT_EQ(water.size(), 1U);
    EXPECT_NEAR(water[0], 6.0, DT + 1e-9);

    // A siren while a warning is spoken cuts it off.
    game_alarms fresh(backend, root_.string());
    fresh.update_support(DT, {"water"}, "", true);
    ASSERT_TRUE(fresh.alert_voice().playing());
    // The reverse order of run: here the warning is already speaking when the siren starts.
    fresh.update_attack(DT, {"Mars"}, "tr");
    EXPECT_FALSE(fresh.alert_voice().playing());
}

}  // namespace
}  // namespace vortana
