// The state of one player's campaign above the worlds: the world in view with its stock, the
// facility and technology levels, the active ship and its flight, stranded ships, research,
// and the save file. It is the ColonyContext of the world in view.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/active_ship.hpp"
#include "campaign/bot_colonies.hpp"
#include "campaign/convoy_ops.hpp"
#include "campaign/flight_orders.hpp"
#include "campaign/match_ownership.hpp"
#include "campaign/sector.hpp"
#include "core/clock.hpp"
#include "core/value.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/world_record.hpp"

namespace vortana {

class colony_worlds;

class campaign : public ColonyContext, public ActiveShip {
  public:
    static constexpr std::array<std::string_view, 7> FACILITIES = {
        "iron_mine",    "uranium_mine", "quarry", "water_plant",
        "oxygen_plant", "tech_center",  "habitat"};
    // What one carried salvage piece and one won attack pay out when the ship unloads.
    struct Reward {
        std::string_view key;
        double per_salvage;
        double per_victory;
    };
    static constexpr std::array<Reward, 3> REWARDS = {
        {{"iron", 4.0, 90.0}, {"stone", 1.0, 35.0}, {"uranium", 0.5, 12.0}}};
    static constexpr std::array<std::string_view, 5> TECH = {"weapon", "armor", "engine", "reactor",
                                                             "teleportation"};
    // The class the screens read the planet table from.
    using Sector = sector;
    using Colony = colony_model;

    // "Kayitlar/komutan-v05.json" in the installation folder.
    static std::string default_save_path();

    struct Options {
        // 0: a fresh random world; otherwise the same seed always gives the same home world.
        std::int64_t seed = 0;
        // False for throw-away campaigns (previews, demonstrations, tests): save_progress
        // commits the world in view and writes nothing, and load_progress neither clears a
        // stale temporary file nor moves a damaged save aside.
        bool storage = true;
        const Clock* clock = nullptr;
    };

    campaign();
    explicit campaign(const Options& options);
    ~campaign() override;
    campaign(const campaign&) = delete;
    campaign& operator=(const campaign&) = delete;

    // The world in view. Replaced by whichever world is bound.
    std::shared_ptr<colony_model> colony_model_ptr;
    std::unique_ptr<colony_worlds> worlds;
    convoy_ops convoy;
    sector sector_state;
    bot_colonies bots;
    match_ownership ownership;

    // The stock of the world in view.
    double iron = 240, uranium = 50, stone = 240, water = 100, oxygen = 100, food = 150, fuel = 5,
           gold = 0;
    // Mirrors of the colony model's levels (sync_levels) and the technology levels.
    std::int64_t iron_mine = 1, uranium_mine = 1, quarry = 1, water_plant = 1, oxygen_plant = 1,
                 tech_center = 0, habitat = 1;
    std::int64_t weapon = 1, armor = 1, engine = 1, reactor = 0, teleportation = 0;
    std::int64_t victories = 0;
    std::int64_t technology_knowledge = 0;

    // The active ship's own fields come from ActiveShip; these two are about the fleet.
    bool ship_available_flag = true;
    std::int64_t reserve_ships = 0;
    Array planned_fleet;

    // The flight.
    bool mission_active = false;
    bool in_transit = false;
    std::int64_t mission_target = -1;
    std::string mission_mode = "attack";
    std::int64_t current_location = -1;
    std::int64_t flight_origin = -1;
    std::int64_t flight_pilot = -1;
    Array flight_passengers;
    Dict flight_equipment;
    double mission_hull = 100.0;
    std::int64_t mission_salvage = 0;
    bool mission_won = false;
    double return_cost = 5.0;
    bool mission_drift = false;
    Array convoy_flights;
    Dict landing_sites;
    double flight_defense_left = 0.0;
    Dict transit_snapshot;
    Array stranded_ships;
    Array research_queue;

    std::int64_t home_planet = -1;
    bool game_over = false;
    std::string last_error;
    std::string save_path;
    std::int64_t account_id = 0;

    // Every resource, facility and technology field and "victories" by its key.
    static bool is_field(std::string_view key);
    std::optional<double> field(std::string_view key) const;
    bool set_field(std::string_view key, double value);

    // ColonyContext.
    colony_model& colony() override { return *colony_model_ptr; }
    bool can_pay(const Dict& price) const override;
    bool pay(const Dict& price) override;
    double resource(std::string_view name) const override;
    void set_resource(std::string_view name, double amount) override;
    Dict& cost_preview() override { return cost_preview_; }
    bool save_progress() override;
    Dict get_surface_ship(std::int64_t id) override;
    bool has_ship_available() const override { return true; }
    bool ship_available() const override { return ship_available_flag; }
    void set_ship_available(bool value) override { ship_available_flag = value; }

