// The siren clip and the attack alert's timeline: banner, siren, spoken alert and language.
#include "colony_screen/colony_attack_alert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "colony_screen/colony_alarm.hpp"
#include "core/translation.hpp"
#include "engine/audio.hpp"
#include "engine/widgets.hpp"
#include "support/counting_audio.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

TEST(ColonyAlarm, SirenIsOnePointThreeSecondsOfSweepStartingAndEndingInSilence) {
    const AudioClip clip = colony_alarm::create();
    ASSERT_TRUE(clip.valid());
    EXPECT_EQ(clip.sample_rate(), 22050);
    EXPECT_EQ(clip.channels(), 1);
    // 1.3 s × 22050 samples per second = 28665 frames.
    ASSERT_EQ(clip.frame_count(), 28665U);
    // A 44-byte WAV header, then two bytes for each 16-bit mono sample.
    EXPECT_EQ(clip.encode_wav().size(), 44U + 2U * 28665U);
    const auto s = clip.samples();
    EXPECT_EQ(s.front(), 0);
    EXPECT_LE(std::abs(s.back()), 6);
    int peak = 0;
    for (const std::int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 9900);
    EXPECT_LE(peak, 10000);

    // The pitch is near 1000 Hz a quarter sweep in and near 300 Hz three quarters in.
    auto crossings = [&](double from, double to) {
        int n = 0;
        // Starts one sample late so that s[i - 1] still lies inside the window.
        for (auto i = static_cast<std::size_t>(from * 22050) + 1;
             i < static_cast<std::size_t>(to * 22050); ++i)
            if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
        return n;
    };
    // A tone crosses zero twice per cycle, so 1000 Hz over 0.02 s gives about 40 crossings and 300
    // Hz about 12. The windows centre on 0.125 s and 0.375 s, a quarter and three quarters of a
    // 0.5 s sweep.
    EXPECT_NEAR(crossings(0.115, 0.135), 2 * 1000 * 0.02, 4);
    EXPECT_NEAR(crossings(0.365, 0.385), 2 * 300 * 0.02, 4);
    // Made afresh, the same samples.
    const AudioClip again = colony_alarm::create();
    EXPECT_TRUE(std::equal(s.begin(), s.end(), again.samples().begin()));
}

using test::CountingBackend;

// The backend records the length of each clip it starts, so these three lengths must differ: they
// are how the tests tell siren, English and Turkish apart.
constexpr std::size_t SIREN = 28665;
constexpr std::size_t ENGLISH = 300;
constexpr std::size_t TURKISH = 500;
constexpr double DT = 0.05;

class AttackAlertTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(root_ / "assets/audio/alerts");
        // Both voices are on disk before the alert is built.
        write_clip("en", ENGLISH);
        write_clip("tr", TURKISH);
        alert = std::make_unique<colony_attack_alert>(backend, root_.string());
        alert->initialize(banner);
    }
    void write_clip(const std::string& language, std::size_t frames) {
        const AudioClip clip =
            AudioClip::from_pcm16(std::vector<std::int16_t>(frames, 100), 22050, 1).clip;
        ASSERT_TRUE(clip.save_wav(colony_attack_alert::alert_path(root_.string(), language)));
    }
    void run(double seconds) {
        // The small margin absorbs rounding in the summed steps; without it run(0.5) could take
        // eleven steps instead of ten.
        for (double t = 0.0; t < seconds - 1e-9; t += DT) {
            // The clock moves before process, so a siren started in the first step is stamped DT
            // and not 0.
            backend.now += DT;
            alert->process(DT);
            backend.advance(DT);
        }
    }

    // The backend and banner are declared before the alert that uses them, so they are destroyed
    // after it.
    CountingBackend backend;
    Label banner;
    std::unique_ptr<colony_attack_alert> alert;
};

TEST_F(AttackAlertTest, BannerNamesTheWorldsAndHidesWithoutAttack) {
    EXPECT_FALSE(banner.is_visible());
    EXPECT_EQ(banner.color(), colony_attack_alert::BANNER_COLOR);
    alert->set_locations({"Mars", "Aster"});
    EXPECT_TRUE(banner.is_visible());
    EXPECT_EQ(banner.text(), "SALDIRI ALTINDAYIZ! • Mars / Aster");
    alert->set_locations({});
    EXPECT_FALSE(banner.is_visible());
}

