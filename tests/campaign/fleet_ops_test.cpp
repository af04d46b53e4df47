/*
 * Checks how fleet_ops prices and runs ship builds, judges pads, settles ship rows and looks ships
 * up. The tests work on a whole campaign through Home or on a bare WorldRecord from corner_record,
 * and move time by hand with fleet_ops::tick. Rows are Dict handles shared with the record, so a
 * change made through a handle reaches the record and later results can be read from the same
 * handle. Normalisation links the groups: start_build and get_ship settle ships onto pads before
 * they answer, while find_ship leaves the rows alone.
 */
#include "campaign/fleet_ops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// A throw-away campaign whose home has its centre at (20, 20), pad 2 at (22, 25) with the
// starting scout on it, and pilot 20 seated in that scout.
struct Home {
    campaign c{campaign::Options{81021, false, &test_clock()}};
    // The record belongs to c.worlds, which keeps the home under id -1; this pointer owns nothing
    // and is null until the constructor has run.
    WorldRecord* home = nullptr;
    static constexpr Cell PAD{22, 25};
    // The first cell of the pad site search from this home.
    static constexpr Cell SITE{26, 24};

    // The order matters: a fresh campaign has no world records, so find(-1) has a home to return
    // only after ensure_home, and normalize then seats pilot 20 in the scout.
    Home() {
        c.worlds->ensure_home(c);
        home = c.worlds->find(-1);
        fleet_ops::normalize(*home);
    }
    colony_model& m() { return c.colony(); }
    // The row is looked up again at each call, so a call after a tick reads the current remaining
    // time.
    Dict job(std::size_t i) const { return home->ship_jobs.at(i).as_dict(); }
};

// A bare record on the corner layout: centre (8, 8), pad 2 at (10, 13), pilot 20 at (10, 12).
WorldRecord corner_record() {
    // No campaign stands behind this record and it starts without ships, so the first row a test
    // pushes has index 0.
    WorldRecord r;
    r.model = std::make_shared<colony_model>(test_clock());
    r.model->setup(81021);
    return r;
}

// pad_id, pilot, hp and passengers are left out, so normalisation has to fill them in unless a
// test sets them first. A row without hp counts as a living ship.
Dict ship_row(std::int64_t id, std::string_view type = "scout") {
    return Dict{{"id", id}, {"type", type}, {"fuel", 0.0}, {"hold", Dict{}}};
}

// Keys come out in iteration order, so comparing two results checks the order of the fields as
// well as their names.
std::vector<std::string> keys_of(const Dict& d) {
    std::vector<std::string> out;
    for (const auto& [key, value] : d)
        out.push_back(key);
    return out;
}

std::int64_t id_of(const Dict& d) {
    // A row without an id yields -1, which also keeps an empty lookup result from passing for a
    // real row.
    return get_int(d, "id", -1);
}

// ---------------------------------------------------------------------------------------------
// Builds

TEST(FleetBuilds, PricesTechnologyAndTimes) {
    struct Row {
        std::string_view kind;
        Dict price;
        std::int64_t technology;
        double fresh, reused;
    };
    // The last row shows that an unknown kind is priced and timed like a scout. The warship is the
    // one kind here that gains from an existing pad: 35 / 1.1 is about 31.8 seconds.
    const Row rows[] = {
        {"platform", Dict{{"iron", 40}, {"stone", 20}}, 0, 25.0, 25.0},
        {"scout", Dict{{"iron", 60}, {"stone", 20}}, 0, 35.0, 35.0},
        {"cargo", Dict{{"iron", 100}, {"stone", 40}, {"uranium", 10}}, 1, 45.0, 45.0},
        {"warship", Dict{{"iron", 120}, {"stone", 50}, {"uranium", 12}}, 1, 35.0, 35.0 / 1.1},
        {"anything", Dict{{"iron", 60}, {"stone", 20}}, 0, 35.0, 35.0},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(fleet_ops::price(row.kind) == row.price) << row.kind;
        // The order of the materials is checked apart from the amounts; the requirements text
        // lists them in this same order.
        EXPECT_EQ(keys_of(fleet_ops::price(row.kind)), keys_of(row.price)) << row.kind;
        EXPECT_EQ(fleet_ops::required_technology(row.kind), row.technology) << row.kind;
        EXPECT_DOUBLE_EQ(fleet_ops::build_time(row.kind, false), row.fresh) << row.kind;
        EXPECT_DOUBLE_EQ(fleet_ops::build_time(row.kind, true), row.reused) << row.kind;
    }
}

TEST(FleetBuilds, RequirementsTextRoundsTheShortfallUp) {
    Home h;
    // Iron falls short by 100 - 55.5 = 44.5, which is shown as 45. Stone has 100 for the 40 needed
    // and drops out of the shortfall, and uranium lacks all 10.
    h.c.iron = 55.5;
    h.c.stone = 100.0;
    h.c.uranium = 0.0;
    EXPECT_EQ(fleet_ops::requirements(h.c, "cargo"),
              "Gerekli: 100 Demir • 40 Taş • 10 Uranyum\nEksik: 45 Demir • 10 Uranyum");
    // Now 240 iron covers 40 and the 100 stone set above covers 20, so the sentence that the
    // resources suffice replaces the list of missing ones.
    h.c.iron = 240.0;
    EXPECT_EQ(fleet_ops::requirements(h.c, "platform"),
              "Gerekli: 40 Demir • 20 Taş\nKaynaklar yeterli.");
}

