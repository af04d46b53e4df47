// The main scene's warnings while the local campaign's screens are live: the siren and spoken
// warning while any of the player's worlds is under attack, and the spoken and written
// life-support warnings for the world in view, taking turns every 30 s.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "colony_screen/colony_attack_alert.hpp"
#include "engine/audio.hpp"
#include "engine/node.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class game_alarms {
  public:
    static constexpr double SIREN_INTERVAL = colony_attack_alert::SIREN_INTERVAL;
    static constexpr double VOICE_DELAY = colony_attack_alert::VOICE_DELAY;
    static constexpr double SUPPORT_REPEAT = 30.0;
    // The siren keeps a life-support warning back at least this long.
    static constexpr double SIREN_HOLD_BACK = 6.0;
    static constexpr double ALERT_VOLUME_DB = -2.0;
    static constexpr std::string_view RESOURCES[] = {"water", "oxygen"};
    static constexpr std::string_view LANGUAGES[] = {"tr", "en"};

    // The backend must outlive the alarms. An empty asset root means the installation folder.
    // The four life-support clips are loaded here; a missing one stays empty.
    game_alarms(AudioBackend& backend, std::string asset_root);

    // The labels the scene placed; they are shown and hidden from here.
    void set_labels(Label* attack, Label* alert);

    // "assets/audio/<resource>-low-<language>.wav" under the root.
    static std::string support_clip_path(std::string_view root, std::string_view resource,
                                         std::string_view language);

    // One frame with the attacked worlds' names in order; `language` is the language service's.
    void update_attack(double dt, const std::vector<std::string>& worlds,
                       std::string_view language);
    // One frame with the resources short on the world in view, in the campaign's order, and
    // their text; the label shows only while `label_allowed` (the colony screen has its own).
    void update_support(double dt, const std::vector<std::string>& short_resources,
                        const std::string& text, bool label_allowed);

    // The centred panel or a language switch: the life-support voice stops and may speak again
    // at once.
    void stop_support_voice();
    // The end screens and sign-out: the attack line hides, the siren and its voice stop.
    void silence_attack();

    double attack_cooldown = 0.0;
    // Below 0: no spoken attack warning pending.
    double attack_voice_delay = -1.0;
    double alert_cooldown = 0.0;
    std::int64_t alert_cursor = 0;
    std::string spoken_resource;
    // Key: resource + "-" + language.
    std::map<std::string, AudioClip> alert_sounds;

    const AudioPlayer& attack_siren() const { return *siren_; }
    const AudioPlayer& attack_voice() const { return *voice_; }
    const AudioPlayer& alert_voice() const { return *alert_voice_; }

  private:
    void speak_attack(std::string_view language);

    std::string asset_root_;
    std::unique_ptr<AudioPlayer> siren_;
    std::unique_ptr<AudioPlayer> voice_;
    std::unique_ptr<AudioPlayer> alert_voice_;
    NodeHandle<Label> attack_label_;
    NodeHandle<Label> alert_label_;
};

}  // namespace vortana
