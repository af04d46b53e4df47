// The attack alert: while any colony is under attack, a red banner naming the attacked worlds,
// the siren at once and then every 12 s, and the spoken alert 0.9 s after each siren in the
// current translation locale. The online client feeds it the attacked worlds of every state it
// applies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"
#include "engine/color.hpp"
#include "engine/node.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class colony_attack_alert : public Node {
  public:
    static constexpr double SIREN_VOLUME_DB = -7.0;
    static constexpr double VOICE_VOLUME_DB = -3.0;
    static constexpr double SIREN_INTERVAL = 12.0;
    static constexpr double VOICE_DELAY = 0.9;
    static constexpr Color BANNER_COLOR{1.0F, 0.18F, 0.12F, 1.0F};

    // The backend must outlive the alert. An empty asset root means the installation folder.
    explicit colony_attack_alert(AudioBackend& backend, std::string asset_root = {});
    ~colony_attack_alert() override;

    // "assets/audio/alerts/colony-attack-<en|tr>.wav" under the root: English when the language
    // begins with "en", Turkish for every other.
    static std::string alert_path(std::string_view root, std::string_view language);
    // "SALDIRI ALTINDAYIZ! • A / B" for the worlds under attack.
    static std::string banner_text(const std::vector<std::string>& worlds);

    // Takes the banner (placed by the screen, which owns it), hides it, colours it and makes
    // the siren and voice players. Again later, it only takes the new banner.
    void initialize(Label& target);
    // The attacked worlds' names in order; empty means no attack and cancels a pending voice.
    void set_locations(std::vector<std::string> names);

    void process(double dt) override;

    // Reads for the screen and tests.
    bool initialized() const { return siren_ != nullptr; }
    const std::vector<std::string>& locations() const { return locations_; }
    double cooldown() const { return cooldown_; }
    double voice_delay() const { return voice_delay_; }
    const AudioPlayer* siren() const { return siren_.get(); }
    const AudioPlayer* voice() const { return voice_.get(); }
    Label* label() const { return label_.get(); }

  private:
    void show_banner();
    void speak();

    AudioBackend* backend_;
    std::string asset_root_;
    NodeHandle<Label> label_;
    std::unique_ptr<AudioPlayer> siren_;
    std::unique_ptr<AudioPlayer> voice_;
    std::vector<std::string> locations_;
    double cooldown_ = 0.0;
    double voice_delay_ = -1.0;
};

}  // namespace vortana
