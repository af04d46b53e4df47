// The surface fleet of a world: ship records in their canonical shape, launch pads, ship builds
// and their step, and the people around ships (pilots, passengers and technicians).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"
#include "simulation/world_record.hpp"

namespace vortana {

class campaign;

// Holds no state: every operation works on the world record or the campaign it is given.
// Operations that take the campaign reach only the world in view.
class fleet_ops {
  public:
    // Passenger slots of a cargo ship; a robot takes two.
    static constexpr std::int64_t CAPACITY = 10;
    // Fuel a surface sortie needs aboard.
    static constexpr double SORTIE_FUEL = 2.0;
    // A pad without "hp" counts as intact, in the build step and in pad_free alike.
    static constexpr double PAD_HP = colony_model::BUILDING_HP;
    // Height from which a ship on a sortie has left its pad.
    static constexpr double AIRBORNE_HEIGHT = 20.0;
    // A pilot or passenger is routed to within STAND_DISTANCE of the pad's cell; a pilot boards
    // within BOARDING_DISTANCE; a technician works within WORK_DISTANCE.
    static constexpr double STAND_DISTANCE = 2.0;
    static constexpr double BOARDING_DISTANCE = 2.1;
    static constexpr double WORK_DISTANCE = 3.0;
    // Hit points one technician adds to a hull per second.
    static constexpr double REPAIR_RATE = 4.0;
    // Seconds before a technician who did not reach the ship is routed again.
    static constexpr double RESEND_INTERVAL = 1.0;

    // --- Ships and pads (fleet_ops.cpp) ---

    // Makes the record's ships consistent with its model: whole-number ids, one pad per ship
    // (a new finished pad when none is left), hulls, technology, pilots. Changes nothing once
    // the records are consistent, but may add a pad or a pilot.
    static void normalize(WorldRecord& record);

    // The cell for a new launch pad on square rings around the home, or (-1, -1).
    static Cell find_pad_site(const colony_model& m);

    // The ship of the world in view after binding the live colony into its record and
    // normalising it: may add a pad or seat a pilot. Commands use it.
    static Dict get_ship(campaign& c, std::int64_t id);
    // get_ship of the active ship.
    static Dict active(campaign& c);
    // Lookups that never change the world, for quotes, reasons, views, per-frame refreshes and
    // mirrored campaigns: the rows as they stand, or an empty map. Before the home record
    // exists they read the ships it will start with.
    static Dict find_ship(const campaign& c, std::int64_t id);
    static Dict find_active(const campaign& c);
    static Array view_ships(const campaign& c);
    static Dict get_ship(const WorldRecord& record, std::int64_t id) {
        return ::vortana::find_ship(record.ships, id);
    }
    // The first living ship on that pad of the world in view that is not out on a sortie.
    static Dict ship_on_pad(const campaign& c, std::int64_t pad_id);

    // A kind other than "platform", "cargo" and "warship" is priced and timed as a scout.
    static Dict price(std::string_view kind);
    static std::int64_t required_technology(std::string_view kind);
    // Seconds at speed 1.
    static double build_time(std::string_view kind, bool on_existing_pad);
    // "Gerekli: ..." and, on the next line, what the stock of the world in view lacks.
    static std::string requirements(const campaign& c, std::string_view kind);

    // A ship or a bare pad ("platform") at the cell: onto the launch pad standing there, or
    // on a new site. Refusals leave their reason in the colony's note.
    static bool start_build(campaign& c, std::string_view kind, Cell cell);

    // One step of the record's ship jobs, then of its people around ships.
    static void tick(WorldRecord& record, double dt);

    // Whether a ship may be built on, land on or move to the pad.
    static bool pad_free(const WorldRecord& record, std::int64_t pad_id,
                         std::int64_t ignore_ship = -1);

    // --- People around ships (fleet_crews.cpp) ---

    // The ship's pilot: a person of role "pilot" assigned to it and not away on an envoy
    // mission; an empty map otherwise. For a ship not normalised yet, a copy of the pilot
    // that normalisation will seat, as seated.
    static Dict pilot(const colony_model& m, const Dict& ship);
    static Dict pilot(const campaign& c, const Dict& ship);
    // "" when the ship may start a surface sortie, else why not.
    static std::string surface_launch_reason(const campaign& c, const Dict& ship);

    static bool assign_idle_pilot(campaign& c, std::int64_t ship_id);
    static bool assign_pilot(campaign& c, std::int64_t ship_id, std::int64_t person_id);
    static void release_pilot(campaign& c, std::int64_t ship_id);
    static bool board(campaign& c, std::int64_t ship_id, const std::vector<std::int64_t>& ids);
    // Two slots per robot, one for anybody else (an id without a person included).
    static std::int64_t passenger_slots(const campaign& c, const std::vector<std::int64_t>& ids);
    // Leaves the note as it is.
    static void unload_passengers(campaign& c, std::int64_t ship_id);
    // The number of technicians sent.
    static std::int64_t repair_ship(campaign& c, std::int64_t ship_id,
                                    const std::vector<std::int64_t>& ids);
    static bool assign_idle_technician(campaign& c, std::int64_t ship_id);
    // Sends one technician to a ship of any model (automatic service uses it too).
    static bool assign_ship_repair(colony_model& m, Dict& person, const Dict& ship);
    // The right-click of a selection onto a ship: pilot, passengers or repair.
    static bool command(campaign& c, std::int64_t ship_id, const std::vector<std::int64_t>& ids);
    // Always false, after the note and a "reject" reply.
    static bool reject(campaign& c, const std::vector<std::int64_t>& ids, std::string_view reason);

    // The people's part of tick: pilots and passengers boarding, technicians at work.
    static void crew_step(WorldRecord& record, double dt);

  private:
    // Shared by both halves of the unit.
    static double ship_hp(const Dict& ship);
    static double ship_max_hp(const Dict& ship);
    static Dict pad_of(const colony_model& m, const Dict& ship);
    static WorldRecord* view_record(campaign& c);
    static const WorldRecord* view_record(const campaign& c);
    // The colony's first free pilot, whom normalisation seats in the starting scout (id 1)
    // when that ship has no "pilot" yet; otherwise an empty map.
    static Dict starting_pilot(const colony_model& m, const Dict& ship);
};

}  // namespace vortana
