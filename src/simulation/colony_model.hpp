// The simulation object of one world for one faction: the 128 by 128 map with its deposits,
// lakes and fog, the buildings, people and ground enemies on it, the training queues, the
// per-colony accounts and the one-line status text. Records are Value dicts; the model's own
// state is in members. The stock lives outside, behind a ColonyContext.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/signal.hpp"
#include "core/value.hpp"
#include "simulation/air_holders.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/geometry.hpp"
#include "simulation/native_tribes.hpp"
#include "simulation/occupancy_grid.hpp"
#include "simulation/person_care.hpp"
#include "simulation/walking_paths.hpp"

namespace vortana {

struct AccountMarks;
struct RuleMarks;
struct ActiveLevels;
class BuildingFacts;

class colony_model {
  public:
    static constexpr int MAP_SIZE = 128;
    static constexpr double WORK_DISTANCE = 1.6;
    static constexpr double CENTER_BASE_HP = 1988.0;
    static constexpr double CENTER_LEVEL_HP = 644.0;
    static constexpr double BUILDING_HP = 200.0;
    // Ids count up from small numbers. A record of a snapshot whose id lies beyond this either
    // way comes from a damaged or edited file and is dropped: the rules do arithmetic on ids.
    static constexpr std::int64_t MAX_RECORD_ID = std::int64_t{1} << 40;
    static constexpr bool wild_id(std::int64_t id) {
        return id > MAX_RECORD_ID || id < -MAX_RECORD_ID;
    }

    struct NamedKind {
        std::string_view kind;
        const char* name;
    };
    static const std::vector<NamedKind>& NAMES();
    static const std::vector<NamedKind>& ROLES();

    explicit colony_model(const Clock& clock = SystemClock::instance());
    colony_model(const colony_model&) = delete;
    colony_model& operator=(const colony_model&) = delete;

    // Identity and links.
    int world_index = -1;
    std::int64_t faction_id = 0;
    std::int64_t world_seed = 0;
    std::int64_t layout_seed = 0;
    std::shared_ptr<colony_model> navigation_delegate;
    bool online_authority = false;
    bool suppress_replies = false;
    bool enemy_controlled = false;

    // Technology, pushed from outside every campaign step.
    std::int64_t weapon_level = 1;
    std::int64_t armor_level = 1;
    std::int64_t reactor_level = 0;
    std::int64_t shared_technology = 0;
    Array service_ships;
    // How automatic service sends a technician to one of service_ships; the surface fleet
    // sets it with the list. Without it technicians leave ships alone.
    using ShipRepairOrder = bool (*)(colony_model& m, Dict& person, const Dict& ship);
    ShipRepairOrder ship_repair = nullptr;

    // Map state.
    std::vector<std::uint8_t> explored;
    std::vector<std::uint8_t> visible;
    std::int64_t exploration_revision = 0;
    double vision_clock = 0.0;
    Array deposits;
    Array lake_shapes;
    std::shared_ptr<occupancy_grid> nav;
    std::shared_ptr<walking_paths> walking;

    // Population and war.
    Array buildings;
    Array people;
    Array attackers;
    std::int64_t next_id = 1;
    double labor_efficiency = 1.0;
    double attack_warning = 0.0;
    Array laser_lines;
    Array hostile_laser_lines;
    double raid_clock = 90.0;

    // Training.
    Array training;
    Dict center_training;
    std::string training_center;
    Dict native_training;

    // Accounts.
    Dict colony_accounts;
    std::string account_focus;
    // What the accounts' passes last found of the rows (colony_accounts.cpp); made there.
    std::shared_ptr<AccountMarks> account_marks;
    // What the level rules read of the buildings and people, kept per row; made on first
    // need by BuildingFacts::of (building_facts).
    mutable std::shared_ptr<BuildingFacts> row_facts;

    // Status and care.
    std::string note;
    std::string nurse_dispatch_signature;
    double nurse_dispatch_clock = 0.0;
    Signal<std::string, std::string> unit_reply;
    // What the step's rule passes last found of the rows (rule_marks.hpp); made there.
    std::shared_ptr<RuleMarks> rule_marks;

    // Owned helpers.
    air_support air;
    air_defense defense;
    air_wrecks wrecks;
    native_tribes natives;
    person_care care;

    // Names.
    static std::string name_of(std::string_view kind);
    static std::string role_name(std::string_view role);
    // The name said of `count` people of the role ("3 Workers").
    static std::string role_name(std::string_view role, std::int64_t count);

    // Lookups; an empty Dict means none.
    Dict building_at(Cell cell) const;
    Dict get_building(std::int64_t id) const;
    Dict get_person(std::int64_t id) const;
    static bool is_idle(const Dict& person);
    Vec2 home_position() const;
    std::int64_t housed_population() const;