// One campaign is led through the refusals, and the cause of each is removed before the next call.
// The steps therefore build on each other: moving one changes which refusal comes first.
TEST(FleetBuilds, StartRefusalsInOrder) {
    Home h;
    campaign& c = h.c;
    colony_model& m = h.m();
    const std::size_t buildings = m.buildings.size();

    const std::string before = m.note;
    // An unknown kind is turned away silently, with neither a note nor a cost preview, although
    // price() would answer with the scout's price for it.
    EXPECT_FALSE(fleet_ops::start_build(c, "tank", Home::SITE));
    EXPECT_EQ(m.note, before);
    EXPECT_TRUE(c.cost_preview().empty());

    // Each refusal below comes first although every later check would refuse too.
    c.iron = 0.0;
    EXPECT_FALSE(fleet_ops::start_build(c, "cargo", Home::PAD));
    EXPECT_EQ(m.note, "Gemi üretimi için Teknoloji Merkezi seviye 1 gerekiyor.");
    // A refused build of a known kind leaves its price in the cost preview; the successful start
    // at the end of the test empties it again.
    EXPECT_TRUE(c.cost_preview() == fleet_ops::price("cargo"));
    m.shared_technology = 1;

    // The returned handle is the building's own row, so setting the owner on it makes the pad
    // itself foreign.
    Dict foreign = m.add_building("launch_pad", {30, 30});
    foreign.set("owner", "enemy");
    EXPECT_FALSE(fleet_ops::start_build(c, "scout", {30, 30}));
    EXPECT_EQ(m.note,
              "Bu platforma inebilirsiniz; burada gemi üretmek için platformun kontrolünü ele "
              "geçirmelisiniz.");

    EXPECT_FALSE(fleet_ops::start_build(c, "cargo", Home::PAD));  // the scout stands on it
    EXPECT_EQ(m.note, "Bu platform dolu, hasarlı veya üretim için ayrılmış. Önce boşaltın.");

    const Dict spare = m.add_building("launch_pad", Home::SITE);
    // The reservation is matched by coordinates, here the cell of the spare pad, so a finished and
    // empty pad is refused while the landing lasts.
    c.landing_sites = Dict{{"7", Array{Home::SITE.x, Home::SITE.y}}};
    c.in_transit = true;
    EXPECT_FALSE(fleet_ops::start_build(c, "scout", Home::SITE));
    EXPECT_EQ(m.note, "Bu platform iniş yapan gemi için ayrılmış.");
    c.in_transit = false;  // the landing points bind only while the ship comes down

    // Iron is still 0 while stone stands at 240, so the shortfall names 60 iron and no stone.
    EXPECT_FALSE(fleet_ops::start_build(c, "scout", Home::SITE));
    EXPECT_EQ(m.note,
              "Gemi üretimi için kaynaklar yetersiz.\nGerekli: 60 Demir • 20 Taş\nEksik: "
              "60 Demir");

    // A bare pad never goes onto a pad; unexplored ground is no site either.
    for (const Cell cell : {Home::SITE, Cell{120, 120}}) {
        // Guards the premise that the second cell is unexplored. Iron is still 0 here, so getting
        // the site note also shows that the site of a new pad is judged before the resources.
        ASSERT_TRUE(cell == Home::SITE || !m.known(cell));
        EXPECT_FALSE(fleet_ops::start_build(c, "platform", cell));
        EXPECT_EQ(m.note,
                  "Yeni gemi için keşfedilmiş, boş ve binalardan uzak bir kalkış üssü yeri seçin.");
    }

    // The two extra buildings are the foreign and the spare pad added above. No refusal laid a
    // pad, queued a job, used up ship id 2 or took any stone.
    EXPECT_EQ(m.buildings.size(), buildings + 2);
    EXPECT_TRUE(h.home->ship_jobs.empty());
    EXPECT_EQ(c.worlds->next_ship_id, 2);
    EXPECT_DOUBLE_EQ(c.stone, 240.0);

    c.iron = 240.0;
    ASSERT_TRUE(fleet_ops::start_build(c, "scout", Home::SITE));
    EXPECT_EQ(m.note, "Platformda üretim başladı; tamamlanma çubuğunu izleyebilirsiniz.");
    // Building on an existing pad turns that very row into the shipyard, and the job refers to its
    // id.
    EXPECT_TRUE(get_bool(spare, "shipyard", false));
    EXPECT_EQ(get_int(h.job(0), "pad_id", -1), id_of(spare));
    EXPECT_TRUE(c.cost_preview().empty());
}