TEST_F(AttackAlertTest, SirenAtOnceVoiceAfterTheDelayAndAgainEveryTwelveSeconds) {
    alert->set_locations({"Mars"});
    run(25.0);
    const std::vector<double> sirens = backend.starts_of(SIREN);
    // Sirens fall near 0.05, 12.05 and 24.05 s. The third voice follows at about 24.95 s, just
    // inside the 25 s run.
    ASSERT_EQ(sirens.size(), 3U);
    EXPECT_NEAR(sirens[0], DT, 1e-9);
    EXPECT_NEAR(sirens[1] - sirens[0], 12.0, DT + 1e-9);
    EXPECT_NEAR(sirens[2] - sirens[1], 12.0, DT + 1e-9);
    const std::vector<double> voices = backend.starts_of(TURKISH);
    ASSERT_EQ(voices.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(voices[i] - sirens[i], 0.9, DT + 1e-9);
    for (const auto& s : backend.starts)
        EXPECT_DOUBLE_EQ(s.volume_db, s.frames == SIREN ? -7.0 : -3.0);
}

TEST_F(AttackAlertTest, ARenewedAttackWaitsForTheCooldownAndAnEndCancelsThePendingVoice) {
    alert->set_locations({"Kora"});
    run(0.5);  // the siren sounded; its voice is still pending
    alert->set_locations({});
    run(3.0);
    EXPECT_TRUE(backend.starts_of(TURKISH).empty());
    // A negative delay means that no voice is waiting.
    EXPECT_LT(alert->voice_delay(), 0.0);
    // The cooldown ran on without an attack.
    EXPECT_NEAR(alert->cooldown(), 12.0 - 3.5 + DT, DT + 1e-9);

    alert->set_locations({"Kora"});
    EXPECT_TRUE(banner.is_visible());
    run(5.0);
    // Only 8.5 s have passed in total, so the renewed attack shows its banner but stays silent.
    EXPECT_EQ(backend.starts_of(SIREN).size(), 1U);  // still within 12 s of the first siren
    run(5.0);
    ASSERT_EQ(backend.starts_of(SIREN).size(), 2U);
    EXPECT_NEAR(backend.starts_of(SIREN)[1], 12.0 + DT, DT + 1e-9);
    // This voice belongs to the second siren; the first one's was cancelled.
    EXPECT_EQ(backend.starts_of(TURKISH).size(), 1U);
}

TEST_F(AttackAlertTest, TheSpokenAlertFollowsTheLanguage) {
    struct Case {
        const char* language;
        std::size_t frames;
    };
    // Any locale of English, with or without a region, gets the English clip. Other languages and
    // an empty one get the Turkish clip.
    for (const Case k : {Case{"en", ENGLISH}, Case{"en_US", ENGLISH}, Case{"tr", TURKISH},
                         Case{"de", TURKISH}, Case{"", TURKISH}}) {
        SCOPED_TRACE(k.language);
        // A fresh backend for each case keeps the start count from carrying over.
        CountingBackend own;
        colony_attack_alert speaker(own, root_.string());
        Label label;
        speaker.initialize(label);
        const ScopedLocale language(k.language);
        speaker.set_locations({"Mars"});
        // Twenty steps make 1 s: past the 0.9 s voice delay and far short of the next siren.
        for (int i = 0; i < 20; ++i)
            speaker.process(DT);
        ASSERT_EQ(own.starts.size(), 2U);
        EXPECT_EQ(own.starts[1].frames, k.frames);
    }
}

TEST_F(AttackAlertTest, AMissingVoiceLeavesSirenAndBannerAndNothingRunsBeforeInitialize) {
    CountingBackend own;
    // The siren is generated in code, so a folder without clips costs only the voice.
    colony_attack_alert silent(own, (root_ / "nowhere").string());
    silent.set_locations({"Vesper"});
    silent.process(1.0);
    EXPECT_TRUE(own.starts.empty());  // not initialized yet
    EXPECT_FALSE(silent.initialized());

    Label label;
    silent.initialize(label);
    EXPECT_TRUE(label.is_visible());  // the attack given before is shown at once
    // 1.5 s is well past the voice delay, so a voice that could play would have started.
    for (int i = 0; i < 30; ++i)
        silent.process(DT);
    ASSERT_EQ(own.starts.size(), 1U);
    EXPECT_EQ(own.starts[0].frames, SIREN);
    EXPECT_FALSE(silent.voice()->playing());
    EXPECT_EQ(label.text(), "SALDIRI ALTINDAYIZ! • Vesper");
}

}  // namespace
}  // namespace vortana
