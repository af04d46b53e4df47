/*
 * Drives the air missions of a colony's ships through orders and small fixed ticks, then checks
 * phase, fuel, position and the note shown to the player. Sky builds a campaign with one ready
 * ship and swaps in fire rules that record shots without doing damage, so a target lives until a
 * test changes it. An order creates or redirects a mission row, and the ticks carry that row
 * through boarding, takeoff, flight and landing until it is removed. Dict copies share their
 * contents, so tests change ships, pilots and missions through the handles they get back. Most
 * tests tick the air alone; the last group goes through the campaign's own steps.
 */
#include "simulation/air_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/campaign_air.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;
using Ids = std::vector<std::int64_t>;

// Records the shots the missions hand to the fire rules and answers a chosen threat.
class RecordingWar final : public AirWarRules {
  public:
    struct Shot {
        std::int64_t ship;
        Vec2 from, at;
        bool airborne;
    };
    // Mutable because mission_fire is const in the interface, yet has to record.
    mutable std::vector<Shot> shots;
    // Empty means that no threat is reported. Whatever a test puts here is the answer for each
    // ship and position.
    Dict threat;

    Dict ship_threat(const colony_model&, Vec2, double, std::int64_t) const override {
        return threat;
    }
    bool mission_fire(air_support&, WorldRecord&, Dict& mission, Dict& target, bool airborne,
                      double) const override {
        // Positions are copied at the moment of the shot, so later movement of the ship or target
        // doesn't alter the record.
        shots.push_back(
            {get_int(mission, "ship", -1), point_of(mission), point_of(target), airborne});
        return false;
    }
};

// A throw-away campaign whose home has its centre at (20, 20) and pad 2 at (22, 25) with the
// starting scout (ship 1, 5 fuel) on it and its pilot seated; the air runs alone.
struct Sky {
    // The order of the members matters: orders is built from c, so c has to come first.
    campaign c{campaign::Options{81021, false, &test_clock()}};
    WorldRecord* home = nullptr;
    CampaignAir orders{c};
    std::shared_ptr<RecordingWar> war = std::make_shared<RecordingWar>();
    static constexpr Vec2 PAD{22.0, 25.0};
    static constexpr Cell SITE{26, 24};

    Sky() {
        // The home world has to exist before it is looked up; -1 is its index, while other worlds
        // count from 0.
        c.worlds->ensure_home(c);
        home = c.worlds->find(-1);
        fleet_ops::normalize(*home);
        // The test keeps its own share of the rules, so it can read the shots and set the threat
        // while the missions use the same object.
        air().war = war;
    }
    colony_model& m() { return c.colony(); }
    air_support& air() { return m().air; }
    Dict ship(std::int64_t id) { return find_ship(home->ships, id); }
    Dict mission(std::int64_t id) { return air().mission_of(id); }
    // The fallback "(none)" matches no phase name, so a comparison with a phase fails clearly when
    // the mission has ended.
    std::string phase(std::int64_t id) { return get_string(mission(id), "phase", "(none)"); }
    // Rounding keeps the tick count exact when the quotient falls just beside a whole number: 3.9
    // / 0.05 is 78 ticks.
    void fly(double seconds, double dt = 0.05) {
        for (long i = std::lround(seconds / dt); i > 0; --i)
            air().tick(*home, dt, FleetAirRules::instance());
    }
    // Stops at the first tick that shows the phase and doesn't tick at all if it is already there.
    // The limit is 1200 ticks of 0.05, or 60 seconds of flight.
    void fly_until(std::int64_t id, std::string_view wanted) {
        for (int i = 0; i < 1200 && phase(id) != wanted; ++i)
            fly(0.05);
        ASSERT_EQ(phase(id), wanted);
    }
    // A ship of that type with a seated pilot on a pad of its own.
    Dict add_ship(std::int64_t id, std::string_view type = "scout", double fuel = 5.0) {
        home->ships.push_back(Dict{{"id", id}, {"type", type}, {"fuel", fuel}, {"hold", Dict{}}});
        fleet_ops::normalize(*home);
        Dict s = ship(id);
        // Ship and pilot are linked from both sides, by "assigned_ship" here and "pilot" on the
        // ship. Together with "aboard" and no path to walk, this lets boarding finish at once.
        Dict pilot = m().add_person("pilot", PAD);
        pilot.set("assigned_ship", id);
        pilot.set("job", "pilot");
        pilot.set("aboard", true);
        s.set("pilot", get_int(pilot, "id", -1));
        return s;
    }
    // The huge default hp keeps the enemy alive through long flights. A test that wants it dead
    // sets hp to 0 by its uid.
    std::int64_t add_enemy(Vec2 at, double hp = 1e9) {
        Dict a{{"x", at.x}, {"y", at.y}, {"hp", hp}, {"kind", "colonial"}, {"weapon", "laser"}};
        const std::int64_t uid = m().enemy_uid(a);
        m().attackers.push_back(a);
        return uid;
    }
    // A mission of ship 1 placed directly in a phase, half-way up.
    Dict put_mission(std::string_view phase_name) {
        // The height 32.5 is half of the cruising 65, matching lift 0.5. An elapsed time of 1.0
        // lets a test tell whether an order kept it, reset it to 0 or worked it out anew. The
        // returned row is the stored one, so later changes show through it.
        Dict s = ship(1);
        s.set("local_sortie", true);
        Dict row{{"ship", 1},           {"type", "scout"},  {"pilot", get_int(s, "pilot", -1)},
                 {"target", -1},        {"target_key", ""}, {"target_kind", "ground"},
                 {"phase", phase_name}, {"elapsed", 1.0},   {"x", PAD.x},
                 {"y", PAD.y},          {"home_x", PAD.x},  {"home_y", PAD.y},
                 {"lift", 0.5},         {"height", 32.5},   {"fire", 0.0}};
        air().missions.push_back(row);
        return row;
    }
};

