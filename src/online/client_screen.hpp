// What the online client asks of its game screen: the calls a decoded state and the room's
// messages make into it. The online game screen implements it; the client makes it with the
// first state and forgets it when it returns to its menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

// The colony map's selection as the state application prunes it.
struct MapSelection {
    std::vector<std::int64_t> ships;  // the selected ship ids
    std::int64_t ship = -1;           // the single selected ship
    std::vector<std::int64_t> people;  // the map's selection_ids
    std::int64_t person = -1;          // the single selected person
};

class ClientScreen {
  public:
    virtual ~ClientScreen() = default;

    // The capture banner: reset to the captures already made, then watch for new ones; true
    // when observing marked a new capture as seen (the banner shows).
    virtual void reset_captures(const Array& conquests) = 0;
    virtual bool observe_captures(const Array& conquests) = 0;
    virtual void rebuild_actions() = 0;
    virtual void redraw_map() = 0;
    // Hands the client's campaign to the colony map again (its world may have been replaced).
    virtual void hand_campaign() = 0;

    virtual MapSelection selection() const = 0;
    virtual void set_selection(const MapSelection& selection) = 0;
    virtual void clear_selection() = 0;
    virtual void hide_context_drawer() = 0;
    virtual void center_view(Vec2 cell) = 0;

    // The attack alarm; an empty list silences it.
    virtual void set_attack_locations(const std::vector<std::string>& planet_names) = 0;
    virtual std::string planet_name(std::int64_t planet) const = 0;
    // The toolbar's "YÖRÜNGEDEN YAKIT AL" button.
    virtual void set_orbit_refuel(bool shown, const std::string& caption) = 0;
    virtual void set_status(const std::string& text) = 0;
    virtual void update_view_choice(const Dict& view) = 0;
    // The flight row: shown with its bar (0..100) and text, and the "İNİŞ YERİ SEÇ" button.
    virtual void set_flight_row(bool shown, double progress, const std::string& text,
                                bool choose_landing) = 0;
    // The colony map's online_departures, replaced whole.
    virtual void set_departures(const Array& departures) = 0;
    virtual bool warp_overlay_open() const = 0;
    // Opens the warp overlay for a flight group, held open after it finishes; its end offers
    // the arrival landing.
    virtual void open_warp_overlay(const std::string& title, double seconds) = 0;
    virtual void offer_arrival_landing() = 0;
    // The match summary; its main-menu request leaves the room.
    virtual void show_match_summary(bool victory, const Dict& ranking, double elapsed,
                                    bool ranked) = 0;

    // From the session.
    virtual void show_notice(const std::string& text) = 0;
    virtual void forget_pending_orders() = 0;
    // The planet chooser back on the planet actually viewed, after a refused "view".
    virtual void reset_view_choice(std::int64_t planet) = 0;
    virtual void settle_command(const Dict& result) = 0;
    virtual void landing_preview(const Dict& message) = 0;
};

}  // namespace vortana
