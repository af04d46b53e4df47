// The main scene's flight state across screens and restarts: the transit snapshot read back
// after a restart, parking, taking a stranded ship under control, and the orbit frozen while
// the player looks elsewhere and brought back with its enemies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "shell/landing_view.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/transit_snapshot.hpp"

namespace vortana {
namespace {

// Tests that put the ship in orbit or in transit by setting the campaign's fields directly, then
// park, freeze or resume it through the scene's own methods. Stranded ships are addressed by their
// index in the campaign's list, which shifts when one is taken back.
class MainParked : public test::ShellTest {
  protected:
    main& start() {
        // Replacing the tree destroys the previous scene before the new one is built, so a second
        // call acts as a restart: only what was saved carries over. References to the earlier
        // scene or its campaign must not be used after it.
        tree_ = std::make_unique<SceneTree>();
        LaunchOptions options;
        options.args = {"--script", "scripts/test_parked.json"};
        options.clock = &clock_;
        main& scene = *tree_->root().add_child(std::make_unique<main>(*localization_, options));
        scene._enter_game();
        return scene;
    }
    // The ship in the orbit of the first sector world on an attack order.
    void in_orbit(main& scene, const char* mode = "attack") {
        campaign& c = *scene.campaign;
        c.mission_active = true;
        c.mission_target = 0;
        c.current_location = 0;
        c.flight_origin = -1;
        c.mission_mode = mode;
        c.mission_hull = 70.0;
        c.worlds->ensure_world(c, 0);
    }
    // The tests write through the returned Dict and rely on the change reaching the campaign's own
    // record of the planet.
    Dict planet(main& scene) { return scene.campaign->sector_state.planet(0); }

    ManualClock clock_{0, 1'800'000'000.0};
};

TEST_F(MainParked, AVoyageComesBackFromTheSnapshotAfterARestart) {
    main& first = start();
    in_orbit(first);
    first.campaign->in_transit = true;
    first.travel_phase = "landing";
    first.travel_remaining = 2.5;
    first.travel_total = 6.0;
    first.landing_target = 0;
    first.viewing_flight = true;
    // Closing is what stores the voyage; without it the second start would have nothing to read
    // back.
    first.close_requested();

    main& second = start();
    EXPECT_EQ(second.travel_phase, "landing");
    EXPECT_DOUBLE_EQ(second.travel_remaining, 2.5);
    EXPECT_DOUBLE_EQ(second.travel_total, 6.0);
    EXPECT_EQ(second.landing_target, 0);
    // Entering the game during a landing shows the descent over its world.
    landing_view* view = second.landing_layer.usable();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->world(), 0);
    EXPECT_TRUE(view->is_visible());

    // A phase the game does not know is read back as the leg to the target, which ends.
    second.travel_phase = "hyperjump";
    second.close_requested();
    EXPECT_EQ(start().travel_phase, TransitSnapshot::FALLBACK_PHASE);
}

TEST_F(MainParked, ASnapshotIsNotReadBackWithoutAnActiveMission) {
    main& first = start();
    // The snapshot itself is complete and saved. What is lacking is an active mission, which this
    // test does not set, so the phase stays empty after the restart.
    first.campaign->transit_snapshot = Dict{{"phase", "outbound"}, {"remaining", 3.0}, {"total", 9.0}};
    first.campaign->save_progress();
    EXPECT_EQ(start().travel_phase, "");
}

TEST_F(MainParked, TheParkButtonLeavesShipAndPilotOutThere) {
    main& scene = start();
    in_orbit(scene);
    scene._setup_orbit();
    ASSERT_NE(scene.park_button, nullptr);
    scene.park_button->pressed.emit();
    EXPECT_FALSE(scene.campaign->mission_active);
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 1U);
    const Dict entry = scene.campaign->stranded_ships[0].as_dict();
    EXPECT_EQ(get_int(entry, "location", -1), 0);
    // The parked hull is compared with the arena's, since in orbit the arena holds the ship's
    // current state.
    EXPECT_DOUBLE_EQ(get_float(entry, "hull", 0.0), scene.arena.hull);
    EXPECT_FALSE(get_bool(entry, "captured", true));
    EXPECT_FALSE(scene.playing);
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
}

TEST_F(MainParked, AShipLostInOrbitIsParkedCapturedAndCannotBeTakenBack) {
    main& scene = start();
    in_orbit(scene);
    scene._setup_orbit();
    scene.arena.hull = 0.0;
    scene.arena.finished = true;
    // With the fight finished and the hull at zero, the battle button gives the ship up instead of
    // resuming: it joins the stranded list already marked as captured.
    scene.battle_button->pressed.emit();
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 1U);
    EXPECT_TRUE(get_bool(scene.campaign->stranded_ships[0].as_dict(), "captured", false));

