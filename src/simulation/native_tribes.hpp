// The two native villages of a world, the envoy mission under way and the generator that
// decides the envoys' fate: raids, envoys, assaults, conquest and the villages' stores. Saved
// whole as the "natives" state of a colony snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/pcg32.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class ColonyContext;
class colony_model;

class native_tribes {
  public:
    static constexpr std::int64_t SEED_MASK = 712011;
    // Seconds between raids once the first one came.
    static constexpr double RAID_INTERVAL = 110.0;
    // The envoy is routed to within this reach of the anchor and talks anywhere inside it.
    static constexpr double ENVOY_REACH = 6.0;
    // Troops hurt the village centre from closer than this.
    static constexpr double ASSAULT_RANGE = 5.0;
    static constexpr double SOLDIER_DAMAGE = 12.0;
    static constexpr double ROBOT_DAMAGE = 24.0;
    static constexpr double SORTIE_DAMAGE = 18.0;
    static constexpr double RAIDER_HP = 18.0;
    static constexpr double SORTIE_TAKEOFF = 6.0;
    static constexpr double SORTIE_ATTACK = 20.0;
    static constexpr double SORTIE_HEIGHT = 65.0;

    Array villages;
    Dict diplomacy;
    Dict sortie;
    Pcg32 rng;

    // Seeds the generator and puts back the two villages of a new world.
    void setup(std::int64_t seed_value);

    // The first village with this id, or an empty map.
    Dict get_village(std::int64_t id) const;

    static std::string status_name(std::string_view status);

    // An elite walks to the village to offer peace; one offer per village, one envoy at a time.
    bool send_envoy(ColonyContext& c, std::int64_t id, std::int64_t person_id);
    // Soldiers and robots march on the village.
    bool attack(ColonyContext& c, std::int64_t id, const std::vector<std::int64_t>& ids);

    // Three raiders of the village, heading for the colony, or defenders heading home.
    static void spawn_raid(colony_model& m, const Dict& v, bool defending = false);
    // The village joins (peaceful) or is conquered: its raiders go, its people come.
    static void join_people(colony_model& m, Dict v, bool peaceful);

    // One step: discovery and raid clocks, assaults, the envoy, and a sortie of an old save.
    void tick(double dt, ColonyContext& c);

    // Gives a village exactly its four stores.
    static void normalize_stores(Dict& village);
    // Moves the stores of newly conquered villages into the stock; true when any moved.
    bool claim_stores(Dict& stock);

    Dict data() const;
    void restore(const Value& value);

  private:
    void village_step(Dict& v, double dt, ColonyContext& c);
    // False when the step must end here (the envoy was killed).
    bool envoy_step(ColonyContext& c);
    void sortie_step(double dt, ColonyContext& c);
    // Damage the enemy towers deal to a sortie ship at that point and height in this step.
    static double tower_fire(colony_model& m, Vec2 at, double height, double dt);
};

}  // namespace vortana
