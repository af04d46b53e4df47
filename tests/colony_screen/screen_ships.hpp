// The colony screen at 1280 by 720 over a campaign with ships on the surface (see
// campaign/surface_ships.hpp), for the tests of the ship actions and the cargo panel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "campaign/surface_ships.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "engine/widgets.hpp"

namespace vortana::test {

struct ScreenShips : SurfaceShips {
    colony_ui ui{nullptr, test_clock()};

    // Call after the campaign is arranged (a world switch included).
    void open() {
        ui.set_rect({{0, 0}, {1280, 720}});
        ui.initialize(c);
        ui.layout();
    }
    colony_map& map() { return *ui.map_view; }
    void select_ship(std::int64_t id, std::vector<std::int64_t> ids = {}) {
        map().selected_ship_id = id;
        map().selected_ship_ids = std::move(ids);
        ui.rebuild_actions();
    }
    // The first button under the action column with that caption, enabled or not.
    Button* find(std::string_view caption) const { return find_in(*ui.actions, caption); }
    static Button* find_in(const Node& node, std::string_view caption) {
        for (Node* child : node.children()) {
            if (auto* b = dynamic_cast<Button*>(child); b && b->caption() == caption) return b;
            if (Button* found = find_in(*child, caption)) return found;
        }
        return nullptr;
    }
    // The captions of the action column's own buttons (the cargo panel's left out).
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (Node* child : ui.actions->children())
            if (auto* b = dynamic_cast<Button*>(child)) out.push_back(b->caption());
        return out;
    }
};

}  // namespace vortana::test
