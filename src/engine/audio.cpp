/*
 * Turns WAV or MP3 bytes into immutable 16-bit clips, writes clips back as WAV, and tracks their
 * playback on numbered voices. Both decoders end in from_pcm16(), which checks the format once
 * more and puts the samples in shared storage. A player holds the id of its current voice and
 * passes its calls on to the backend. The null backend moves only when advance() is called; that
 * call drops ended voices and then signals them, which is how a player learns that its clip has
 * finished.
 */
#include "engine/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include <mpg123.h>

#include "core/files.hpp"
#include "core/log.hpp"

namespace vortana {

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Below this the gain is under 1e-4: treated as silence so NaN and -inf land somewhere sane.
constexpr double SILENT_DB = -80.0;

// Reads little-endian: bytes 0x44 0xAC give 0xAC44, or 44100. The casts to unsigned char keep a
// byte of 0x80 or more from being sign-extended into the upper bits. There is no bounds check, so
// callers must have established that `at + 1` lies inside the view.
std::uint16_t read_u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t read_u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(read_u16(b, at)) |
           (static_cast<std::uint32_t>(read_u16(b, at + 2)) << 16);
}

void put_u16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

AudioClipResult failure(std::string error) {
    AudioClipResult r;
    r.error = std::move(error);
    return r;
}

// The tail of the PCM sub-format GUID of WAVE_FORMAT_EXTENSIBLE (after the 16-bit format code).
constexpr unsigned char PCM_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

// The vector is moved into a shared const one, so copying a clip copies a pointer and no holder
// can alter the samples. An empty vector passes the checks and gives a valid clip without frames.
AudioClipResult AudioClip::from_pcm16(std::vector<std::int16_t> samples, int sample_rate,
                                      int channels) {
    if (channels < 1 || channels > MAX_CHANNELS) {
        return failure("unsupported channel count " + std::to_string(channels));
    }
    if (sample_rate < 1 || sample_rate > MAX_SAMPLE_RATE) {
        return failure("unsupported sample rate " + std::to_string(sample_rate));
    }
    // The channel check above has already ruled out a zero divisor. Five samples in stereo are
    // refused, as the last frame would lack its right half.
    if (samples.size() % static_cast<std::size_t>(channels) != 0) {
        return failure("sample count is not a whole number of frames");
    }
    AudioClipResult r;
    r.clip.samples_ = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    r.clip.sample_rate_ = sample_rate;
    r.clip.channels_ = channels;
    return r;
}

AudioClipResult AudioClip::load_wav(const std::string& path) {
    const std::optional<std::string> bytes = read_file(path);
    if (!bytes) return failure("cannot read " + path);
    AudioClipResult r = decode_wav(*bytes);
    if (!r.ok()) r.error += " (" + path + ")";
    return r;
}

