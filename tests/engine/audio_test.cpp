/*
 * Builds WAV files byte by byte and checks that the clip code reads, writes or refuses them, then
 * drives playback on a backend with a hand-moved clock. The helpers nest: number fields go into
 * chunks and chunks into a RIFF body, so expected bytes do not depend on the encoder under test.
 * Clips for the playback tests come from make_clip(). Time passes there through advance(), so a
 * test can stop just short of the end of a sound and then step over it without sleeping. Players
 * hold a reference to the backend, which is why each backend is created before its player.
 */
#include "engine/audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/files.hpp"

namespace fs = std::filesystem;

namespace vortana {
namespace {

// Low byte first, as WAV stores numbers. A negative sample is passed as its two's complement, so
// 0xFFFE gives the bytes FE FF, which read back as -2. The braces pick the character-list
// constructor, giving a string of exactly two bytes.
std::string u16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The low half goes first, so 88200 (0x00015888) becomes 88 58 01 00.
std::string u32(std::uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}

// The size field holds the length of the body without its padding. "abc" is stored with size 3 but
// takes 12 bytes: 4 for the id, 4 for the size, 3 for the text and 1 for the pad.
std::string chunk(const std::string& id, const std::string& body) {
    std::string c = id + u32(static_cast<std::uint32_t>(body.size())) + body;
    // RIFF chunks start on even offsets. A reader that forgets this byte looks for the next id one
    // byte too early.
    if (body.size() % 2) c.push_back('\0');
    return c;
}

// Gives the 16-byte PCM layout. The byte rate is derived from rate and block, for example 22050 *
// 4 = 88200, so a case with a wrong block also carries a matching wrong byte rate. With a huge
// rate the product wraps as unsigned arithmetic, which is well defined.
std::string fmt_body(unsigned format, unsigned channels, std::uint32_t rate, unsigned block,
                     unsigned bits) {
    return u16(format) + u16(channels) + u32(rate) + u32(rate * block) + u16(block) + u16(bits);
}

// The RIFF size counts the "WAVE" tag and the chunks but not the 8 bytes before them. With
// FMT_MONO (24 bytes) and a chunk of DATA3 (14 bytes) it is 42, in a file of 50 bytes.
std::string riff(const std::string& chunks) {
    return "RIFF" + u32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// Mono 16-bit PCM at 8000 Hz with the samples 1, -2, 300.
const std::string DATA3 = u16(1) + u16(0xFFFE) + u16(300);
// A block of 2 is one channel times two bytes per sample.
const std::string FMT_MONO = chunk("fmt ", fmt_body(1, 1, 8000, 2, 16));

// Length is given in frames, and multiplying by the channel count keeps the last frame whole. The
// samples all hold 7, since the tests that use this care about length and format rather than
// sound.
AudioClip make_clip(std::size_t frames, int rate, int channels) {
    AudioClipResult r = AudioClip::from_pcm16(
        std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), 7), rate, channels);
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // clip.
    EXPECT_TRUE(r.ok()) << r.error;
    return r.clip;
}

// Gives each test its own directory. The process id and the test name in the path keep tests apart
// when several test processes run at once.
class AudioFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vortana-audio-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed run with the same process id may have left, so checks for absent
        // files start from an empty directory.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(const std::string& name) const { return (root_ / name).string(); }
    fs::path root_;
};

TEST_F(AudioFiles, WavRoundTripKeepsHeaderFieldsAndSamples) {
    // Three stereo frames that include both ends of the 16-bit range, where a sign or clipping
    // mistake would show.
    const std::vector<std::int16_t> samples{0, -1, 32767, -32768, 1234, -4321};
    const AudioClipResult made = AudioClip::from_pcm16(samples, 22050, 2);
    ASSERT_TRUE(made.ok()) << made.error;

    const std::string wav = made.clip.encode_wav();
    // Samples are written in two's complement: -1 is 0xFFFF, -32768 is 0x8000 and -4321 is 65536 -
    // 4321 = 61215.
    const std::string expected =
        riff(chunk("fmt ", fmt_body(1, 2, 22050, 4, 16)) +
             chunk("data", u16(0) + u16(0xFFFF) + u16(0x7FFF) + u16(0x8000) + u16(1234) +
                               u16(static_cast<unsigned>(65536 - 4321))));
    // The header is 12 bytes of RIFF, 24 of fmt and 8 of data header; six samples of two bytes
    // follow. This must hold before the substr() calls below, which throw when they start past the
    // end.
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(wav, expected);
    // 36 is the 44-byte header less the 8 bytes that the RIFF size leaves out.
    EXPECT_EQ(wav.substr(4, 4), u32(36 + 12));  // RIFF size
    EXPECT_EQ(wav.substr(28, 4), u32(88200));   // byte rate
    EXPECT_EQ(wav.substr(40, 4), u32(12));      // data size

    const std::string path = at("clip.wav");
    std::string error;
    ASSERT_TRUE(made.clip.save_wav(path, &error)) << error;
    EXPECT_EQ(read_file(path), wav);
    // A successful save must leave no temporary file beside the target.
    EXPECT_FALSE(file_exists(path + ".tmp"));

    const AudioClipResult back = AudioClip::load_wav(path);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.clip.sample_rate(), 22050);
    EXPECT_EQ(back.clip.channels(), 2);
    EXPECT_EQ(back.clip.frame_count(), 3u);
    // Copying into a vector lets one comparison cover length, channel interleaving and values.
    EXPECT_EQ(std::vector<std::int16_t>(back.clip.samples().begin(), back.clip.samples().end()),
              samples);
}

