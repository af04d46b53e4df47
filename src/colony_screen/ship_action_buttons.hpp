// The colony screen's ship actions and training buttons: the fixed list of buttons for a
// selected ship with the rules' refusal as tooltip, the route line and the cargo panel, and a
// colony centre's or village's training status and buttons (the screen shows the queue). Their
// captions are part of the room protocol; their states are refreshed every 0.15 s by the screen's
// frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "engine/node.hpp"
#include "engine/widgets.hpp"

namespace vortana {

class cargo_panel;
class colony_ui;

class ship_action_buttons {
  public:
    static constexpr Color DISABLED_TINT{0.5F, 0.5F, 0.5F, 1.0F};
    static constexpr Color STATUS_ORANGE{1.0F, 0.62F, 0.25F, 1.0F};
    // Below this iron the lasered roles cannot be trained.
    static constexpr double LASER_IRON = 20.0;
    // The technology level the robot soldier needs.
    static constexpr std::int64_t ROBOT_TECHNOLOGY = 4;

    struct ShipEntry {
        NodeHandle<Button> button;
        std::string action;
        std::int64_t ship_id = -1;
    };
    struct TrainingEntry {
        NodeHandle<Button> button;
        std::string role;
        std::int64_t village_id = -1;
        std::int64_t center_id = -1;
    };

    explicit ship_action_buttons(colony_ui& screen) : screen_(&screen) {}

    std::vector<ShipEntry> ship_buttons;
    // World index in view, ":" and the ship id of the last ship whose actions were built.
    std::string last_ship_context;
    std::vector<TrainingEntry> training_buttons;
    NodeHandle<Label> training_status;
    NodeHandle<cargo_panel> cargo;
    NodeHandle<Label> route_line;

    // Forgets every list and reference; the screen's rebuild calls it first.
    void clear();

    // Fills the action column for a selected ship.
    void build_ship_actions(const Dict& ship);
    Button* ship_action_button(std::string text, std::string action, std::int64_t ship_id,
                               std::function<void()> callback);
    void refresh_ship_action_buttons();
    // The fuel depot's refuelling of the active ship.
    void add_depot_refuel();

    void add_training_status();
    void add_training_button(std::string_view role, std::int64_t village_id = -1,
                             std::int64_t center_id = -1);
    void refresh_training_buttons();
    // "%s YETİŞTİR" with the role's name, both translated.
    static std::string training_caption(std::string_view role);

    // Every frame of the shown screen: the cargo panel's clock, and both button lists when
    // the screen's 0.15 s clock is `due`.
    void frame(double dt, bool due);

    // The flight home of the active ship, as the planner quotes it.
    Dict home_quote() const;
    // The flight to the planner's target world, which the route line names.
    Dict planner_quote() const;
    // The flight planner's time text: "%d dk %02d sn", the seconds rounded up.
    static std::string time_text(double seconds);

  private:
    void return_home();
    void refresh_entry(const ShipEntry& entry, const std::vector<std::int64_t>& people) const;
    colony_ui* screen_;
};

}  // namespace vortana