    // Cleared first so that the check below shows the refused call still switching to the flight
    // view, where the note can be read.
    scene.viewing_flight = false;
    scene._resume_remote(0);
    EXPECT_TRUE(scene.viewing_flight);
    EXPECT_FALSE(scene.campaign->mission_active);
    EXPECT_EQ(scene.campaign->colony().note, "Gemi ele geçirilmiş veya dönüş yolunda.");
    scene._resume_remote(5);  // outside the list: the same answer, nothing else
    EXPECT_EQ(scene.campaign->stranded_ships.size(), 1U);
}

TEST_F(MainParked, AResumedFightIsOverExactlyWhenAnArrivalThereWouldFindItOver) {
    struct Case {
        const char* name;
        const char* mode;
        bool bot, owned, won;
        bool finished;
    };
    // Any one of a rival's planet, an owned planet, a won mission or an order other than attack is
    // enough to end the fight. Only the first row has none of these, and only there does the fight
    // stay open.
    const Case cases[] = {
        {"an open attack", "attack", false, false, false, false},
        {"a rival's planet", "attack", true, false, false, true},
        {"an owned planet", "attack", false, true, false, true},
        {"a won mission", "attack", false, false, true, true},
        {"a scouting order", "explore", false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        main& scene = start();
        in_orbit(scene, k.mode);
        planet(scene).set("bot", k.bot);
        planet(scene).set("owned", k.owned);
        scene.campaign->mission_won = k.won;
        // Parked with hull 60 and salvage 4, not captured. Both numbers must come back in the
        // arena, and 60 differs from the mission hull of 70 set by in_orbit(), so a value taken
        // from the wrong place would show.
        scene.campaign->park_ship(60.0, 4.0, false);
        scene._resume_remote(0);
        ASSERT_TRUE(scene.campaign->mission_active);
        EXPECT_EQ(scene.arena.finished, k.finished);
        // A finished arena does not count as a victory: on a rival's planet the fight is over
        // while the mission stays not won.
        EXPECT_EQ(scene.campaign->mission_won, k.won);
        EXPECT_TRUE(scene.playing);
        // A ship parked this way carries no frozen orbit, so its arena starts at wave 1.
        EXPECT_EQ(scene.arena.wave, 1);
        EXPECT_DOUBLE_EQ(scene.arena.hull, 60.0);
        EXPECT_EQ(scene.arena.mission_salvage, 4);
        EXPECT_EQ(scene.arena.message, "UZAK GEMİ KONTROLÜ • PİLOT VE GANİMET BURADA");
    }
}

TEST_F(MainParked, AFrozenOrbitWaitsUncapturedAndComesBackWithItsEnemies) {
    main& scene = start();
    in_orbit(scene);
    // A settled world that the player does not own is where a waiting ship can be captured, so the
    // long wait below puts the observation flag to the test.
    planet(scene).set("settlement", true);
    planet(scene).set("owned", false);
    scene._setup_orbit();
    // This reference stays good to the end of the test, because the arena is later assigned over
    // in place and not replaced by another object.
    OrbitArena& a = scene.arena;
    a.enemies.clear();
    for (int i = 0; i < 3; ++i) {
        // The third enemy is spawned as the command ship. Each enemy gets its own values, for
        // example x 10, hp 21, fire 0.5 and level 4 for the second, so a swapped order or a lost
        // field is noticed.
        OrbitEnemy& e = orbit_combat::spawn_enemy(a, *scene.campaign, i == 2);
        e.position = {10.0F * static_cast<float>(i), 2.0F, -40.0F};
        e.hp = 20.0 + i;
        e.fire = 0.5 * i;
        e.level = 3 + i;
    }
    // Only the second enemy belongs to a bot's ship and only the first guards fuel, so a mark
    // restored to the wrong enemy fails the checks below.
    a.enemies[1].bot_origin = 0;
    a.enemies[1].bot_ship_id = 44;
    a.enemies[0].fuel_guard = true;
    a.wave = 3;
    a.spawned = 5;
    a.kills = 9;
    a.scrap = 11;
    a.enemy_fuel = 2.5;
    a.pilot_position = {1.0F, 2.0F, 3.0F};
    // A full copy, taken before the orbit is frozen, since the arena's own list is wiped later.
    const std::vector<OrbitEnemy> before = a.enemies;

    scene._suspend_orbit_view();
    EXPECT_FALSE(scene.playing);
    EXPECT_FALSE(scene.campaign->mission_active);
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 1U);
    const Dict entry = scene.campaign->stranded_ships[0].as_dict();
    EXPECT_TRUE(get_bool(entry, "observation", false));
    ASSERT_TRUE(entry.has("orbit_state"));

    // Long past the capture time above a settled world the player does not own.
    for (int i = 0; i < 100; ++i)
        scene.campaign->tick_stranded(10.0);
    EXPECT_FALSE(get_bool(scene.campaign->stranded_ships[0].as_dict(), "captured", true));

    // The arena is set up afresh in between, as another ship's fight would.
    scene.arena = OrbitArena{};
    scene._resume_remote(0);
    ASSERT_TRUE(scene.campaign->mission_active);
    // Taking the ship back removes its entry, so the same ship cannot be resumed twice.
    EXPECT_TRUE(scene.campaign->stranded_ships.empty());
    EXPECT_EQ(a.wave, 3);
    EXPECT_EQ(a.spawned, 5);
    EXPECT_EQ(a.kills, 9);
    EXPECT_EQ(a.scrap, 11);
    EXPECT_DOUBLE_EQ(a.enemy_fuel, 2.5);
    EXPECT_EQ(a.pilot_position, (Vec3{1.0F, 2.0F, 3.0F}));
    ASSERT_EQ(a.enemies.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.enemies[i].position, before[i].position);
        EXPECT_DOUBLE_EQ(a.enemies[i].hp, before[i].hp);
        EXPECT_DOUBLE_EQ(a.enemies[i].max_hp, before[i].max_hp);
        EXPECT_DOUBLE_EQ(a.enemies[i].fire, before[i].fire);
        EXPECT_EQ(a.enemies[i].level, before[i].level);
        EXPECT_EQ(a.enemies[i].boss, before[i].boss);
        EXPECT_EQ(a.enemies[i].fuel_guard, before[i].fuel_guard);
    }
    EXPECT_EQ(a.enemies[1].bot_origin, 0);
    EXPECT_EQ(a.enemies[1].bot_ship_id, 44);
    // An enemy without a bot ship must come back with -1 and not with 0, which could be read as a
    // real id.
    EXPECT_EQ(a.enemies[0].bot_ship_id, -1);
    // The command ship of an order to the first sector world is the station there, after a
    // restart as in the run that gave the order.
    EXPECT_TRUE(a.enemies[2].station_form);
}

