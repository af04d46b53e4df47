// The landing view: a second colony map over the whole screen, at screen layer 5, that shows
// the fleet climbing from or coming down onto a world, drawn on a throw-away copy of that world
// (the proxy campaign, never saved nor stepped), with its caption line. Each frame only the
// combat (beams, aircraft, crash effects, tower aims and hulls) is copied in.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/scene_tree.hpp"

namespace vortana {

class campaign;
class colony_art;
class colony_map;
class Label;
class TextureRegistry;

class landing_view : public CanvasLayer {
  public:
    static constexpr int LAYER = 5;
    static constexpr float CAPTION_WIDTH = 600.0F;
    static constexpr float CAPTION_TOP = 24.0F;
    // How far above its pad the map draws a ship at its full height, in unscaled pixels.
    static constexpr double FLEET_LIFT = 360.0;
    // Where the ship and an escort without any pad are drawn.
    static constexpr std::int64_t SHIP_CELL_X = 10, SHIP_CELL_Y = 13;
    static constexpr std::int64_t ESCORT_CELL_X = 13, ESCORT_CELL_Y = 16;

    // The copy of world `index` the view draws: its own colony model restored from the
    // record's data, the ship and every escort on the pad they are drawn over (a field pad
    // where a landing site has none, a new pad when nothing is free). `phase` is the voyage's.
    static std::unique_ptr<campaign> make_proxy(campaign& c, std::int64_t index,
                                                std::string_view phase);

    landing_view(campaign& c, std::int64_t index, std::string_view phase, Point screen,
                 std::shared_ptr<const colony_art> art, TextureRegistry* textures);
    ~landing_view() override;

    std::int64_t world() const { return world_; }
    campaign& proxy() { return *proxy_; }
    colony_map& map() { return *map_; }
    Label& caption() { return *caption_; }

    // The combat of the real target world and the fleet's hulls into the copy.
    void sync(const campaign& c);
    // "%s • İNİŞ %d%%" with the world's name.
    void show_percent(std::int64_t percent);

  private:
    std::int64_t world_;
    std::unique_ptr<campaign> proxy_;
    colony_map* map_ = nullptr;
    Label* caption_ = nullptr;
};

}  // namespace vortana
