/*
 * Carries out the player's ship orders on the campaign. Each command opens a CommandRecord before
 * doing its work and closes it with done, whose argument says whether the order succeeded. Work on
 * worlds goes through a pointer that may be null, which counts as a refusal. Air orders reach the
 * air model through a CampaignAir built for the call, and the cargo commands for a single ship
 * first make that ship the active one, because the calls that follow take no ship id.
 */
#include "campaign/ship_commands.hpp"

#include <cmath>

#include "campaign/campaign.hpp"
#include "campaign/campaign_air.hpp"
#include "campaign/cargo_ops.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/sector.hpp"
#include "campaign/ship_action_state.hpp"
#include "core/translation.hpp"
#include "simulation/air_support.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

// The ship becomes the active one, unless it is already.
bool make_active(campaign& c, std::int64_t ship_id) {
    // Callers rely on this refusal: after a true result they may use c.worlds without testing it
    // again.
    if (!c.worlds) return false;
    // Matching the active id is not enough; the ship must also be found on the world in view.
    // Otherwise select_ship decides.
    return (ship_id == c.active_ship_id && !ship_action_state::vessel(c, ship_id).empty()) ||
           c.worlds->select_ship(c, ship_id);
}

bool valid_amount(std::string_view key, double amount) {
    // The finite test is there for infinity, which would pass the comparison with 0. Amounts of 0,
    // -5 and NaN are refused as well.
    return is_resource(key) && std::isfinite(amount) && amount > 0.0;
}

Dict items_of(std::string_view key, double amount) {
    Dict items;
    items.set(Key::runtime(key), amount);
    return items;
}

}  // namespace

// ---- Ship actions ----

Dict ship_commands::home_quote(const campaign& c) {
    return c.sector_state.quote(c, c.home_planet, "travel");
}

CommandResult ship_commands::return_home(campaign& c) {
    CommandRecord record(c);
    // A quote that went bad since the buttons' last refresh leaves its reason.
    const Dict quote = home_quote(c);
    // The defaults differ on purpose of the test: a quote without "valid" is refused, one without
    // "can_go" is accepted. Success only reports that the flight may go; nothing is launched here.
    if (get_bool(quote, "valid", false) && get_bool(quote, "can_go", true)) return record.done(true);
    const std::string reason = get_string(quote, "reason", "");
    // A refusal without a reason falls back to the fuel sentence, so the note is not left empty.
    c.colony().note = reason.empty() ? tr("Yakıt yetersiz.") : reason;
    return record.done(false);
}

CommandResult ship_commands::unload(campaign& c) {
    CommandRecord record(c);
    return record.done(c.worlds && c.worlds->unload(c));
}

CommandResult ship_commands::unload_passengers(campaign& c, std::int64_t ship_id) {
    CommandRecord record(c);
    // The existence test decides the answer, since the unloading call's result is not used. A ship
    // with nobody aboard therefore still reports success.
    if (fleet_ops::get_ship(c, ship_id).empty()) return record.done(false);
    fleet_ops::unload_passengers(c, ship_id);
    return record.done(true);
}

CommandResult ship_commands::assign_pilot(campaign& c, std::int64_t ship_id) {
    CommandRecord record(c);
    return record.done(fleet_ops::assign_idle_pilot(c, ship_id));
}

CommandResult ship_commands::assign_technician(campaign& c, std::int64_t ship_id) {
    CommandRecord record(c);
    return record.done(fleet_ops::assign_idle_technician(c, ship_id));
}

CommandResult ship_commands::release_pilot(campaign& c, std::int64_t ship_id) {
    CommandRecord record(c);
    // As with passengers, success means that the ship exists, not that a pilot was aboard to
    // leave.
    if (fleet_ops::get_ship(c, ship_id).empty()) return record.done(false);
    fleet_ops::release_pilot(c, ship_id);
    return record.done(true);
}

CommandResult ship_commands::refuel(campaign& c) {
    CommandRecord record(c);
    return record.done(c.refuel());
}

