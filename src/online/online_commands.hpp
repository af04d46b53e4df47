// The room's application of player commands: each team's commands replayed through a hidden
// colony screen of its own (the same rules the player's screen runs), or applied to the
// team's campaign and the match's flights, in the language of the command, answering whether
// it was accepted with the colony note and the last unit reply.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/translation.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;
class colony_model;
class colony_ui;
class online_match;

// The flight rules the "flight", "land_fleet", "orbit_refuel" and "map" commands call; the
// match's flights connect them. Unset: a dispatch, a landing choice and a refuel are refused
// and no pad is reserved.
struct CommandFlights {
    // Sends the ships of the team's world in view; the outcome sentence in latest_note[team].
    std::function<bool(std::int64_t team, const std::vector<std::int64_t>& ids,
                       std::int64_t target, Cell cell, bool choose_on_arrival)>
        dispatch;
    // The landing place of an arrived fleet of that group; sentence in latest_note[team].
    std::function<bool(std::int64_t team, std::int64_t group, Cell cell)> choose_arrival;
    // Fuel from the station of the world in view; sentence in the colony note.
    std::function<bool(std::int64_t team, const std::vector<std::int64_t>& ids)> refuel_orbit;
    // Whether a flight or landing of any team claims the pad of that world.
    std::function<bool(std::int64_t team, std::int64_t planet, std::int64_t pad)> pad_reserved;
};

class online_commands {
  public:
    // A selection larger than this is refused without a note.
    static constexpr std::size_t MAX_PEOPLE = 128;
    static constexpr std::size_t MAX_SHIPS = 32;
    // Coordinates of a "map" command and amounts of a "cargo" command beyond these are refused.
    static constexpr double POINT_LIMIT = 160.0;
    static constexpr double MAX_AMOUNT = 160.0;
    // The arguments a dispatch takes.
    static constexpr std::size_t MAX_FLIGHT_SHIPS = 20;
    // The landing cell of a "flight" without one.
    static constexpr Cell DEFAULT_FLIGHT_CELL{18, 16};
    // The size the hidden screens are laid out at; their maps must have an area to click in.
    static constexpr float SCREEN_WIDTH = 1280.0F;
    static constexpr float SCREEN_HEIGHT = 720.0F;

    static constexpr const char* REFUSED_NOTE =
        N_("Emir uygulanamadı. Seçili gemi, hedef ve yakıt durumunu kontrol edin.");

    explicit online_commands(const Clock& clock = SystemClock::instance());
    ~online_commands();
    online_commands(const online_commands&) = delete;
    online_commands& operator=(const online_commands&) = delete;

    online_match* match_state = nullptr;
    // The hidden screens by team, made on first use.
    std::map<std::int64_t, std::unique_ptr<colony_ui>> views;
    // {role, event} of the last unit reply of the last command, or empty.
    Dict last_reply;
    std::string last_note;
    CommandFlights flights;

    void initialize(online_match& match);
    // The team's hidden screen; the team must be in the match.
    colony_ui& ui_for(std::int64_t team);
    // Restores a command's selection into the hidden screen of the team's campaign in view.
    bool selection(colony_ui& ui, const Dict& data);
    void capture_reply(const std::string& role, const std::string& event);
    // One command with its answer in last_note and last_reply; never throws.
    bool apply(std::int64_t team, const Dict& command);
    // The op itself; never throws.
    bool apply_command(std::int64_t team, const Dict& command);

    // Whether a "map" command's point, button and placement lie within what a click may be.
    static bool map_command_valid(const Dict& command);

  private:
    bool carry_out(std::int64_t team, const Dict& command);
    bool map_op(std::int64_t team, campaign& c, colony_ui& ui, const Dict& command);
    bool cargo_op(campaign& c, colony_ui& ui, const Dict& command);
    bool flight_op(std::int64_t team, colony_ui& ui, const Dict& command);
    bool common_end(std::int64_t team, campaign& c);
    colony_model* model_of(std::int64_t team, std::int64_t planet) const;

    const Clock* clock_;
};

}  // namespace vortana
