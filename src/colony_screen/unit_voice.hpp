// The people's short spoken replies: one voice that plays a clip when people are selected or
// answer an order, in the current language, a new reply cutting off the one before it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/signal.hpp"
#include "engine/audio.hpp"
#include "engine/node.hpp"

namespace vortana {

class colony_model;

class unit_voice : public Node {
  public:
    static constexpr double VOLUME_DB = -9.0;
    // A "select" this soon after the last start, while it still plays, is not heard.
    static constexpr std::int64_t SELECT_GAP_MS = 280;
    static constexpr std::int64_t NEVER_PLAYED_MS = -1000;
    static constexpr std::string_view CLASSES[] = {"worker", "villager", "soldier", "nurse"};
    static constexpr std::string_view EVENTS[] = {"select", "accept", "reject"};
    static constexpr std::string_view LANGUAGES[] = {"tr", "en"};

    // The backend and the clock must outlive this node. An empty asset root means the
    // installation folder, read when the node first enters a tree.
    unit_voice(AudioBackend& backend, const Clock& clock, std::string asset_root = {});
    ~unit_voice() override;

    // "assets/audio/units/<language>-<class>-<event>" with ".mp3" for nurses, else ".wav".
    static std::string clip_path(std::string_view root, std::string_view key);
    // The voice class of a role.
    static std::string_view profile(std::string_view role);
    // "en" for a locale beginning with "en", else "tr".
    static std::string_view language_for(std::string_view locale);

    // The first time only: sets the volume and loads the clips (missing files stay silent).
    void on_enter_tree() override;

    // Plays the reply of a role to an event ("select", "accept", "reject") in the language of
    // the current translation locale; false when it is ignored or has no clip.
    bool respond(std::string_view role, std::string_view event);
    // Answers every unit_reply of the model while this node lives.
    void follow_replies(colony_model& model);
    // The language switch: a reply that is playing stops.
    void language_switched();
    // Calls language_switched on every emission while this node lives (the language
    // service's switch, passed in by the holder).
    void follow_language(Signal<std::string>& changed);

    bool has_clip(std::string_view key) const { return clips_.contains(key); }
    bool playing() const;
    // The key of the clip last started; empty before the first.
    const std::string& current_key() const { return current_key_; }
    std::int64_t last_time() const { return last_time_; }

  private:
    AudioBackend* backend_;
    const Clock* clock_;
    std::string asset_root_;
    bool ready_ = false;
    std::map<std::string, AudioClip, std::less<>> clips_;
    std::unique_ptr<AudioPlayer> player_;
    std::string current_key_;
    std::int64_t last_time_ = NEVER_PLAYED_MS;
};

}  // namespace vortana