// ---------------------------------------------------------------------------------------------
// Launch, hover and landing

TEST(AirLaunch, CostsTwoFuelAndRefusesAShipWithLess) {
    Sky s;
    // The launch is paid when the order is given, before the pilot has boarded: 5 - 2 = 3.
    EXPECT_EQ(s.air().hover_group(s.orders, {1}), 1);
    EXPECT_DOUBLE_EQ(get_float(s.ship(1), "fuel", 0.0), 3.0);
    EXPECT_DOUBLE_EQ(s.c.ship_fuel, 3.0);  // the active ship's mirror
    EXPECT_TRUE(get_bool(s.ship(1), "local_sortie", false));
    EXPECT_EQ(s.phase(1), "boarding");

    s.add_ship(5, "scout", 1.9);
    EXPECT_EQ(s.air().hover_group(s.orders, {5}), 0);
    EXPECT_EQ(s.m().note,
              trf("Gemi %d: mevcut yakıt %.1f; yüzey kalkışı için gereken %.1f. Yakıt ikmali "
                  "yapın.",
                  5, 1.9, 2.0));
    // A refused order leaves no trace: no mission row and no fuel taken.
    EXPECT_TRUE(s.mission(5).empty());
    EXPECT_DOUBLE_EQ(get_float(s.ship(5), "fuel", 0.0), 1.9);

    // Retargeting a flying ship costs nothing.
    s.fly_until(1, "hover");
    // The ship is hovering with 3 fuel; a second launch charge would leave 1.
    const std::int64_t raider = s.add_enemy({40.0, 40.0});
    EXPECT_TRUE(s.air().start(s.orders, 1, raider));
    EXPECT_EQ(s.m().note, tr("Gemi yeni saldırı hedefine yöneliyor."));
    EXPECT_DOUBLE_EQ(get_float(s.ship(1), "fuel", 0.0), 3.0);
}

TEST(AirLaunch, PressingHoverTwiceLiftsAndLandsAgain) {
    Sky s;
    s.air().hover_group(s.orders, {1});
    EXPECT_EQ(s.m().note, trf("%d gemi havalanma / platforma dönüş emrini aldı.", 1));
    // The pilot is already seated, so a single tick gets from boarding to takeoff.
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "takeoff");
    EXPECT_EQ(get_string(s.m().get_person(get_int(s.ship(1), "pilot", -1)), "job", ""),
              "air_support");
    // This is 78 ticks, and the 0.15 below adds three. The pair brackets a climb of about four
    // seconds: still climbing at 3.9, hovering shortly after 4.
    s.fly(3.9);
    EXPECT_EQ(s.phase(1), "takeoff");
    s.fly(0.15);
    EXPECT_EQ(s.phase(1), "hover");
    EXPECT_DOUBLE_EQ(get_float(s.mission(1), "height", 0.0), 65.0);
    // The ship keeps its pad_id in the air, but the pad counts as free, so another ship may settle
    // there.
    EXPECT_TRUE(fleet_ops::pad_free(*s.home, get_int(s.ship(1), "pad_id", -1)));

    // The ship hovers right above its own pad, so one tick takes it through returning into
    // landing.
    s.air().hover_group(s.orders, {1});
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "landing");
    s.fly(3.9);
    EXPECT_EQ(s.phase(1), "landing");
    s.fly(0.15);
    EXPECT_TRUE(s.mission(1).empty());
    EXPECT_EQ(s.m().note, tr("Savunma sortisi tamamlandı; gemi kendi üssüne indi."));
    EXPECT_FALSE(get_bool(s.ship(1), "local_sortie", true));
    const Dict pilot = s.m().get_person(get_int(s.ship(1), "pilot", -1));
    // Landing must give the pilot the old job back and keep them aboard; otherwise the next launch
    // would find no seated pilot.
    EXPECT_EQ(get_string(pilot, "job", ""), "pilot");
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
}

