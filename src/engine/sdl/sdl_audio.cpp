/*
 * Mixes playing clips into 16-bit stereo and delivers them through SDL, or runs them silently
 * against frame time when no device opens. SDL's audio thread pulls the mix through callback(),
 * while the other calls change voices from outside, so mutex_ guards the mixer on both sides. A
 * voice that runs out is only flagged by mix(); advance() later removes it and emits
 * voice_finished. advance() must therefore be called regularly even when a device is playing.
 */
#include "engine/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vortana {

// At least 1, because mix() divides by this rate.
SoftwareMixer::SoftwareMixer(int output_rate) : output_rate_(std::max(1, output_rate)) {}

void SoftwareMixer::add(int voice, const AudioClip& clip, double volume_db, double pitch) {
    voices_[voice] = Voice{clip, db_to_linear(volume_db), pitch, 0.0, false};
}

void SoftwareMixer::remove(int voice) {
    voices_.erase(voice);
}

void SoftwareMixer::set_volume_db(int voice, double volume_db) {
    if (auto it = voices_.find(voice); it != voices_.end()) {
        it->second.gain = db_to_linear(volume_db);
    }
}

void SoftwareMixer::set_pitch(int voice, double pitch) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.pitch = pitch;
}

double SoftwareMixer::position(int voice) const {
    const auto it = voices_.find(voice);
    if (it == voices_.end()) return 0.0;
    // Divides by the clip's own rate, so the result is time within the clip: at pitch 2 it grows
    // twice as fast as real time.
    return it->second.frame / it->second.clip.sample_rate();
}

void SoftwareMixer::mix(std::span<std::int16_t> out) {
    const std::size_t frames = out.size() / 2;
    // Voices are summed as floats and clamped once at the end, so a loud partial sum can still be
    // brought down by a later voice.
    accumulator_.assign(frames * 2, 0.0f);
    for (auto& [id, v] : voices_) {
        if (v.ended) continue;
        const std::span<const std::int16_t> s = v.clip.samples();
        const std::size_t count = v.clip.frame_count();
        const int channels = v.clip.channels();
        // Resampling and pitch in one step: clip frames per output frame.
        const double step = v.pitch * v.clip.sample_rate() / output_rate_;
        const auto gain = static_cast<float>(v.gain);
        for (std::size_t f = 0; f < frames; ++f) {
            if (v.frame >= static_cast<double>(count)) {
                v.ended = true;
                break;
            }
            const auto i = static_cast<std::size_t>(v.frame);
            const auto t = static_cast<float>(v.frame - static_cast<double>(i));
            // The last frame has no successor and blends with itself, which keeps the read inside
            // the clip.
            const std::size_t j = std::min(i + 1, count - 1);
            for (int c = 0; c < 2; ++c) {
                // A mono clip feeds both outputs from channel 0; channels after the second are not
                // read.
                const auto ch = static_cast<std::size_t>(std::min(c, channels - 1));
                const float a = s[i * static_cast<std::size_t>(channels) + ch];
                const float b = s[j * static_cast<std::size_t>(channels) + ch];
                accumulator_[f * 2 + static_cast<std::size_t>(c)] += gain * (a + (b - a) * t);
            }
            // A 24000 Hz clip at pitch 1 and 48000 Hz output moves by 0.5, so every second output
            // frame lies halfway between two clip frames.
            v.frame += step;
        }
        // Catches a voice that finishes exactly with the buffer, which would otherwise be reported
        // one mix later.
        if (v.frame >= static_cast<double>(count)) v.ended = true;
    }
    for (std::size_t k = 0; k < frames * 2; ++k) {
        out[k] =
            static_cast<std::int16_t>(std::clamp(std::lround(accumulator_[k]), -32768L, 32767L));
    }
    // An odd trailing sample belongs to no stereo frame and would keep its old content.
    if (out.size() % 2 != 0) out.back() = 0;
}

std::vector<int> SoftwareMixer::take_ended() {
    std::vector<int> ended;
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.ended) {
            ended.push_back(it->first);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

bool SoftwareMixer::sounding() const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [](const auto& entry) { return !entry.second.ended; });
}

SdlAudioBackend::SdlAudioBackend() : mixer_(OUTPUT_RATE) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts any other format or rate the device needs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL opens devices paused, so callbacks begin with this call.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    // Closing the device ends the callbacks before mutex_ and mixer_ are destroyed.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::callback(void* self, std::uint8_t* stream, int length) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // SDL gives the length in bytes: 4096 bytes are 2048 samples, or 1024 stereo frames.
    const std::span<std::int16_t> out(reinterpret_cast<std::int16_t*>(stream),
                                      static_cast<std::size_t>(std::max(0, length)) / 2);
    const std::lock_guard lock(backend->mutex_);
    backend->mixer_.mix(out);
}

int SdlAudioBackend::play(const AudioClip& clip, double volume_db, double pitch) {
    // Real ids count up from 1, so -1 stands apart from them as the failure result.
    if (clip.empty()) return -1;
    const std::lock_guard lock(mutex_);
    const int id = next_id_++;
    mixer_.add(id, clip, clamp_volume_db(volume_db), clamp_pitch(pitch));
    return id;
}

void SdlAudioBackend::stop(int voice) {
    const std::lock_guard lock(mutex_);
    mixer_.remove(voice);
}

bool SdlAudioBackend::is_playing(int voice) const {
    const std::lock_guard lock(mutex_);
    // Stays true for a voice that has run out until advance() collects it, so it changes together
    // with the voice_finished report.
    return mixer_.contains(voice);
}

void SdlAudioBackend::set_volume_db(int voice, double volume_db) {
    const std::lock_guard lock(mutex_);
    mixer_.set_volume_db(voice, clamp_volume_db(volume_db));
}

void SdlAudioBackend::set_pitch(int voice, double pitch) {
    const std::lock_guard lock(mutex_);
    mixer_.set_pitch(voice, clamp_pitch(pitch));
}

double SdlAudioBackend::position(int voice) const {
    const std::lock_guard lock(mutex_);
    return mixer_.position(voice);
}

void SdlAudioBackend::advance(double seconds) {
    std::vector<int> ended;
    {
        const std::lock_guard lock(mutex_);
        if (device_ == 0 && seconds > 0.0 && std::isfinite(seconds)) {
            // No device pulls the mix, so the frame time does, into a scratch buffer.
            pending_frames_ += seconds * mixer_.output_rate();
            std::vector<std::int16_t> scratch(2048);
            // A long pause ends with the last voice instead of mixing silence.
            while (pending_frames_ >= 1.0 && mixer_.sounding()) {
                // 1024 stereo frames are what the scratch buffer holds. A step of 0.05 s owes 2400
                // frames and is mixed as 1024, 1024 and 352.
                const double chunk = std::min(pending_frames_, 1024.0);
                const auto n = static_cast<std::size_t>(chunk);
                mixer_.mix(std::span(scratch).first(n * 2));
                pending_frames_ -= static_cast<double>(n);
            }
        }
        // Time left over after the last voice is dropped, or the next voice to start would skip
        // ahead by it.
        if (!mixer_.sounding()) pending_frames_ = 0.0;
        ended = mixer_.take_ended();
    }
    // Emitted without the lock, so a slot may play again.
    for (const int id : ended)
        voice_finished.emit(id);
}

}  // namespace vortana