CommandResult ship_commands::hover(campaign& c, const Ids& ships) {
    CommandRecord record(c);
    CampaignAir orders(c);
    // The group call's result is compared with 0, so a partly obeyed order counts as success.
    return record.done(orders.air().hover_group(orders, ships) > 0);
}

CommandResult ship_commands::board(campaign& c, const Ids& people) {
    CommandRecord record(c);
    return record.done(c.plan_passengers(people));
}

CommandResult ship_commands::found_colony(campaign& c) {
    CommandRecord record(c);
    return record.done(c.worlds && c.worlds->found_colony(c));
}

CommandResult ship_commands::build_ship(campaign& c, std::string_view kind, Cell cell) {
    CommandRecord record(c);
    return record.done(c.worlds && c.worlds->build_ship(c, kind, cell));
}

// ---- Air orders ----

CommandResult ship_commands::attack(campaign& c, const Ids& ships, std::int64_t id, Target kind) {
    CommandRecord record(c);
    CampaignAir orders(c);
    air_support& air = orders.air();
    // The kind decides what id refers to, so the two must match. Villages have a call of their
    // own; for the rest two flags tell the targets apart: aircraft sets the first, structure the
    // second, and unit leaves both false.
    const std::int64_t started =
        kind == Target::village
            ? air.start_village_group(orders, ships, id)
            : air.start_group(orders, ships, id, kind == Target::aircraft,
                              kind == Target::structure);
    return record.done(started > 0);
}

CommandResult ship_commands::move(campaign& c, const Ids& ships, Cell cell) {
    CommandRecord record(c);
    CampaignAir orders(c);
    // Cell coordinates are converted as they are, with no half-cell offset: cell 3, 7 becomes the
    // point 3.0, 7.0.
    return record.done(orders.air().move_group(orders, ships, Vec2{static_cast<double>(cell.x),
                                                                   static_cast<double>(cell.y)}) >
                       0);
}

CommandResult ship_commands::transfer(campaign& c, const Ids& ships, std::int64_t pad_id) {
    CommandRecord record(c);
    CampaignAir orders(c);
    return record.done(orders.air().transfer(orders, ships, pad_id));
}

CommandResult ship_commands::crew(campaign& c, std::int64_t ship_id, const Ids& people) {
    CommandRecord record(c);
    // An unknown ship is refused before any of the people receive an order.
    if (fleet_ops::get_ship(c, ship_id).empty()) return record.done(false);
    return record.done(fleet_ops::command(c, ship_id, people));
}

// ---- Cargo ----

CommandResult ship_commands::load(campaign& c, std::int64_t ship_id, std::string_view key,
                                  double amount) {
    CommandRecord record(c);
    // The amount is tested before make_active, so a bad key or amount does not change the active
    // ship. Once the switch is made, nothing here undoes it if the loading then fails.
    if (!valid_amount(key, amount) || !make_active(c, ship_id)) return record.done(false);
    return record.done(c.worlds->load_supplies(c, items_of(key, amount)));
}

CommandResult ship_commands::unload_amount(campaign& c, std::int64_t ship_id, std::string_view key,
                                           double amount) {
    CommandRecord record(c);
    if (!valid_amount(key, amount) || !make_active(c, ship_id)) return record.done(false);
    // Works on the active ship's hold, so it must follow make_active; without that step the goods
    // could leave another ship.
    return record.done(cargo_ops::unload_items(c, items_of(key, amount)));
}

CommandResult ship_commands::load_package(campaign& c, std::int64_t ship_id) {
    CommandRecord record(c);
    if (!make_active(c, ship_id)) return record.done(false);
    return record.done(cargo_ops::load_starter(c));
}

CommandResult ship_commands::unload_fleet(campaign& c, const Ids& ships) {
    CommandRecord record(c);
    // Takes the list of ships itself, so no ship is made active here first.
    return record.done(c.worlds && c.worlds->unload_fleet(c, ships));
}

}  // namespace vortana