TEST_F(MainParked, AnotherWorldsOrderMeetsTheCommandShipInFlight) {
    main& scene = start();
    in_orbit(scene);
    // Target and location move together, so the ship is in orbit at the world its order names.
    scene.campaign->mission_target = scene.campaign->current_location = 2;
    scene._setup_orbit();
    EXPECT_EQ(scene.arena.mission_choice, 2);
    // Spawned as a command ship just like the third enemy in the test above; the order's target
    // alone makes it a ship here and a station at world 0.
    EXPECT_FALSE(orbit_combat::spawn_enemy(scene.arena, *scene.campaign, true).station_form);
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

TEST_F(MainParked, TakingAnotherShipFirstFreezesTheOneInOrbitBehindIt) {
    main& scene = start();
    in_orbit(scene);
    scene.campaign->park_ship(55.0, 0.0, false);  // the ship waiting at the first world
    // Another ship fights above the second world.
    in_orbit(scene);
    scene.campaign->mission_target = scene.campaign->current_location = 1;
    scene._setup_orbit();
    // The second ship joins the list behind the first: index 0 is the ship with hull 55 at world
    // 0, index 1 the frozen one at world 1.
    scene._suspend_orbit_view();
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 2U);
    scene._resume_remote(0);
    ASSERT_TRUE(scene.campaign->mission_active);
    EXPECT_EQ(scene.campaign->current_location, 0);
    EXPECT_DOUBLE_EQ(scene.arena.hull, 55.0);
    // Index 0 has left the list, so the frozen ship moves up from 1 to 0. An index kept from
    // before a resume may therefore point at another ship.
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 1U);
    const Dict frozen = scene.campaign->stranded_ships[0].as_dict();
    EXPECT_EQ(get_int(frozen, "location", -1), 1);
    EXPECT_TRUE(get_bool(frozen, "observation", false));
}