    // Creation.
    Dict add_building(std::string_view kind, Cell cell, bool ready = true, std::int64_t level = 1);
    Dict add_person(std::string_view role, Vec2 point);
    std::int64_t enemy_uid(Dict& unit);

    // Snapshot. restore refuses a snapshot whose "buildings" or "people" is not a list, or that
    // is not a map at all, and then changes nothing. It drops records with wild ids (see
    // MAX_RECORD_ID) and keeps next_id within 1..MAX_RECORD_ID.
    Dict data() const;
    bool restore(const Value& snapshot);

    // World layout.
    void setup(std::int64_t seed_value = 0, std::int64_t match_seed = 0);
    void create_layout(std::int64_t seed_value);
    Cell layout_center() const;
    void generate_deposits(std::int64_t seed_value);
    void generate_outer_deposits();
    Dict deposit_at(Cell cell) const;
    std::string terrain(Cell cell) const;
    static std::vector<Cell> footprint(Cell cell);

    // Lakes and greening.
    std::optional<Vec2> lake_plan(Cell cell) const;
    void rebuild_lakes();
    bool is_water(Vec2 point) const;
    bool near_water(Cell cell) const;
    double fertility_at(Vec2 point) const;
    // How far from its lake a water plant greens the land now (fertility is 0 beyond it).
    static double green_radius(const Dict& plant);
    void green_step(Dict& plant, double dt);
    void evacuate_water_tiles();
    static Array lake_polygon(const Dict& plant);

    // Fog of war.
    void update_vision();
    bool known(Cell cell) const;
    bool seen(Cell cell) const;
    std::vector<std::int64_t> explored_cells() const;

    // Grids. A restore keeps every saved route that is still clear on the rebuilt lattice and
    // re-plans only the rest; any other change of the grids re-plans every walk.
    void rebuild_paths(bool keep_valid_routes = false);
    // The whole cell near `cell` where a person can be put (squares of half-width 0 to 7,
    // rows outside, columns inside); when none is free, the nearest walkable cell.
    Cell free_cell(Cell cell) const;

    // Building rules: staffing, levels, output, housing, sites and costs (building_rules.cpp).
    static std::string builder_role(std::string_view kind);
    static bool is_building_kind(std::string_view kind);
    std::string required_role(const Dict& b) const;
    bool can_staff(const Dict& p, const Dict& b) const;
    std::int64_t required_staff(const Dict& b, std::int64_t extra = 0) const;
    std::int64_t staff(const Dict& b, bool arrived = false) const;
    bool at_work(const Dict& p, const Dict& b) const;
    std::int64_t local_level(std::string_view kind) const;
    // local_level of each of `kinds` into `levels` (as many), from one pass over the buildings.
    void local_levels(std::span<const std::string_view> kinds,
                      std::span<std::int64_t> levels) const;
    std::int64_t max_level(std::string_view kind) const;
    double production_speed() const;
    double production_factor(const Dict& b) const;
    double active_level(std::string_view kind) const;
    // active_level of every kind that has a working building, from one pass over the people
    // (simulation/building_facts.hpp).
    ActiveLevels active_levels() const;
    double extra_energy_demand() const;
    std::int64_t capacity() const;
    bool elite_required(const Dict& p) const;
    bool valid_site(std::string_view kind, Cell cell) const;
    std::string requirements_reason(std::string_view kind) const;
    std::string construction_reason(std::string_view kind,
                                    const std::vector<std::int64_t>& ids) const;
    static std::string placement_hint(std::string_view kind);
    std::string next_step() const;
    static Dict build_cost(std::string_view kind);
    Dict upgrade_cost(const Dict& b) const;

    // Orders, routes and unit replies (orders.cpp). Commands leave one sentence in `note`.
    void reply(const std::vector<std::int64_t>& ids, std::string_view event);
    bool place(ColonyContext& context, std::string_view kind, Cell cell,
               const std::vector<std::int64_t>& builders = {});
    bool place_silent(ColonyContext& context, std::string_view kind, Cell cell,
                      const std::vector<std::int64_t>& builders = {});
    // Whether the site with those builders would have a valid crew; this colony is left as
    // it was. Decided in place where that is exact, else on a copy of the colony.
    bool crew_reaches_site(std::string_view kind, Cell cell,
                           const std::vector<std::int64_t>& builders) const;
    // The two ways of deciding: in place (no answer where it cannot be exact) and on a copy.
    std::optional<bool> crew_reaches_site_in_place(std::string_view kind, Cell cell,
                                                   const std::vector<std::int64_t>& builders) const;
    bool crew_reaches_site_on_copy(std::string_view kind, Cell cell,
                                   const std::vector<std::int64_t>& builders) const;
    // Adds the unfinished site and sends its builders; whether the crew is valid.
    bool start_site(std::string_view kind, Cell cell, const std::vector<std::int64_t>& builders);
    bool assign(std::int64_t person_id, std::int64_t building_id);
    bool assign_silent(std::int64_t person_id, std::int64_t building_id);
    bool move_person(std::int64_t id, Cell cell);
    bool move_silent(std::int64_t id, Cell cell);
    void assign_idle(const Dict& b);
    std::int64_t order_group(const std::vector<std::int64_t>& ids, Cell cell,
                             std::int64_t building_id = -1);
    bool order_attack(const std::vector<std::int64_t>& ids, std::int64_t uid);
    bool route(Dict& p, Vec2 destination);
    bool stand_near(Dict& p, Vec2 centre, double max_distance = 6.0);
    // Re-plans everybody after the grids changed (see rebuild_paths).
    void refresh_routes(bool keep_valid_routes = false);
    // Whether a walk from `from` along the waypoints is clear all the way.
    bool route_clear(Vec2 from, const Array& path) const;
    // The living ground enemy with this uid, or an empty map.
    Dict enemy_by_uid(std::int64_t uid) const;

