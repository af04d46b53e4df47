// Where each ship of a flight lands on a world: free launch pads of a world the player has
// settled, open desert elsewhere. The choice is the campaign's landing_sites, one cell per ship
// id; a ship landing on open ground makes a field pad there.
#pragma once

#include <cstdint>
#include <vector>

#include "core/value.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;

// Keeps no state. The online landing rules replace needs_platform, available and plan.
class landing_ops {
  public:
    virtual ~landing_ops() = default;

    // The cell takes a landing on open ground: an own finished pad, or four desert cells clear
    // of the map's edge, of solid ground and of every building.
    static bool valid(const colony_model& m, Cell cell);
    // A ship of the flight can land at the cell of that world.
    virtual bool available(const campaign& c, std::int64_t index, Cell cell) const;
    // The flight must land on free launch pads of that world.
    virtual bool needs_platform(const campaign& c, std::int64_t index) const;
    // Chooses the sites of the whole flight around the cell; a refusal keeps the previous
    // sites and leaves its note in that world's model.
    virtual bool plan(campaign& c, std::int64_t index, Cell cell);
    // Keeps a plan that still holds or makes a new one at the first free pad.
    bool ensure_plan(campaign& c, std::int64_t index);

    // The pad where that ship lands on the model, a new field pad when its site has none;
    // -1 for a ship without a site.
    static std::int64_t pad_for(campaign& c, colony_model& model, std::int64_t ship_id);
    // The finished, live launch pads of that world, in the model's order, that nothing stands
    // on or is bound for.
    std::vector<Dict> free_pads(const campaign& c, std::int64_t index) const;
    // The active ship and every live escort.
    static std::int64_t fleet_size(const campaign& c);
    // The bot factions exist before the landing picker opens.
    void prepare_enemy_world(campaign& c, std::int64_t index);

    // The ship's site, when the flight has one for it.
    static bool site_of(const campaign& c, std::int64_t ship_id, Cell& cell);

  protected:
    // The active ship followed by every live escort, in list order.
    static std::vector<std::int64_t> flight_ships(const campaign& c);
};

}  // namespace vortana