TEST(AirLaunch, BoardingWaitsForTheWalkingPilotAndEndsWithoutOne) {
    Sky s;
    s.air().hover_group(s.orders, {1});
    Dict pilot = s.m().get_person(get_int(s.ship(1), "pilot", -1));
    // A pilot with a path left is still walking, and boarding has to wait for that.
    pilot.set("path", Array{Value(pair(23.0, 25.0))});
    s.fly(1.0);
    EXPECT_EQ(s.phase(1), "boarding");
    // With the pilot gone the mission can't continue. It has to end and clear local_sortie as
    // well, or the ship would stay marked as flying.
    s.m().people.remove_value(pilot);
    s.fly(0.05);
    EXPECT_TRUE(s.mission(1).empty());
    EXPECT_FALSE(get_bool(s.ship(1), "local_sortie", true));
}

TEST(AirLaunch, AReturningShipWaitsForAFreePadAndTakesTheFirstOne) {
    Sky s;
    s.air().hover_group(s.orders, {1});
    s.fly_until(1, "hover");
    // Another ship settles on the pad while ship 1 is up.
    const std::int64_t own_pad = get_int(s.ship(1), "pad_id", -1);
    s.home->ships.push_back(
        Dict{{"id", 7}, {"type", "scout"}, {"fuel", 0.0}, {"hold", Dict{}}, {"pad_id", own_pad}});
    fleet_ops::normalize(*s.home);
    // Guards the setup: if normalize had moved ship 7 elsewhere, the pad would be free and the
    // wait below would prove nothing.
    ASSERT_EQ(get_int(s.ship(7), "pad_id", -1), own_pad);

    s.air().hover_group(s.orders, {1});
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "waiting_pad");
    s.fly(1.0);
    EXPECT_EQ(s.phase(1), "waiting_pad");
    EXPECT_DOUBLE_EQ(get_float(s.mission(1), "height", 0.0), 65.0);

    // The next tick has to notice the new pad, and the ship's pad_id changes as soon as it turns
    // toward it, not on touchdown.
    const Dict spare = s.m().add_building("launch_pad", Sky::SITE);
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "returning");
    // The fallbacks differ, -1 against -2, so two missing ids can't pass as equal.
    EXPECT_EQ(get_int(s.ship(1), "pad_id", -1), get_int(spare, "id", -2));
    s.fly_until(1, "landing");
    // Landing begins exactly over the new pad, not at the place where the ship waited.
    EXPECT_DOUBLE_EQ(get_float(s.mission(1), "x", 0.0), Sky::SITE.x);
    s.fly(4.05);
    EXPECT_TRUE(s.mission(1).empty());
    EXPECT_EQ(get_int(s.ship(1), "pad_id", -1), get_int(spare, "id", -2));
}

// ---------------------------------------------------------------------------------------------
// Attacks

TEST(AirAttack, TheReserveBurnsFirstThenTheShipsFuel) {
    Sky s;
    const std::int64_t raider = s.add_enemy({60.0, 60.0});
    ASSERT_TRUE(s.air().start(s.orders, 1, raider));
    EXPECT_EQ(s.m().note,
              tr("Savunma emri alındı: pilot hazır olunca gemi kalkıp düşmana lazer ateşi "
                 "açacak."));
    s.fly_until(1, "outbound");
    // Attack flight burns 0.01 fuel a second. After 99 seconds a reserve of 1.0 is down to 0.01,
    // and the ship's own 3.0 is untouched.
    s.fly(99.0);
    EXPECT_DOUBLE_EQ(get_float(s.ship(1), "fuel", 0.0), 3.0);
    EXPECT_NEAR(get_float(s.mission(1), "attack_fuel_reserve", 0.0), 0.01, 1e-9);
    s.fly(10.0);
    // Ten more seconds burn 0.10: the last 0.01 of the reserve, then 0.09 of the ship's fuel, so
    // 3.0 becomes 2.91.
    EXPECT_NEAR(get_float(s.ship(1), "fuel", 0.0), 2.91, 1e-9);
    EXPECT_EQ(s.phase(1), "attack");

    // With nothing left but the reserve the ship turns home once it is used up.
    Sky dry;
    // The launch takes all of the 2.0, leaving the reserve alone. It lasts 100 seconds, so the
    // ship still attacks at 99 and has turned back at 100.5.
    Dict ship = dry.ship(1);
    ship.set("fuel", 2.0);
    ASSERT_TRUE(dry.air().start(dry.orders, 1, dry.add_enemy({60.0, 60.0})));
    dry.fly_until(1, "outbound");
    dry.fly(99.0);
    EXPECT_EQ(dry.phase(1), "attack");
    dry.fly(1.5);
    EXPECT_EQ(dry.phase(1), "returning");
    EXPECT_EQ(dry.m().note,
              tr("Saldırı yakıtı tükendi; gemi ayrılmış dönüş rezerviyle platformuna dönüyor."));
    // And cannot be sent again without fuel.
    EXPECT_FALSE(dry.air().start(dry.orders, 1, dry.add_enemy({50.0, 50.0})));
    EXPECT_EQ(dry.m().note, trf("Gemi %d: saldırı yakıtı yok; yakıt ikmali yapın.", 1));
}