TEST(FleetBuilds, NoBuildOnAPadThatAShipWithoutOneTakes) {
    Home h;
    const Dict spare = h.m().add_building("launch_pad", Home::SITE);
    h.home->ships.push_back(ship_row(5));  // just arrived, no pad yet
    // start_build settles the ships first: ship 5 receives the spare pad, which then counts as
    // occupied. If the pad were judged before that, the build and the ship would both claim it.
    EXPECT_FALSE(fleet_ops::start_build(h.c, "scout", Home::SITE));
    EXPECT_EQ(h.m().note, "Bu platform dolu, hasarlı veya üretim için ayrılmış. Önce boşaltın.");
    EXPECT_EQ(get_int(fleet_ops::find_ship(h.c, 5), "pad_id", -1), id_of(spare));
    EXPECT_TRUE(h.home->ship_jobs.empty());
    EXPECT_DOUBLE_EQ(h.c.iron, 240.0);
}

TEST(FleetBuilds, BuildRunsToAShipInCanonicalShape) {
    Home h;
    campaign& c = h.c;
    colony_model& m = h.m();
    // Equipment levels show up in the finished ship: armour level 2 raises the hull from 100 to
    // 115, and weapon level 2 gives a multiplier of 1.1.
    m.weapon_level = 2;
    m.armor_level = 2;
    ASSERT_TRUE(fleet_ops::start_build(c, "scout", Home::SITE));
    // The whole price is taken at the start: 240 - 60 = 180 iron and 240 - 20 = 220 stone. The
    // ship's id is drawn at the start as well, so the counter moves to 3 while job and finished
    // ship carry 2.
    EXPECT_DOUBLE_EQ(c.iron, 180.0);
    EXPECT_DOUBLE_EQ(c.stone, 220.0);
    EXPECT_EQ(c.worlds->next_ship_id, 3);

    // This handle follows the building through the whole build, so the checks after each tick need
    // no new lookup.
    Dict pad = m.building_at(Home::SITE);
    EXPECT_EQ(get_string(pad, "kind", ""), "launch_pad");
    EXPECT_DOUBLE_EQ(get_float(pad, "progress", -1.0), 0.0);
    EXPECT_TRUE(get_bool(pad, "shipyard", false));
    ASSERT_EQ(h.home->ship_jobs.size(), 1u);
    EXPECT_EQ(keys_of(h.job(0)),
              (std::vector<std::string>{"id", "type", "pad_id", "duration", "remaining"}));
    EXPECT_EQ(id_of(h.job(0)), 2);
    EXPECT_EQ(get_string(h.job(0), "type", ""), "scout");
    EXPECT_EQ(get_int(h.job(0), "pad_id", -1), id_of(pad));
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "duration", 0.0), 35.0);
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "remaining", 0.0), 35.0);
    // The shipyard is no pad to build, land or park on meanwhile.
    EXPECT_FALSE(fleet_ops::pad_free(*h.home, id_of(pad)));

    // A worker tied to this pad, with a path still to walk. Completion has to clear target, job
    // and path, or the worker would stay bound to a finished building.
    Dict builder = m.add_person("worker", {27, 27});
    builder.set("target", id_of(pad));
    builder.set("job", "build");
    builder.set("path", Array{Value(pair(27.0, 26.0))});

    // Half of the 35 seconds pass at production speed 1, so 17.5 remain and the pad's progress is
    // 1 - 17.5 / 35 = 0.5.
    fleet_ops::tick(*h.home, 17.5);
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "remaining", 0.0), 17.5);
    EXPECT_DOUBLE_EQ(get_float(pad, "progress", 0.0), 0.5);
    EXPECT_EQ(h.home->ships.size(), 1u);

    fleet_ops::tick(*h.home, 17.5);
    EXPECT_TRUE(h.home->ship_jobs.empty());
    EXPECT_DOUBLE_EQ(get_float(pad, "progress", 0.0), 1.0);
    // The default of true makes a missing key fail the check: the flag has to be present and
    // false.
    EXPECT_FALSE(get_bool(pad, "shipyard", true));
    EXPECT_EQ(get_int(builder, "target", 0), -1);
    EXPECT_EQ(get_string(builder, "job", ""), "idle");
    EXPECT_TRUE(get_array(builder, "path").empty());
    EXPECT_EQ(m.note, "Yeni gemi hazır. Bir pilot seçip gemiye sağ tıklayarak atayın.");

    ASSERT_EQ(h.home->ships.size(), 2u);
    const Dict ship = h.home->ships[1].as_dict();
    EXPECT_EQ(keys_of(ship),
              (std::vector<std::string>{"id", "type", "pad_id", "pilot", "passengers", "hp",
                                        "max_hp", "fuel", "hold", "crew_revision", "base_max_hp",
                                        "equipment_armor_level", "weapon_multiplier"}));
    EXPECT_EQ(id_of(ship), 2);
    EXPECT_EQ(get_string(ship, "type", ""), "scout");
    EXPECT_EQ(get_int(ship, "pad_id", -1), id_of(pad));
    EXPECT_EQ(get_int(ship, "pilot", 0), -1);
    EXPECT_TRUE(get_array(ship, "passengers").empty());
    EXPECT_DOUBLE_EQ(get_float(ship, "max_hp", 0.0), 115.0);  // armour level 2
    EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 115.0);
    EXPECT_DOUBLE_EQ(get_float(ship, "base_max_hp", 0.0), 100.0);
    EXPECT_EQ(get_int(ship, "equipment_armor_level", 0), 2);
    EXPECT_DOUBLE_EQ(get_float(ship, "weapon_multiplier", 0.0), 1.1);
    EXPECT_DOUBLE_EQ(get_float(ship, "fuel", -1.0), 0.0);
    EXPECT_TRUE(get_dict(ship, "hold").empty());
    // The model refers to the record's own array and holds no copy, so a ship appended to the
    // record is visible on both sides.
    EXPECT_TRUE(m.service_ships.same(h.home->ships));

    // Built in canonical shape, the ship is left alone by later steps.
    const Dict copy = ship.duplicate_deep();
    // The row and its handle change together, so only the deep copy taken before this tick can
    // reveal a change. The keys are compared too, as a rewritten field could move to another
    // place.
    fleet_ops::tick(*h.home, 1.0);
    EXPECT_TRUE(h.home->ships[1].as_dict() == copy);
    EXPECT_EQ(keys_of(h.home->ships[1].as_dict()), keys_of(copy));
}

