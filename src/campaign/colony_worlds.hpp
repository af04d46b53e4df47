// The world records of a campaign: one per world (home -1, sector planets 0 to 3), the binding
// of one of them into the campaign as the world in view, the commit of the live world back into
// its record, and the background step of every other world.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/cargo_ops.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/landing_ops.hpp"
#include "core/value.hpp"
#include "simulation/world_record.hpp"

namespace vortana {

class campaign;

class colony_worlds {
  public:
    virtual ~colony_worlds() = default;

    // Ordered by world index; records are never removed.
    std::map<std::int64_t, WorldRecord> records;
    std::int64_t current = -1;
    std::int64_t next_ship_id = 2;
    Dict loot_task;
    fleet_ops fleet;
    cargo_ops cargo;
    // The online worlds put their own landing rules here.
    std::unique_ptr<landing_ops> landing = std::make_unique<landing_ops>();

    // The campaign's eight resource fields as a new stock.
    static Dict stock(const campaign& c);

    // Overridable by the online worlds.
    virtual void ensure_home(campaign& c);
    virtual WorldRecord& ensure_world(campaign& c, std::int64_t index);
    // True for the online worlds: the colony screen then offers founding a colony on every
    // world, the home world included.
    virtual bool online_found() const { return false; }

    // The surface fleet's ship build ("cargo", "warship", "scout" or "platform") at a cell, or
    // at the fleet's own choice with (-1, -1).
    bool build_ship(campaign& c, std::string_view kind, Cell cell = {-1, -1});

    // The active ship's work on the surface of the world in view (surface_operations.cpp).
    // Founds a colony centre on the world in view; the online worlds place it elsewhere.
    virtual bool found_colony(campaign& c);
    // The cargo rules' load_items.
    bool load_supplies(campaign& c, const Dict& items);
    // Empties the active ship's hold, salvage and victories into the colony.
    bool unload(campaign& c, bool write = true);
    // Unloads each ship once and hands the player's own ship back, saving what was unloaded.
    bool unload_fleet(campaign& c, const std::vector<std::int64_t>& ids);
    // The active ship's pilot loots a village not yet joined or conquered; one raid at a time,
    // which waits while another world is in view.
    bool start_loot(campaign& c, std::int64_t village_id);
    void tick_loot(campaign& c, double dt);

    // The ships the home record starts with: the active ship when it is on the ground.
    static Array home_ships(const campaign& c);

    // Landings (landings.cpp): "" when the flight may land on that world, else why not.
    std::string landing_reason(const campaign& c, std::int64_t index) const;
    // Lands the flight on that world with its escorts and brings it into view.
    bool land(campaign& c, std::int64_t index);
    // Brings a rescued stranded ship home to its origin with its payout.
    void recover_remote(campaign& c, const Dict& remote);

    void commit(campaign& c);
    void put_ship(std::int64_t world, const Dict& ship);
    void choose_parked(campaign& c);
    void bind(campaign& c, std::int64_t index);
    bool can_switch(const campaign& c, std::int64_t index) const;
    bool switch_view(campaign& c, std::int64_t index);
    bool select_ship(campaign& c, std::int64_t id);
    void depart(campaign& c);
    Dict flight_state(const campaign& c) const;

    // Commits the world in view, then gives stored_data().
    Dict data(campaign& c);
    // The stored form of the records as they stand; commits nothing.
    Dict stored_data() const;
    void restore(campaign& c, const Value& value);
    void tick_background(campaign& c, double dt);

    WorldRecord* find(std::int64_t index);
    const WorldRecord* find(std::int64_t index) const;

    // A world whose stored snapshot could not be read: it plays as a stand-in, and the stored
    // block is written back unchanged until the world is bound into view.
    bool kept(std::int64_t index) const { return kept_blocks_.contains(index); }

    // Binds a world while the flight goes on: the flying ship's fields stay as they are.
    void bind_flying(campaign& c, std::int64_t index);

  private:
    std::map<std::int64_t, Dict> kept_blocks_;
};

}  // namespace vortana
