// Laser shots made audible: loads the pre-rendered laser sounds once and plays them on a small
// pool of voices, each profile at most once per 75 ms, so dense fire cannot flood the mixer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "engine/audio.hpp"
#include "engine/node.hpp"

namespace vortana {

class laser_audio : public Node {
  public:
    static constexpr std::size_t VOICE_COUNT = 6;
    static constexpr double VOLUME_DB = -15.0;
    static constexpr std::int64_t MIN_INTERVAL_MS = 75;
    // A profile never played counts as started this long before the clock's zero.
    static constexpr std::int64_t NEVER_PLAYED_MS = -1000;
    static constexpr std::array<std::string_view, 3> PROFILES{"ship", "enemy_ship", "infantry"};

    // The backend and the clock must outlive this node. An empty asset root means the
    // installation folder, read when the node first enters a tree.
    laser_audio(AudioBackend& backend, const Clock& clock, std::string asset_root = {});
    ~laser_audio() override;

    // "assets/audio/lasers/<profile>.wav" under the root.
    static std::string sound_path(std::string_view root, std::string_view profile);

    // The first time only: loads the three sounds (a missing or unreadable file leaves its
    // profile silent) and makes the voices.
    void on_enter_tree() override;

    // Plays one shot of the profile on the first idle voice. False, with nothing changed, when
    // the profile started less than MIN_INTERVAL_MS ago, has no sound, or every voice is busy.
    bool fire(std::string_view profile);

    bool loaded(std::string_view profile) const;
    std::size_t voice_count() const { return voices_.size(); }
    std::size_t playing_count() const;
    // The monotonic millisecond of the profile's last start; NEVER_PLAYED_MS before the first.
    std::int64_t last_played(std::string_view profile) const;

  private:
    AudioBackend* backend_;
    const Clock* clock_;
    std::string asset_root_;
    bool ready_ = false;
    std::map<std::string, AudioClip, std::less<>> streams_;
    std::vector<std::unique_ptr<AudioPlayer>> voices_;
    std::map<std::string, std::int64_t, std::less<>> last_played_;
};

}  // namespace vortana
