/*
 * Checks colony_model's rules about buildings: who may build and staff them, how many people they
 * need, what they yield and cost, where they may stand, and which message explains a refusal. A
 * test makes its own model, either the set-up corner colony or an empty map, and places buildings
 * and people through the helpers. It then bends single fields and asks the model again. Records
 * handed out as Dict are shared with the model, so a set on one changes the colony itself;
 * duplicate gives a detached record. Buildings go in before the people who work beside them, and
 * many expected numbers are worked out from the building's level and that of the technology
 * centre.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The corner colony without its random deposits, so that every site below is plain desert
// unless a test lays a deposit. Villages stand at (22, 8) and (46, 29).
std::unique_ptr<colony_model> world() {
    auto m = std::make_unique<colony_model>(test_clock());
    // The fixed seed keeps the start the same on each run. Later tests lean on what setup brings:
    // a level-1 centre, two villages, ten workers, one elite and some villagers.
    m->setup(81021);
    // Has to come after setup, which lays the deposits; clearing first would leave them on the
    // map, and a site case could then fail on a deposit it knows nothing of.
    m->deposits.clear();
    return m;
}

// An empty map with no villages and nobody on it.
std::unique_ptr<colony_model> empty_world() {
    return std::make_unique<colony_model>(test_clock());
}

// Adds a finished building; the true is what sets it apart from the sites that tests make with
// add_building and false. The returned Dict is the model's own record, so a later set of "hp",
// "owner" or "progress" counts in the next query.
Dict built(colony_model& m, std::string_view kind, Cell c, std::int64_t level = 1) {
    return m.add_building(kind, c, true, level);
}

// A person of the role standing at work beside b (1.5 cells east of the anchor, clear of the
// building's obstacle). Add every building first: a rebuild re-plans people.
Dict at_work_by(colony_model& m, std::string_view role, const Dict& b, Vec2 offset = {1.5, 0.0}) {
    // The person is created far from the buildings and then moved by writing the position, so no
    // walking has to be simulated.
    Dict p = m.add_person(role, {100.0, 100.0});
    const Vec2 at = point_of(b) + offset;
    p.set("x", at.x);
    p.set("y", at.y);
    // Staff are matched to a building by this id, so a record without an "id" would give -1 and
    // the person would count for no building.
    p.set("target", get_int(b, "id", -1));
    p.set("job", "work");
    // An empty path is what marks the person as standing still; with even one point left in it,
    // at_work refuses them.
    p.set("path", Array{});
    p.set("work_slot_revision", 2);
    return p;
}

// The kind of a deposit is the name of the building that may stand on it, so iron is "iron_mine"
// and stone is "quarry". It is appended straight to the model's list, past any placement rule.
void add_deposit(colony_model& m, std::string_view kind, Cell c) {
    m.deposits.push_back(Dict{{"kind", kind}, {"x", c.x}, {"y", c.y}});
}

// A completed water plant whose lake has been there long enough for full fertility.
Dict water_plant_with_lake(colony_model& m, Cell c) {
    // The order matters. The plant must exist before rebuild_lakes can give it a lake, the age and
    // radius are then written over the fresh lake, and rebuild_paths comes last so that the
    // navigation grid is made with the water in place.
    Dict plant = built(m, "water_plant", c);
    m.rebuild_lakes();
    plant.set("lake_age", 100.0);
    plant.set("green_radius", 6.5);
    m.rebuild_paths();
    return plant;
}

// The order of the keys is kept, because the cost test compares it as well as the names.
std::vector<std::string> keys_of(const Dict& d) {
    return d.keys();
}

// A building with progress below 1 is a site and wants its builder role; at 1.0 it wants its staff
// role. An empty staff role means that the finished building needs nobody, as with a house or a
// tower.
TEST(BuildingRules, RolesByKindAndState) {
    struct Case {
        std::string_view kind;
        std::string builder, site_role, staff_role;
    };
    const Case cases[] = {
        {"farm", "villager", "villager", "villager"},
        {"ranch", "villager", "villager", "villager"},
        {"tech_center", "elite", "elite", "elite"},
        {"habitat", "worker", "worker", ""},
        {"house", "worker", "worker", ""},
        {"launch_pad", "worker", "worker", ""},
        {"aa_tower", "worker", "worker", ""},
        {"iron_mine", "worker", "worker", "worker"},
        {"water_plant", "worker", "worker", "worker"},
        {"fuel_depot", "worker", "worker", "worker"},
    };
    // One model without buildings serves all cases, since required_role judges the record it is
    // given and that record need not be on the map.
    colony_model m(test_clock());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind));
        EXPECT_EQ(colony_model::builder_role(c.kind), c.builder);
        EXPECT_EQ(m.required_role(Dict{{"kind", c.kind}, {"progress", 0.4}}), c.site_role);
        EXPECT_EQ(m.required_role(Dict{{"kind", c.kind}, {"progress", 1.0}}), c.staff_role);
    }
    // No "progress" means a site.
    EXPECT_EQ(m.required_role(Dict{{"kind", "house"}}), "worker");
}

// Staffing is looser on a technology site than in the finished centre: workers and elites may both
// build it, but only elites run it. Natives can work at a finished quarry or farm, yet not on a
// mine's site or in a water plant. Being aboard or diplomatic rules a person out even when the
// role fits.
TEST(BuildingRules, WhoCanStaffWhat) {
    auto m = empty_world();
    const Dict tech_site = m->add_building("tech_center", {20, 20}, false);
    const Dict tech = built(*m, "tech_center", {30, 20});
    const Dict quarry = built(*m, "quarry", {40, 20});
    const Dict mine_site = m->add_building("gold_mine", {50, 20}, false);
    const Dict farm = built(*m, "farm", {60, 20});
    const Dict water = built(*m, "water_plant", {70, 20});
    const Dict center = built(*m, "habitat", {80, 20});
    const Dict tower = built(*m, "aa_tower", {90, 20});
    // The person is a bare record that never joins the colony; can_staff needs only its role and
    // flags, and a missing flag counts as not set.
    struct Case {
        std::string name;
        Dict person;
        Dict building;
        bool expected;
    };
    // The last case guards a trap: a person without a role and a colony centre that wants no staff
    // both come down to an empty role, and the two must not be taken for a match.
    const std::vector<Case> cases = {
        {"worker at a tech site", Dict{{"role", "worker"}}, tech_site, true},
        {"elite at a tech site", Dict{{"role", "elite"}}, tech_site, true},
        {"villager at a tech site", Dict{{"role", "villager"}}, tech_site, false},
        {"worker at a finished tech centre", Dict{{"role", "worker"}}, tech, false},
        {"elite at a finished tech centre", Dict{{"role", "elite"}}, tech, true},
        {"diplomatic elite", Dict{{"role", "elite"}, {"diplomatic", true}}, tech, false},
        {"worker aboard", Dict{{"role", "worker"}, {"aboard", true}}, quarry, false},
        {"worker at a quarry", Dict{{"role", "worker"}}, quarry, true},
        {"native at a quarry", Dict{{"role", "native"}}, quarry, true},
        {"native at a mine site", Dict{{"role", "native"}}, mine_site, false},
        {"native at a farm", Dict{{"role", "native"}}, farm, true},
        {"native at a water plant", Dict{{"role", "native"}}, water, false},
        {"villager at a farm", Dict{{"role", "villager"}}, farm, true},
        {"worker at a farm", Dict{{"role", "worker"}}, farm, false},
        {"worker at a colony centre", Dict{{"role", "worker"}}, center, false},
        {"worker at a finished tower", Dict{{"role", "worker"}}, tower, false},
        {"nobody's role at a colony centre", Dict{}, center, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m->can_staff(c.person, c.building), c.expected) << c.name;
    }
}

// Without a centre the need is the kind's base, 3 for farms and 2 for the mines and the water
// plant, times the level. With a centre it is the base divided by 1 + 0.5 × centre level + 0.2 ×
// (building level - 1), rounded to the nearest whole number and at least 1. A level-2 farm with a
// level-3 centre gives 3 / (1 + 1.5 + 0.2) = 1.11, so 1.
TEST(BuildingRules, StaffNeedFallsWithTechnology) {
    struct Case {
        std::string name;
        std::string_view kind;
        std::int64_t level;
        std::int64_t tech_level;  // 0: no technology centre
        // Levels added to the building's own before the need is worked out, which tells what an
        // upgrade would ask for: a level-1 farm with 1 extra needs 3 × 2 = 6, the same as a
        // level-2 farm.
        std::int64_t extra;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"level-3 iron mine, no centre", "iron_mine", 3, 0, 0, 6},
        {"level-3 iron mine, centre 1 (2 / 1.9)", "iron_mine", 3, 1, 0, 1},
        {"level-2 farm, no centre", "farm", 2, 0, 0, 6},
        {"level-2 farm, centre 1 (3 / 1.7)", "farm", 2, 1, 0, 2},
        {"level-2 farm, centre 3 (3 / 2.7)", "farm", 2, 3, 0, 1},
        {"level-1 farm, centre 2 (3 / 2 = 1.5 rounds up)", "farm", 1, 2, 0, 2},
        {"level-1 farm one level up, no centre", "farm", 1, 0, 1, 6},
        {"level-1 water plant, no centre", "water_plant", 1, 0, 0, 2},
        {"level-1 quarry, centre 7 (2 / 4.5 rounds to 0, kept at 1)", "quarry", 1, 7, 0, 1},
        {"colony centre", "habitat", 3, 0, 0, 0},
        {"house", "house", 2, 0, 1, 0},
        {"launch pad", "launch_pad", 1, 0, 0, 0},
        {"tower", "aa_tower", 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = empty_world();
        // The centre stands far from the building under test, and level 0 means that none is
        // placed at all, since the formula without a centre is a different one and not the same
        // one with a zero.
        if (c.tech_level > 0) built(*m, "tech_center", {60, 60}, c.tech_level);
        const Dict b = built(*m, c.kind, {20, 20}, c.level);
        EXPECT_EQ(m->required_staff(b, c.extra), c.expected);
    }

    // The centre does not follow the formula above: finished, it needs as many elites as its
    // level, here 2, or 3 with one extra level. A site ignores both level and technology: 6 for a
    // centre, which matches the 1 elite and 5 workers that construction_reason asks for, and 1 for
    // a farm even at level 4.
    auto m = empty_world();
    const Dict tech = built(*m, "tech_center", {60, 60}, 2);
    EXPECT_EQ(m->required_staff(tech), 2);
    EXPECT_EQ(m->required_staff(tech, 1), 3);
    EXPECT_EQ(m->required_staff(m->add_building("tech_center", {20, 20}, false)), 6);
    EXPECT_EQ(m->required_staff(m->add_building("farm", {30, 20}, false, 4)), 1);
}

// The three buildings that must not count, a site, a dead one and an enemy one, have levels 5, 6
// and 7. Each is above the real level 2, so counting any of them by mistake would change the
// result.
TEST(BuildingRules, LevelsCountOnlyFinishedLivingOwnBuildings) {
    auto m = empty_world();
    EXPECT_EQ(m->local_level("tech_center"), 0);
    EXPECT_DOUBLE_EQ(m->production_speed(), 1.0);
    built(*m, "tech_center", {20, 20}, 2);
    m->add_building("tech_center", {30, 20}, false, 5);
    Dict dead = built(*m, "tech_center", {40, 20}, 6);
    dead.set("hp", 0.0);
    Dict enemy = built(*m, "tech_center", {50, 20}, 7);
    enemy.set("owner", "enemy");
    EXPECT_EQ(m->local_level("tech_center"), 2);
    EXPECT_EQ(m->max_level("tech_center"), 2);
    // The speed is 1.0 without a centre and 1.4 with level 2, which comes to 0.2 for each level.
    EXPECT_DOUBLE_EQ(m->production_speed(), 1.4);

    // The faction's best centre elsewhere raises max_level, not the local staff or speed rules.
    m->shared_technology = 4;
    EXPECT_EQ(m->max_level("tech_center"), 4);
    EXPECT_EQ(m->local_level("tech_center"), 2);
    EXPECT_DOUBLE_EQ(m->production_speed(), 1.4);
    const Dict farm = built(*m, "farm", {20, 40});
    EXPECT_EQ(m->required_staff(farm), 2);  // 3 / (1 + 0.5 × 2); the shared 4 would give 1
    m->shared_technology = 9;
    EXPECT_EQ(m->max_level("farm"), 1);  // shared technology is for the centre alone
}

// at_work wants all of these at once: job "work" or "build", an empty path, a place close to the
// anchor, and ground that is not blocked. Each step breaks one condition and puts it back before
// the next.
TEST(BuildingRules, AtWorkNeedsStillnessDistanceAndWalkableGround) {
    auto m = empty_world();
    const Dict mine = built(*m, "quarry", {40, 40});
    Dict p = at_work_by(*m, "worker", mine);
    EXPECT_TRUE(m->at_work(p, mine));

    p.set("job", "build");
    EXPECT_TRUE(m->at_work(p, mine));
    p.set("job", "move");
    EXPECT_FALSE(m->at_work(p, mine));
    p.set("job", "work");

    // The only point of the path is the place where the person already stands, so distance cannot
    // be the cause; any path that is not empty means still on the way.
    p.set("path", Array{Value(pair(41.5, 40.0))});
    EXPECT_FALSE(m->at_work(p, mine));
    p.set("path", Array{});

    // The anchor is at x = 40, so 1.55 cells is still within reach and 1.65 is not. The 1.5 used
    // by at_work_by lies just inside that limit.
    p.set("x", 41.55);
    EXPECT_TRUE(m->at_work(p, mine));
    p.set("x", 41.65);
    EXPECT_FALSE(m->at_work(p, mine));

    // Half a cell from the anchor is well within reach, so it is the blocked ground of the
    // footprint that makes this false.
    p.set("x", 40.5);  // inside the building itself
    EXPECT_FALSE(m->at_work(p, mine));
}

// staff counts the people who target the building and can staff it; with true as second argument
// it counts only those who are at work there already.
TEST(BuildingRules, StaffCountsAssignedAndArrived) {
    auto m = empty_world();
    const Dict mine = built(*m, "iron_mine", {40, 40});
    const Dict other = built(*m, "quarry", {60, 40});
    at_work_by(*m, "worker", mine);
    Dict walking = at_work_by(*m, "worker", mine);
    walking.set("job", "build");
    walking.set("path", Array{Value(pair(41.5, 40.0))});
    at_work_by(*m, "villager", mine);  // targets it but cannot staff it
    at_work_by(*m, "native", mine);
    at_work_by(*m, "worker", other);
    Dict aboard = at_work_by(*m, "worker", mine);
    aboard.set("aboard", true);

    // The 3 are the first worker, the walking one and the native. The villager has the wrong role,
    // the last worker is aboard, and one works at the quarry. The walking worker drops out of the
    // second count, which leaves 2.
    EXPECT_EQ(m->staff(mine), 3);
    EXPECT_EQ(m->staff(mine, true), 2);
    EXPECT_EQ(m->staff(other, true), 1);
    // A record without an id is nobody's target.
    EXPECT_EQ(m->staff(Dict{{"kind", "iron_mine"}, {"progress", 1.0}}), 0);
}

// Output of a level-1 building is the people at work divided by the need, times the labour
// efficiency. Villagers on a farm are capped at a full crew, workers in a water plant are not. A
// native counts as 1.1 people and is added outside the cap: 3 villagers and 3 natives on a farm
// give 1 + 3 × 1.1 / 3 = 2.1.
TEST(BuildingRules, OutputOfStaffedBuildings) {
    struct Case {
        std::string name;
        std::string_view kind;
        int regular;
        int natives;
        double labor;
        double expected;
    };
    const Case cases[] = {
        {"farm, 3 villagers", "farm", 3, 0, 1.0, 1.0},
        {"farm, 5 villagers, capped", "farm", 5, 0, 1.0, 1.0},
        {"farm, 2 villagers", "farm", 2, 0, 1.0, 2.0 / 3.0},
        {"farm, 3 villagers at half labour", "farm", 3, 0, 0.5, 0.5},
        {"water plant, 4 workers, not capped", "water_plant", 4, 0, 1.0, 2.0},
        {"farm, 2 natives", "farm", 0, 2, 1.0, 2.0 * 1.1 / 3.0},
        {"farm, 3 villagers and 3 natives, natives not capped", "farm", 3, 3, 1.0, 2.1},
        {"quarry, 2 natives at half labour", "quarry", 0, 2, 0.5, 1.1 * 0.5},
        {"quarry, nobody", "quarry", 0, 0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case keeps the people of one case out of the next one's count.
        auto m = empty_world();
        const Dict b = built(*m, c.kind, {40, 40});
        for (int i = 0; i < c.regular; ++i)
            at_work_by(*m, c.kind == "farm" ? "villager" : "worker", b);
        for (int i = 0; i < c.natives; ++i)
            at_work_by(*m, "native", b);
        m->labor_efficiency = c.labor;
        // The factor is a chain of divisions and products in floating point, so it is compared
        // within a small tolerance and not for equality.
        EXPECT_NEAR(m->production_factor(b), c.expected, 1e-12);
    }
}

TEST(BuildingRules, OutputScalesWithLevelAndSkipsWhatCannotProduce) {
    auto m = empty_world();
    const Dict tech = built(*m, "tech_center", {20, 20}, 2);
    const Dict farm = built(*m, "farm", {40, 40}, 2);
    const Dict second = built(*m, "farm", {50, 40});
    Dict dead = built(*m, "farm", {60, 40});
    Dict enemy = built(*m, "farm", {70, 40});
    const Dict site = m->add_building("farm", {80, 40}, false);
    dead.set("hp", 0.0);
    enemy.set("owner", "enemy");
    at_work_by(*m, "elite", tech);
    at_work_by(*m, "elite", tech);
    // All five farms get the same two villagers, so a factor of zero must come from the farm being
    // dead, hostile or unfinished and not from a lack of hands. The people come after the last
    // building, as at_work_by requires.
    for (const Dict* b : std::initializer_list<const Dict*>{&farm, &second, &dead, &enemy, &site}) {
        for (int i = 0; i < 2; ++i)
            at_work_by(*m, "villager", *b);
    }
    m->labor_efficiency = 0.5;
    // Elites do not slow down with labour; a level-2 farm with its 2 villagers yields 2 × 0.5.
    EXPECT_DOUBLE_EQ(m->production_factor(tech), 2.0);
    // The second villager adds nothing here: the need is 1 and a farm is capped at a full crew, so
    // the result is 1 × level 2 × labour 0.5.
    EXPECT_DOUBLE_EQ(m->production_factor(farm), 1.0);
    EXPECT_DOUBLE_EQ(m->production_factor(dead), 0.0);
    EXPECT_DOUBLE_EQ(m->production_factor(enemy), 0.0);
    EXPECT_DOUBLE_EQ(m->production_factor(site), 0.0);
    // The level-2 farm needs 3 / 2.2 → 1 villager, the level-1 farm 3 / 2 → 2.
    EXPECT_DOUBLE_EQ(m->active_level("farm"), 1.0 + 0.5);
}

// Each machine draws its kind's base rate times its level to the power 1.25, so demand grows
// faster than the level. The other records are there to prove that they add nothing: kinds without
// a draw, a site, a record with a "net_key", an enemy building and a dead one.
TEST(BuildingRules, MachinesDrawUranium) {
    auto m = empty_world();
    built(*m, "oxygen_plant", {20, 20}, 2);
    built(*m, "iron_mine", {30, 20});
    built(*m, "aa_tower", {40, 20}, 3);
    // The column comes from the number of buildings so far, read before the new one is added. It
    // starts at 3, so these stand at x = 50, 60 and so on, without overlapping.
    for (std::string_view kind : {"habitat", "house", "launch_pad", "farm", "ranch"})
        built(*m, kind, {20 + 10 * static_cast<int>(m->buildings.size()), 40}, 2);
    m->add_building("quarry", {20, 60}, false);
    Dict mirror = built(*m, "quarry", {30, 60});
    mirror.set("net_key", "2:17");
    Dict enemy = built(*m, "quarry", {40, 60});
    enemy.set("owner", "enemy");
    Dict dead = built(*m, "quarry", {50, 60});
    dead.set("hp", 0.0);
    // Oxygen plant at level 2, iron mine at level 1, tower at level 3: about 0.0381 + 0.012 +
    // 0.0474 = 0.0974.
    const double expected = 0.016 * std::pow(2.0, 1.25) + 0.012 + 0.012 * std::pow(3.0, 1.25);
    EXPECT_NEAR(m->extra_energy_demand(), expected, 1e-12);
}

// A finished centre houses 24 for each level and a house 8 for each level. Villages add to that
// only while they are on the colony's side.
TEST(BuildingRules, HousingCountsCentersHousesAndAlliedVillages) {
    auto m = world();  // the start centre at level 1: 24
    EXPECT_EQ(m->capacity(), 24);
    built(*m, "habitat", {60, 60}, 2);
    built(*m, "house", {70, 60}, 3);
    m->add_building("house", {80, 60}, false, 3);
    Dict enemy = built(*m, "house", {90, 60}, 3);
    enemy.set("owner", "enemy");
    Dict ruin = built(*m, "habitat", {100, 60});
    ruin.set("hp", 0.0);  // hit points do not matter
    // Start centre 24, level-2 centre 2 × 24, level-3 house 3 × 8, and 24 for the ruined centre.
    // The unfinished house and the enemy one add nothing.
    EXPECT_EQ(m->capacity(), 24 + 48 + 24 + 24);

    // These are the colony's own village records, so setting "status" changes the next capacity
    // call at once. A joined village counts with its "population", a conquered one with its
    // "housing_capacity", and a hostile one not at all.
    Dict joined = m->natives.villages[0].as_dict();
    Dict conquered = m->natives.villages[1].as_dict();
    joined.set("status", "joined");
    joined.set("population", 7);
    EXPECT_EQ(m->capacity(), 120 + 7);
    conquered.set("status", "conquered");
    conquered.set("housing_capacity", 15);
    EXPECT_EQ(m->capacity(), 120 + 7 + 15);
    joined.set("status", "hostile");
    EXPECT_EQ(m->capacity(), 120 + 15);
}

// A level-2 centre needs 2 elites. While no more than that are at work, each of them is held; one
// more and any single one can be spared, so none is held.
TEST(BuildingRules, EliteHeldWhileTheCenterIsShort) {
    auto m = empty_world();
    const Dict tech = built(*m, "tech_center", {40, 40}, 2);
    const Dict a = at_work_by(*m, "elite", tech);
    const Dict b = at_work_by(*m, "elite", tech, {0.0, 1.5});
    EXPECT_TRUE(m->elite_required(a));
    EXPECT_TRUE(m->elite_required(b));

    Dict c = at_work_by(*m, "elite", tech, {-1.5, 0.0});
    EXPECT_FALSE(m->elite_required(a));
    EXPECT_FALSE(m->elite_required(c));

    // With a path, the third elite no longer counts as being at work, which brings the centre back
    // to exactly 2.
    c.set("path", Array{Value(pair(30.0, 30.0))});  // leaving: the other two are held again
    EXPECT_TRUE(m->elite_required(a));
    // Changed on a detached record, so the elites in the colony stay as they are and only the
    // question put to the model differs.
    Dict idle = c.duplicate();
    idle.set("job", "idle");
    EXPECT_FALSE(m->elite_required(idle));
    Dict worker = a.duplicate();
    worker.set("role", "worker");
    EXPECT_FALSE(m->elite_required(worker));

    // The site comes after the people above, but they are not asked about again. Its own elite is
    // not held, because the rule is for a finished centre.
    const Dict site = m->add_building("tech_center", {60, 40}, false, 2);
    EXPECT_FALSE(m->elite_required(at_work_by(*m, "elite", site)));
}

// Each case leaves exactly one thing wrong with an otherwise good site.
TEST(BuildingRules, SiteRefusals) {
    // arrange prepares the world and returns the cell to be judged, which lets a case place
    // whatever stands in the way and the site together.
    struct Case {
        std::string name;
        std::string_view kind;
        std::function<Cell(colony_model&)> arrange;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"open desert", "fuel_depot",
         [](colony_model&) {
             return Cell{40, 40};
         },
         true},
        {"tower without a level-3 centre", "aa_tower",
         [](colony_model&) {
             return Cell{40, 40};
         },
         false},
        {"tower with the faction's level-3 centre", "aa_tower",
         [](colony_model& m) {
             // The faction's level is enough for a tower; the colony needs no centre of its own.
             m.shared_technology = 3;
             return Cell{40, 40};
         },
         true},
        {"village 2.8 cells away", "fuel_depot",
         [](colony_model&) {
             // The nearest village is at (22, 8), so the distance is the root of 2² + 2², about
             // 2.83 and below the limit of 3.
             return Cell{24, 10};
         },
         false},
        {"village exactly 3 cells away", "fuel_depot",
         [](colony_model&) {
             // Straight below the village at exactly 3 cells: the limit itself is allowed.
             return Cell{22, 11};
         },
         true},
        {"a building anchored on the cell, grid not yet rebuilt", "fuel_depot",
         [](colony_model& m) {
             // Pushed into the list without add_building, so the navigation grid knows nothing of
             // it. The refusal has to come from the building list itself.
             m.buildings.push_back(Dict{{"id", 900}, {"kind", "house"}, {"x", 40}, {"y", 40}});
             return Cell{40, 40};
         },
         false},
        {"arm on a neighbour's footprint", "fuel_depot",
         [](colony_model& m) {
             built(m, "house", {40, 40});
             // A building covers its anchor and the four cells beside it. The house reaches to x =
             // 41, and so does the west arm of a site at 42.
             return Cell{42, 40};
         },
         false},
        {"just clear of a neighbour", "fuel_depot",
         [](colony_model& m) {
             built(m, "house", {40, 40});
             // One cell further on, the west arm is at x = 42 and the two footprints only touch.
             return Cell{43, 40};
         },
         true},
        {"arm off the map", "fuel_depot",
         [](colony_model&) {
             // The last column is 127, so the anchor is on the map but its east arm would be at
             // 128.
             return Cell{127, 60};
         },
         false},
        {"anchor off the map", "fuel_depot",
         [](colony_model&) {
             return Cell{128, 60};
         },
         false},
        {"a person 0.36 cells away", "fuel_depot",
         [](colony_model& m) {
             Dict p = m.add_person("worker", {100, 100});
             // The distance is the root of 0.3² + 0.2², about 0.36. That blocks the site, while
             // the half cell of a later case does not.
             p.set("x", 40.3);
             p.set("y", 40.2);
             return Cell{40, 40};
         },
         false},
        {"a person aboard on the cell", "fuel_depot",
         [](colony_model& m) {
             Dict p = m.add_person("pilot", {100, 100});
             p.set("x", 40.0);
             p.set("y", 40.0);
             // A person who is aboard still blocks the cell, although can_staff and the elite
             // requirement leave such people out.
             p.set("aboard", true);
             return Cell{40, 40};
         },
         false},
        {"a person half a cell away", "fuel_depot",
         [](colony_model& m) {
             Dict p = m.add_person("worker", {100, 100});
             p.set("x", 40.5);
             p.set("y", 40.0);
             return Cell{40, 40};
         },
         true},
        {"an enemy on the cell", "fuel_depot",
         [](colony_model& m) {
             // Attackers are kept in a list of their own and do not stop a building from being
             // placed.
             m.attackers.push_back(Dict{{"x", 40.0}, {"y", 40.0}, {"hp", 20.0}});
             return Cell{40, 40};
         },
         true},
        {"iron mine on iron", "iron_mine",
         [](colony_model& m) {
             // A mine needs a deposit of its own kind under the anchor. The cases after this one
             // show the wrong deposit, then no deposit at all.
             add_deposit(m, "iron_mine", {40, 40});
             return Cell{40, 40};
         },
         true},
        {"iron mine on stone", "iron_mine",
         [](colony_model& m) {
             add_deposit(m, "quarry", {40, 40});
             return Cell{40, 40};
         },
         false},
        {"quarry on bare desert", "quarry",
         [](colony_model&) {
             return Cell{40, 40};
         },
         false},
        {"gold mine on gold beside a village", "gold_mine",
         [](colony_model& m) {
             // The right deposit does not lift the distance rule: this is the cell 2.83 cells from
             // the village again.
             add_deposit(m, "gold_mine", {24, 10});
             return Cell{24, 10};
         },
         false},
        {"uranium mine on uranium under a person", "uranium_mine",
         [](colony_model& m) {
             add_deposit(m, "uranium_mine", {40, 40});
             Dict p = m.add_person("worker", {100, 100});
             p.set("x", 40.0);
             p.set("y", 40.0);
             return Cell{40, 40};
         },
         false},
        {"fuel depot on a deposit", "fuel_depot",
         [](colony_model& m) {
             // The rule also works the other way round: a building that is not a mine may not
             // cover a deposit.
             add_deposit(m, "gold_mine", {40, 40});
             return Cell{40, 40};
         },
         false},
        {"water plant with room for its lake", "water_plant",
         [](colony_model&) {
             return Cell{40, 40};
         },
         true},
        {"water plant in a corner whose only lake spot holds a deposit", "water_plant",
         [](colony_model& m) {
             // At (1, 1) the footprint already touches the edges of the map, so there is one place
             // left for a lake, and the deposit takes it. The next case has the same cell without
             // the deposit and passes, which pins the refusal on the lake.
             add_deposit(m, "quarry", {3, 3});
             return Cell{1, 1};
         },
         false},
        {"water plant in the same corner, lake spot free", "water_plant",
         [](colony_model&) {
             return Cell{1, 1};
         },
         true},
        {"water plant on a deposit", "water_plant",
         [](colony_model& m) {
             add_deposit(m, "iron_mine", {40, 40});
             return Cell{40, 40};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arranges a fresh world, so what one of them leaves behind cannot spoil the
        // next.
        auto m = world();
        const Cell cell = c.arrange(*m);
        EXPECT_EQ(m->valid_site(c.kind, cell), c.expected);
    }
}

// The first cell east of the lake whose anchor is dry ground beside the water and whose east
// arm is dry too, with its west arm in the lake.
std::optional<Cell> shore_cell(const colony_model& m, Cell plant) {
    // Looks along the plant's own row, from 2 to 7 cells east of its anchor, and takes the first
    // match. Blocked cells are skipped, so the anchor and the east arm are free and only the west
    // arm is wet.
    for (int x = plant.x + 2; x < plant.x + 8; ++x) {
        const Cell c{x, plant.y};
        const Cell west{x - 1, plant.y};
        if (m.near_water(c) && m.is_water(to_point(west)) && !m.nav->blocked(c) &&
            !m.nav->blocked({x + 1, plant.y})) {
            return c;
        }
    }
    // An empty result means that the lake left no such cell in the range; the caller asserts on it
    // before using the cell.
    return std::nullopt;
}

// An oxygen plant must have a dry anchor beside the water but may stretch an arm over it. The same
// cell is refused for a fuel depot, whose whole footprint has to be free.
TEST(BuildingRules, OxygenPlantReachesOverTheLakeFromTheShore) {
    auto m = world();
    Dict plant = water_plant_with_lake(*m, {60, 60});
    const std::optional<Cell> shore = shore_cell(*m, {60, 60});
    ASSERT_TRUE(shore.has_value());
    EXPECT_TRUE(m->valid_site("oxygen_plant", *shore));
    EXPECT_FALSE(m->valid_site("fuel_depot", *shore));  // other kinds keep off the water

    // The lake's centre is stored as fractions, so it is rounded to a cell before it can serve as
    // a site.
    const Cell lake_center =
        round_to_cell({get_float(plant, "lake_x", 0.0), get_float(plant, "lake_y", 0.0)});
    ASSERT_TRUE(m->is_water(to_point(lake_center)));
    EXPECT_FALSE(m->valid_site("oxygen_plant", lake_center));  // the anchor itself in the lake

    EXPECT_FALSE(m->valid_site("oxygen_plant", {40, 40}));  // dry, but not beside water
    EXPECT_TRUE(m->valid_site("fuel_depot", {40, 40}));

    // Without a finished water plant the shore does not take one either.
    plant.set("progress", 0.5);
    EXPECT_FALSE(m->valid_site("oxygen_plant", *shore));
}

TEST(BuildingRules, FarmsNeedGreenSoilUnderAllFiveCellsAndBothPlants) {
    auto m = world();
    const Dict plant = water_plant_with_lake(*m, {60, 60});
    // Farms need a finished oxygen plant besides the water plant. It stands far away so that it
    // does not get in the way of the cells searched below.
    built(*m, "oxygen_plant", {90, 90});
    const Vec2 lake{get_float(plant, "lake_x", 0.0), get_float(plant, "lake_y", 0.0)};

    // Walk outward to the south of the lake: find a cell whose five cells are all green, and
    // one whose anchor is green but whose outer arm is not.
    std::optional<Cell> green, edge;
    const Cell base = round_to_cell(lake);
    for (int dy = 2; dy < 10; ++dy) {
        const Cell c{base.x, base.y + dy};
        if (m->nav->blocked(c)) continue;
        bool all = true;
        for (const Cell f : colony_model::footprint(c))
            all = all && m->fertility_at(to_point(f)) >= 0.35 && !m->nav->blocked(f);
        if (all && !green) green = c;
        // The walk goes south, away from the lake, so the southern arm is the one to leave the
        // green soil first.
        if (!all && m->fertility_at(to_point(c)) >= 0.35 &&
            m->fertility_at(to_point({c.x, c.y + 1})) < 0.35) {
            edge = c;
        }
    }
    ASSERT_TRUE(green.has_value());
    ASSERT_TRUE(edge.has_value());
    EXPECT_TRUE(m->valid_site("farm", *green));
    EXPECT_FALSE(m->valid_site("farm", *edge));
    EXPECT_TRUE(m->valid_site("ranch", *edge));  // ranches need no green soil
    EXPECT_TRUE(m->valid_site("ranch", {40, 40}));
    EXPECT_FALSE(m->valid_site("farm", {40, 40}));

    // building_at hands out the model's record, so this kills the oxygen plant in the colony. The
    // same cells that were accepted above are now refused, which shows that the plant is the cause
    // and not the ground.
    Dict oxygen = m->building_at({90, 90});
    oxygen.set("hp", 0.0);  // a dead oxygen plant counts as none
    EXPECT_FALSE(m->valid_site("farm", *green));
    EXPECT_FALSE(m->valid_site("ranch", {40, 40}));
}

// requirements_reason gives only the first obstacle, or an empty text if there is none, so the
// order of its checks is part of the rule. The texts are compared letter for letter, and a change
// of wording in the model has to be made here too.
TEST(BuildingRules, RequirementsInTheirOrder) {
    auto m = world();  // a centre, one elite, nothing else built
    const std::string tower = "Gemisavar için Teknoloji Merkezi seviye 3 gerekiyor.";
    const std::string enemy = "Bu koloni düşmanın elinde; burada üretim ve inşaat yapılamaz.";
    const std::string quarry = "Taş Ocağı tamamlanmadan ev veya yeni Koloni Merkezi kuramazsınız.";
    const std::string elite_center =
        "Yeni Koloni Merkezi için bu gezegene en az 1 Elit İnsan getirmelisiniz.";
    const std::string water = "Önce Su Üretim Tesisi tamamlanmalıdır.";
    const std::string plants = "Tarla ve çiftlik için su ve oksijen tesisleri tamamlanmalıdır.";
    const auto tech_needs = [](std::string_view name) {
        return "Teknoloji Merkezi için önce " + std::string(name) + " tamamlanmalıdır.";
    };

    EXPECT_EQ(m->requirements_reason("aa_tower"), tower);
    EXPECT_EQ(m->requirements_reason("house"), quarry);
    EXPECT_EQ(m->requirements_reason("habitat"), quarry);
    EXPECT_EQ(m->requirements_reason("oxygen_plant"), water);
    EXPECT_EQ(m->requirements_reason("farm"), plants);
    EXPECT_EQ(m->requirements_reason("ranch"), plants);
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Su Üretim Tesisi"));
    EXPECT_EQ(m->requirements_reason("water_plant"), "");
    EXPECT_EQ(m->requirements_reason("fuel_depot"), "");

    // The elite text for a new centre comes before the quarry text; an elite aboard is away.
    for (const Value& v : m->people) {
        // The record is shared with the list of people, so setting "aboard" takes the elite out of
        // the colony's count even though the loop variable is const.
        Dict p = v.as_dict();
        if (get_string_view(p, "role", "") == "elite") p.set("aboard", true);
    }
    EXPECT_EQ(m->requirements_reason("habitat"), elite_center);
    EXPECT_EQ(m->requirements_reason("house"), quarry);

    // The technology centre names the first missing kind, then wants an elite on the ground.
    built(*m, "water_plant", {40, 40});
    EXPECT_EQ(m->requirements_reason("oxygen_plant"), "");
    EXPECT_EQ(m->requirements_reason("farm"), plants);
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Oksijen Üretim Tesisi"));
    built(*m, "oxygen_plant", {50, 40});
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Tarla"));
    m->add_building("farm", {60, 40}, false);  // a site is not a farm yet
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Tarla"));
    built(*m, "farm", {70, 40});
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Konutlar"));
    built(*m, "house", {80, 40});
    EXPECT_EQ(m->requirements_reason("tech_center"), tech_needs("Demir madeni"));
    built(*m, "iron_mine", {90, 40});
    EXPECT_EQ(m->requirements_reason("tech_center"),
              "Elit İnsan olmadan Teknoloji Merkezi kurulamaz.");
    // A new elite is needed because the one from the start is still aboard and does not count.
    m->add_person("elite", {30, 30});
    EXPECT_EQ(m->requirements_reason("tech_center"), "");

    // An enemy-held colony refuses every kind, the tower text still first.
    m->enemy_controlled = true;
    for (const auto& n : colony_model::NAMES()) {
        SCOPED_TRACE(std::string(n.kind));
        EXPECT_EQ(m->requirements_reason(n.kind), n.kind == "aa_tower" ? tower : enemy);
    }
    // With the tower's own condition met, the text about the enemy comes through for the tower
    // too.
    m->shared_technology = 3;
    EXPECT_EQ(m->requirements_reason("aa_tower"), enemy);
    // valid_site refuses as well, although the ground is free and a water plant has no other
    // requirement.
    EXPECT_FALSE(m->valid_site("water_plant", {40, 60}));
}

TEST(BuildingRules, RequirementTextsAreTranslatedWithTheDisplayName) {
    // Catalogue and locale are set through free functions and not on the model, so they would
    // outlast this test. The guard is declared before them and lives until the end of the test.
    ScopedTranslations keep;
    Catalogue en;
    // The source text is the key. The sentence and the name put in place of %s are looked up
    // separately, so both need an entry for a fully translated message.
    en.set("Teknoloji Merkezi için önce %s tamamlanmalıdır.",
           "The Technology Centre needs a completed %s first.");
    en.set("Su Üretim Tesisi", "Water Plant");
    en.set("Bu yapıyı kurmak için %s seçin.", "Select %s to build this.");
    en.set("Köylü", "Villager");
    set_catalogue("en", en);
    set_locale("en");
    auto m = world();
    EXPECT_EQ(m->requirements_reason("tech_center"),
              "The Technology Centre needs a completed Water Plant first.");
    // Both plants are needed to get past the farm's requirements; otherwise their text would come
    // back and not the one about the choice of people.
    built(*m, "water_plant", {40, 40});
    built(*m, "oxygen_plant", {50, 40});
    EXPECT_EQ(m->construction_reason("farm", {get_int(m->people[10].as_dict(), "id", -1)}),
              "Select Villager to build this.");
}

// construction_reason looks at the kind first, then at the colony's requirements, and last at the
// chosen people. An empty choice is no error for most kinds: it asks whether somebody of the
// builder role is free.
TEST(BuildingRules, ConstructionReasons) {
    auto m = world();
    std::vector<std::int64_t> workers, villagers, elites;
    for (const Value& v : m->people) {
        const Dict p = v.as_dict();
        const std::string_view role = get_string_view(p, "role", "");
        const std::int64_t id = get_int(p, "id", -1);
        if (role == "worker") workers.push_back(id);
        if (role == "villager") villagers.push_back(id);
        if (role == "elite") elites.push_back(id);
    }
    // Stops the test here if the start colony changes, since the code below takes the first five
    // workers and the first elite without checking again.
    ASSERT_EQ(workers.size(), 10U);
    ASSERT_EQ(elites.size(), 1U);
    // The five kinds that a technology centre wants to see finished. With them and the elite in
    // place, the answers about the centre depend on the chosen people alone.
    for (std::string_view kind : {"water_plant", "oxygen_plant", "farm", "house", "iron_mine"})
        built(*m, kind, {20 + 10 * static_cast<int>(m->buildings.size()), 60});

    const auto tech_missing = [](int e, int w) {
        return "Teknoloji Merkezi için birlikte 1 Elit İnsan ve 5 işçi seçin. Eksik: " +
               std::to_string(e) + " elit, " + std::to_string(w) + " işçi.";
    };
    // Takes the first list by value and extends that, so five, three and workers can be used again
    // unchanged.
    const auto with = [](std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::int64_t> five(workers.begin(), workers.begin() + 5);
    const std::vector<std::int64_t> three(workers.begin(), workers.begin() + 3);

    // An unknown kind is refused before anything else, and a tower is refused for its technology
    // even though workers were chosen.
    EXPECT_EQ(m->construction_reason("castle", five), "Geçersiz yapı türü.");
    EXPECT_EQ(m->construction_reason("aa_tower", five),
              "Gemisavar için Teknoloji Merkezi seviye 3 gerekiyor.");

    EXPECT_EQ(m->construction_reason("tech_center", {}), tech_missing(1, 5));
    EXPECT_EQ(m->construction_reason("tech_center", with(five, elites)), "");
    // Three workers of five leave 2 missing; the elite is there, so 0 on that side.
    EXPECT_EQ(m->construction_reason("tech_center", with(three, elites)), tech_missing(0, 2));
    // The villagers in the choice count neither as workers nor as an elite.
    EXPECT_EQ(m->construction_reason("tech_center", with(five, villagers)), tech_missing(1, 0));
    // The same id given five times is one worker, so 4 are missing.
    EXPECT_EQ(m->construction_reason("tech_center",
                                     {three[0], three[0], three[0], three[0], three[0], elites[0]}),
              tech_missing(0, 4));
    // An id that belongs to nobody is passed over and does not spoil a choice that is otherwise
    // complete.
    EXPECT_EQ(m->construction_reason("tech_center", with(with(five, elites), {99999})), "");

    // get_person returns the shared record. Each flag is set back after its check, so that only
    // one person at a time is unfit and the count is off by exactly one.
    Dict envoy = m->get_person(elites[0]);
    envoy.set("diplomatic", true);
    EXPECT_EQ(m->construction_reason("tech_center", with(five, elites)), tech_missing(1, 0));
    envoy.set("diplomatic", false);
    Dict away = m->get_person(workers[0]);
    away.set("aboard", true);
    EXPECT_EQ(m->construction_reason("tech_center", with(five, elites)), tech_missing(0, 1));
    away.set("aboard", false);

    EXPECT_EQ(m->construction_reason("fuel_depot", villagers), "Bu yapıyı kurmak için İşçi seçin.");
    EXPECT_EQ(m->construction_reason("farm", workers), "Bu yapıyı kurmak için Köylü seçin.");
    // One person of the builder role is enough; the ten workers chosen along with the villager do
    // no harm.
    EXPECT_EQ(m->construction_reason("farm", with(workers, {villagers[0]})), "");
    // An unknown id on its own still counts as a choice, so the answer asks to select a worker and
    // not for an idle one.
    EXPECT_EQ(m->construction_reason("fuel_depot", {99999}), "Bu yapıyı kurmak için İşçi seçin.");

    // Without a choice somebody of the builder role must be idle on the ground.
    EXPECT_EQ(m->construction_reason("fuel_depot", {}), "");
    // Puts all workers to work except the first two, who are idle but aboard or diplomatic.
    // Neither of them may count as free, so the request must fail.
    for (std::size_t i = 0; i < workers.size(); ++i) {
        Dict p = m->get_person(workers[i]);
        p.set("job", "work");
        if (i == 0) {
            p.set("job", "idle");
            p.set("aboard", true);
        }
        if (i == 1) {
            p.set("job", "idle");
            p.set("diplomatic", true);
        }
    }
    EXPECT_EQ(m->construction_reason("fuel_depot", {}),
              "Bu yapıyı kurmak için boşta İşçi gerekiyor.");
    EXPECT_EQ(m->construction_reason("ranch", {}), "");  // the villagers are idle
    // A single idle worker on the ground is enough to turn the answer around.
    m->get_person(workers[2]).set("job", "idle");
    EXPECT_EQ(m->construction_reason("fuel_depot", {}), "");
}

// The hints are fixed texts chosen by kind alone, without a model. The four kinds that stand on a
// deposit share one text, and a house gets the general one.
TEST(BuildingRules, PlacementHints) {
    const std::string mines =
        "Haritadaki ilgili maden sembolüne tıklayarak tesisi yatağın üzerine kurun.";
    for (std::string_view kind : {"iron_mine", "uranium_mine", "quarry", "gold_mine"})
        EXPECT_EQ(colony_model::placement_hint(kind), mines);
    EXPECT_EQ(colony_model::placement_hint("ranch"),
              "Tarla ve çiftlik için tamamlanmış su ve oksijen tesisleri gerekiyor.");
    EXPECT_EQ(colony_model::placement_hint("water_plant"),
              "Boş bir köşe seçin; tesisin yanında doğal göl için de boş alan kalmalı.");
    EXPECT_EQ(colony_model::placement_hint("house"), "Boş ve yürünebilir bir arazi seçin.");
}

TEST(BuildingRules, NextStepFollowsTheColonysGrowth) {
    auto m = empty_world();
    EXPECT_EQ(m->next_step(),
              "Yeni koloni: Elit İnsan ve malzeme getirin; önce Koloni Merkezi kurun.");
    // An enemy's centre does not start the colony, so the advice stays the same.
    Dict enemy_center = built(*m, "habitat", {20, 20});
    enemy_center.set("owner", "enemy");
    EXPECT_EQ(m->next_step(),
              "Yeni koloni: Elit İnsan ve malzeme getirin; önce Koloni Merkezi kurun.");
    // The buildings pile up from row to row, and each text is the advice once that row's building
    // stands. It therefore names the building of the next row, and the last text follows when
    // nothing is left to name.
    const std::pair<std::string_view, std::string> steps[] = {
        {"habitat", "1 • Su Üretim Tesisi kurun; göl oluşsun."},
        {"water_plant", "2 • Göl kıyısına Oksijen Üretim Tesisi kurun."},
        {"oxygen_plant", "3 • Köylüler için tarla kurun."},
        {"farm", "4 • Hayvan çiftliği kurun; yaşamı çoğaltın."},
        {"ranch", "Koloni yaşıyor • Maden, nüfus ve teknolojiyle komşu dünyalara hazırlanın."},
    };
    int x = 30;
    for (const auto& [kind, text] : steps) {
        built(*m, kind, {x, 20});
        x += 10;
        EXPECT_EQ(m->next_step(), text) << kind;
    }
}

// Resources that a kind does not cost are missing from the result and not listed as zero, and the
// rest come in a fixed order.
TEST(BuildingRules, BuildCostsInColumnOrder) {
    struct Case {
        std::string_view kind;
        std::vector<std::string> keys;
        std::vector<double> amounts;
    };
    const Case cases[] = {
        {"aa_tower", {"iron", "stone", "uranium", "gold"}, {90, 60, 12, 20}},
        {"habitat", {"iron", "stone", "water", "oxygen"}, {25, 55, 8, 8}},
        {"farm", {"iron", "stone", "water"}, {20, 25, 10}},
        {"ranch", {"iron", "stone", "water"}, {20, 25, 10}},
        {"tech_center", {"iron", "stone", "water", "oxygen"}, {40, 30, 5, 5}},
        {"launch_pad", {"iron", "stone", "water", "oxygen"}, {40, 30, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind));
        const Dict cost = colony_model::build_cost(c.kind);
        // An ASSERT and not an EXPECT, because the loop below uses the expected keys and amounts
        // side by side and makes no sense if the sets differ.
        ASSERT_EQ(keys_of(cost), c.keys);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const Value& v = cost.get(Key::runtime(c.keys[i]));
            // The amounts are whole numbers but must be stored as floats, which a comparison of
            // values alone would not show.
            EXPECT_TRUE(v.is_float());
            EXPECT_DOUBLE_EQ(v.as_float(0.0), c.amounts[i]);
        }
    }
}

// An upgrade costs the build price times the level plus one: a level-2 farm pays 3 × (20, 25, 10)
// = 60, 75, 30. Once there is a technology centre, 5 gold and 2 uranium are due on the same
// factor, so 15 and 6 for that farm.
TEST(BuildingRules, UpgradeCostWithAndWithoutTechnology) {
    auto m = empty_world();
    const Dict water = built(*m, "water_plant", {20, 20});
    const Dict tower = built(*m, "aa_tower", {30, 20});
    const Dict farm = built(*m, "farm", {40, 20}, 2);
    // Compares amounts and the order of keys. The default of -1 cannot equal a price, so a missing
    // key fails by name and is not mistaken for a zero.
    const auto expect_cost = [](const Dict& cost,
                                std::vector<std::pair<std::string, double>> want) {
        std::vector<std::string> keys;
        for (const auto& [k, amount] : want) {
            keys.push_back(k);
            EXPECT_DOUBLE_EQ(get_float(cost, Key::runtime(k), -1.0), amount) << k;
        }
        EXPECT_EQ(cost.keys(), keys);
    };

    expect_cost(m->upgrade_cost(water),
                {{"iron", 80}, {"stone", 60}, {"water", 10}, {"oxygen", 10}});
    expect_cost(m->upgrade_cost(tower),
                {{"iron", 180}, {"stone", 120}, {"uranium", 24}, {"gold", 40}});
    expect_cost(m->upgrade_cost(farm), {{"iron", 60}, {"stone", 75}, {"water", 30}});
    // A record without a level is priced as level 1, so twice the build price.
    expect_cost(m->upgrade_cost(Dict{{"kind", "farm"}}),
                {{"iron", 40}, {"stone", 50}, {"water", 20}});

    built(*m, "tech_center", {50, 20});
    expect_cost(
        m->upgrade_cost(water),
        {{"iron", 80}, {"stone", 60}, {"water", 10}, {"oxygen", 10}, {"gold", 10}, {"uranium", 4}});
    // The tower already has uranium and gold in its price. The technology amounts replace them, 4
    // for 24 and 10 for 40, and the keys keep their old places, while for the water plant they are
    // added at the end.
    expect_cost(m->upgrade_cost(tower),
                {{"iron", 180}, {"stone", 120}, {"uranium", 4}, {"gold", 10}});
    expect_cost(m->upgrade_cost(farm),
                {{"iron", 60}, {"stone", 75}, {"water", 30}, {"gold", 15}, {"uranium", 6}});

    // The faction's centre elsewhere counts too; the model's own price table is untouched.
    auto other = empty_world();
    other->shared_technology = 1;
    const Dict plant = built(*other, "water_plant", {20, 20});
    EXPECT_DOUBLE_EQ(get_float(other->upgrade_cost(plant), "gold", 0.0), 10.0);
    EXPECT_EQ(colony_model::build_cost("water_plant").size(), 4U);
}

}  // namespace
}  // namespace vortana
