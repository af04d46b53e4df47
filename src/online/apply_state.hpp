// A decoded team view applied to the client's mirror of its campaign, in one fixed order: the
// viewed world's model (whole on the first state or a planet change, list by list otherwise),
// stock, ships, levels, ranking and laser effects, then the game screen brought up to date.
// The client keeps no simulation of its own; the room's view overwrites it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class ClientScreen;
class online_campaign;
class online_score_view;

// What the client keeps from one state to the next.
struct AppliedState {
    static constexpr std::int64_t NO_PLANET = -99;
    // A departure is drawn for its first seconds of flight.
    static constexpr double DEPARTURE_SECONDS = 4.0;
    // A warp overlay opens for a flight that arrives within this many seconds.
    static constexpr double WARP_LEAD_SECONDS = 3.0;
    // The map is centred on a new planet this many frames after its first state.
    static constexpr int CENTER_DELAY_FRAMES = 2;

    Dict snapshot;  // the last view applied; empty before the first
    std::int64_t selected_planet = NO_PLANET;
    bool started = false;
    bool summary_shown = false;
    std::int64_t warp_group = -1;
    std::set<std::string> warp_shown;  // flight groups that had an overlay, as text
    Array departures;                  // the last OnlineDeparture list

    struct Centering {
        std::int64_t planet = -1;
        Vec2 cell;
        int frames = CENTER_DELAY_FRAMES;
    };
    std::optional<Centering> centering;
};

// Where the view goes.
struct StateTarget {
    online_campaign* campaign = nullptr;
    online_score_view* ledger = nullptr;
    std::string room_code;
    // The game screen in use, null before the first state.
    ClientScreen* screen = nullptr;
    // Builds the game screen with the first state and returns it.
    std::function<ClientScreen*()> build_game;
    // Names each step as it begins (and the costly rebuilds when they run), for tests.
    std::function<void(std::string_view step)> probe;
};

// Applies one view; false (and nothing changed) for a view no room sends: not a map, or a
// planet or home outside the sector.
bool apply_state(AppliedState& held, StateTarget& target, const Dict& view);

// The room's ranking record read back, numbers of any type.
struct OwnershipSummary;
OwnershipSummary ranking_of(const Dict& ranking);

// The text the client shows of a room's text: every "→" replaced by ":".
std::string room_text(std::string_view text);

// Runs a pending re-centring once its frames have passed, if that planet is still viewed.
void step_centering(AppliedState& held, ClientScreen* screen);

}  // namespace vortana