    // Construction, upgrades and repairs (construction.cpp, repairs.cpp).
    void building_step(double dt);
    bool upgrade_building(ColonyContext& context, Dict b);
    bool repair_building(Dict& p, const Dict& b);
    void repair_step(double dt);

    // Training queues and rally points (training.cpp).
    static Dict train_cost(std::string_view role);
    // The live queue of a village (village_id >= 0) or of a colony centre; binds the default
    // queue to the first centre on first use.
    Array queue_for(std::int64_t village_id = -1, std::int64_t center_id = -1);
    // The queue queue_for would give, for reading: nothing is made or bound, and a queue not
    // made yet reads as an empty list.
    Array find_queue(std::int64_t village_id = -1, std::int64_t center_id = -1) const;
    std::int64_t training_limit(std::int64_t center_id = -1) const;
    double queue_speed(const Array& queue) const;
    std::int64_t queued_population() const;
    std::string training_reason(const ColonyContext& context, std::string_view role,
                                std::int64_t village_id = -1, std::int64_t center_id = -1) const;
    bool train(ColonyContext& context, std::string_view role, std::int64_t village_id = -1,
               std::int64_t center_id = -1);
    double training_percent(std::size_t index) const;
    bool set_rally(Dict producer, Cell cell);
    void step_queue(Array queue, double dt);
    // The step's training pass: binds the default queue, then steps every queue in order.
    void step_training(double dt);

    // The simulation step and the ground war (simulation_step.cpp).
    void tick(double dt);
    void update_labor(const Dict& stocks);
    double person_labor(const Dict& p) const;
    void clear_destroyed_buildings();
    bool capture_centres();
    double weapon_factor() const;

    // Hooks of the account and technology rules: stamping every record's home colony, and
    // the equipment of soldiers and robots.
    void stamp_affiliations();
    void apply_equipment(Dict& person);

    const Clock& clock() const { return *clock_; }

  private:
    struct VisionSource {
        std::int64_t key;
        Cell center;
        double radius;
        friend bool operator==(const VisionSource&, const VisionSource&) = default;
    };
    std::vector<VisionSource> collect_vision_sources() const;
    void fill_colony_origins();
    void enemy_step(double dt);
    void ground_fight(double dt);
    void walk(Dict& p, double dt);
    void attack_structures(double dt);
    void end_legacy_rests();
    // Passes of the air war, crashes, care and automatic service inside the step.
    void age_crash_effects(double dt);
    void air_defense_step(double dt);
    void care_step(double dt);
    void automatic_service_step(double dt);
    bool armed_aircraft_near(Vec2 point, double range) const;
    void migrate_center_hp(Dict& building) const;
    // The building's half of at_work: near enough and on walkable ground.
    bool standing_at_work(Vec2 position, Vec2 building) const;
    // production_factor from the staff at work, with the best technology centre level known.
    double output_factor(const Dict& b, double regular, double local, std::int64_t tech) const;

    const Clock* clock_;
    std::vector<VisionSource> vision_sources_;
    // A placement's trial copy: its rebuilds keep every walk that is still clear, since only
    // where walks end and who is displaced matter to the decision.
    bool placement_trial_ = false;
};

bool is_center(const Dict& building);
bool owned_by_player(const Dict& building);
// Soldiers and robots: the people who fight.
bool is_troop(const Dict& person);

// What a person lets go of on becoming idle, besides the job.
enum class IdleDrop { nothing, walk, walk_and_target };
// The person's "job" becomes "idle"; as asked, its walk ends ("path" emptied) and its "target"
// becomes -1. Keys of the errand it ran are the caller's to remove.
void become_idle(Dict& person, IdleDrop drop = IdleDrop::walk_and_target);

}  // namespace vortana
