/*
 * Runs the faction AI against a campaign built from fixed options and checks the state it leaves
 * behind. Most tests start from Faction, adjust its stocks, buildings or ships with the small
 * helpers, and call decide over and over until the awaited building or job appears. Others call a
 * single stage directly: the site search, refuelling, the life-support attack or the orbital
 * defence. Buildings, ships and villages are Dict handles that share their contents with the
 * model, so a test may keep one, let the AI act and then read the change through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

// A campaign with its factions made; the one on planet 0 drives the tests.
struct Faction {
    std::unique_ptr<campaign> c;
    // Points into the factions held by c, so it is valid only while c lives. The engine research
    // test points it at other factions in turn to make develop work on them.
    faction_colony* bot = nullptr;

    // Makes the home world before the factions. The life-support test needs no faction and so
    // repeats only the first of the two steps.
    Faction() {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test::test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.ensure(*c);
        bot = c->bots.find(0);
    }
    colony_model& m() { return *bot->model; }
    // Overwrites the stocks instead of adding to them, so a test that measures spending must read
    // its starting amounts after this call.
    void rich() {
        for (std::string_view key : faction_colony::KEYS)
            bot->set_resource(key, 5000.0);
    }
};

// Lists the building kinds on one side of progress 1.0. A building without a progress field counts
// as 0.0 and so as unfinished: with progress 1.0 and 0.4 in the model, finished = false returns
// only the second kind.
std::vector<std::string> kinds(const colony_model& m, bool finished) {
    std::vector<std::string> out;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && (get_float(*b, "progress", 0.0) >= 1.0) == finished)
            out.push_back(get_string(*b, "kind", ""));
    }
    return out;
}

// Writes progress straight into the shared dicts without simulating any building time, which is
// why the lakes and paths that depend on finished buildings are rebuilt by hand afterwards.
void finish_all(colony_model& m) {
    for (const Value& v : m.buildings) {
        Dict b = v.as_dict();
        b.set("progress", 1.0);
    }
    // A finished water plant fills its lake, which the oxygen plant needs on its shore.
    m.rebuild_lakes();
    m.rebuild_paths();
}

TEST(SiteOffsets, RingsFromThreeToTwentyTwoInOrder) {
    bot_colonies bots;
    bots.prepare_site_offsets();
    // Rings 3 to 22 hold 8 r cells each, and 8 * (3 + 4 + ... + 22) = 8 * 250 = 2000.
    ASSERT_EQ(bots.site_offsets.size(), 2000u);
    const std::vector<Cell> first = {{-3, -3}, {-3, 3}, {-2, -3}, {-2, 3}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(bots.site_offsets[i].x, first[i].x) << i;
        EXPECT_EQ(bots.site_offsets[i].y, first[i].y) << i;
    }
    // The sides of the first ring follow its top and bottom rows.
    EXPECT_EQ(bots.site_offsets[14].x, -3);
    // The first ring spans 7 columns, -3 to 3, with a top and a bottom cell in each. That fills
    // indexes 0 to 13, so the left and right sides begin at 14 and 15.
    EXPECT_EQ(bots.site_offsets[14].y, -2);
    EXPECT_EQ(bots.site_offsets[15].x, 3);
    // Each ring of radius r holds 8 r distinct cells at Chebyshev distance r.
    std::size_t at = 0;
    // The index at runs on from ring to ring, so the 20 rings together cover the whole table and a
    // cell out of ring order fails the distance check.
    for (int r = 3; r <= 22; ++r) {
        std::set<std::pair<int, int>> ring;
        for (int i = 0; i < 8 * r; ++i, ++at) {
            const Cell o = bots.site_offsets[at];
            EXPECT_EQ(std::max(std::abs(o.x), std::abs(o.y)), r);
            ring.insert({o.x, o.y});
        }
        // The set drops duplicates, so a repeated cell would leave it smaller than 8 r.
        EXPECT_EQ(ring.size(), static_cast<std::size_t>(8 * r));
    }
}

TEST(SiteSearch, CursorResumesAndWraps) {
    Faction f;
    // Nothing explored: every try is skipped and the cursor moves on by the 24 tried.
    std::fill(f.m().explored.begin(), f.m().explored.end(), std::uint8_t{0});
    // A negative x is the answer for "no site found this time".
    EXPECT_LT(f.c->bots.site(*f.bot, "house").x, 0);
    EXPECT_EQ(get_int(f.bot->site_searches, "house", -1), 24);
    EXPECT_LT(f.c->bots.site(*f.bot, "house").x, 0);
    EXPECT_EQ(get_int(f.bot->site_searches, "house", -1), 48);
    // The cursor is kept per building kind: two searches for a house leave the farm without one,
    // so the default of -1 comes back.
    EXPECT_EQ(get_int(f.bot->site_searches, "farm", -1), -1);
    // Near the end of the 2000 offsets the cursor wraps round: 1990 + 24 = 2014, which leaves 14.
    f.bot->site_searches.set("house", 1990);
    f.c->bots.site(*f.bot, "house");
    EXPECT_EQ(get_int(f.bot->site_searches, "house", -1), 14);
}

TEST(SiteSearch, ScoutIsNotSentWhileOneStillWalks) {
    Faction f;
    std::fill(f.m().explored.begin(), f.m().explored.end(), std::uint8_t{0});
    f.c->bots.site(*f.bot, "house");
    int scouts = 0;
    for (const Value& v : f.m().people)
        scouts += get_bool(v.as_dict(), "ai_scout", false);
    // The failed search must have sent exactly one scout, otherwise the second count below would
    // prove nothing.
    ASSERT_EQ(scouts, 1);
    // A different kind is searched here, so the limit of one walking scout holds for the faction
    // and not per building kind.
    f.c->bots.site(*f.bot, "farm");
    scouts = 0;
    for (const Value& v : f.m().people)
        scouts += get_bool(v.as_dict(), "ai_scout", false);
    EXPECT_EQ(scouts, 1);
}

TEST(ColonyAi, StartColonyBuildsWaterThenOxygenOneAtATime) {
    Faction f;
    f.rich();
    // Lets the AI decide until something unfinished stands, then checks that it is alone and of
    // the expected kind. Turns that place nothing are normal, because one search tries only 24 of
    // the 2000 offsets. A wrong kind is recorded as a failure but still returns true; false means
    // that 200 turns built nothing.
    auto turns_until = [&](std::string_view kind) {
        for (int turn = 0; turn < 200; ++turn) {
            f.c->bots.decide(*f.bot);
            const auto open = kinds(f.m(), false);
            if (!open.empty()) {
                EXPECT_EQ(open.size(), 1u);
                EXPECT_EQ(open.front(), kind);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(turns_until("water_plant"));
    // Nothing else starts while the plant is unfinished.
    for (int turn = 0; turn < 5; ++turn)
        f.c->bots.decide(*f.bot);
    EXPECT_EQ(kinds(f.m(), false).size(), 1u);
    // The plant has to be finished first, or the next turns_until would stop at once on the same
    // open water plant.
    finish_all(f.m());
    ASSERT_TRUE(turns_until("oxygen_plant"));
    finish_all(f.m());
    f.c->bots.decide(*f.bot);
    const auto open = kinds(f.m(), false);
    ASSERT_FALSE(open.empty());
    EXPECT_NE(open.front(), "oxygen_plant");
    EXPECT_NE(open.front(), "water_plant");
}

TEST(ColonyAi, PaysForWhatItPlaces) {
    Faction f;
    const double stone = f.bot->stone, iron = f.bot->iron;
    // Stops at the first open building, so the stock compared below has paid for a single
    // placement. The faction keeps its starting stock here, without rich.
    for (int turn = 0; turn < 200 && kinds(f.m(), false).empty(); ++turn)
        f.c->bots.decide(*f.bot);
    ASSERT_EQ(kinds(f.m(), false).size(), 1u);
    // Compares the sum, so the check holds whichever of the two resources the building costs.
    EXPECT_LT(f.bot->stone + f.bot->iron, stone + iron);
}

// A ship without pad, pilot or fuel but with full hp. Tests fill in what they need, and since the
// Dict is a handle they can do so before or after putting it into a fleet.
Dict ship(std::int64_t id, std::string_view type) {
    return Dict{{"id", id},    {"type", type},          {"pad_id", -1},
                {"pilot", -1}, {"passengers", Array{}}, {"fuel", 0.0},
                {"hp", 100.0}, {"max_hp", 100.0}};
}

// A developed faction: tech centre and fuel depot finished, stocks to spare.
void develop(Faction& f, std::int64_t tech = 1) {
    // Resets the stocks too, so values a test wants to differ must be set after develop. The two
    // buildings stand 30 cells off the centre on both axes, beyond the largest site offset of 22.
    f.rich();
    f.m().add_building("tech_center", {f.bot->center.x + 30, f.bot->center.y + 30}, true, tech);
    f.m().add_building("fuel_depot", {f.bot->center.x + 30, f.bot->center.y - 30}, true);
}

TEST(ColonyAi, ShipyardChoosesTheMissingShip) {
    struct Case {
        std::vector<std::string_view> fleet;
        std::string expected;  // "" for no ship job
    };
    const std::vector<Case> cases = {
        {{}, "cargo"},
        {{"cargo"}, "cargo"},
        {{"cargo", "cargo"}, "warship"},
        {{"cargo", "cargo", "warship"}, ""},
    };
    for (const Case& k : cases) {
        Faction f;
        develop(f);
        // The faction's own ships are removed so that the row's fleet is all the AI counts.
        f.bot->ships = Array{};
        std::int64_t id = 100;
        for (std::string_view type : k.fleet)
            f.bot->ships.push_back(ship(id++, type));
        const double iron = f.bot->iron;
        const std::int64_t next = f.bot->next_ship;
        // Ends early once a job exists. For the row that expects none, all 120 turns must pass
        // without one, which shows that two cargo ships and a warship satisfy the AI.
        for (int turn = 0; turn < 120 && f.bot->ship_jobs.empty(); ++turn)
            f.c->bots.decide(*f.bot);
        if (k.expected.empty()) {
            EXPECT_TRUE(f.bot->ship_jobs.empty());
            continue;
        }
        ASSERT_EQ(f.bot->ship_jobs.size(), 1u) << k.expected;
        const Dict job = f.bot->ship_jobs[0].as_dict();
        EXPECT_EQ(get_string(job, "type", ""), k.expected);
        EXPECT_DOUBLE_EQ(get_float(job, "duration", 0.0), k.expected == "cargo" ? 45.0 : 35.0);
        // The job takes the current next_ship as its id and moves the counter on by one, so ids
        // are not reused.
        EXPECT_EQ(get_int(job, "id", -1), next);
        EXPECT_EQ(f.bot->next_ship, next + 1);
        const Dict pad = f.m().get_building(get_int(job, "pad_id", -1));
        EXPECT_TRUE(get_bool(pad, "shipyard", false));
        EXPECT_LT(get_float(pad, "progress", 1.0), 1.0);
        EXPECT_LT(f.bot->iron, iron);
    }
}

TEST(ColonyAi, EngineResearchIsCappedByOrigin) {
    Faction f;
    ASSERT_GE(f.c->bots.colonies.size(), 2u);
    for (const bot_colonies::Entry& e : f.c->bots.colonies) {
        faction_colony& bot = *e.faction;
        // develop works through f.bot, so it must point at this faction before the call.
        f.bot = &bot;
        develop(f);
        bot.model->add_building("uranium_mine", {bot.center.x - 30, bot.center.y + 30}, true, 2);
        bot.research = Dict{};
        f.c->bots.decide(bot);
        if (bot.origin == 0) {
            // The faction of origin 0 starts no research even with everything built, while the
            // others start one with 120 remaining.
            EXPECT_TRUE(bot.research.empty()) << bot.origin;
        } else {
            EXPECT_DOUBLE_EQ(get_float(bot.research, "remaining", 0.0), 120.0) << bot.origin;
        }
        // At the origin's cap no research starts.
        bot.research = Dict{};
        // The cap is origin + 1, so a faction of origin 2 stops at engine 3. Research is cleared
        // first, so an empty result means that none was started.
        bot.engine = bot.origin + 1;
        f.c->bots.decide(bot);
        EXPECT_TRUE(bot.research.empty()) << bot.origin;
    }
}

TEST(ColonyAi, TowerGateHoldsIndustryUpgrades) {
    Faction f;
    // Technology level 3 here, unlike the default of 1 used by the other tests.
    develop(f, 3);
    f.m().add_building("gold_mine", {f.bot->center.x - 30, f.bot->center.y - 30}, true);
    Dict mine = f.m().add_building("iron_mine", {f.bot->center.x - 30, f.bot->center.y + 30}, true);
    // Three turns show the order: without a tower the mine waits, with one the tower is upgraded
    // first, and only the following turn reaches the mine.
    f.c->bots.decide(*f.bot);
    EXPECT_LE(get_float(mine, "upgrade_remaining", 0.0), 0.0) << "saving for a tower";
    Dict tower = f.m().add_building("aa_tower", {f.bot->center.x, f.bot->center.y + 35}, true);
    f.c->bots.decide(*f.bot);
    EXPECT_LE(get_float(mine, "upgrade_remaining", 0.0), 0.0) << "the tower goes first";
    EXPECT_GT(get_float(tower, "upgrade_remaining", 0.0), 0.0);
    f.c->bots.decide(*f.bot);
    EXPECT_GT(get_float(mine, "upgrade_remaining", 0.0), 0.0);
}

TEST(FleetService, FillsTanksFromTheDepotOnly) {
    Faction f;
    f.bot->fuel = 30.0;
    f.bot->engine = 2;
    f.bot->ships = Array{ship(7, "cargo"), ship(8, "scout")};
    bot_colonies::service_fleet(*f.bot);
    EXPECT_DOUBLE_EQ(get_float(f.bot->ships[0].as_dict(), "fuel", -1.0), 0.0) << "no depot";
    develop(f);
    // Set again after develop, which refills the stocks. The 30 units go out in fleet order: the
    // cargo ship takes 20 and the scout gets the 10 that are left.
    f.bot->fuel = 30.0;
    bot_colonies::service_fleet(*f.bot);
    EXPECT_DOUBLE_EQ(get_float(f.bot->ships[0].as_dict(), "fuel", -1.0), 20.0);
    EXPECT_DOUBLE_EQ(get_float(f.bot->ships[1].as_dict(), "fuel", -1.0), 10.0);
    EXPECT_DOUBLE_EQ(f.bot->fuel, 0.0);
}

TEST(ColonyAi, TheOnlineBridgeLaysItsShipJobsIntoTheHomeRecord) {
    Faction f;
    develop(f);
    WorldRecord& home = *f.c->worlds->find(-1);
    // The fresh arrays must be in place before the bridge takes its handles below. Replacing them
    // later would leave the bridge adding jobs to arrays the home record no longer holds.
    home.ships = Array{};
    home.ship_jobs = Array{};
    faction_colony bridge(test::test_clock());
    bridge.authoritative_research = true;
    // The bridge shares the model that develop prepared, so it finds the technology centre and
    // depot without owning a copy.
    bridge.model = f.bot->model;
    bridge.apply_stock(f.bot->stock());
    bridge.ships = home.ships;
    bridge.ship_jobs = home.ship_jobs;
    bridge.center = f.bot->center;
    bridge.origin = -1;
    bridge.next_ship = 40;
    // Waits on the home record instead of the bridge, which proves that the job arrives there
    // through the shared array.
    for (int turn = 0; turn < 120 && home.ship_jobs.empty(); ++turn)
        f.c->bots.decide(bridge);
    ASSERT_EQ(home.ship_jobs.size(), 1u);
    EXPECT_EQ(get_string(home.ship_jobs[0].as_dict(), "type", ""), "cargo");
    EXPECT_EQ(get_int(home.ship_jobs[0].as_dict(), "id", -1), 40);
    EXPECT_EQ(bridge.next_ship, 41);
    EXPECT_TRUE(bridge.research.empty()) << "the seat's research is its own";
}

TEST(ColonyAi, LifeSupportSendsEveryFighterAgainstTheNearestFreeVillage) {
    struct Case {
        std::string name;
        double oxygen, food;
        bool farm, assault, fighters;
        bool attacks;
    };
    // The rows sit on both sides of the limits: oxygen 4 or food 17 triggers the attack, while
    // exactly 5 and 18 together do not. One shortage is enough.
    const std::vector<Case> cases = {
        {"short of oxygen", 4.0, 50.0, false, false, true, true},
        {"short of food", 50.0, 17.0, false, false, true, true},
        {"enough of both", 5.0, 18.0, false, false, true, false},
        {"a farm feeds it", 0.0, 0.0, true, false, true, false},
        {"an assault is under way", 0.0, 0.0, false, true, true, false},
        {"no fighter", 0.0, 0.0, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = std::make_unique<campaign>(campaign::Options{81021, false, &test::test_clock()});
        c->worlds->ensure_home(*c);
        colony_model& m = c->colony();
        // Removes the starting troops so that the fighters added below are the only ones that can
        // be sent.
        std::erase_if(m.people.items(), [](const Value& v) { return is_troop(v.as_dict()); });
        const Vec2 home = m.home_position();
        std::vector<std::int64_t> fighters;
        if (k.fighters) {
            for (int i = 0; i < 3; ++i)
                fighters.push_back(
                    get_int(m.add_person(i == 2 ? "robot" : "soldier", home + Vec2{2.0 + i, 3.0}),
                            "id", -1));
            // A soldier aboard a ship must stay out of the attack, so his id is not added to the
            // expected list.
            Dict(m.add_person("soldier", home + Vec2{1.0, 4.0})).set("aboard", true);
        }
        if (k.farm)
            m.add_building("farm", {static_cast<int>(home.x) + 8, static_cast<int>(home.y)});
        c->set_resource("oxygen", k.oxygen);
        c->set_resource("food", k.food);
        // Both villages found; the farther one is still free, the nearer one has joined.
        std::vector<Dict> villages;
        for (const Value& v : m.natives.villages)
            villages.push_back(v.as_dict());
        ASSERT_EQ(villages.size(), 2u);
        std::sort(villages.begin(), villages.end(), [&](const Dict& a, const Dict& b) {
            return distance(point_of(a), home) < distance(point_of(b), home);
        });
        for (Dict& v : villages)
            v.set("discovered", true);
        // The nearest village has joined, so the attack has to pass over it and choose the next
        // one.
        villages[0].set("status", "joined");
        if (k.assault) villages[1].set("assault", true);
        bot_colonies::recover_life_support(*c);
        const Array troops = get_array(villages[1], "troops");
        if (!k.attacks) {
            EXPECT_TRUE(k.assault || troops.empty());
            continue;
        }
        EXPECT_TRUE(get_bool(villages[1], "assault", false));
        std::vector<std::int64_t> sent;
        for (const Value& t : troops)
            sent.push_back(t.as_int(-1));
        // Compares the order as well as the ids: two soldiers and then the robot, as they were
        // added.
        EXPECT_EQ(sent, fighters);
    }
}

TEST(OrbitDefenders, PayTwoFuelOnceAndLeaveOutTheUnfit) {
    Faction f;
    // One living person serves as pilot for three ships, since only the presence of a pilot
    // matters here.
    const std::int64_t pilot = get_int(f.m().people[0].as_dict(), "id", -1);
    Dict low = ship(11, "scout"), fit = ship(12, "warship"), cargo = ship(13, "cargo"),
         pilotless = ship(14, "scout");
    for (Dict* s : {&low, &fit, &cargo})
        s->set("pilot", pilot);
    low.set("fuel", 1.5);
    fit.set("fuel", 5.0);
    cargo.set("fuel", 5.0);
    pilotless.set("fuel", 5.0);
    f.bot->ships = Array{low, fit, cargo, pilotless};
    const Array first = f.c->bots.orbit_defenders(*f.c, 0);
    // Only the warship qualifies: the first scout has 1.5 fuel where 2 are needed, the cargo ship
    // does not fight, and the last scout has no pilot.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(get_int(first[0].as_dict(), "id", -1), 12);
    EXPECT_DOUBLE_EQ(get_float(fit, "fuel", 0.0), 3.0);
    EXPECT_DOUBLE_EQ(get_float(low, "fuel", 0.0), 1.5);
    // Already in orbit: defends again without paying.
    EXPECT_EQ(f.c->bots.orbit_defenders(*f.c, 0).size(), 1u);
    EXPECT_DOUBLE_EQ(get_float(fit, "fuel", 0.0), 3.0);
    // A planet without a faction gives an empty list.
    EXPECT_TRUE(f.c->bots.orbit_defenders(*f.c, 99).empty());
}

TEST(OrbitDefenders, DamageBelowZeroRemovesShipAndPilot) {
    Faction f;
    const std::int64_t pilot = get_int(f.m().people[0].as_dict(), "id", -1);
    Dict fit = ship(12, "warship");
    fit.set("pilot", pilot);
    f.bot->ships = Array{fit};
    // The last argument is the hp the ship has left, not the damage taken: 40 turns 100 hp into
    // 40.
    f.c->bots.orbit_damage(0, 12, 40.0);
    EXPECT_DOUBLE_EQ(get_float(fit, "hp", 0.0), 40.0);
    // An unknown ship id changes nothing, even with a value that would destroy a ship.
    f.c->bots.orbit_damage(0, 99, -5.0);
    EXPECT_EQ(f.bot->ships.size(), 1u);
    f.c->bots.orbit_damage(0, 12, -5.0);
    // The hp stops at 0 instead of -5. The local handle keeps the dict readable after the ship has
    // left the fleet.
    EXPECT_DOUBLE_EQ(get_float(fit, "hp", -1.0), 0.0);
    EXPECT_TRUE(f.bot->ships.empty());
    EXPECT_TRUE(f.m().get_person(pilot).empty());
}

}  // namespace
}  // namespace vortana
