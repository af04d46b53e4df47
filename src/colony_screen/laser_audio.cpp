/*
 * Loads the laser sounds on first entering a tree, then plays shots on a fixed pool of voices. A
 * call to fire must pass a per-profile interval check, find a loaded clip and find an idle voice
 * before it starts a sound and records the time. Until the node has entered a tree there are
 * neither clips nor voices, so fire returns false.
 */
#include "colony_screen/laser_audio.hpp"

#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"

namespace vortana {

laser_audio::laser_audio(AudioBackend& backend, const Clock& clock, std::string asset_root)
    : Node("laser_audio"), backend_(&backend), clock_(&clock), asset_root_(std::move(asset_root)) {}

laser_audio::~laser_audio() = default;

std::string laser_audio::sound_path(std::string_view root, std::string_view profile) {
    return join_path(root, "assets/audio/lasers/" + std::string(profile) + ".wav");
}

void laser_audio::on_enter_tree() {
    if (ready_) return;  // a node moved to another tree keeps what it loaded
    ready_ = true;
    const std::string root = asset_root_.empty() ? install_dir() : asset_root_;
    for (const std::string_view profile : PROFILES) {
        const std::string path = sound_path(root, profile);
        // A missing file is an expected silent profile; a damaged one is worth a line.
        if (!file_exists(path)) continue;
        AudioClipResult r = AudioClip::load_wav(path);
        if (!r.ok()) {
            log_warning("laser sound not loaded: " + r.error);
            continue;
        }
        streams_.emplace(std::string(profile), std::move(r.clip));
    }
    for (std::size_t i = 0; i < VOICE_COUNT; ++i) {
        auto voice = std::make_unique<AudioPlayer>(*backend_);
        voice->set_volume_db(VOLUME_DB);
        voices_.push_back(std::move(voice));
    }
}

// The check compares against the last start that succeeded, so a refused shot never lengthens the
// wait. With a start at 1000 ms, calls up to 1074 are refused and 1075 may play. At clock zero an
// unplayed profile passes too, because 0 - (-1000) is well over 75.
bool laser_audio::fire(std::string_view profile) {
    const std::int64_t now = clock_->ticks_msec();
    if (now - last_played(profile) < MIN_INTERVAL_MS) return false;
    const auto stream = streams_.find(profile);
    if (stream == streams_.end()) return false;
    for (const auto& voice : voices_) {
        if (voice->playing()) continue;
        voice->set_clip(stream->second);
        voice->set_pitch(1.0);
        if (!voice->play()) return false;  // an empty clip: nothing to hear
        // Recorded only after play succeeded; recording it earlier would silence the next shot
        // after a failed one.
        last_played_.insert_or_assign(std::string(profile), now);
        return true;
    }
    return false;  // every voice busy: the shot is dropped and its time kept
}

bool laser_audio::loaded(std::string_view profile) const {
    return streams_.find(profile) != streams_.end();
}

std::size_t laser_audio::playing_count() const {
    std::size_t n = 0;
    for (const auto& voice : voices_) {
        if (voice->playing()) ++n;
    }
    return n;
}

std::int64_t laser_audio::last_played(std::string_view profile) const {
    const auto it = last_played_.find(profile);
    return it == last_played_.end() ? NEVER_PLAYED_MS : it->second;
}

}  // namespace vortana