// Covers failures that come before any sample is read or written: a path that does not exist and a
// clip that was never given a format.
TEST_F(AudioFiles, MissingFileAndFormatlessClipFailWithReasons) {
    const AudioClipResult r = AudioClip::load_wav(at("nowhere.wav"));
    EXPECT_FALSE(r.ok());
    // The message has to name the file, or a log of it would not show which sound failed.
    EXPECT_NE(r.error.find("nowhere.wav"), std::string::npos);
    EXPECT_FALSE(r.clip.valid());

    std::string error;
    EXPECT_FALSE(AudioClip{}.save_wav(at("empty.wav"), &error));
    EXPECT_FALSE(error.empty());
    // A refused save must not leave an empty file that a later load would trip over.
    EXPECT_FALSE(file_exists(at("empty.wav")));
    EXPECT_TRUE(AudioClip{}.encode_wav().empty());
}

TEST(AudioWav, AcceptsFilesOtherWritersProduce) {
    // PCM sub-format GUID of the extensible header.
    const std::string pcm_guid = u16(1) + std::string(
                                              "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA"
                                              "\x00\x38\x9B\x71",
                                              14);
    // The body is 40 bytes: the usual 16, a 2-byte length of 22, and the 22 bytes that length
    // covers (2 + 4 + 16). The sub-format begins with the plain format code 1. Its remaining 14
    // bytes need the explicit length above because the literal contains zero bytes.
    const std::string extensible =
        fmt_body(0xFFFE, 1, 8000, 2, 16) + u16(22) + u16(16) + u32(4) + pcm_guid;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each entry carries the same three samples and differs in its wrapping, so one set of checks
    // fits them all. Together they require a reader that walks the chunks in whatever order they
    // come, skips unknown ones with their padding, and does not insist on the RIFF size matching
    // the file.
    const std::vector<Case> cases{
        {"plain", riff(FMT_MONO + chunk("data", DATA3))},
        {"odd-sized chunk before fmt",
         riff(chunk("LIST", "abc") + FMT_MONO + chunk("data", DATA3))},
        {"data before fmt", riff(chunk("data", DATA3) + FMT_MONO)},
        {"fmt with extra bytes",
         riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16) + u16(0)) + chunk("data", DATA3))},
        {"extensible PCM", riff(chunk("fmt ", extensible) + chunk("data", DATA3))},
        {"RIFF size larger than the file",
         "RIFF" + u32(0xFFFFFFF0u) + "WAVE" + FMT_MONO + chunk("data", DATA3)},
        {"trailing junk after the RIFF", riff(FMT_MONO + chunk("data", DATA3)) + "junk"},
    };
    for (const Case& c : cases) {
        const AudioClipResult r = AudioClip::decode_wav(c.bytes);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
        EXPECT_EQ(r.clip.sample_rate(), 8000) << c.name;
        EXPECT_EQ(r.clip.channels(), 1) << c.name;
        // Stops the test here on a wrong length, since the lines below index up to sample 2.
        ASSERT_EQ(r.clip.frame_count(), 3u) << c.name;
        EXPECT_EQ(r.clip.samples()[1], -2) << c.name;
        EXPECT_EQ(r.clip.samples()[2], 300) << c.name;
    }
}