AudioClipResult AudioClip::decode_wav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return failure("not a RIFF WAVE file");
    }
    // The RIFF size may only shorten what we read; a larger claim cannot reach past the bytes.
    const std::size_t riff_end =
        std::min<std::size_t>(bytes.size(), std::size_t{8} + read_u32(bytes, 4));

    std::optional<std::string_view> fmt;
    std::optional<std::string_view> data;
    std::size_t at = 12;
    // The condition guarantees a full 8-byte chunk header, which also keeps `riff_end - body`
    // below from wrapping around. The first chunk of each kind wins, unknown chunks are stepped
    // over, and the walk ends once both are found, so damage after that point goes unnoticed.
    while (at + 8 <= riff_end && !(fmt && data)) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = read_u32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (size > riff_end - body) return failure("WAV chunk runs past the end of the file");
        if (id == "fmt " && !fmt) fmt = bytes.substr(body, size);
        if (id == "data" && !data) data = bytes.substr(body, size);
        // A chunk with its body at 20 and a size of 5 puts the next header at 26. The padding may
        // carry `at` one past `riff_end`, which the loop condition handles.
        at = body + size + (size & 1);  // chunks are padded to an even length
    }
    if (!fmt) return failure("WAV file without a format chunk");
    if (!data) return failure("WAV file without a data chunk");
    if (fmt->size() < 16) return failure("WAV format chunk too short");

    std::uint16_t format = read_u16(*fmt, 0);
    const int channels = read_u16(*fmt, 2);
    const std::uint32_t rate = read_u32(*fmt, 4);
    const int block_align = read_u16(*fmt, 12);
    const int bits = read_u16(*fmt, 14);
    // The extensible form carries the real format code in the first two bytes of the sub-format
    // GUID, at offset 24; the other 14 bytes must match the PCM tail. Replacing `format` lets both
    // forms go through the same checks below.
    if (format == FORMAT_EXTENSIBLE) {
        if (fmt->size() < 40) return failure("WAV extensible format chunk too short");
        const std::string_view guid_tail = fmt->substr(26, 14);
        if (!std::equal(
                guid_tail.begin(), guid_tail.end(), std::begin(PCM_GUID_TAIL),
                [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
            return failure("WAV sub-format is not PCM");
        }
        format = read_u16(*fmt, 24);
    }
    if (format != FORMAT_PCM)
        return failure("WAV format " + std::to_string(format) + " is not PCM");
    if (bits != 16) return failure("WAV sample size " + std::to_string(bits) + " bits is not 16");
    if (channels < 1 || channels > MAX_CHANNELS) {
        return failure("unsupported WAV channel count " + std::to_string(channels));
    }
    if (rate < 1 || rate > MAX_SAMPLE_RATE) {
        return failure("unsupported WAV sample rate " + std::to_string(rate));
    }
    // Stereo must give 4 and mono 2. Since `channels` is at least 1 here, a match also means that
    // the modulo below cannot divide by zero.
    if (block_align != channels * 2) return failure("WAV block alignment does not match");
    if (data->size() % static_cast<std::size_t>(block_align) != 0) {
        return failure("WAV data is not a whole number of frames");
    }

    std::vector<std::int16_t> samples(data->size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(read_u16(*data, i * 2));
    }
    return from_pcm16(std::move(samples), static_cast<int>(rate), channels);
}

bool AudioClip::mp3_available() {
    return true;
}

AudioClipResult AudioClip::load_mp3(const std::string& path) {
    const std::optional<std::string> bytes = read_file(path);
    if (!bytes) return failure("cannot read " + path);
    AudioClipResult r = decode_mp3(*bytes);
    if (!r.ok()) r.error += " (" + path + ")";
    return r;
}

AudioClipResult AudioClip::decode_mp3(std::string_view bytes) {
    // Needed by libmpg123 before 1.27; later versions make it a no-op.
    static const int init_result = mpg123_init();
    // The static holds the result of the one initialisation, so if that fails, each later call
    // fails here too.
    if (init_result != MPG123_OK) return failure("MP3 decoder failed to start");
    int err = MPG123_OK;
    // The deleter frees the decoder on each of the early returns below.
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> handle(mpg123_new(nullptr, &err),
                                                                    &mpg123_delete);
    if (!handle) return failure("MP3 decoder failed to start");
    mpg123_handle* mh = handle.get();
    // Errors come back as results; the library would otherwise print them to stderr.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Always 16-bit signed samples, whatever rate and channel layout the stream has.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (std::size_t i = 0; i < rate_count; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open_feed(mh) != MPG123_OK) return failure("MP3 decoder failed to open");
    if (!bytes.empty() && mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size()) != MPG123_OK) {
        return failure("MP3 decoder refused the data");
    }

    std::vector<std::int16_t> samples;
    long rate = 0;
    int channels = 0;
    unsigned char buffer[16384];
    // Each pass drains up to one buffer of decoded bytes. The samples are stored before the return
    // code is judged, because the last read can deliver data together with the code that ends the
    // loop.
    for (;;) {
        std::size_t done = 0;
        const int rc = mpg123_read(mh, buffer, sizeof buffer, &done);
        // This code announces the stream's format. It can come again with the same values, which
        // is accepted; `channels` still at 0 marks the first time.
        if (rc == MPG123_NEW_FORMAT) {
            int encoding = 0;
            long new_rate = 0;
            int new_channels = 0;
            mpg123_getformat(mh, &new_rate, &new_channels, &encoding);
            // A stream that changes format midway cannot be one clip.
            if (channels != 0 && (new_rate != rate || new_channels != channels)) {
                return failure("MP3 stream changes its format");
            }
            rate = new_rate;
            channels = new_channels;
        }
        // `done` counts bytes: 4608 of them append 2304 samples, or 1152 stereo frames. memcpy
        // avoids reading the byte buffer through a pointer to a wider type.
        if (done >= 2) {
            const std::size_t old = samples.size();
            samples.resize(old + done / 2);
            std::memcpy(samples.data() + old, buffer, (done / 2) * 2);
        }
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
        // All bytes were fed at once, so asking for more means the stream is over.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        return failure(std::string("MP3 decoding failed: ") + mpg123_plain_strerror(rc));
    }
    // Testing `channels` here also protects the modulo below from a zero divisor.
    if (channels == 0 || samples.empty()) return failure("no MP3 audio frames found");
    // A cut-off last frame would leave half a stereo frame.
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    return from_pcm16(std::move(samples), static_cast<int>(rate), channels);
}