TEST(AirAttack, ThreeShipsTakeSlotsAroundTheTargetAndFire) {
    Sky s;
    s.add_ship(5);
    s.add_ship(6);
    const Vec2 target{60.0, 40.0};
    const std::int64_t raider = s.add_enemy(target);
    EXPECT_EQ(s.air().start_group(s.orders, {1, 5, 6}, raider), 3);
    EXPECT_EQ(s.m().note, trf("Saldırı emri: %d gemi havalanıyor veya hedefe yöneliyor.", 3));
    s.fly(30.0);
    const std::int64_t ids[] = {1, 5, 6};
    for (int i = 0; i < 3; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 3.0;
        // The slots lie 3.4 cells from the target, 120 degrees apart, in the order of the ids.
        // Around (60, 40) that is (63.4, 40) for ship 1, about (58.3, 42.9) for ship 5 and (58.3,
        // 37.1) for ship 6.
        const Vec2 slot = target + Vec2{std::cos(a), std::sin(a)} * 3.4;
        EXPECT_LE(distance(point_of(s.mission(ids[i])), slot), 0.12) << ids[i];
        EXPECT_EQ(s.phase(ids[i]), "attack") << ids[i];
    }
    // Shots from the approach are dropped, so that the count covers just the one second that
    // follows, or 20 ticks.
    s.war->shots.clear();
    s.fly(1.0);
    for (std::int64_t id : ids) {
        const auto fired = std::count_if(
            s.war->shots.begin(), s.war->shots.end(), [id](const RecordingWar::Shot& shot) {
                return shot.ship == id && !shot.airborne && shot.at == Vec2{60.0, 40.0};
            });
        EXPECT_EQ(fired, 20) << id;  // every step, within 4 cells with the nose ready
    }
}

TEST(AirAttack, ALoneShipStopsWithinReachAndTheRunEndsWithTheTarget) {
    Sky s;
    const Vec2 target{60.0, 40.0};
    const std::int64_t raider = s.add_enemy(target);
    ASSERT_TRUE(s.air().start(s.orders, 1, raider));
    s.fly(30.0);
    const Vec2 held = point_of(s.mission(1));
    // A single ship gets no slot on the ring. It stops soon after coming within 4 cells of the
    // target, then holds that exact point.
    EXPECT_LT(distance(held, target), 4.0);
    EXPECT_GT(distance(held, target), 3.7);
    s.fly(2.0);
    EXPECT_TRUE(point_of(s.mission(1)) == held);
    EXPECT_FALSE(s.war->shots.empty());

    // The fire rules do no damage here, so the kill is made by hand. One tick is enough for the
    // ship to turn home.
    Dict(s.m().enemy_by_uid(raider)).set("hp", 0.0);
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "returning");
}

TEST(AirAttack, SelfDefenceFiresAtAnAircraftThatShotAtTheShip) {
    Sky s;
    const std::int64_t raider = s.add_enemy({60.0, 40.0});
    ASSERT_TRUE(s.air().start(s.orders, 1, raider));
    s.fly_until(1, "outbound");
    const Vec2 at = point_of(s.mission(1));
    // The plane is 6 cells away and 120 m up, well over the cruising height, so answering it has
    // to show as a climb.
    const Dict plane{{"x", at.x + 6.0}, {"y", at.y}, {"height_m", 120.0}, {"hp", 50.0}};
    s.war->threat = Dict{{"kind", "air"}, {"target", plane}};
    s.fly(3.0);
    ASSERT_FALSE(s.war->shots.empty());
    EXPECT_TRUE(s.war->shots.back().airborne);
    EXPECT_TRUE(s.war->shots.back().at == point_of(plane));
    EXPECT_GT(get_float(s.mission(1), "height", 0.0), 65.0);  // climbing toward 120 m

    // A ground threat farther than 4 cells is no reason to turn from the target.
    s.war->shots.clear();
    // This threat is also 6 cells from the same point, but on the ground. The ship goes on to its
    // ordered target, and the last shot must be aimed there.
    s.war->threat = Dict{{"kind", "ground"}, {"target", Dict{{"x", at.x + 6.0}, {"y", at.y}}}};
    s.fly(30.0);
    ASSERT_FALSE(s.war->shots.empty());
    EXPECT_TRUE(s.war->shots.back().at == (Vec2{60.0, 40.0}));
}

