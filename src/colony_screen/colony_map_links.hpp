// What joins the colony map to its helpers: the paced laser bolts and their sound, the unit voice
// on every reply and selection, and the touch gestures. It sees the map through the two
// interfaces the helpers draw and pick through, both in screen points.
#pragma once

#include <string>
#include <vector>

#include "colony_screen/laser_bursts.hpp"
#include "colony_screen/mobile_colony_controls.hpp"
#include "core/clock.hpp"
#include "core/signal.hpp"
#include "engine/audio.hpp"

namespace vortana {

class colony_map;
class laser_audio;
class unit_voice;
class MapPainter;

class colony_map_links final : public MapProjection, public TouchMap {
  public:
    // The bolt source of a native sortie ship while it attacks: straight down from the ship.
    static constexpr double SORTIE_ALTITUDE = 65.0;
    static constexpr double SORTIE_MUZZLE = 20.0;  // above the ship's foot
    static constexpr double SORTIE_INTERVAL = 0.35;

    // The map owns its links and outlives them.
    explicit colony_map_links(colony_map& map);
    ~colony_map_links() override;
    colony_map_links(const colony_map_links&) = delete;
    colony_map_links& operator=(const colony_map_links&) = delete;

    // Hosts with sound: the laser sound player and the unit voice join the map as children, and
    // the voice answers the map's selections and every unit reply. The backend and the clock
    // must outlive the map. A second call, or any under server authority, changes nothing.
    void attach_audio(AudioBackend& backend, const Clock& clock, std::string asset_root = {});
    // Touch screens: the gesture layer joins the map as a child, set up on it; once only.
    mobile_colony_controls& attach_touch();

    // The language switch of the language service: a reply that is playing stops. Both need
    // the voice, so they come after attach_audio.
    void language_switched();
    void follow_language(Signal<std::string>& changed);

    // The map's frame step while it is shown with a campaign: the bolts from the model's fire
    // records and an attacking native sortie, and the first new bolt's sound when the map's
    // fire_clock has run down.
    void process(double dt);
    // The map's redraw step: every bolt through the map's painter, in the map's own pixels.
    void draw_lasers(MapPainter& paint) const;

    laser_bursts& lasers() { return lasers_; }
    const laser_bursts& lasers() const { return lasers_; }
    laser_audio* audio() const { return audio_; }
    unit_voice* voice() const { return voice_; }
    mobile_colony_controls* touch() const { return touch_; }

    // Screen points: the map's own pixels plus its position.
    Point project(Vec2 cell_point) const override;
    double scale_factor() const override;
    Control& map_control() override;
    bool has_preview_tap() const override;
    void preview_tap(Point point) override;
    bool placing() const override;
    void hover_at(Point point) override;
    void mouse_button(const MouseButtonEvent& event) override;
    bool has_selection() const override;
    std::vector<Point> own_people_feet() const override;
    void select_box(const Rect& rect, bool additive) override;
    void show_box(Point start, Point point) override;
    void clear_box() override;
    Vec2 world_at(Point point) const override;
    double zoom() const override;
    void set_zoom(double zoom) override;
    Point pan() const override;
    void set_pan(Point pan) override;

  private:
    Point local(Point screen) const;

    colony_map& map_;
    laser_bursts lasers_;
    // Children of the map, which owns them; null until attached.
    laser_audio* audio_ = nullptr;
    unit_voice* voice_ = nullptr;
    mobile_colony_controls* touch_ = nullptr;
};

}  // namespace vortana