std::string AudioClip::encode_wav() const {
    if (!valid()) return {};
    const std::span<const std::int16_t> s = samples();
    const std::size_t data_bytes = s.size() * 2;
    // The RIFF size field is 32 bits; a longer clip cannot be written as one WAV.
    if (data_bytes > std::numeric_limits<std::uint32_t>::max() - 36) return {};
    const auto rate = static_cast<std::uint32_t>(sample_rate_);
    const auto block = static_cast<std::uint32_t>(channels_ * 2);
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte chunk header, hence 36 and not 44. One second of
    // 44100 Hz stereo has 176400 data bytes, so this field holds 176436, the byte rate is 176400
    // and the block size 4.
    put_u32(out, static_cast<std::uint32_t>(36 + data_bytes));
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, FORMAT_PCM);
    put_u16(out, static_cast<std::uint32_t>(channels_));
    put_u32(out, rate);
    put_u32(out, rate * block);
    put_u16(out, block);
    put_u16(out, 16);
    out += "data";
    put_u32(out, static_cast<std::uint32_t>(data_bytes));
    for (const std::int16_t v : s)
        put_u16(out, static_cast<std::uint16_t>(v));
    return out;
}

bool AudioClip::save_wav(const std::string& path, std::string* error) const {
    if (!valid()) {
        if (error) *error = "cannot save a clip without a format to " + path;
        return false;
    }
    const std::string wav = encode_wav();
    // A valid clip without frames still encodes to a 44-byte header, so empty text at this point
    // can only mean that the size limit was exceeded.
    if (wav.empty()) {
        if (error) *error = "clip too long for a WAV file: " + path;
        return false;
    }
    return write_file_atomic(path, wav, error);
}

// The span points into the shared storage and does not keep it alive: use it only while some clip
// still holds these samples.
std::span<const std::int16_t> AudioClip::samples() const {
    if (!samples_) return {};
    return *samples_;
}

std::size_t AudioClip::frame_count() const {
    if (!samples_ || channels_ < 1) return 0;
    return samples_->size() / static_cast<std::size_t>(channels_);
}

double AudioClip::duration() const {
    if (sample_rate_ < 1) return 0.0;
    return static_cast<double>(frame_count()) / sample_rate_;
}

// Decibels of amplitude: 20 gives 10, 0 gives 1, -6 gives about 0.501, and -80 or lower gives
// exactly 0.
double db_to_linear(double db) {
    if (std::isnan(db) || db <= SILENT_DB) return 0.0;
    return std::pow(10.0, db / 20.0);
}

double linear_to_db(double linear) {
    if (std::isnan(linear) || linear <= 0.0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(linear);
}

// NaN needs its own case because std::clamp would pass it through. Infinities end at the nearest
// limit.
double AudioBackend::clamp_pitch(double pitch) {
    if (std::isnan(pitch)) return 1.0;
    return std::clamp(pitch, MIN_PITCH, MAX_PITCH);
}

// Only the top is limited: 30 becomes 24, while -infinity stays as it is and db_to_linear() turns
// it into a gain of 0.
double AudioBackend::clamp_volume_db(double volume_db) {
    if (std::isnan(volume_db)) return -std::numeric_limits<double>::infinity();
    return std::min(volume_db, MAX_VOLUME_DB);
}

// A refused clip uses up no id. The voice keeps its own copy of the clip, so the samples last as
// long as the voice does, whatever the caller does with its clip.
int NullAudioBackend::play(const AudioClip& clip, double volume_db, double pitch) {
    if (clip.empty()) return -1;
    const int id = next_id_++;
    voices_[id] = Voice{clip, clamp_volume_db(volume_db), clamp_pitch(pitch), 0.0};
    return id;
}

void NullAudioBackend::stop(int voice) {
    voices_.erase(voice);
}

bool NullAudioBackend::is_playing(int voice) const {
    return voices_.contains(voice);
}

void NullAudioBackend::set_volume_db(int voice, double volume_db) {
    if (auto it = voices_.find(voice); it != voices_.end()) {
        it->second.volume_db = clamp_volume_db(volume_db);
    }
}

void NullAudioBackend::set_pitch(int voice, double pitch) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.pitch = clamp_pitch(pitch);
}