TEST(AirAttack, AMirroredBuildingIsFollowedByItsKeyAndAwaitedWhileAbsent) {
    Sky s;
    // Each call builds a new tower with the same "net_key", the way a mirrored building comes back
    // after being removed.
    const auto mirror = [&s] {
        Dict tower = s.m().add_building("aa_tower", {60, 40});
        tower.set("owner", "enemy");
        tower.set("net_key", "b:7");
        return tower;
    };
    Dict tower = mirror();
    ASSERT_TRUE(s.air().start(s.orders, 1, get_int(tower, "id", -1), false, true, true));
    EXPECT_EQ(get_string(s.mission(1), "target_key", ""), "b:7");
    EXPECT_EQ(get_string(s.mission(1), "target_kind", ""), "structure");
    s.fly_until(1, "outbound");

    s.m().buildings.remove_value(tower);
    s.fly(2.0);
    EXPECT_EQ(s.phase(1), "outbound");  // the order waits for the building to come back
    EXPECT_DOUBLE_EQ(get_float(s.mission(1), "height", 0.0), 65.0);

    // The mission finds the tower by its key and takes over the current id within one tick.
    tower = mirror();
    s.fly(0.05);
    EXPECT_EQ(get_int(s.mission(1), "target", -1), get_int(tower, "id", -2));

    s.m().buildings.remove_value(tower);
    // The building is missing just as before; this flag is what turns waiting into going home.
    Dict(s.mission(1)).set("order_resolved", true);
    s.fly(0.05);
    EXPECT_EQ(s.phase(1), "returning");
}

TEST(AirAttack, StartRefusalsInOrder) {
    Sky s;
    const std::int64_t raider = s.add_enemy({40.0, 40.0});
    s.add_ship(4, "cargo");
    Dict own = s.m().add_building("house", {40, 30});
    Dict village = s.m().natives.villages.at(0).as_dict();
    const std::int64_t village_id = get_int(village, "id", -1);
    ASSERT_GE(village_id, 0);
    village.set("hp", 100.0);
    struct Case {
        const char* name;
        std::int64_t ship, target;
        bool structure, village;
        std::string note;
    };
    const Case cases[] = {
        {"no ship", 9, raider, false, false, tr("Savunma için yüzeydeki bir gemiyi seçin.")},
        {"cargo", 4, raider, false, false,
         tr("Kargo gemisi yalnız otomatik özsavunma yapar; saldırı için küçük gemi veya savaş "
            "gemisi seçin.")},
        {"no enemy", 1, 999, false, false, tr("Hedef düşman artık yok.")},
        {"own building", 1, get_int(own, "id", -1), true, false, tr("Hedef düşman artık yok.")},
    };
    for (const Case& k : cases) {
        // Cleared first, so a message left by the previous case can't satisfy the check.
        s.m().note = "";
        EXPECT_FALSE(s.air().start(s.orders, k.ship, k.target, false, true, k.structure, k.village))
            << k.name;
        EXPECT_EQ(s.m().note, k.note) << k.name;
    }
    EXPECT_TRUE(s.air().missions.empty());

    // An envoy's talks protect villages, not the colony from raiders.
    s.m().natives.diplomacy = Dict{{"village", village_id}, {"person", 3}, {"phase", "outbound"}};
    EXPECT_FALSE(s.air().start(s.orders, 1, village_id, false, true, false, true));
    EXPECT_EQ(s.m().note,
              tr("Bu yerli köyüne saldıramazsınız; köy bize katılmış veya elçi görüşmede."));
    EXPECT_TRUE(s.air().start(s.orders, 1, raider));
    s.m().natives.diplomacy = Dict{};
    village.set("status", "joined");
    // Ship 1 is already on its way to the raider here, so a joined village is refused for a
    // retarget as well as for a launch.
    EXPECT_FALSE(s.air().start(s.orders, 1, village_id, false, true, false, true));

    s.c.game_over = true;
    s.m().note = "kept";
    // Once the game is over the order fails silently, and the note that was there stays.
    EXPECT_FALSE(s.air().start(s.orders, 1, raider));
    EXPECT_EQ(s.m().note, "kept");
}