// A platform job leaves a finished pad and adds no ship, so the home still has just its scout.
TEST(FleetBuilds, PlatformGivesAFreePad) {
    Home h;
    ASSERT_TRUE(fleet_ops::start_build(h.c, "platform", Home::SITE));
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "duration", 0.0), 25.0);
    fleet_ops::tick(*h.home, 25.0);
    EXPECT_TRUE(h.home->ship_jobs.empty());
    EXPECT_EQ(h.home->ships.size(), 1u);
    EXPECT_EQ(h.m().note, "Boş kalkış iniş platformu hazır.");
    EXPECT_TRUE(fleet_ops::pad_free(*h.home, id_of(h.m().building_at(Home::SITE))));
}

TEST(FleetBuilds, WarshipOnItsOwnPadIsFasterAndTechnologySpeedsEveryBuild) {
    Home h;
    colony_model& m = h.m();
    // A warship needs technology 1; without this the build would be refused before the pad is
    // looked at.
    m.shared_technology = 1;
    const Dict spare = m.add_building("launch_pad", Home::SITE);
    ASSERT_TRUE(fleet_ops::start_build(h.c, "warship", Home::SITE));
    EXPECT_EQ(m.note, "Mevcut platformda savaş gemisi üretimi: hız +%10.");
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "duration", 0.0), 35.0 / 1.1);
    EXPECT_EQ(get_int(h.job(0), "pad_id", -1), id_of(spare));
    EXPECT_EQ(m.buildings.size(), 3u);  // no new pad
    // The home starts with 50 uranium and the warship takes 12.
    EXPECT_DOUBLE_EQ(h.c.uranium, 38.0);

    // A local tech centre of level 2: speed 1.4.
    Home fast;
    fast.m().add_building("tech_center", {40, 40}, true, 2);
    // The tick lengths below are worked out for a speed of 1.4, so the test stops here if the
    // speed differs.
    ASSERT_DOUBLE_EQ(fast.m().production_speed(), 1.4);
    ASSERT_TRUE(fleet_ops::start_build(fast.c, "cargo", Home::SITE));
    // The stored duration ignores production speed; tick instead takes elapsed time multiplied by
    // speed off the remaining time. Stopping 0.01 seconds short of 45 / 1.4 leaves 0.01 * 1.4 =
    // 0.014.
    EXPECT_DOUBLE_EQ(get_float(fast.job(0), "duration", 0.0), 45.0);
    fleet_ops::tick(*fast.home, 45.0 / 1.4 - 0.01);
    ASSERT_EQ(fast.home->ship_jobs.size(), 1u);
    EXPECT_NEAR(get_float(fast.job(0), "remaining", 0.0), 0.014, 1e-9);
    fleet_ops::tick(*fast.home, 0.01);
    EXPECT_TRUE(fast.home->ship_jobs.empty());
    EXPECT_EQ(get_string(fast.home->ships[1].as_dict(), "type", ""), "cargo");
}

TEST(FleetBuilds, DestroyedPadHoldsTheBuildAndAGonePadDropsIt) {
    Home h;
    colony_model& m = h.m();
    ASSERT_TRUE(fleet_ops::start_build(h.c, "scout", Home::SITE));
    Dict pad = m.building_at(Home::SITE);
    pad.set("hp", 0.0);
    // At zero hit points the job stands still: ten seconds go by and the remaining time stays at
    // 35.
    fleet_ops::tick(*h.home, 10.0);
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "remaining", 0.0), 35.0);
    EXPECT_DOUBLE_EQ(get_float(pad, "progress", -1.0), 0.0);

    // A pad row without hit points counts as intact, here as in pad_free.
    pad.erase("hp");
    fleet_ops::tick(*h.home, 10.0);
    EXPECT_DOUBLE_EQ(get_float(h.job(0), "remaining", 0.0), 25.0);

    // The row is taken out by identity. The local handle still refers to it, but the job's pad_id
    // no longer leads to a building in the model, so the next tick drops the job without
    // delivering a ship.
    std::erase_if(m.buildings.items(), [&](const Value& v) { return v.as_dict().same(pad); });
    fleet_ops::tick(*h.home, 30.0);
    EXPECT_TRUE(h.home->ship_jobs.empty());
    EXPECT_EQ(h.home->ships.size(), 1u);
    EXPECT_DOUBLE_EQ(h.c.iron, 180.0);  // nothing refunded
}