TEST(AudioWav, RefusesTruncatedForeignAndHostileFiles) {
    const std::string good = riff(FMT_MONO + chunk("data", DATA3));
    // Every cut of a valid file is refused rather than read as a shorter clip.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(AudioClip::decode_wav(good.substr(0, n)).ok()) << "cut at " << n;
    }

    struct Case {
        const char* name;
        std::string bytes;
    };
    // A well-formed chunk of 6 bytes, so that in most cases using it the fmt chunk is what is at
    // fault.
    const std::string data = chunk("data", DATA3);
    // Where it can, a case keeps everything else consistent, so the named fault is what gets it
    // refused. Three channels with a block of 6 fit the 6 data bytes exactly, and two 24-bit
    // samples fill "abcdef". In "partial frame" the fault is the remainder itself: 6 bytes in
    // blocks of 4 leave half a frame.
    const std::vector<Case> cases{
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"float samples",
         riff(chunk("fmt ", fmt_body(3, 1, 8000, 4, 32)) + chunk("data", DATA3 + "xx"))},
        {"8-bit", riff(chunk("fmt ", fmt_body(1, 1, 8000, 1, 8)) + data)},
        {"24-bit", riff(chunk("fmt ", fmt_body(1, 1, 8000, 3, 24)) + chunk("data", "abcdef"))},
        {"no channels", riff(chunk("fmt ", fmt_body(1, 0, 8000, 0, 16)) + data)},
        {"three channels", riff(chunk("fmt ", fmt_body(1, 3, 8000, 6, 16)) + chunk("data", DATA3))},
        {"rate 0", riff(chunk("fmt ", fmt_body(1, 1, 0, 2, 16)) + data)},
        {"absurd rate", riff(chunk("fmt ", fmt_body(1, 1, 0xFFFFFFFFu, 2, 16)) + data)},
        {"wrong block alignment",
         riff(chunk("fmt ", fmt_body(1, 1, 8000, 4, 16)) + chunk("data", "abcd"))},
        {"short fmt", riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16).substr(0, 14)) + data)},
        {"partial frame", riff(chunk("fmt ", fmt_body(1, 2, 8000, 4, 16)) + data)},
        {"no fmt", riff(data)},
        {"no data", riff(FMT_MONO)},
        {"chunk size past the end", riff(FMT_MONO + "data" + u32(0xFFFFFFFFu) + DATA3)},
        {"extensible non-PCM",
         riff(chunk("fmt ", fmt_body(0xFFFE, 1, 8000, 2, 16) + u16(22) + u16(16) + u32(4) + u16(3) +
                                std::string(14, '\0')) +
              data)},
        {"extensible too short", riff(chunk("fmt ", fmt_body(0xFFFE, 1, 8000, 2, 16)) + data)},
    };
    for (const Case& c : cases) {
        const AudioClipResult r = AudioClip::decode_wav(c.bytes);
        EXPECT_FALSE(r.ok()) << c.name;
        // A failed decode must not hand out a half-filled clip to a caller that skips the ok()
        // check.
        EXPECT_FALSE(r.clip.valid()) << c.name;
    }
}

// Duration counts frames, not samples: 44100 stereo frames at 44100 Hz are 88200 samples but last
// 1 second.
TEST(AudioClipTest, PcmClipsKnowTheirDurationAndRefuseBadFormats) {
    EXPECT_DOUBLE_EQ(make_clip(44100, 44100, 2).duration(), 1.0);
    EXPECT_DOUBLE_EQ(make_clip(11025, 22050, 1).duration(), 0.5);
    // A clip with a format and no frames is valid and empty, unlike the default clip below, which
    // has no format and is not valid.
    const AudioClip silent = make_clip(0, 8000, 1);
    EXPECT_TRUE(silent.valid());
    EXPECT_TRUE(silent.empty());
    EXPECT_DOUBLE_EQ(silent.duration(), 0.0);
    // With no samples, the rate can come back from the header alone, so an empty data chunk must
    // decode.
    EXPECT_EQ(AudioClip::decode_wav(silent.encode_wav()).clip.sample_rate(), 8000);

    const AudioClip none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.frame_count(), 0u);
    EXPECT_DOUBLE_EQ(none.duration(), 0.0);

    struct Bad {
        std::size_t samples;
        int rate;
        int channels;
    };
    // The last two entries separate two rules. Six samples divide evenly by three channels, so the
    // channel count is refused; three samples in two channels leave half a frame.
    for (const Bad& b : {Bad{4, 0, 1}, Bad{4, -8000, 1}, Bad{4, AudioClip::MAX_SAMPLE_RATE + 1, 1},
                         Bad{4, 8000, 0}, Bad{6, 8000, 3}, Bad{3, 8000, 2}}) {
        const AudioClipResult r =
            AudioClip::from_pcm16(std::vector<std::int16_t>(b.samples), b.rate, b.channels);
        EXPECT_FALSE(r.ok()) << b.samples << " samples, " << b.rate << " Hz, " << b.channels;
    }
}

