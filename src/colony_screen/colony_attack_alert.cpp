/*
 * Runs the attack alert as two countdowns stepped by process(): cooldown_ spaces the sirens, and
 * voice_delay_ times the spoken line after each one. set_locations() switches the alert on and off
 * through locations_ and refreshes the banner. initialize() supplies the label and the players,
 * and until it has run process() does nothing.
 */
#include "colony_screen/colony_attack_alert.hpp"

#include <algorithm>
#include <utility>

#include "colony_screen/colony_alarm.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"

namespace vortana {

colony_attack_alert::colony_attack_alert(AudioBackend& backend, std::string asset_root)
    : Node("colony_attack_alert"), backend_(&backend), asset_root_(std::move(asset_root)) {}

colony_attack_alert::~colony_attack_alert() = default;

std::string colony_attack_alert::alert_path(std::string_view root, std::string_view language) {
    const std::string_view code = language.starts_with("en") ? "en" : "tr";
    return join_path(root, "assets/audio/alerts/colony-attack-" + std::string(code) + ".wav");
}

void colony_attack_alert::initialize(Label& target) {
    label_ = NodeHandle<Label>(&target);
    target.set_color(BANNER_COLOR);
    show_banner();
    // A repeated call keeps the players, so both countdowns and the sound carry on.
    if (siren_) return;
    siren_ = std::make_unique<AudioPlayer>(*backend_);
    siren_->set_clip(colony_alarm::create());
    siren_->set_volume_db(SIREN_VOLUME_DB);
    voice_ = std::make_unique<AudioPlayer>(*backend_);
    voice_->set_volume_db(VOICE_VOLUME_DB);
}

void colony_attack_alert::set_locations(std::vector<std::string> names) {
    locations_ = std::move(names);
    // Only the voice is cancelled. cooldown_ runs on, so an attack that ends and resumes 5 s after
    // a siren waits the remaining 7 s.
    if (locations_.empty()) voice_delay_ = -1.0;
    show_banner();
}

void colony_attack_alert::show_banner() {
    Label* banner = label_.get();
    if (!banner) return;
    banner->set_visible(!locations_.empty());
    if (locations_.empty()) return;
    banner->set_text(banner_text(locations_));
}

std::string colony_attack_alert::banner_text(const std::vector<std::string>& worlds) {
    std::string joined;
    for (const std::string& name : worlds) {
        if (!joined.empty()) joined += " / ";
        joined += name;
    }
    return trf("SALDIRI ALTINDAYIZ! • %s", joined);
}

void colony_attack_alert::process(double dt) {
    if (!siren_) return;
    const double step = std::max(0.0, dt);
    cooldown_ = std::max(0.0, cooldown_ - step);
    if (locations_.empty()) return;
    if (cooldown_ <= 0.0) {
        siren_->play();
        voice_delay_ = VOICE_DELAY;
        cooldown_ = SIREN_INTERVAL;
    }
    // A negative delay means that no voice is pending; dropping below zero speaks once and stays
    // there until the next siren.
    if (voice_delay_ >= 0.0) {
        voice_delay_ -= step;
        if (voice_delay_ < 0.0) speak();
    }
}

void colony_attack_alert::speak() {
    const std::string path =
        alert_path(asset_root_.empty() ? install_dir() : asset_root_, locale());
    voice_->play_file(path);  // without the file the voice stays silent
}

}  // namespace vortana