// ---------------------------------------------------------------------------------------------
// Pad availability

TEST(FleetPads, PadFree) {
    // Each value is a single change to a pad that would otherwise be free, so a wrong answer
    // points to one rule.
    enum class Change {
        none,
        no_hp,
        shipyard,
        unfinished,
        destroyed,
        not_a_pad,
        mission_bound,
        mission_of_ignored,
        aircraft_19m,
        aircraft_20m,
        aircraft_19m_further,
        aircraft_dead,
        job,
        ship,
        ship_ignored,
        ship_dead,
        sortie_19m,
        sortie_20m,
    };
    struct Row {
        Change change;
        bool free;
    };
    // Several rows come in pairs around a limit. An aircraft at 19 m blocks the pad when it is 1.4
    // aside but not when it is 1.5 aside, and at 20 m it does not block even straight above.
    const Row rows[] = {
        {Change::none, true},
        {Change::no_hp, true},
        {Change::shipyard, false},
        {Change::unfinished, false},
        {Change::destroyed, false},
        {Change::not_a_pad, false},
        {Change::mission_bound, false},
        {Change::mission_of_ignored, true},
        {Change::aircraft_19m, false},
        {Change::aircraft_20m, true},
        {Change::aircraft_19m_further, true},
        {Change::aircraft_dead, true},
        {Change::job, false},
        {Change::ship, false},
        {Change::ship_ignored, true},
        {Change::ship_dead, true},
        {Change::sortie_19m, false},
        {Change::sortie_20m, true},
    };
    for (const Row& row : rows) {
        WorldRecord r = corner_record();
        colony_model& m = *r.model;
        Dict pad = m.add_building("launch_pad", {20, 20});
        const std::int64_t id = id_of(pad);
        // With -1 no ship is left out. Passing 7 asks on behalf of ship 7, whose own parking place
        // and own mission must not count against it.
        std::int64_t ignore = -1;
        const auto aircraft = [&](double height, double dx, double hp) {
            m.defense.transports.push_back(
                Dict{{"x", 20.0 + dx}, {"y", 20.0}, {"height_m", height}, {"hp", hp}});
        };
        // A row with local_sortie set still names its pad, but whether it blocks that pad depends
        // on the height in its mission.
        const auto parked = [&](double hp, bool sortie) {
            Dict s = ship_row(7);
            s.set("pad_id", id);
            s.set("hp", hp);
            s.set("local_sortie", sortie);
            r.ships.push_back(s);
        };
        switch (row.change) {
            case Change::none:
                break;
            case Change::no_hp:
                pad.erase("hp");
                break;
            case Change::shipyard:
                pad.set("shipyard", true);
                break;
            case Change::unfinished:
                pad.set("progress", 0.99);
                break;
            case Change::destroyed:
                pad.set("hp", 0.0);
                break;
            case Change::not_a_pad:
                pad.set("kind", "house");
                break;
            // The mission alone reserves its destination pad; no row for ship 7 is needed in the
            // record.
            case Change::mission_bound:
            case Change::mission_of_ignored:
                m.air.missions.push_back(Dict{{"ship", 7}, {"destination_pad", id}});
                if (row.change == Change::mission_of_ignored) ignore = 7;
                break;
            case Change::aircraft_19m:
                aircraft(19.0, 1.4, 50.0);
                break;
            case Change::aircraft_20m:
                aircraft(20.0, 0.0, 50.0);
                break;
            case Change::aircraft_19m_further:
                aircraft(19.0, 1.5, 50.0);
                break;
            case Change::aircraft_dead:
                // A wreck at height 0 right on the pad does not block it: hit points are what make
                // an aircraft count.
                aircraft(0.0, 0.0, 0.0);
                break;
            case Change::job:
                r.ship_jobs.push_back(Dict{{"id", 9}, {"pad_id", id}});
                break;
            case Change::ship:
                parked(50.0, false);
                break;
            case Change::ship_ignored:
                parked(50.0, false);
                ignore = 7;
                break;
            case Change::ship_dead:
                parked(0.0, false);
                break;
            // A ship on a sortie keeps its pad blocked while its mission is below 20 m and frees
            // it from 20 m on.
            case Change::sortie_19m:
            case Change::sortie_20m:
                parked(50.0, true);
                m.air.missions.push_back(
                    Dict{{"ship", 7}, {"height", row.change == Change::sortie_20m ? 20.0 : 19.0}});
                break;
        }
        // The number printed on failure is the position in the enum, counted from 0 for none.
        EXPECT_EQ(fleet_ops::pad_free(r, id, ignore), row.free) << static_cast<int>(row.change);
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation

TEST(FleetNormalize, CanonicalShapeAndWholeNumbers) {
    WorldRecord r = corner_record();
    colony_model& m = *r.model;
    // Whole numbers arrive here as floating-point values, with hit points above the hull limit and
    // a passenger that is no number. Normalisation has to turn 3.0 into the integer 3 and drop
    // "x".
    r.ships.push_back(Dict{{"id", 7.0},
                           {"type", "cargo"},
                           {"fuel", 1.0},
                           {"hold", Dict{}},
                           {"pad_id", 2.0},
                           {"pilot", 20.0},
                           {"hp", 500.0},
                           {"passengers", Array{3.0, "x", 4}}});
    r.ships.push_back(Dict{{"id", 8}, {"type", "warship"}, {"hp", -5.0}, {"max_hp", 150.0}});
    // Neither a value that is no Dict nor a row without an id can be settled, so both vanish and
    // two ships remain.
    r.ships.push_back("not a ship");
    r.ships.push_back(Dict{{"type", "scout"}});
    Dict survivor = m.add_person("worker", {12, 12});
    for (const char* key : {"looting", "board_ship", "repair_type"})
        survivor.set(Key::runtime(key), 1);
    survivor.set("crash_survivor", true);
    Dict crewed = m.add_person("worker", {13, 12});
    crewed.set("crash_survivor", true);
    // Membership of a ship is what separates the two survivors: the unassigned one loses the
    // leftover orders, while this one keeps looting.
    crewed.set("assigned_ship", 7);
    crewed.set("looting", true);

    fleet_ops::normalize(r);
    ASSERT_EQ(r.ships.size(), 2u);
    EXPECT_TRUE(m.service_ships.same(r.ships));
    const Dict cargo = r.ships[0].as_dict();
    for (const char* key : {"id", "pad_id", "pilot"})
        EXPECT_TRUE(cargo.get(Key::runtime(key)).is_int()) << key;
    EXPECT_EQ(id_of(cargo), 7);
    EXPECT_EQ(get_int(cargo, "pad_id", -1), 2);
    EXPECT_EQ(get_int(cargo, "pilot", -1), 20);
    EXPECT_TRUE(get_array(cargo, "passengers") == (Array{3, 4}));
    EXPECT_TRUE(get_array(cargo, "passengers")[0].is_int());
    // The row named no maximum, so it receives the cargo ship's 160 and its 500 hit points are cut
    // down to that. The warship below keeps its own maximum of 150, and its -5 is raised to 0.
    EXPECT_DOUBLE_EQ(get_float(cargo, "max_hp", 0.0), 160.0);
    EXPECT_DOUBLE_EQ(get_float(cargo, "hp", 0.0), 160.0);
    EXPECT_EQ(get_int(cargo, "crew_revision", 0), 1);
    for (const char* key : {"base_max_hp", "equipment_armor_level", "weapon_multiplier"})
        EXPECT_TRUE(has(cargo, Key::runtime(key))) << key;
    // Pilot 20 is not assigned to ship 7, so it is not seated.
    EXPECT_FALSE(get_bool(m.get_person(20), "aboard", true));

    const Dict warship = r.ships[1].as_dict();
    EXPECT_DOUBLE_EQ(get_float(warship, "max_hp", 0.0), 150.0);
    EXPECT_DOUBLE_EQ(get_float(warship, "hp", -1.0), 0.0);
    EXPECT_EQ(get_int(warship, "pilot", 0), -1);
    EXPECT_TRUE(get_array(warship, "passengers").empty());

    EXPECT_FALSE(has(survivor, "looting") || has(survivor, "board_ship") ||
                 has(survivor, "repair_type"));
    EXPECT_TRUE(get_bool(crewed, "looting", false));
    EXPECT_EQ(get_int(survivor, "crash_crew_revision", 0), 1);
    EXPECT_EQ(get_int(crewed, "crash_crew_revision", 0), 1);

    // Consistent records stay as they are.
    const Array ships = r.ships.duplicate_deep();
    // Deep copies are required, because a plain copy would share its rows with the record and
    // change along with them.
    const Array people = m.people.duplicate_deep();
    const std::size_t buildings = m.buildings.size();
    // A second pass must change nothing, since lookups and builds normalise again and again on the
    // same record.
    fleet_ops::normalize(r);
    EXPECT_TRUE(r.ships == ships);
    EXPECT_TRUE(m.people == people);
    EXPECT_EQ(m.buildings.size(), buildings);
}

// A person the last normalisation found nothing to settle for is read again once changed.
TEST(FleetNormalize, APersonWhoBecameACrashSurvivorSinceIsSettledByTheNext) {
    WorldRecord r = corner_record();
    colony_model& m = *r.model;
    Dict worker = m.add_person("worker", {12, 12});
    fleet_ops::normalize(r);
    // The handle writes straight into the person's row, with no call to the model in between, so
    // normalize has to notice the changed content by itself.
    worker.set("crash_survivor", true);
    worker.set("looting", true);
    fleet_ops::normalize(r);
    EXPECT_FALSE(has(worker, "looting"));
    EXPECT_EQ(get_int(worker, "crash_crew_revision", 0), 1);
}

TEST(FleetNormalize, EachPadServesOneShipFirstComeFirstServed) {
    WorldRecord r = corner_record();
    colony_model& m = *r.model;
    const Dict building = m.add_building("launch_pad", {20, 13}, false);  // not finished
    const Dict spare = m.add_building("launch_pad", {20, 17});
    // The site is read before normalising, because the pad that gets added there makes it
    // unavailable afterwards.
    const Cell site = fleet_ops::find_pad_site(m);
    ASSERT_NE(site.x, -1);
    // All three ships name pad 2. Ship 3 keeps it, ship 4 moves to the finished spare pad, and
    // ship 5 gets a new pad at the site found above, as the unfinished one is not handed out.
    for (std::int64_t id : {3, 4, 5}) {
        Dict s = ship_row(id);
        s.set("pad_id", 2);
        r.ships.push_back(s);
    }
    // Ships out on a sortie keep their pads, even a vanished one, and hold none of them.
    for (std::int64_t pad : {99, 2}) {
        // Each sortie goes in at the front, so the final order is 6, 7, 3, 4, 5, and ship 3 is at
        // index 2.
        Dict sortie = ship_row(pad == 2 ? 6 : 7);
        sortie.set("pad_id", pad);
        sortie.set("local_sortie", true);
        r.ships.insert(0, sortie);
    }

    fleet_ops::normalize(r);
    const auto pad_of = [&](std::size_t i) { return get_int(r.ships[i].as_dict(), "pad_id", -1); };
    EXPECT_EQ(pad_of(0), 2);
    EXPECT_EQ(pad_of(1), 99);
    EXPECT_EQ(pad_of(2), 2);
    EXPECT_EQ(pad_of(3), id_of(spare));
    const Dict added = m.building_at(site);
    EXPECT_EQ(get_string(added, "kind", ""), "launch_pad");
    EXPECT_DOUBLE_EQ(get_float(added, "progress", 0.0), 1.0);
    EXPECT_EQ(pad_of(4), id_of(added));
    EXPECT_NE(pad_of(4), id_of(building));

    // Without any site left a ship keeps the pad it names.
    WorldRecord none = corner_record();
    // Under enemy control the search yields no site, so ship 4 at index 1 goes on sharing pad 2
    // with ship 3, and no building is added.
    none.model->enemy_controlled = true;
    for (std::int64_t id : {3, 4}) {
        Dict s = ship_row(id);
        s.set("pad_id", 2);
        none.ships.push_back(s);
    }
    const std::size_t count = none.model->buildings.size();
    fleet_ops::normalize(none);
    EXPECT_EQ(get_int(none.ships[1].as_dict(), "pad_id", -1), 2);
    EXPECT_EQ(none.model->buildings.size(), count);
}

TEST(FleetNormalize, PadSiteSearchRunsRingsAroundTheHome) {
    // Open, explored ground with a centre at (8, 8).
    colony_model m(test_clock());
    m.natives.villages = Array{};
    m.add_building("habitat", {8, 8});
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    EXPECT_TRUE(fleet_ops::find_pad_site(m) == (Cell{15, 13}));

    m.add_building("house", {15, 13});
    const Cell next = fleet_ops::find_pad_site(m);
    // A cell's ring is the larger of its x and y distances from (15, 13), which is the centre (8,
    // 8) plus (7, 5). The cell (14, 15) lies in ring 2, for example.
    const auto ring = [](Cell c) { return std::max(std::abs(c.x - 15), std::abs(c.y - 13)); };
    ASSERT_GE(ring(next), 1);
    ASSERT_TRUE(m.valid_site("launch_pad", next));
    // Every candidate before it, ring by ring and within a ring by x, then y, is no site.
    for (int x = 5; x <= 34; ++x) {
        for (int y = 5; y <= 34; ++y) {
            const Cell c{x, y};
            // Within one ring x decides before y: (14, 14) comes before (15, 12) although its y is
            // larger.
            const bool earlier =
                ring(c) < ring(next) ||
                (ring(c) == ring(next) && (x < next.x || (x == next.x && y < next.y)));
            if (earlier) {
                EXPECT_FALSE(m.valid_site("launch_pad", c)) << x << "," << y;
            }
        }
    }

    // The rings follow the home: around (27, 25) for a centre at (20, 20).
    Home h;
    // The search starts at (20, 20) plus (7, 5), which is (27, 25). That cell is no site here, so
    // the answer is the first one of ring 1, one less in both x and y.
    EXPECT_TRUE(fleet_ops::find_pad_site(h.m()) == Home::SITE);

    // With nothing explored no cell qualifies, and (-1, -1) is the answer that stands for no site.
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{0});
    EXPECT_TRUE(fleet_ops::find_pad_site(m) == (Cell{-1, -1}));
}

TEST(FleetNormalize, PilotRules) {
    WorldRecord r = corner_record();
    colony_model& m = *r.model;
    // Only ship 1 takes a free pilot; any other ship without one gets -1.
    r.ships.push_back(ship_row(8));
    // Ship 1 is second in the list and still gets the pilot: its id decides, not its position.
    r.ships.push_back(ship_row(1));
    fleet_ops::normalize(r);
    EXPECT_EQ(get_int(r.ships[0].as_dict(), "pilot", 0), -1);
    EXPECT_EQ(get_int(r.ships[1].as_dict(), "pilot", -1), 20);
    const Dict seated = m.get_person(20);
    EXPECT_EQ(get_int(seated, "assigned_ship", -1), 1);
    EXPECT_EQ(get_string(seated, "job", ""), "pilot");
    EXPECT_TRUE(get_bool(seated, "aboard", false));

    // A pilot lost from an old save comes back once, below the ship's pad.
    Dict lost = ship_row(9);
    // No person has this id, so normalize has to add a pilot and write the new id into the ship's
    // row.
    lost.set("pilot", 500);
    r.ships.push_back(lost);
    const std::size_t people = m.people.size();
    fleet_ops::normalize(r);
    ASSERT_EQ(m.people.size(), people + 1);
    const Dict added = m.people.back().as_dict();
    EXPECT_EQ(get_string(added, "role", ""), "pilot");
    EXPECT_EQ(get_int(lost, "pilot", -1), id_of(added));
    EXPECT_EQ(get_int(added, "assigned_ship", -1), 9);
    EXPECT_EQ(get_string(added, "job", ""), "pilot");
    const Dict pad = m.get_building(get_int(lost, "pad_id", -1));
    EXPECT_LT(distance(point_of(added), point_of(pad) + Vec2{0.0, 2.0}), 1.0);
    // The ship now names a missing pilot once more, yet the next pass adds nobody: the replacement
    // is given a single time.
    m.people.pop_back();
    fleet_ops::normalize(r);
    EXPECT_EQ(m.people.size(), people);

    // An assigned pilot standing by the pad, with nothing left to walk, goes aboard.
    for (const double gap : {2.0, 2.2}) {
        WorldRecord w = corner_record();
        Dict p = w.model->get_person(20);
        p.set("assigned_ship", 5);
        // Pad 2 is at (10, 13) and y is equal, so gap is the plain distance to the pad. At 2.0 the
        // pilot boards, at 2.2 not; the 2.1 in the checks merely tells the two cases apart.
        p.set("x", 10.0 + gap);
        p.set("y", 13.0);
        Dict s = ship_row(5);
        s.set("pad_id", 2);
        s.set("pilot", 20);
        w.ships.push_back(s);
        fleet_ops::normalize(w);
        EXPECT_EQ(get_bool(p, "aboard", false), gap < 2.1) << gap;
        EXPECT_EQ(get_string(p, "job", ""), gap < 2.1 ? "pilot" : "idle") << gap;
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

TEST(FleetLookups, GetShipNormalisesFindShipChangesNothing) {
    Home h;
    h.home->ships.push_back(ship_row(5, "cargo"));
    const std::size_t buildings = h.m().buildings.size();

    const Dict seen = fleet_ops::find_ship(h.c, 5);
    EXPECT_FALSE(has(seen, "pad_id"));
    EXPECT_EQ(h.m().buildings.size(), buildings);
    EXPECT_TRUE(fleet_ops::find_ship(h.c, 6).empty());
    EXPECT_EQ(id_of(fleet_ops::find_active(h.c)), 1);

    // get_ship normalises first. The scout holds the home's pad, so ship 5 gets a new one at SITE,
    // written into the same row that find_ship returned before.
    const Dict got = fleet_ops::get_ship(h.c, 5);
    EXPECT_TRUE(got.same(seen));
    EXPECT_EQ(h.m().buildings.size(), buildings + 1);
    EXPECT_EQ(get_int(got, "pad_id", -1), id_of(h.m().building_at(Home::SITE)));
    EXPECT_EQ(id_of(fleet_ops::active(h.c)), 1);

    // A fresh campaign has no world record yet: the pure lookup reads the ship the home
    // record will start with, and the pilot normalisation will seat in it, and makes nothing.
    campaign fresh(campaign::Options{81021, false, &test_clock()});
    const Dict preview = fleet_ops::find_ship(fresh, 1);
    EXPECT_EQ(get_string(preview, "type", ""), "scout");
    // The previewed row has not been normalised, so it names no pilot, and pilot() has to work out
    // who would be seated.
    EXPECT_FALSE(has(preview, "pilot"));
    EXPECT_EQ(get_int(fleet_ops::pilot(fresh, preview), "id", -1), 20);
    EXPECT_FALSE(get_bool(fresh.colony().get_person(20), "aboard", false));
    EXPECT_TRUE(fresh.worlds->records.empty());
    // This lookup does create the home record and settles it, after which the pilot is stored in
    // the ship's row.
    EXPECT_EQ(get_int(fleet_ops::get_ship(fresh, 1), "pilot", -1), 20);
}

TEST(FleetLookups, ShipOnPadIsTheFirstLivingShipNotOnASortie) {
    Home h;
    Dict scout = fleet_ops::find_ship(h.c, 1);
    EXPECT_TRUE(fleet_ops::ship_on_pad(h.c, 2).same(scout));
    Dict second = ship_row(5);
    second.set("pad_id", 2);
    h.home->ships.push_back(second);  // not normalised: both name pad 2
    // The scout comes first in the list, so the second ship can be found only once the scout is
    // passed over as being on a sortie.
    scout.set("local_sortie", true);
    EXPECT_TRUE(fleet_ops::ship_on_pad(h.c, 2).same(second));
    second.set("hp", 0.0);
    EXPECT_TRUE(fleet_ops::ship_on_pad(h.c, 2).empty());
    EXPECT_TRUE(fleet_ops::ship_on_pad(h.c, 99).empty());
}

}  // namespace
}  // namespace vortana
