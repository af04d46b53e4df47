// The space map: the five worlds with the player's population and ships on each, every
// surface ship, the ship in flight and the ships stranded in space. Its rows only raise view
// requests; switching the view moves nothing and costs no fuel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/signal.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class campaign;
class colony_art;
class sector_chart;
class TextureRegistry;

class space_navigation : public Panel {
  public:
    static constexpr float ROW_HEIGHT = 42.0F;
    static constexpr float CHART_HEIGHT = 180.0F;
    // The panel's share of the screen.
    static constexpr Rect SCREEN_SHARE{{0.55F, 0.08F}, {0.44F, 0.85F}};

    space_navigation();

    std::shared_ptr<campaign> campaign_ref;
    // Handed to each new chart; either may be null (no sky, no planet images).
    colony_art* art = nullptr;
    TextureRegistry* textures = nullptr;

    Signal<int> world_requested;
    Signal<int, std::int64_t> ship_requested;
    Signal<int> remote_requested;
    Signal<> flight_requested;
    Signal<> closed;

    void initialize(std::shared_ptr<campaign> c);
    // Discards every row and the chart and builds them again from the campaign.
    void refresh();
    // Sets the rect to the panel's share of a screen of that size.
    void place_on(Point screen_size);

    // "Mars" below 0, else the world's translated sector name up to " • ".
    static std::string name_for(std::int64_t index);

    Button& action(const std::string& text, std::function<void()> callback, bool disabled);
    Label& label(const std::string& text);

    VBox* column() const { return column_; }
    sector_chart* chart() const { return chart_; }

  private:
    ScrollBox* scroll_ = nullptr;
    VBox* column_ = nullptr;
    sector_chart* chart_ = nullptr;
};

}  // namespace vortana