TEST_F(MainParked, AShipShotDownOnTheWayIsParkedCaptured) {
    main& scene = start();
    in_orbit(scene);
    scene.travel_phase = "landing";
    scene.campaign->in_transit = true;
    // In transit the mission's hull decides: 0 here means the ship was lost, whatever the arena
    // holds.
    scene.campaign->mission_hull = 0.0;
    scene.arena.hull = 90.0;  // an arena left from an earlier orbit means nothing now
    scene._park_current_ship();
    // Parking also ends the voyage. A phase or snapshot left behind would still describe a flight
    // that no longer has a ship.
    EXPECT_EQ(scene.travel_phase, "");
    EXPECT_TRUE(scene.campaign->transit_snapshot.empty());
    ASSERT_EQ(scene.campaign->stranded_ships.size(), 1U);
    EXPECT_TRUE(get_bool(scene.campaign->stranded_ships[0].as_dict(), "captured", false));
}

TEST_F(MainParked, ASurfaceShipOfTheWorldInViewBecomesTheActiveOne) {
    main& scene = start();
    campaign& c = *scene.campaign;
    // World -1 is the home colony, the one in view here.
    WorldRecord& home = *c.worlds->find(-1);
    const Dict pad = home.model->add_building("launch_pad", {44, 40}, true, 1);
    // The ship stands on the pad just built, tied to it by the pad's id.
    home.ships.push_back(Dict{{"id", 31}, {"type", "cargo"}, {"hp", 70.0}, {"max_hp", 90.0},
                              {"pad_id", get_int(pad, "id", -1)}});
    scene._navigate_ship(-1, 31);
    EXPECT_EQ(c.active_ship_id, 31);
    EXPECT_EQ(c.ship_type, "cargo");
    // The map's selection has to follow the active ship, or the view would show one ship while
    // orders go to another.
    EXPECT_EQ(scene.hangar.usable()->map_view->selected_ship_id, 31);

    // Not while a mission flies, and not on a world the view did not reach.
    scene._navigate_ship(2, 1);
    EXPECT_EQ(c.active_ship_id, 31);
    c.mission_active = true;
    c.in_transit = true;
    scene._navigate_ship(-1, 1);
    EXPECT_EQ(c.active_ship_id, 31);
}

}  // namespace
}  // namespace vortana
