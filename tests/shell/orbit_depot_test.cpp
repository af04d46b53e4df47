/*
 * Checks where fuel comes from in an orbit and who gets it: the depot or deposit near the ship,
 * its guards, the automatic refuelling and the escorts. The planet is shaped first, setup then
 * builds the site, its stock and the guards from it, and the tests load fuel in small time steps.
 * What is taken is compared on both sides, in the tank and in the planet or arena it came from.
 * Shaping has to precede setup; a planet changed afterwards leaves the site outdated until the
 * next one.
 */
#include "shell/orbit_depot.hpp"

#include <gtest/gtest.h>

#include "orbit_arena_fixture.hpp"

namespace vortana {
namespace {

using test::OrbitFixture;

// A sector planet with the given station and settlement flags, fuel and uranium.
void shape_planet(OrbitFixture& f, std::int64_t i, bool station, bool settled, double fuel,
                  double uranium, std::int64_t guards = 0, bool owned = false) {
    // The Dict is a local copy that shares its contents with the campaign's planet, so setting
    // values here changes the planet itself.
    Dict p = f.planet(i);
    p.set("bot", false);
    p.set("orbital_station", station);
    p.set("settlement", settled);
    p.set("fuel", fuel);
    p.set("uranium", uranium);
    p.set("guards_left", guards);
    p.set("owned", owned);
}

void place_near_site(OrbitFixture& f, float distance) {
    // The offset lies along one axis, so the distance to the site is exactly the argument.
    f.a.pilot_position = f.a.fuel_site.position + Vec3{0, 0, distance};
}

TEST(OrbitDepot, TheHomeOrbitAlwaysStartsWithEightFuelAndTwoGuards) {
    OrbitFixture f;
    // An empty tank has room for all 8, so the depot runs dry before the ship is full.
    f.c->ship_fuel = 0;
    f.setup();
    EXPECT_DOUBLE_EQ(f.a.enemy_fuel, 8.0);
    EXPECT_FALSE(f.a.fuel_site.is_station);
    EXPECT_FALSE(f.a.fuel_site.rock);
    ASSERT_EQ(f.a.enemies.size(), 2u);
    EXPECT_TRUE(f.a.enemies[0].fuel_guard);
    EXPECT_EQ(f.a.enemies[0].position, orbit_depot::SITE_POSITION + Vec3(-8, 5, -10));
    EXPECT_EQ(f.a.enemies[1].position, orbit_depot::SITE_POSITION + Vec3(7, 5, -10));
    EXPECT_DOUBLE_EQ(f.a.enemies[0].hp, 35.0);  // spawned before the first wave
    place_near_site(f, 5);
    // 10 s at 1.5 a second would load 15. The depot holds 8 and must stop at zero.
    for (int i = 0; i < 200; ++i)
        orbit_depot::steal_fuel(f.a, *f.c, 0.05);
    EXPECT_NEAR(f.a.enemy_fuel, 0.0, 1e-9);
    f.destroy_all();
    f.setup();
    // The emptied depot is full again, and both guards are back, because the home orbit starts
    // from fixed values at each setup.
    EXPECT_DOUBLE_EQ(f.a.enemy_fuel, 8.0);
    EXPECT_EQ(f.a.enemies.size(), 2u);
    EXPECT_EQ(orbit_depot::marker_text(*f.c), tr("YAKIT DEPOSU\nYaklaş: 12 m • E basılı: ikmal / çal"));
}

TEST(OrbitDepot, ReachIsStrictlyLessThanTwelve) {
    OrbitFixture f;
    f.c->ship_fuel = 0;
    f.setup();
    f.a.enemies.clear();
    for (const float d : {12.0F, 11.9F}) {
        place_near_site(f, d);
        f.a.message.clear();
        const double fuel = f.c->ship_fuel;
        orbit_depot::update_fuel_site(f.a, *f.c, true, 0.1);
        // Out of reach there is neither a message nor fuel, and just inside there are both.
        // Comparing the floats exactly is fine, as they come unchanged from the list.
        EXPECT_EQ(f.a.message.empty(), d == 12.0F) << d;
        EXPECT_EQ(f.c->ship_fuel > fuel, d < 12.0F) << d;
    }
    EXPECT_NEAR(f.c->ship_fuel, 0.15, 1e-9);  // 1.5 a second
}

TEST(OrbitDepot, AStationSellsItsStockAndGuardsItUnlessOwned) {
    OrbitFixture f(2, "attack");
    f.c->ship_fuel = 9.0;  // one short of a scout's 10
    shape_planet(f, 2, true, true, 3.0, 40.0, 3);
    f.setup();
    EXPECT_TRUE(f.a.fuel_site.is_station);
    EXPECT_DOUBLE_EQ(f.a.enemy_fuel, 3.0);
    EXPECT_EQ(f.a.enemies.size(), 3u);
    place_near_site(f, 0);
    // 2 s could load 3 fuel, but only 1 fits. The station keeps the other 2, so nothing is taken
    // from it that the tank cannot hold.
    for (int i = 0; i < 40; ++i)
        orbit_depot::steal_fuel(f.a, *f.c, 0.05);
    EXPECT_NEAR(f.c->ship_fuel, 10.0, 1e-9);  // a full tank takes nothing more
    EXPECT_NEAR(get_float(f.planet(2), "fuel", 0), 2.0, 1e-9);
    // A destroyed guard is counted down in the planet; fewer come back.
    orbit_combat::destroy_enemy(f.a, *f.c, 0);
    EXPECT_EQ(get_int(f.planet(2), "guards_left", -1), 2);
    // Setup spawns as many guards as the planet still lists. The kill brought that from 3 to 2, so
    // leaving and returning does not restore them.
    f.setup();
    EXPECT_EQ(f.a.enemies.size(), 2u);
    f.planet(2).set("owned", true);
    f.setup();
    EXPECT_TRUE(f.a.enemies.empty());
}

TEST(OrbitDepot, AUraniumDepositNeedsTheReactorAndNeverGoesBelowZero) {
    OrbitFixture f(2, "attack");
    f.c->ship_fuel = 0.0;
    shape_planet(f, 2, false, false, 0.0, 1.0);
    f.setup();
    EXPECT_TRUE(f.a.fuel_site.rock);
    EXPECT_TRUE(f.a.enemies.empty());  // a deposit has no guards
    EXPECT_EQ(orbit_depot::marker_text(*f.c),
              tr("YERLEŞİM YOK • URANYUM YATAĞI\nE: yalnız reaktör teknolojisiyle yakıta çevir"));
    place_near_site(f, 3);
    f.c->reactor = 0;
    // The key is held within reach for a full second, but without a reactor nothing is converted
    // and the message only names the level.
    orbit_depot::update_fuel_site(f.a, *f.c, true, 1.0);
    EXPECT_DOUBLE_EQ(f.c->ship_fuel, 0.0);
    EXPECT_EQ(f.a.message, trf("URANYUM YATAĞI • REAKTÖR %d • E: YAKITA ÇEVİR", 0));
    f.c->reactor = 1;
    // One uranium gives two fuel, at 1.5 a second.
    for (int i = 0; i < 40; ++i)
        orbit_depot::steal_fuel(f.a, *f.c, 0.05);
    // 40 steps could make 3 fuel, but the one uranium ends at 2. The last step that loads is a
    // partial one and has to be cut to what is left, or the deposit would go below zero.
    EXPECT_NEAR(f.c->ship_fuel, 2.0, 1e-9);
    EXPECT_NEAR(get_float(f.planet(2), "uranium", -1), 0.0, 1e-9);
    EXPECT_GE(f.a.enemy_fuel, 0.0);
}

TEST(OrbitDepot, AStationWithoutSettlementShowsTheUraniumMessage) {
    OrbitFixture f(2, "attack");
    f.c->ship_fuel = 0.0;
    f.c->reactor = 3;
    // A station with no settlement mixes the two cases. The marker and the rock follow the
    // station, while the message follows the settlement.
    shape_planet(f, 2, true, false, 5.0, 50.0, 0);
    f.setup();
    EXPECT_FALSE(f.a.fuel_site.rock);
    EXPECT_EQ(orbit_depot::marker_text(*f.c), tr("YAKIT DEPOSU\nYaklaş: 12 m • E basılı: ikmal / çal"));
    place_near_site(f, 1);
    orbit_depot::update_fuel_site(f.a, *f.c, true, 1.0);
    EXPECT_EQ(f.a.message, trf("URANYUM YATAĞI • REAKTÖR %d • E: YAKITA ÇEVİR", 3));
    // The fuel loaded is 1.5 from the station's 5. The uranium stays whole, although a level 3
    // reactor could use it.
    EXPECT_NEAR(get_float(f.planet(2), "fuel", -1), 3.5, 1e-9);  // the station's fuel
    EXPECT_NEAR(get_float(f.planet(2), "uranium", -1), 50.0, 1e-9);
    // The station goes: the frame loop's check sees it.
    EXPECT_FALSE(orbit_depot::site_outdated(f.a, *f.c));
    // The site was built from the planet at setup and does not change with it. The check compares
    // the two and reports when they no longer match.
    f.planet(2).set("orbital_station", false);
    EXPECT_TRUE(orbit_depot::site_outdated(f.a, *f.c));
}

TEST(OrbitDepot, AFullShipPassesTheAllowanceToTheConvoy) {
    OrbitFixture f;
    f.c->ship_fuel = 10.0;
    f.c->convoy_flights = Array{Dict{{"id", 3}, {"type", "scout"}, {"fuel", 2.0}, {"hp", 50.0}}};
    f.setup();
    place_near_site(f, 0);
    // The ship is full, so the whole second's 1.5 goes to the scout, 2 to 3.5, and the depot falls
    // from 8 to 6.5.
    orbit_depot::steal_fuel(f.a, *f.c, 1.0);
    EXPECT_DOUBLE_EQ(f.c->ship_fuel, 10.0);
    EXPECT_NEAR(get_float(f.c->convoy_flights[0].as_dict(), "fuel", 0), 3.5, 1e-9);
    EXPECT_NEAR(f.a.enemy_fuel, 6.5, 1e-9);
}

TEST(OrbitRefuel, FillsShipAndLiveConvoyThenShowsItsPanel) {
    OrbitFixture f(2, "refuel");
    // The ship lacks 2 and the living scout 1. The lost scout has an empty tank, but with no hit
    // points it must not be filled or waited for.
    f.c->ship_fuel = 8.0;
    shape_planet(f, 2, true, true, 100.0, 0.0, 0, true);
    f.c->convoy_flights = Array{
        Dict{{"id", 3}, {"type", "scout"}, {"fuel", 9.0}, {"hp", 50.0}},
        Dict{{"id", 4}, {"type", "scout"}, {"fuel", 0.0}, {"hp", 0.0}},  // lost on the way
    };
    f.setup();
    EXPECT_TRUE(f.a.finished);
    int frames = 0;
    // The limit of 200 frames ends the loop if the panel never comes.
    while (!f.a.requests.panel && frames < 200) {
        f.step();
        ++frames;
        // It takes the frame: no flight, no guns, no hazards.
        EXPECT_EQ(f.a.pilot_position, orbit_depot::SITE_POSITION + Vec3(0, 0, 8));
        EXPECT_TRUE(f.a.shots.empty());
    }
    ASSERT_TRUE(f.a.requests.panel.has_value());
    EXPECT_EQ(f.a.requests.panel->first, "YAKIT İKMALİ TAMAMLANDI");
    EXPECT_TRUE(f.a.requests.save);
    EXPECT_NEAR(f.c->ship_fuel, 10.0, 1e-9);
    EXPECT_NEAR(get_float(f.c->convoy_flights[0].as_dict(), "fuel", 0), 10.0, 1e-9);
    // Each frame loads 1.5 * 0.05 = 0.075, and 3 / 0.075 = 40. Filling the lost scout as well
    // would take far longer.
    EXPECT_EQ(frames, 40);  // three fuel at 1.5 a second

    // An empty station ends it with the other panel.
    OrbitFixture g(2, "refuel");
    g.c->ship_fuel = 2.0;
    // Half a unit of stock is less than the ship needs, so the depot runs out first and the ship
    // ends at 2 + 0.5.
    shape_planet(g, 2, true, true, 0.5, 0.0, 0, true);
    g.setup();
    g.run(5.0, [&] { return g.a.requests.panel.has_value(); });
    ASSERT_TRUE(g.a.requests.panel.has_value());
    EXPECT_EQ(g.a.requests.panel->first, "YÖRÜNGE YAKIT DEPOSU BOŞ");
    EXPECT_NEAR(g.c->ship_fuel, 2.5, 1e-9);
    // With enemies left it does not take the frame.
    orbit_combat::spawn_enemy(g.a, *g.c, false);
    // A false return leaves the frame to the normal fight, so nobody refuels automatically under
    // fire.
    EXPECT_FALSE(orbit_depot::auto_orbit_refuel(g.a, *g.c, 0.05));
}

TEST(OrbitEscorts, KeepFormationAndTheirPlacesWhenOneIsLost) {
    OrbitFixture f;
    const std::int64_t home = f.c->current_location;
    (void)home;
    f.c->flight_origin = 0;
    f.c->convoy_flights = Array{
        Dict{{"id", 3}, {"type", "warship"}, {"hp", 90.0}, {"max_hp", 90.0}, {"pilot", 501}},
        Dict{{"id", 4}, {"type", "cargo"}, {"hp", 30.0}, {"max_hp", 80.0}},
        Dict{{"id", 5}, {"type", "scout"}, {"hp", 0.0}, {"max_hp", 60.0}},  // left out
    };
    f.setup();
    ASSERT_EQ(f.a.escorts.size(), 2u);
    f.a.enemies.clear();
    // Two seconds are enough for the escorts to settle into their places.
    for (int i = 0; i < 40; ++i)
        orbit_depot::update_escorts(f.a, *f.c, 0.05);
    EXPECT_NEAR(length(f.a.escorts[0].position - Vec3{12, 0, -8}), 0.0F, 1e-4);
    // Places are 10 apart, the first 12 to the right of the pilot and 8 ahead, so the second is at
    // 22.
    EXPECT_NEAR(length(f.a.escorts[1].position - Vec3{22, 0, -8}), 0.0F, 1e-4);
    EXPECT_EQ(orbit_depot::escort_label(f.a.escorts[1]), trf("KARGO / ESKORT • %d • %d / %d", 4, 30, 80));
    EXPECT_TRUE(orbit_depot::escort_healthy(f.a.escorts[0]));
    // 30 of 80 is under half and counts as unhealthy; 90 of 90 does not.
    EXPECT_FALSE(orbit_depot::escort_healthy(f.a.escorts[1]));

    // The first is lost: the second keeps its place, enemies with even places turn to the pilot.
    Dict(f.a.escorts[0].ship).set("hp", 0.0);
    // The hit points are already 0 in the shared flight record. This call handles the rest: the
    // lost mark, the note to the colony and the request to save.
    orbit_depot::lose_escort(f.a, *f.c, 0);
    EXPECT_TRUE(f.a.escorts[0].lost);
    EXPECT_EQ(f.c->colony_model_ptr->note,
              tr("Filodaki gemi kaybedildi; mürettebat ve yük de kaybedildi."));
    EXPECT_TRUE(f.a.requests.save);
    EXPECT_EQ(f.c->convoy_flights.size(), 3u);  // the record stays, with hp 0
    f.a.pilot_position = {0, 0, 5};
    for (int i = 0; i < 40; ++i)
        orbit_depot::update_escorts(f.a, *f.c, 0.05);
    // The pilot moved 5 back, so the place is at -8 + 5 = -3. The 22 shows that the second escort
    // did not move up into the empty place.
    EXPECT_NEAR(length(f.a.escorts[1].position - Vec3{22, 0, -3}), 0.0F, 1e-4);
    orbit_combat::spawn_enemy(f.a, *f.c, false);
    OrbitEnemy& even = orbit_combat::spawn_enemy(f.a, *f.c, false);
    even.position = {0, 0, -100};
    even.fire = 99;
    f.a.enemies[0].position = {500, 0, 0};
    orbit_combat::update_enemies(f.a, *f.c, 0.1);
    // Its target was the first escort. With that one lost it turns to the pilot and not to the
    // second escort, which is alive at x 22; otherwise it would drift sideways.
    EXPECT_NEAR(f.a.enemies[1].position.x, 0.0F, 1e-4);  // straight at the pilot
    EXPECT_GT(f.a.enemies[1].position.z, -100.0F);
}

TEST(OrbitEscorts, FireAtTheFirstEnemyWithinRange) {
    OrbitFixture f;
    f.c->weapon = 3;
    f.c->convoy_flights = Array{Dict{{"id", 3}, {"type", "warship"}, {"hp", 90.0}, {"max_hp", 90.0}},
                                Dict{{"id", 4}, {"type", "cargo"}, {"hp", 80.0}, {"max_hp", 80.0}}};
    f.setup();
    f.a.enemies.clear();
    OrbitEnemy& e = orbit_combat::spawn_enemy(f.a, *f.c, false);
    // From their places at z -8 both escorts have it about 122 units away.
    e.position = {12, 0, -130};
    orbit_depot::update_escorts(f.a, *f.c, 0.01);
    ASSERT_EQ(f.a.shots.size(), 2u);
    // The level 3 weapon adds a fifth to both guns: 12 becomes 14.4 for the warship and 2 becomes
    // 2.4 for the cargo ship.
    EXPECT_NEAR(f.a.shots[0].damage, 12 * 1.2, 1e-9);
    EXPECT_NEAR(f.a.shots[1].damage, 2 * 1.2, 1e-9);
    EXPECT_NEAR(f.a.escorts[0].fire, 0.65, 1e-9);
    EXPECT_NEAR(f.a.escorts[1].fire, 1.5, 1e-9);
    f.a.shots.clear();
    f.a.enemies[0].position = {12, 0, -200};
    // The reload clocks are cleared so that distance alone can keep the guns silent.
    for (auto& esc : f.a.escorts)
        esc.fire = 0;
    orbit_depot::update_escorts(f.a, *f.c, 0.01);
    EXPECT_TRUE(f.a.shots.empty());
}

}  // namespace
}  // namespace vortana