TEST(AudioVolume, DecibelsConvertToGain) {
    struct Case {
        double db;
        double linear;
    };
    // Gain is 10^(dB / 20), so 20 dB is a factor of 10 and about 6.02 dB a factor of 2. Each pair
    // is checked both ways.
    for (const Case& c : {Case{0.0, 1.0}, Case{20.0, 10.0}, Case{-20.0, 0.1}, Case{-40.0, 0.01},
                          Case{-6.0205999, 0.5}, Case{6.0205999, 2.0}}) {
        EXPECT_NEAR(db_to_linear(c.db), c.linear, 1e-6) << c.db;
        EXPECT_NEAR(linear_to_db(c.linear), c.db, 1e-5) << c.linear;
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(db_to_linear(-inf), 0.0);
    // NaN becomes silence instead of spreading into the mix.
    EXPECT_EQ(db_to_linear(std::nan("")), 0.0);
    // The formula alone would give 0.0001 here; the exact zero shows that levels this low are cut
    // to silence.
    EXPECT_EQ(db_to_linear(-80.0), 0.0);
    EXPECT_EQ(linear_to_db(0.0), -inf);
    // A negative gain has no logarithm and is treated like zero.
    EXPECT_EQ(linear_to_db(-1.0), -inf);
}

TEST(NullAudio, VoicesPlayStopAndKeepTheirSettings) {
    NullAudioBackend audio;
    const AudioClip clip = make_clip(8000, 8000, 1);
    const int a = audio.play(clip, -6.0, 1.5);
    const int b = audio.play(clip, 0.0, 1.0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(audio.is_playing(a));
    EXPECT_EQ(audio.voice_count(), 2u);
    EXPECT_DOUBLE_EQ(audio.volume_db(a), -6.0);
    EXPECT_DOUBLE_EQ(audio.pitch(a), 1.5);

    // Values out of range are clamped to the backend's limits, not refused, and the getters return
    // the clamped value.
    audio.set_pitch(a, 100.0);
    audio.set_volume_db(a, 99.0);
    EXPECT_DOUBLE_EQ(audio.pitch(a), AudioBackend::MAX_PITCH);
    EXPECT_DOUBLE_EQ(audio.volume_db(a), AudioBackend::MAX_VOLUME_DB);
    audio.set_pitch(a, 0.0);
    EXPECT_DOUBLE_EQ(audio.pitch(a), AudioBackend::MIN_PITCH);
    // NaN compares false with both limits, so a plain clamp would let it through; it has to fall
    // back to normal speed.
    audio.set_pitch(a, std::nan(""));
    EXPECT_DOUBLE_EQ(audio.pitch(a), 1.0);

    audio.stop(a);
    EXPECT_FALSE(audio.is_playing(a));
    EXPECT_TRUE(audio.is_playing(b));
    audio.stop(a);  // already ended
    // Stopping an ended or unknown id must do nothing, so callers may keep an id after its sound
    // is over.
    audio.stop(12345);
    EXPECT_EQ(audio.voice_count(), 1u);
    // Ids are not reused, so a stale id never controls a newer sound.
    const int c = audio.play(clip, 0.0, 1.0);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // A clip without a format and a clip without frames both give -1, as neither has anything to
    // play.
    EXPECT_EQ(audio.play(AudioClip{}, 0.0, 1.0), -1);
    EXPECT_EQ(audio.play(make_clip(0, 8000, 1), 0.0, 1.0), -1);
}

TEST(NullAudio, ClipEndsByItselfAfterItsDurationOverPitch) {
    const AudioClip clip = make_clip(4000, 8000, 2);  // 0.5 s
    for (const double pitch : {1.0, 2.0, 0.5}) {
        NullAudioBackend audio;
        std::vector<int> finished;
        audio.voice_finished.connect([&](int v) { finished.push_back(v); });
        const int v = audio.play(clip, 0.0, pitch);
        // Time on the clock, not in the clip: the 0.5 s clip lasts 0.25 s at pitch 2 and 1 s at
        // pitch 0.5.
        const double length = clip.duration() / pitch;
        audio.advance(length * 0.9);
        EXPECT_TRUE(audio.is_playing(v)) << pitch;
        // The position is measured in clip time, so at nine tenths it is 0.45 s whatever the
        // pitch.
        EXPECT_NEAR(audio.position(v), clip.duration() * 0.9, 1e-9) << pitch;
        EXPECT_TRUE(finished.empty()) << pitch;
        // Goes to 1.1 lengths in total, clear of rounding at the exact end.
        audio.advance(length * 0.2);
        EXPECT_FALSE(audio.is_playing(v)) << pitch;
        EXPECT_EQ(finished, std::vector<int>{v}) << pitch;
        // More time after the end must not report the same voice again.
        audio.advance(1.0);
        EXPECT_EQ(finished.size(), 1u) << pitch;
    }

    // Pitch changed half way: the rest plays twice as fast.
    NullAudioBackend audio;
    // The first 0.25 s plays half the clip. At pitch 2, 0.12 s more reaches 0.49 s of the 0.5 s,
    // and the final 0.01 s would take it to 0.51.
    const int v = audio.play(clip, 0.0, 1.0);
    audio.advance(0.25);
    audio.set_pitch(v, 2.0);
    audio.advance(0.12);
    EXPECT_TRUE(audio.is_playing(v));
    audio.advance(0.01);
    EXPECT_FALSE(audio.is_playing(v));

    // Zero, negative and NaN frame times move nothing.
    const int w = audio.play(clip, 0.0, 1.0);
    audio.advance(0.0);
    audio.advance(-5.0);
    audio.advance(std::nan(""));
    EXPECT_DOUBLE_EQ(audio.position(w), 0.0);
}

TEST(AudioPlayerTest, PlaysRestartsAndReportsTheNaturalEndOnly) {
    NullAudioBackend audio;
    int finished = 0;
    {
        // The inner scope destroys the player while the backend and the counter still exist.
        AudioPlayer player(audio);
        player.finished.connect([&] { ++finished; });
        EXPECT_FALSE(player.play());  // no clip yet
        EXPECT_FALSE(player.playing());

        player.set_clip(make_clip(8000, 8000, 1));  // 1 s
        player.set_volume_db(-12.0);
        // At pitch 2 the 1 s clip takes 0.5 s on the clock.
        player.set_pitch(2.0);
        ASSERT_TRUE(player.play());
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(audio.voice_count(), 1u);

        audio.advance(0.25);
        player.set_volume_db(-3.0);  // reaches the sound already playing
        ASSERT_TRUE(player.play());  // restart cuts the first sound off
        EXPECT_EQ(audio.voice_count(), 1u);
        // Had the first sound survived the restart, its remaining 0.25 s would end within this
        // step.
        audio.advance(0.4);
        EXPECT_TRUE(player.playing());  // 0.4 s into a fresh 0.5 s sound
        audio.advance(0.2);
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(finished, 1);

        player.play();
        player.stop();
        audio.advance(1.0);
        EXPECT_EQ(finished, 1);  // stopped, not finished

        // A looping sound restarts from its own finished signal.
        player.finished.connect([&] { player.play(); });
        // The handler starts a new voice while the backend is still reporting the old one, so the
        // backend must cope with its voices changing during that signal.
        player.play();
        audio.advance(0.6);
        EXPECT_EQ(finished, 2);
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(audio.voice_count(), 1u);
    }
    // Destroying the player silences it and leaves the backend's signal safe to emit.
    EXPECT_EQ(audio.voice_count(), 0u);
    // Ten frames last 1.25 ms, so the next step ends this voice and emits the signal the destroyed
    // player had been listening to.
    audio.play(make_clip(10, 8000, 1), 0.0, 1.0);
    audio.advance(1.0);
    EXPECT_EQ(finished, 2);
}

TEST(AudioPlayerTest, SettingsReachTheBackendVoice) {
    NullAudioBackend audio;
    AudioPlayer player(audio);
    player.set_clip(make_clip(8000, 8000, 1));
    player.set_volume_db(-12.0);
    player.set_pitch(0.75);
    ASSERT_TRUE(player.play());
    // The player's own voice is the only one: the backend's first id.
    ASSERT_EQ(audio.voice_count(), 1u);
    // Reads the voice by number, which relies on a new backend handing out 1 first.
    EXPECT_DOUBLE_EQ(audio.volume_db(1), -12.0);
    EXPECT_DOUBLE_EQ(audio.pitch(1), 0.75);
    // Changes made during playback must reach the running voice without another play().
    player.set_volume_db(-1.5);
    player.set_pitch(1.25);
    EXPECT_DOUBLE_EQ(audio.volume_db(1), -1.5);
    EXPECT_DOUBLE_EQ(audio.pitch(1), 1.25);
    EXPECT_DOUBLE_EQ(player.pitch(), 1.25);
}

}  // namespace
}  // namespace vortana