TEST(AirAttack, GroupOrdersCountEachShipOnceAndListRefusals) {
    Sky s;
    s.add_ship(3);
    Dict five = s.add_ship(5);
    Dict pilot = s.m().get_person(get_int(five, "pilot", -1));
    pilot.set("assigned_ship", -1);  // ship 5 has no pilot any more
    Dict six = s.add_ship(6);
    Dict(s.m().get_person(get_int(six, "pilot", -1))).set("aboard", false);  // still walking
    const std::int64_t raider = s.add_enemy({40.0, 40.0});
    // Ship 3 is named twice but counted once. Ship 5 has lost its pilot and ship 6's is not
    // aboard, so one order goes through.
    EXPECT_EQ(s.air().start_group(s.orders, {3, 3, 5, 6}, raider), 1);
    // A refusal that names its ship is listed as it is; the others get the ship's number.
    const std::string refusal = trf("Gemi %d: pilot atanmadı. Önce bu gemiye pilot atayın.", 5);
    // The note begins with the count, followed by one line for each refusal in the order the ships
    // were named.
    EXPECT_EQ(s.m().note, trf("Saldırı emri: %d gemi havalanıyor veya hedefe yöneliyor.", 1) +
                              "\n" + refusal + "\n" +
                              trf("Gemi %d: %s", 6, tr("Pilot gemiye yürüyor; binmesini bekleyin.")));
    EXPECT_EQ(s.air().missions.size(), 1U);

    Dict village = s.m().natives.villages.at(0).as_dict();
    village.set("hp", 100.0);
    // Ship 3 is already on its mission and is redirected, which counts as accepted. Ship 5 is
    // refused again with the same line.
    EXPECT_EQ(s.air().start_village_group(s.orders, {3, 5}, get_int(village, "id", -1)), 1);
    EXPECT_EQ(s.m().note,
              trf("Saldırı emri: %d gemi havalanıyor veya hedefe yöneliyor.", 1) + "\n" + refusal);
    EXPECT_EQ(get_string(s.mission(3), "target_kind", ""), "village");
}

// ---------------------------------------------------------------------------------------------
// Moves, hovering and transfers

