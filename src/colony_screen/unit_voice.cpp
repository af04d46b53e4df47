/*
 * Plays spoken replies for units, one at a time through a single player. Clips are loaded on the
 * first entry to the tree under keys made of language, voice and event. respond() builds the same
 * kind of key from the current locale and the unit's role and looks it up; before that first entry
 * it returns false. follow_replies() and follow_language() tie the node to a model's reply signal
 * and to language changes.
 */
#include "colony_screen/unit_voice.hpp"

#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

namespace {

struct RoleClass {
    std::string_view role;
    std::string_view voice;
};

// Several roles share a voice: a robot answers as a soldier and a native as a villager. A role
// missing from this table takes DEFAULT_CLASS.
constexpr RoleClass ROLE_CLASSES[] = {
    {"nurse", "nurse"},       {"soldier", "soldier"}, {"robot", "soldier"},
    {"villager", "villager"}, {"native", "villager"},
};
constexpr std::string_view DEFAULT_CLASS = "worker";

}  // namespace

unit_voice::unit_voice(AudioBackend& backend, const Clock& clock, std::string asset_root)
    : Node("unit_voice"), backend_(&backend), clock_(&clock), asset_root_(std::move(asset_root)) {}

unit_voice::~unit_voice() = default;

std::string unit_voice::clip_path(std::string_view root, std::string_view key) {
    // The nurse's recordings are MP3, the others WAV.
    const bool nurse = key.find("-nurse-") != std::string_view::npos;
    // "tr-nurse-select" ends in .mp3 and "tr-worker-select" in .wav. The choice must agree with
    // the loader picked in on_enter_tree().
    return join_path(root, "assets/audio/units/" + std::string(key) + (nurse ? ".mp3" : ".wav"));
}

std::string_view unit_voice::profile(std::string_view role) {
    for (const RoleClass& rc : ROLE_CLASSES) {
        if (rc.role == role) return rc.voice;
    }
    return DEFAULT_CLASS;
}

std::string_view unit_voice::language_for(std::string_view locale) {
    // Matches the prefix, so "en_US" gives "en"; any other locale, the empty one included, gives
    // "tr".
    return locale.starts_with("en") ? "en" : "tr";
}

void unit_voice::on_enter_tree() {
    if (ready_) return;  // a node moved to another tree keeps what it loaded
    ready_ = true;
    player_ = std::make_unique<AudioPlayer>(*backend_);
    player_->set_volume_db(VOLUME_DB);
    const std::string root = asset_root_.empty() ? install_dir() : asset_root_;
    for (const std::string_view language : LANGUAGES) {
        for (const std::string_view voice : CLASSES) {
            for (const std::string_view event : EVENTS) {
                std::string key =
                    std::string(language) + "-" + std::string(voice) + "-" + std::string(event);
                const std::string path = clip_path(root, key);
                if (!file_exists(path)) continue;  // a reply without a recording stays silent
                AudioClipResult r =
                    voice == "nurse" ? AudioClip::load_mp3(path) : AudioClip::load_wav(path);
                if (!r.ok()) {
                    log_warning("unit voice not loaded: " + r.error);
                    continue;
                }
                clips_.emplace(std::move(key), std::move(r.clip));
            }
        }
    }
}

bool unit_voice::playing() const {
    return player_ && player_->playing();
}

bool unit_voice::respond(std::string_view role, std::string_view event) {
    if (role.empty() || !player_) return false;
    const std::int64_t now = clock_->ticks_msec();
    // Only a selection is held back, and only while a reply that began less than SELECT_GAP_MS ago
    // still sounds. Other events cut in at once.
    if (event == "select" && playing() && now - last_time_ < SELECT_GAP_MS) return false;
    std::string key = std::string(language_for(locale())) + "-" + std::string(profile(role)) + "-" +
                      std::string(event);
    const auto clip = clips_.find(key);
    // Tested before stop(), so a reply without a clip leaves the current one sounding.
    if (clip == clips_.end()) return false;
    player_->stop();
    player_->set_clip(clip->second);
    player_->set_pitch(1.0);
    last_time_ = now;
    current_key_ = std::move(key);
    return player_->play();
}

void unit_voice::follow_replies(colony_model& model) {
    model.unit_reply.connect(lifetime(), [this](const std::string& role, const std::string& event) {
        respond(role, event);
    });
}

// Cuts off a reply in the old language. Nothing is reloaded: on_enter_tree() goes through all
// LANGUAGES, and respond() reads the locale at each call.
void unit_voice::language_switched() {
    if (player_) player_->stop();
}

void unit_voice::follow_language(Signal<std::string>& changed) {
    changed.connect(lifetime(), [this](const std::string&) { language_switched(); });
}

}  // namespace vortana