    // Queries.
    std::int64_t year() const;
    static std::string tech_name(std::string_view key);
    double energy() const;
    double ship_capacity() const;
    // The fuel tank of a ship type at an engine level; escorts and bot ships use it too.
    static double tank_capacity(std::string_view type, std::int64_t engine_level);
    std::string fuel_warning(double required) const;
    bool has_orbit_station(std::int64_t index) const;
    void sync_levels();

    // Reads the save at save_path. A missing file keeps the fresh state; a file that cannot be
    // read or is not a JSON object is moved aside to save_path + ".bad" (".bad.2", ".bad.3" …
    // when older ones are there) and reported in last_error with that file's name; another
    // account's save is refused and never written over.
    void load_progress();
    // The save at save_path was refused by the last load (unreadable, or another account's).
    bool save_refused() const { return !refused_path_.empty() && refused_path_ == save_path; }

    // The save's object, as save_progress writes it (commits the world in view).
    Dict save_data();
    // The same object from the state as it stands, committing nothing: what a query must
    // leave unchanged.
    Dict stored_state() const;

    // Pushes the technology levels into every world's model, its soldiers, robots and ships,
    // the escorts in flight and the ship on a mission (the technology effects' campaign push).
    void apply_technology();

    // Research (research.cpp).
    static bool is_tech(std::string_view key);
    Dict cost(std::string_view key) const;
    std::int64_t research_required_level(std::string_view key) const;
    // A query: reads the tasks bound on a copy and changes nothing.
    std::string upgrade_reason(std::string_view key, std::int64_t center_id = -1) const;
    bool upgrade(std::string_view key, std::int64_t center_id = -1);
    void bind_research_centers();
    // The same binding on another queue (a copy that a query reads).
    void bind_research_centers(Array& queue) const;
    Dict research_at(std::int64_t planet, std::int64_t center_id) const;
    std::int64_t choose_research_center(std::string_view key) const;
    std::int64_t choose_research_center(std::string_view key, const Array& queue) const;
    bool research_can_continue(const Dict& task);
    std::string research_staff_reason(std::int64_t needed) const;
    // One countdown step of every task, in queue order.
    void research_step(double dt);

    // The campaign step and what the screens read of it (campaign_step.cpp).
    void produce(double dt);
    std::vector<std::int64_t> attacked_worlds() const;
    void record_achievements();
    static Dict orbital_station_cost();
    bool build_orbital_station(std::int64_t index);
    bool distribute_stocks();
    std::string labor_alert_text() const;
    Array life_support_alerts() const;
    std::string support_alert_text() const;
    std::int64_t population_at_home() const;
    // The return and capture clocks of the stranded ships (landings.cpp).
    void tick_stranded(double dt);

    // Raises the shared technology knowledge and gives it to every world.
    void share_technology();
    // The player's completed, living colony centres over all worlds; sets game_over.
    std::int64_t evaluate_colonies();
    // The ends of a flight (landings.cpp). Back at its origin; the escorts land with it.
    bool return_home(bool won, double salvage);
    // A flight's reward into the world in view; saves.
    void reward(bool won, double salvage);
    // Turns the flight into a stranded ship; saves unless `write` is false.
    void park_ship(double hull, double salvage, bool write = true);
    // Takes stranded ship `index` back as the flight; false without a note.
    bool resume_ship(std::int64_t index);

    // Flight orders, departure and arrival (flight_orders.cpp). Refusals leave their reason
    // in the colony's note.
    bool begin_order(std::int64_t index, std::string_view mode, const Dict& payload = {},
                     bool allow_short_fuel = false);
    bool launch(std::int64_t target_level, double fuel_cost = 5.0);
    bool validate_passengers();
    bool plan_passengers(const std::vector<std::int64_t>& ids);
    void arrive();
    // The end of the outbound travel of a voyage: a ship whose fuel ran short stays in space
    // as a stranded ship (false), any other arrives.
    bool finish_outbound(double fuel_ratio);

    // Fills the active ship's tank from the colony's fuel (surface_operations.cpp); a refusal
    // leaves its reason in the colony's note.
    bool refuel();

    bool storage() const { return storage_; }

  protected:
    // The online campaign replaces these.
    virtual bool write_save();

  private:
    // The step's calls into the rules of their own units: the air missions and the loot
    // receipts of crashes, the natives and their stores, the loot task and the bot factions.
    void air_missions_step(WorldRecord& record, double dt);
    void collect_loot_receipts();
    void natives_step(double dt);
    bool claim_village_stores();
    void loot_task_step(double dt);
    void bot_factions_step(double dt);

    void init(const Options& options);
    void load_fields(const Dict& save);

    Dict cost_preview_;
    bool storage_ = true;
    const Clock* clock_ = nullptr;
    // A path this campaign must not write: another account's save, or an unreadable one that
    // could not be moved aside.
    std::string refused_path_;
};

}  // namespace vortana