void NullAudioBackend::advance(double seconds) {
    if (!(seconds > 0.0)) return;  // also refuses NaN
    std::vector<int> ended;
    for (auto& [id, v] : voices_) {
        // Position is counted in source frames: half a second at 44100 Hz and pitch 2 adds 44100.
        // A pitch change therefore affects only later steps.
        v.frame += seconds * v.clip.sample_rate() * v.pitch;
        // Ids are collected because erasing here would invalidate the iterator of the running
        // loop. They come out in ascending order, which is also the order of the signals.
        if (v.frame >= static_cast<double>(v.clip.frame_count())) ended.push_back(id);
    }
    // Removed before any slot runs, so a slot that plays again finds a consistent state.
    for (const int id : ended)
        voices_.erase(id);
    for (const int id : ended)
        voice_finished.emit(id);
}

double NullAudioBackend::position(int voice) const {
    const auto it = voices_.find(voice);
    if (it == voices_.end()) return 0.0;
    // The rate cannot be 0, since play() turns away clips without frames. The result is time
    // within the clip, so at pitch 2 it runs twice as fast as the time passed to advance().
    return it->second.frame / it->second.clip.sample_rate();
}

double NullAudioBackend::volume_db(int voice) const {
    const auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0 : it->second.volume_db;
}

double NullAudioBackend::pitch(int voice) const {
    const auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0 : it->second.pitch;
}

AudioPlayer::AudioPlayer(AudioBackend& backend) : backend_(&backend) {
    backend_->voice_finished.connect(lifetime_, [this](int voice) {
        // The backend signals for every player's voices, so each player picks out its own id.
        // `voice_` is reset before `finished` is emitted: a slot may call play() at once, and
        // resetting afterwards would lose the new voice.
        if (voice != voice_ || voice_ < 0) return;
        voice_ = -1;
        finished.emit();
    });
}

AudioPlayer::~AudioPlayer() {
    stop();
}

// A voice already playing goes on with the old clip until the next play() or stop(). Forgetting
// the file makes play_file() load it afresh instead of taking this clip for its contents.
void AudioPlayer::set_clip(AudioClip clip) {
    clip_ = std::move(clip);
    file_.clear();
}

void AudioPlayer::set_volume_db(double volume_db) {
    volume_db_ = AudioBackend::clamp_volume_db(volume_db);
    if (voice_ >= 0) backend_->set_volume_db(voice_, volume_db_);
}

void AudioPlayer::set_pitch(double pitch) {
    pitch_ = AudioBackend::clamp_pitch(pitch);
    if (voice_ >= 0) backend_->set_pitch(voice_, pitch_);
}

// The old voice must be stopped first, while `voice_` still holds its id. If the backend refuses
// the clip, its -1 goes into `voice_` and the player counts as idle.
bool AudioPlayer::play() {
    stop();
    voice_ = backend_->play(clip_, volume_db_, pitch_);
    return voice_ >= 0;
}

bool AudioPlayer::play_file(const std::string& path) {
    if (path != file_) {
        // Dropping the old clip before loading means that a failure leaves both clip and file name
        // empty, so the old sound is not played under the new path and the next call tries the
        // load again.
        set_clip({});
        if (file_exists(path)) {
            AudioClipResult r = AudioClip::load_wav(path);
            if (r.ok()) {
                set_clip(std::move(r.clip));
                // Must follow set_clip(), which clears `file_`.
                file_ = path;
            } else {
                log_warning("sound not loaded: " + path + ": " + r.error);
            }
        }
    }
    return !clip_.empty() && play();
}

// Dropping the id means that a later end-of-voice signal can no longer match this player. Calling
// it again does nothing.
void AudioPlayer::stop() {
    if (voice_ >= 0) backend_->stop(voice_);
    voice_ = -1;
}

bool AudioPlayer::playing() const {
    return voice_ >= 0 && backend_->is_playing(voice_);
}

}  // namespace vortana
