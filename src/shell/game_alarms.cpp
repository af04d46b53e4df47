/*
 * Drives two timed warnings from per-frame calls: a siren followed by a spoken line for attacks,
 * and a life-support voice that goes round the short resources. The countdowns are fields reduced
 * by dt, and three separate players let siren and speech overlap. The siren comes first: when it
 * starts, it cuts the life-support voice off and holds it back.
 */
#include "shell/game_alarms.hpp"

#include <algorithm>
#include <utility>

#include "colony_screen/colony_alarm.hpp"
#include "colony_screen/colony_attack_alert.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"

namespace vortana {

game_alarms::game_alarms(AudioBackend& backend, std::string asset_root)
    : asset_root_(std::move(asset_root)) {
    if (asset_root_.empty()) asset_root_ = install_dir();
    siren_ = std::make_unique<AudioPlayer>(backend);
    siren_->set_clip(colony_alarm::create());
    siren_->set_volume_db(colony_attack_alert::SIREN_VOLUME_DB);
    voice_ = std::make_unique<AudioPlayer>(backend);
    voice_->set_volume_db(colony_attack_alert::VOICE_VOLUME_DB);
    alert_voice_ = std::make_unique<AudioPlayer>(backend);
    alert_voice_->set_volume_db(ALERT_VOLUME_DB);
    for (const std::string_view resource : RESOURCES) {
        for (const std::string_view language : LANGUAGES) {
            // The lookup creates the entry, so a missing or unreadable file still leaves an empty
            // clip, which update_support tests for before playing.
            AudioClip& clip = alert_sounds[std::string(resource) + "-" + std::string(language)];
            const std::string path = support_clip_path(asset_root_, resource, language);
            if (!file_exists(path)) continue;
            AudioClipResult r = AudioClip::load_wav(path);
            if (r.ok()) {
                clip = std::move(r.clip);
            } else {
                log_warning("life-support warning not loaded: " + r.error);
            }
        }
    }
}

std::string game_alarms::support_clip_path(std::string_view root, std::string_view resource,
                                           std::string_view language) {
    return join_path(
        root, "assets/audio/" + std::string(resource) + "-low-" + std::string(language) + ".wav");
}

void game_alarms::set_labels(Label* attack, Label* alert) {
    attack_label_ = NodeHandle<Label>(attack);
    alert_label_ = NodeHandle<Label>(alert);
}

void game_alarms::update_attack(double dt, const std::vector<std::string>& worlds,
                                std::string_view language) {
    attack_cooldown = std::max(0.0, attack_cooldown - dt);
    Label* line = attack_label_.get();
    if (line) line->set_visible(!worlds.empty());
    if (worlds.empty()) {
        // Cancels a spoken line still waiting when the attack ends. The cooldown stays, so a new
        // attack soon after does not restart the siren at once.
        attack_voice_delay = -1.0;
        return;
    }
    if (line) line->set_text(colony_attack_alert::banner_text(worlds));
    if (attack_cooldown <= 0.0) {
        siren_->play();
        attack_voice_delay = VOICE_DELAY;
        attack_cooldown = SIREN_INTERVAL;
        alert_voice_->stop();
        // A longer wait already running is kept: 20 s left stays 20, 2 s left becomes 6.
        alert_cooldown = std::max(alert_cooldown, SIREN_HOLD_BACK);
    }
    // The delay also loses dt in the frame that started the siren. The line is spoken once, on the
    // step below 0, and the negative value then marks that nothing is pending.
    if (attack_voice_delay >= 0.0) {
        attack_voice_delay -= dt;
        if (attack_voice_delay < 0.0) speak_attack(language);
    }
}

void game_alarms::speak_attack(std::string_view language) {
    voice_->play_file(colony_attack_alert::alert_path(asset_root_, language));
}

void game_alarms::update_support(double dt, const std::vector<std::string>& short_resources,
                                 const std::string& text, bool label_allowed) {
    if (Label* label = alert_label_.get()) {
        label->set_text(text);
        label->set_visible(!short_resources.empty() && label_allowed);
    }
    if (short_resources.empty()) {
        alert_voice_->stop();
        alert_cooldown = 0.0;
        alert_cursor = 0;
        spoken_resource.clear();
        return;
    }
    if (!spoken_resource.empty() && std::find(short_resources.begin(), short_resources.end(),
                                              spoken_resource) == short_resources.end()) {
        // That shortage is over: its warning stops mid-word.
        alert_voice_->stop();
        alert_cooldown = 0.0;
        spoken_resource.clear();
    }
    alert_cooldown = std::max(0.0, alert_cooldown - dt);
    if (alert_cooldown > 0.0 || alert_voice_->playing()) return;
    const auto count = static_cast<std::int64_t>(short_resources.size());
    // The cursor grows past the list and is wrapped by the current count, so the list may change
    // length between frames: cursor 3 picks index 1 of two resources and index 0 of one. The count
    // is not 0 here, as the empty list has returned above.
    spoken_resource = short_resources[static_cast<std::size_t>(alert_cursor % count)];
    ++alert_cursor;
    const std::string language = locale().starts_with("en") ? "en" : "tr";
    const auto clip = alert_sounds.find(spoken_resource + "-" + language);
    if (clip != alert_sounds.end() && !clip->second.empty()) {
        alert_voice_->set_clip(clip->second);
        alert_voice_->play();
    }
    // Set even when no clip could be played, so a missing recording uses up its turn instead of
    // passing to the next resource in the following frame.
    alert_cooldown = SUPPORT_REPEAT;
}

void game_alarms::stop_support_voice() {
    // The cursor is kept, so the next warning goes on with the following resource.
    alert_voice_->stop();
    alert_cooldown = 0.0;
}

void game_alarms::silence_attack() {
    if (Label* line = attack_label_.get()) line->set_visible(false);
    siren_->stop();
    voice_->stop();
}

}  // namespace vortana