TEST(AirMoves, PhaseAfterEachOrderFromEachPhase) {
    struct Row {
        std::string_view from;
        // phase and elapsed after a retarget, a move, a hover press and a transfer
        std::string_view retarget, move, hover, transfer;
        double retarget_elapsed, move_elapsed, transfer_elapsed;
    };
    // During boarding and takeoff, attack, move and transfer orders leave the phase and its time
    // alone. In free flight they switch phase at once and restart the time. From landing, an
    // attack or move goes back to takeoff at 2.0, half of the four-second climb for a lift of 0.5,
    // while a transfer goes straight to relocate. A hover press sends the ship home from every
    // phase.
    const Row rows[] = {
        {"boarding", "boarding", "boarding", "returning", "boarding", 1.0, 1.0, 1.0},
        {"takeoff", "takeoff", "takeoff", "returning", "takeoff", 1.0, 1.0, 1.0},
        {"moving", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"outbound", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"attack", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"relocate", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"hover", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"returning", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
        {"landing", "takeoff", "takeoff", "returning", "relocate", 2.0, 2.0, 0.0},
        {"waiting_pad", "outbound", "moving", "returning", "relocate", 0.0, 0.0, 0.0},
    };
    // Each order starts from a fresh Sky, so no order sees what the one before it left behind.
    for (const Row& row : rows) {
        const std::string from(row.from);
        {
            Sky s;
            Dict mission = s.put_mission(row.from);
            // A leftover goal from an earlier move must be dropped by the attack order, or the
            // ship would have two destinations.
            mission.set("move_goal", pair(30.0, 30.0));
            ASSERT_TRUE(s.air().start(s.orders, 1, s.add_enemy({40.0, 40.0}))) << from;
            EXPECT_EQ(s.phase(1), row.retarget) << from;
            EXPECT_DOUBLE_EQ(get_float(mission, "elapsed", -1.0), row.retarget_elapsed) << from;
            EXPECT_FALSE(has(mission, "move_goal")) << from;
            // The fallback is true, so this passes only when the order has written false itself.
            EXPECT_FALSE(get_bool(mission, "hover_order", true)) << from;
        }
        {
            Sky s;
            Dict mission = s.put_mission(row.from);
            EXPECT_EQ(s.air().move_group(s.orders, {1}, {30.0, 31.0}), 1) << from;
            EXPECT_EQ(s.phase(1), row.move) << from;
            EXPECT_DOUBLE_EQ(get_float(mission, "elapsed", -1.0), row.move_elapsed) << from;
            EXPECT_TRUE(point_of_pair(mission.get("move_goal")) == (Vec2{30.0, 31.0})) << from;
        }
        {
            Sky s;
            Dict mission = s.put_mission(row.from);
            EXPECT_EQ(s.air().hover_group(s.orders, {1}), 1) << from;
            EXPECT_EQ(s.phase(1), row.hover) << from;
            EXPECT_DOUBLE_EQ(get_float(mission, "elapsed", -1.0), 0.0) << from;
        }
        {
            Sky s;
            Dict mission = s.put_mission(row.from);
            const Dict spare = s.m().add_building("launch_pad", Sky::SITE);
            EXPECT_TRUE(s.air().transfer(s.orders, {1}, get_int(spare, "id", -1))) << from;
            EXPECT_EQ(s.phase(1), row.transfer) << from;
            EXPECT_DOUBLE_EQ(get_float(mission, "elapsed", -1.0), row.transfer_elapsed) << from;
            EXPECT_EQ(get_int(mission, "destination_pad", -1), get_int(spare, "id", -2)) << from;
        }
    }
}

TEST(AirMoves, RetargetWhileLandingClimbsOnFromItsHeight) {
    Sky s;
    s.put_mission("landing");
    ASSERT_TRUE(s.air().start(s.orders, 1, s.add_enemy({40.0, 40.0})));
    EXPECT_EQ(s.phase(1), "takeoff");
    EXPECT_DOUBLE_EQ(get_float(s.mission(1), "elapsed", 0.0), 2.0);
    // The tick is far too short to move the ship. It just makes the height be computed from
    // elapsed: 2 of 4 seconds gives half of 65, so the reversal causes no jump.
    s.air().tick(*s.home, 1e-9, FleetAirRules::instance());
    EXPECT_NEAR(get_float(s.mission(1), "height", 0.0), 32.5, 1e-6);
}

TEST(AirMoves, MoveFliesToTheCellAndHovers) {
    Sky s;
    EXPECT_EQ(s.air().move_group(s.orders, {1}, {40.0, 25.0}), 1);
    EXPECT_EQ(s.m().note, trf("%d gemi seçilen noktaya ilerliyor; hedefte havada bekleyecek.", 1));
    s.fly_until(1, "moving");
    s.fly_until(1, "hover");
    // The comparison is exact: the ship ends on the ordered cell itself, not merely near it.
    EXPECT_TRUE(point_of(s.mission(1)) == (Vec2{40.0, 25.0}));
    EXPECT_FALSE(has(s.mission(1), "move_goal"));
    EXPECT_TRUE(has(s.mission(1), "heading"));
}

TEST(AirMoves, MoveOutsideTheMapIsRefusedForEveryShip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value 128 is already outside, so the upper bound is exclusive. NaN makes every ordering
    // comparison false, so a check that looked just for values too small or too large would let it
    // through.
    for (const Vec2 cell : {Vec2{128.0, 5.0}, Vec2{-0.5, 5.0}, Vec2{nan, 5.0}, Vec2{5.0, nan}}) {
        Sky s;
        EXPECT_EQ(s.air().move_group(s.orders, {1}, cell), 0);
        EXPECT_EQ(s.m().note, tr("Hedef gezegen haritasının dışında."));
        EXPECT_TRUE(s.air().missions.empty());
    }
    // A ship that cannot launch is listed by its id.
    Sky s;
    s.add_ship(5, "scout", 0.0);
    EXPECT_EQ(s.air().move_group(s.orders, {1, 5}, {30.0, 30.0}), 1);
    const std::string fuel =
        trf("Gemi %d: mevcut yakıt %.1f; yüzey kalkışı için gereken %.1f. Yakıt ikmali yapın.", 5,
            0.0, 2.0);
    // Here the refusal gets the "#5:" prefix although its text names the ship already, unlike the
    // list of a group attack.
    EXPECT_EQ(s.m().note, trf("%d gemi seçilen noktaya ilerliyor; hedefte havada bekleyecek.", 1) +
                              "\n" + trf("#%d: %s", 5, fuel));
}

TEST(AirMoves, TransferRefusalsAndTheFlightToTheNewPad) {
    Sky s;
    const Dict spare = s.m().add_building("launch_pad", Sky::SITE);
    const std::int64_t pad = get_int(spare, "id", -1);
    const std::int64_t own = get_int(s.ship(1), "pad_id", -1);
    // Two ids are refused for their number alone; ship 5 doesn't even exist in this world.
    EXPECT_FALSE(s.air().transfer(s.orders, {1, 5}, pad));
    EXPECT_EQ(s.m().note, tr("Bir platforma taşımak için tek gemi seçin."));
    // The ship's own pad counts as occupied, by the ship itself.
    EXPECT_FALSE(s.air().transfer(s.orders, {1}, own));
    EXPECT_EQ(s.m().note, tr("Hedef platform boş, sağlam ve tamamlanmış olmalı."));
    s.c.in_transit = true;
    // The reservation is by position: the landing site has the same coordinates as the spare pad.
    // It is shown to block while a voyage is under way, and in_transit is cleared below to lift
    // it.
    s.c.landing_sites = Dict{{"9", pair(Sky::SITE.x, Sky::SITE.y)}};
    EXPECT_FALSE(s.air().transfer(s.orders, {1}, pad));
    EXPECT_EQ(s.m().note, tr("Bu platform iniş yapan gemi için ayrılmış."));
    s.c.in_transit = false;

    EXPECT_TRUE(s.air().transfer(s.orders, {1}, pad));
    EXPECT_EQ(s.m().note, tr("Gemi seçilen boş platforma havalanıp iniş yapacak."));
    // The pad is taken over when the order is given, before the ship has left the ground.
    EXPECT_EQ(get_int(s.ship(1), "pad_id", -1), pad);
    // A transfer costs the same two fuel as any other launch.
    EXPECT_DOUBLE_EQ(get_float(s.ship(1), "fuel", 0.0), 3.0);
    s.fly_until(1, "relocate");
    s.fly_until(1, "landing");
    s.fly(4.05);
    EXPECT_TRUE(s.mission(1).empty());
    EXPECT_EQ(get_int(s.ship(1), "pad_id", -1), pad);
}

// ---------------------------------------------------------------------------------------------
// The campaign's step

TEST(AirStep, TheCampaignStepFliesTheMissionsAndMirrorsTheFuel) {
    Sky s;
    ASSERT_TRUE(s.air().start(s.orders, 1, s.add_enemy({60.0, 60.0})));
    Dict(s.mission(1)).set("attack_fuel_reserve", 0.0);  // burns the ship's own fuel at once
    // These are 10 seconds. About four go to the climb, and the rest at 0.01 a second burns
    // roughly 0.06, enough to pass the 0.04 asked for below.
    for (int i = 0; i < 200; ++i)
        s.c.produce(0.05);
    EXPECT_TRUE(s.phase(1) == "outbound" || s.phase(1) == "attack") << s.phase(1);
    EXPECT_GT(distance(point_of(s.mission(1)), Sky::PAD), 10.0);
    EXPECT_LT(get_float(s.ship(1), "fuel", -1.0), 3.0 - 0.04);
    // The campaign keeps its own copy of the active ship's fuel, which has to follow what the
    // sortie burns.
    EXPECT_DOUBLE_EQ(s.c.ship_fuel, get_float(s.ship(1), "fuel", -1.0));
    // A save between steps keeps the fuel the sortie burnt.
    s.c.worlds->commit(s.c);
    // If commit wrote an outdated copy back to the ship, the burnt fuel would return here.
    EXPECT_DOUBLE_EQ(get_float(s.ship(1), "fuel", -1.0), s.c.ship_fuel);
}

TEST(AirStep, WorldsNotInViewFlyTheirMissionsToo) {
    Sky s;
    WorldRecord& far = s.c.worlds->ensure_world(s.c, 0);
    // The ship and its mission are written straight into the other world, already in takeoff, so
    // no order or pilot is needed.
    far.ships.push_back(Dict{{"id", 9}, {"type", "scout"}, {"fuel", 4.0}, {"local_sortie", true}});
    far.model->air.missions.push_back(Dict{{"ship", 9},
                                           {"phase", "takeoff"},
                                           {"elapsed", 0.0},
                                           {"x", 10.0},
                                           {"y", 13.0},
                                           {"hover_order", true}});
    // Ninety ticks are 4.5 seconds, a little more than the climb takes.
    for (int i = 0; i < 90; ++i)
        s.c.worlds->tick_background(s.c, 0.05);
    EXPECT_EQ(get_string(far.model->air.mission_of(9), "phase", ""), "hover");
}

TEST(AirStep, FramesComeFromTheDriversCounter) {
    Sky s;
    // Two ticks on the built-in counter, which then reads 1.
    s.fly(0.1);
    EXPECT_EQ(s.air().tick_frame, 1);
    std::int64_t frame = 41;
    // The source advances at each call, so 42 after one tick also shows that it was asked exactly
    // once.
    s.air().frame_number = [&frame] { return ++frame; };
    s.fly(0.05);
    EXPECT_EQ(s.air().tick_frame, 42);
}

}  // namespace
}  // namespace vortana
