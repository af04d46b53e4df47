#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/files.hpp"
#include "engine/audio.hpp"

using namespace vortana;

namespace {

std::string data_file(const char* name) {
    return std::string(VORTANA_TEST_DATA) + "/" + name;
}

}  // namespace

// The fixture is half a second of stereo sine at 22050 Hz, 48 kbit/s.
TEST(AudioMp3Test, DecodesFixtureWithItsFormatAndLength) {
    ASSERT_TRUE(AudioClip::mp3_available());
    const AudioClipResult r = AudioClip::load_mp3(data_file("sine_stereo_22050.mp3"));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.clip.sample_rate(), 22050);
    EXPECT_EQ(r.clip.channels(), 2);
    // The encoder pads the start and end by up to a couple of frames.
    EXPECT_NEAR(r.clip.duration(), 0.5, 0.12);
    // Not silence: the sine survives the round trip.
    int peak = 0;
    for (const std::int16_t s : r.clip.samples())
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 4000);
}

TEST(AudioMp3Test, DamagedOrMissingDataIsAnError) {
    const std::optional<std::string> good = read_file(data_file("sine_stereo_22050.mp3"));
    ASSERT_TRUE(good);
    const std::string garbage(4096, '\x5a');
    for (const std::string& bytes : {std::string(), std::string("ID3"), garbage}) {
        const AudioClipResult r = AudioClip::decode_mp3(bytes);
        EXPECT_FALSE(r.ok()) << bytes.size() << " bytes";
        EXPECT_FALSE(r.clip.valid());
    }
    const AudioClipResult missing = AudioClip::load_mp3(data_file("no_such.mp3"));
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("no_such.mp3"), std::string::npos);
}
