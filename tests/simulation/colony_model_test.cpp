/*
 * Exercises the colony model through its public calls: building a colony, saving it with data(),
 * loading it with restore(), and then checking ids, origins, lookups, placement and names. Most
 * snapshot tests run one path: a model yields a Dict, the Dict goes through JSON text and back,
 * and a second model restores it and is compared with the first. Going through text matters
 * because Dict and Array copies are handles to shared storage, so a snapshot passed on directly
 * would still be tied to the model it came from. The last test checks the fake context that pays
 * costs for rule tests.
 */
#include "simulation/colony_model.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>

#include "core/json.hpp"
#include "core/translation.hpp"
#include "fake_context.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The model starts without setup(), so it holds no buildings. restore() is called straight on such
// a model in the tests below, which shows that setup() is not a precondition for loading.
std::unique_ptr<colony_model> fresh() {
    return std::make_unique<colony_model>(test_clock());
}

// A colony that has grown: more buildings and people, attackers, queues, accounts, air rows
// and keys that other rules add to records.
std::unique_ptr<colony_model> developed() {
    auto m = fresh();
    m->setup(81021);
    for (int i = 0; i < 58; ++i) {
        // The grid has ten buildings to a row, four cells apart: i = 23 lands at {32, 28}. The
        // returned Dict shares storage with the model's own record, so the keys set on it below
        // end up in the snapshot.
        Dict b = m->add_building(i % 2 ? "house" : "farm", {20 + (i % 10) * 4, 20 + (i / 10) * 4},
                                 i % 3 != 0, 1 + i % 3);
        b.set("home_colony", "0:81021:1");
        b.set("shipyard", i == 5);
    }
    for (int i = 0; i < 129; ++i) {
        // i / 20 is an integer division, so people stand in rows of twenty: i = 45 gives {35, 62}.
        m->add_person(i % 4 ? "worker" : "soldier", {30.0 + i % 20, 60.0 + i / 20});
    }
    // Some of them on the way somewhere: a restore plans their walks again, the same way.
    for (int i = 0; i < 20; ++i) {
        // EXPECT is used because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(
            m->move_silent(get_int(m->people.at(30 + i).as_dict(), "id", -1), {70 + i, 100}));
    }
    for (int i = 0; i < 30; ++i) {
        Dict a{{"x", 100.0 + i % 5}, {"y", 100.0 + i / 5},
               {"hp", 18.0},         {"kind", i % 2 ? "native" : "colonial"},
               {"weapon", "club"},   {"village", 1}};
        // Gives the raider its uid from the model, so the snapshot carries attackers that already
        // have their ids and next_id has moved on past them.
        m->enemy_uid(a);
        m->attackers.push_back(a);
    }
    const std::string center_id = "0:81021:1";
    m->center_training.set(Key::runtime(center_id), Array{Dict{{"role", "worker"}, {"time", 3.5}},
                                                          Dict{{"role", "pilot"}, {"time", 9.0}}});
    m->training_center = center_id;
    // training must be the same array as the selected centre's entry in center_training, not an
    // equal copy. An order pushed through one name then shows up under the other, and the round
    // trip test checks that restore ties them together again.
    m->training = m->center_training.get(Key::runtime(center_id)).as_array();
    m->native_training.set("1", Array{Dict{{"role", "native"}, {"village", 1}}});
    m->colony_accounts.set(Key::runtime(center_id), Dict{{"iron", 40.0}, {"gold", 2.5}});
    m->air.missions.push_back(Dict{{"ship", 3}, {"x", 40.0}, {"y", 41.0}, {"phase", "hover"}});
    m->wrecks.receipts.push_back(Dict{{"winner", "player"}, {"iron", 12.0}});
    m->defense.transports.push_back(Dict{{"id", 9}, {"phase", "landing"}});
    m->defense.departed.push_back(Dict{{"id", 8}});
    // The village Dict is a handle as well, so setting status and troops changes the village held
    // by the model.
    Dict village = m->natives.villages.at(0).as_dict();
    village.set("status", "hostile");
    village.set("troops", Array{4, 5});
    m->natives.diplomacy = Dict{{"village", 1}, {"person", 7}, {"phase", "outbound"}};
    // Drawing one number moves the generator off its starting state. A restore that merely seeded
    // it again would then fail the comparison of rng states.
    m->natives.rng.next_u32();
    m->weapon_level = 3;
    m->armor_level = 2;
    m->reactor_level = 4;
    m->labor_efficiency = 0.75;
    m->enemy_controlled = true;
    m->raid_clock = 12.5;
    m->explored[5] = 1;
    // Visibility is derived from the colony's state, so it is refreshed after the last change. The
    // round trip test compares it with what the restored model works out for itself.
    m->update_vision();
    return m;
}

// Writing to text and parsing it again cuts the shared storage and leaves only what JSON can
// carry. A parse failure is reported here with the parser's message, and the caller goes on with
// whatever value came back.
Value through_json(const Dict& snapshot) {
    const JsonResult r = parse_json(to_json(snapshot));
    EXPECT_TRUE(r.ok()) << r.error;
    return r.value;
}

TEST(ColonySnapshot, RoundTripThroughJsonLosesNothing) {
    auto m = developed();
    const Dict saved = m->data();
    // The count pins the set of top-level keys. Adding or dropping a saved field fails here, a
    // reminder to look at restore too.
    ASSERT_EQ(saved.size(), 26U);
    const std::string text = to_json(saved);

    auto back = fresh();
    ASSERT_TRUE(back->restore(through_json(saved)));
    // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both
    // complete snapshots.
    EXPECT_TRUE(to_json(back->data()) == text);  // same keys, same order, same values
    EXPECT_EQ(back->next_id, m->next_id);
    EXPECT_TRUE(back->explored == m->explored);
    EXPECT_TRUE(back->visible == m->visible);  // recomputed, not stored
    EXPECT_EQ(back->natives.rng.state(), m->natives.rng.state());
    EXPECT_EQ(back->air.missions.size(), 1U);
    EXPECT_EQ(back->defense.departed.size(), 1U);
    EXPECT_TRUE(back->enemy_controlled);
    // The default queue is the very queue of the selected centre.
    back->training.push_back(Dict{{"role", "elite"}});
    // The selected centre began with two orders, worker and pilot, so the pushed one makes three.
    // A count of two would mean that training had become a separate copy.
    EXPECT_EQ(back->center_training.get(Key::runtime(back->training_center)).as_array().size(), 3U);
}

// A saved walk that is still clear on the rebuilt lattice is kept as it was, even where a new
// search would choose another way; one that now crosses a building is planned again.
TEST(ColonySnapshot, RestoreKeepsClearRoutesAndReplansBlockedOnes) {
    auto m = fresh();
    m->setup(81021);
    Dict detour = m->add_person("worker", {60.0, 60.0});
    Dict blocked = m->add_person("worker", {60.0, 70.0});
    m->add_building("house", {63, 70}, true);
    // A path lists the points after the start. This one goes 4 up, 6 across and 4 back, 14 cells
    // for a target 6 cells away, so a new search would hardly return it by chance.
    const Array detour_path{pair(60.0, 64.0), pair(66.0, 64.0), pair(66.0, 60.0)};
    ASSERT_TRUE(m->route_clear({60.0, 60.0}, detour_path));
    const Array straight{Value(pair(66.0, 70.0))};
    // The house at {63, 70} was placed after the person and stands on the line from x = 60 to x =
    // 66. The two route checks make sure the setup really has one clear and one blocked path
    // before restore is tried.
    ASSERT_FALSE(m->route_clear({60.0, 70.0}, straight));
    for (Dict* p : {&detour, &blocked})
        p->set("job", "move");
    // The paths are written straight into the shared records instead of being planned by the
    // model, so the snapshot holds exactly these points.
    detour.set("path", detour_path);
    blocked.set("path", straight);

    auto back = fresh();
    ASSERT_TRUE(back->restore(through_json(m->data())));
    // People are looked up by id in the restored model, because the handles detour and blocked
    // still refer to the records of the first one.
    const Dict kept = back->get_person(get_int(detour, "id", -1));
    EXPECT_EQ(to_json(get_array(kept, "path")), to_json(detour_path));
    const Dict replanned = back->get_person(get_int(blocked, "id", -1));
    const Array path = get_array(replanned, "path");
    // Fatal on purpose: path.back() below needs at least one point.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(back->route_clear({60.0, 70.0}, path));
    // Planning again may change the way but not the goal, which is still the last point of the
    // blocked path.
    EXPECT_EQ(point_of_pair(path.back()), (Vec2{66.0, 70.0}));
}

// data() hands out the model's own arrays without copying them, so a snapshot keeps changing with
// the model. Code that needs a fixed state must turn it into text, as the tests around this one
// do, or duplicate it.
TEST(ColonySnapshot, DataHoldsTheLiveLists) {
    auto m = fresh();
    m->setup(81021);
    Dict snapshot = m->data();
    EXPECT_TRUE(snapshot.get("buildings").as_array().same(m->buildings));
    EXPECT_TRUE(snapshot.get("people").as_array().same(m->people));
}

TEST(ColonySnapshot, DamagedSnapshotIsRefusedAndChangesNothing) {
    const Dict good = developed()->data();
    struct Case {
        const char* name;
        Value snapshot;
    };
    // The duplicate is needed because erase on a plain copy would also remove the key from good,
    // and the later cases would then be damaged in more than one way.
    Dict no_people = good.duplicate();
    no_people.erase("people");
    Dict text_buildings = good.duplicate();
    text_buildings.set("buildings", "oops");
    Dict map_people = good.duplicate();
    map_people.set("people", Dict{});
    for (const Case& c :
         {Case{"people missing", no_people}, Case{"buildings a text", text_buildings},
          Case{"people a map", map_people}, Case{"not a map", Array{1, 2}},
          Case{"null", Value{}}}) {
        // Each case gets its own grown model, so a restore that did change something cannot
        // disturb the next case. The text is taken before the call because data() would follow the
        // change.
        auto m = developed();
        const std::string before = to_json(m->data());
        EXPECT_FALSE(m->restore(c.snapshot)) << c.name;
        // restore has to check the shape of the whole snapshot before it writes its first field.
        // Clearing the buildings and then finding people unusable would fail here.
        EXPECT_TRUE(to_json(m->data()) == before) << c.name;
    }
}

// Ids from a file are counted on by the rules (vision keys are offsets of them): a record with
// an id beyond MAX_RECORD_ID is dropped, one at the limit kept, and next_id is held in range.
TEST(ColonySnapshot, RecordsWithWildIdsAreDropped) {
    constexpr std::int64_t LIMIT = colony_model::MAX_RECORD_ID;
    constexpr std::int64_t HUGE_ID = std::numeric_limits<std::int64_t>::max();
    const auto ids = [](const Array& records, const char* key) {
        std::vector<std::int64_t> out;
        for (const Value& v : records)
            out.push_back(get_int(v.as_dict(), Key::runtime(key), -1));
        return out;
    };
    const auto village = [](std::int64_t id) {
        return Dict{{"id", id}, {"x", 10}, {"y", 12}, {"discovered", true}};
    };
    // Each list pairs bad ids with one that must survive, so dropping the entire list would fail
    // too. The ids go past the limit on both sides, and 1e300 is a number that no 64-bit integer
    // can hold.
    const Dict snapshot{
        {"buildings", Array{Dict{{"id", LIMIT + 1}, {"kind", "farm"}, {"x", 20}, {"y", 20}},
                            Dict{{"id", 5}, {"kind", "farm"}, {"x", 30}, {"y", 20}}}},
        {"people", Array{Dict{{"id", -LIMIT - 1}, {"role", "worker"}, {"x", 4.0}, {"y", 4.0}},
                         Dict{{"id", LIMIT}, {"role", "worker"}, {"x", 5.0}, {"y", 4.0}}}},
        {"air_missions", Array{Dict{{"ship", HUGE_ID}, {"x", 40.0}, {"y", 41.0}},
                               Dict{{"ship", 1e300}, {"x", 40.0}, {"y", 41.0}},
                               Dict{{"ship", 3}, {"x", 40.0}, {"y", 41.0}}}},
        {"natives", Dict{{"villages", Array{village(HUGE_ID), village(2)}}}},
        {"next_id", HUGE_ID}};
    auto m = fresh();
    ASSERT_TRUE(m->restore(through_json(snapshot)));
    EXPECT_EQ(ids(m->buildings, "id"), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(ids(m->people, "id"), (std::vector<std::int64_t>{LIMIT}));
    EXPECT_EQ(ids(m->air.missions, "ship"), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(ids(m->natives.villages, "id"), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(m->next_id, LIMIT);
    // Runs the vision rules over the surviving records, since those rules compute keys from the
    // ids. There is nothing to compare; the call just has to get through.
    m->update_vision();

    auto low = fresh();
    ASSERT_TRUE(
        low->restore(Dict{{"buildings", Array{}}, {"people", Array{}}, {"next_id", -HUGE_ID}}));
    // A counter below the range is raised to 1, the first id a new model gives out.
    EXPECT_EQ(low->next_id, 1);
}

TEST(ColonySnapshot, OldSavesAreMigrated) {
    Dict old{
        {"buildings", Array{Dict{{"id", 3},
                                 {"kind", "habitat"},
                                 {"x", 8},
                                 {"y", 8},
                                 {"level", 2},
                                 {"hp", 100.0},
                                 {"max_hp", 200.0},
                                 {"progress", 1.0}}}},
        {"people", Array{}},
        {"labor_efficiency", 7.0},
        {"deposits", Array{Dict{{"kind", "quarry"}, {"x", 3.0}, {"y", 4.0}}}},
        {"attackers", Array{Dict{{"kind", "native"}, {"x", 30.0}, {"y", 30.0}},
                            Dict{{"kind", "colonial"}, {"x", 31.0}, {"y", 30.0}}}},
        {"training", Array{Dict{{"role", "native"}, {"village", 2}}, Dict{{"role", "worker"}}}},
        {"explored", Array{0, 129, -4, 16384, 99999, "x"}}};
    auto m = fresh();
    m->faction_id = 6;
    ASSERT_TRUE(m->restore(through_json(old)));

    const Dict center = m->get_building(3);
    EXPECT_DOUBLE_EQ(get_float(center, "max_hp", 0.0), 2632.0);
    // The share of health is kept while the maximum changes: 100 of 200 is one half, and half of
    // 2632 is 1316.
    EXPECT_DOUBLE_EQ(get_float(center, "hp", 0.0), 1316.0);
    EXPECT_EQ(get_int(center, "center_hp_revision", 0), 1);
    // The origin is made of the world seed and the building's id. The save has no seed, so the
    // default 427 is joined with id 3.
    EXPECT_EQ(get_string(center, "colony_origin", ""), "427:3");

    EXPECT_EQ(m->next_id, 1000);
    EXPECT_EQ(m->world_seed, 427);
    EXPECT_EQ(m->faction_id, 6);  // kept when the save has none
    // The stored 7.0 is above the range and is cut to 1.0, while raid_clock is missing from the
    // save and takes its default.
    EXPECT_DOUBLE_EQ(m->labor_efficiency, 1.0);
    EXPECT_DOUBLE_EQ(m->raid_clock, 90.0);

    // World revision 1: the outer deposits join the stored ones once.
    EXPECT_GT(m->deposits.size(), 50U);
    EXPECT_EQ(get_int(m->deposit_at({3, 4}), "x", -1), 3);
    const Dict again = m->data();
    auto m2 = fresh();
    ASSERT_TRUE(m2->restore(through_json(again)));
    // The first restore added the outer deposits and data() records that this was done. An equal
    // count after a second restore shows that they are not added again.
    EXPECT_EQ(m2->deposits.size(), m->deposits.size());

    // No natives state: fresh villages, and only native attackers stay.
    EXPECT_EQ(m->natives.villages.size(), 2U);
    ASSERT_EQ(m->attackers.size(), 1U);
    EXPECT_EQ(get_string(m->attackers.at(0).as_dict(), "kind", ""), "native");

    // Native orders move to their village's queue.
    ASSERT_EQ(m->training.size(), 1U);
    EXPECT_EQ(m->native_training.get("2").as_array().size(), 1U);

    // Listed cells are explored again; indices off the map and non-numbers are ignored.
    auto bare = fresh();
    ASSERT_TRUE(bare->restore(Dict{{"buildings", Array{}},
                                   {"people", Array{}},
                                   {"explored", Array{129, 0, -4, 16384, 99999, "x", 2.0}}}));
    std::vector<std::int64_t> low;  // the discovered village explores cells from row 5 on
    // Rows are 128 cells wide, so the filter keeps indices below 640, which are rows 0 to 4. Index
    // 129 is row 1, column 1, and 16384 is 128 * 128, the first index past the last row.
    for (std::int64_t i : bare->explored_cells()) {
        if (i < 5 * 128) low.push_back(i);
    }
    // The result is in rising order although the save listed 129 before 0, and the whole float 2.0
    // counts as cell 2.
    EXPECT_EQ(low, (std::vector<std::int64_t>{0, 2, 129}));
}

TEST(ColonySnapshot, CenterHpMigrationClampsOddValues) {
    struct Case {
        Dict center;
        double max_hp, hp;
    };
    // The maximum depends on the level, 1988, 2632 and 3276 for levels 1 to 3, and a missing level
    // counts as 1. The old share of health is held between none and full: 300 of 200 becomes full,
    // and -5 becomes 0. Centres that already carry the revision keep their numbers.
    const Case cases[] = {
        {Dict{{"level", 1}, {"hp", 300.0}, {"max_hp", 200.0}}, 1988.0, 1988.0},      // over full
        {Dict{{"level", 3}, {"hp", -5.0}}, 3276.0, 0.0},                             // below zero
        {Dict{{"max_hp", 0.0}, {"hp", 0.5}}, 1988.0, 994.0},                         // zero maximum
        {Dict{{"level", 2}}, 2632.0, 2632.0},                                        // no hp at all
        {Dict{{"level", 2}, {"hp", 10.0}, {"center_hp_revision", 1}}, 200.0, 10.0},  // already new
    };
    for (const Case& c : cases) {
        // Works on a duplicate because c.center is printed when a check fails and should show the
        // case as written.
        Dict b = c.center.duplicate();
        b.set("id", 1);
        b.set("kind", "habitat");
        // Applies to the last case alone, which has a revision but no maximum. It supplies the 200
        // that must come through unchanged.
        if (!has(b, "max_hp") && has(b, "center_hp_revision")) b.set("max_hp", 200.0);
        auto m = fresh();
        ASSERT_TRUE(m->restore(Dict{{"buildings", Array{b}}, {"people", Array{}}}));
        const Dict got = m->get_building(1);
        EXPECT_DOUBLE_EQ(get_float(got, "max_hp", -1), c.max_hp) << to_json(c.center);
        EXPECT_DOUBLE_EQ(get_float(got, "hp", -1), c.hp) << to_json(c.center);
    }
}

// Buildings, people and enemies draw from one counter, so an id is unique across all three kinds
// and not just within its own list.
TEST(ColonyModel, IdsNeverCollide) {
    auto m = fresh();
    m->setup(81021);
    std::set<std::int64_t> ids;
    for (const Value& v : m->buildings)
        ids.insert(get_int(v.as_dict(), "id", -1));
    for (const Value& v : m->people)
        ids.insert(get_int(v.as_dict(), "id", -1));
    Dict raider{{"x", 50.0}, {"y", 50.0}};
    const std::int64_t uid = m->enemy_uid(raider);
    EXPECT_EQ(m->enemy_uid(raider), uid);  // asked again: the same uid
    EXPECT_TRUE(ids.insert(uid).second);
    EXPECT_TRUE(ids.insert(get_int(m->add_building("house", {60, 60}), "id", -1)).second);
    EXPECT_TRUE(ids.insert(get_int(m->add_person("nurse", {61, 64}), "id", -1)).second);
    // With numbering from 1, next_id - 1 ids have been handed out. An equal set size means no
    // number was given twice and none was skipped, and it also shows that the repeated enemy_uid
    // call used up no id.
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), m->next_id - 1);
}

TEST(ColonyModel, CentersOfOneSettlementShareTheirOrigin) {
    auto m = fresh();
    m->world_seed = 55;
    const Dict a = m->add_building("habitat", {10, 10});
    const Dict near = m->add_building("habitat", {10, 41});  // 31 cells away
    const Dict far = m->add_building("habitat", {42, 10});   // exactly 32 cells away
    // Ids run from 1 in a new model, so the origin 55:1 names the first centre. At 31 cells the
    // second centre takes that origin over; at exactly 32 the third starts its own, so the limit
    // itself is outside.
    EXPECT_EQ(get_string(a, "colony_origin", ""), "55:1");
    EXPECT_EQ(get_string(near, "colony_origin", ""), "55:1");
    EXPECT_EQ(get_string(far, "colony_origin", ""), "55:3");
    // An enemy centre never lends its origin when placing, but restore's fill ignores owners.
    Dict enemy = m->add_building("habitat", {80, 80});
    enemy.set("owner", "enemy");
    EXPECT_EQ(get_string(m->add_building("habitat", {85, 80}), "colony_origin", ""), "55:5");

    Dict snapshot{
        {"world_seed", 55},
        {"buildings",
         Array{Dict{{"id", 9}, {"kind", "habitat"}, {"x", 90}, {"y", 90}, {"owner", "enemy"}},
               Dict{{"id", 4}, {"kind", "habitat"}, {"x", 100}, {"y", 90}}}},
        {"people", Array{}}};
    auto r = fresh();
    ASSERT_TRUE(r->restore(snapshot));
    // The centres are 10 cells apart and neither has a stored origin. Both get 55:4 although
    // building 9 comes first in the list, so the lower id decides and not the order in the save.
    EXPECT_EQ(get_string(r->get_building(4), "colony_origin", ""), "55:4");
    EXPECT_EQ(get_string(r->get_building(9), "colony_origin", ""), "55:4");
}

TEST(ColonyModel, LookupsAndIdleness) {
    auto m = fresh();
    m->setup(81021);
    EXPECT_EQ(get_int(m->get_building(1), "id", -1), 1);
    // A lookup that finds nothing returns an empty Dict, so callers test with empty().
    EXPECT_TRUE(m->get_building(999).empty());
    EXPECT_EQ(get_string(m->get_person(3), "role", ""), "villager");
    EXPECT_TRUE(m->get_person(-1).empty());
    EXPECT_EQ(m->home_position(), (Vec2{8, 8}));
    EXPECT_EQ(m->housed_population(), 21);
    m->add_person("robot", {20, 20});
    // Robots are left out of the housed count, which therefore stays at 21.
    EXPECT_EQ(m->housed_population(), 21);

    // An idle person needs no more than these two keys: the flags tried below count as not set
    // when they are absent. Each case changes a single key, so a failure points at one condition.
    const Dict base{{"job", "idle"}, {"path", Array{}}};
    EXPECT_TRUE(colony_model::is_idle(base));
    struct Case {
        const char* key;
        Value value;
    };
    for (const Case& c :
         {Case{"job", "work"}, Case{"path", Array{Value(pair(1, 1))}}, Case{"auto_service", false},
          Case{"aboard", true}, Case{"diplomatic", true}, Case{"looting", true},
          Case{"assigned_ship", 0}}) {
        Dict p = base.duplicate();
        p.set(Key::runtime(c.key), c.value);
        EXPECT_FALSE(colony_model::is_idle(p)) << c.key;
    }
    // Ship 0 is a real assignment and makes a person busy, while -1 means no ship. A plain test
    // for zero would mix the two up.
    Dict unassigned = base.duplicate();
    unassigned.set("assigned_ship", -1);
    EXPECT_TRUE(colony_model::is_idle(unassigned));

    auto empty = fresh();
    // Without buildings the home falls back to {8, 8}. The enemy centre added next is passed over,
    // so the player's farm becomes home even though it is not a centre.
    EXPECT_EQ(empty->home_position(), (Vec2{8, 8}));
    Dict enemy_center = empty->add_building("habitat", {30, 30});
    enemy_center.set("owner", "enemy");
    empty->add_building("farm", {40, 30});
    EXPECT_EQ(empty->home_position(), (Vec2{40, 30}));
}

TEST(ColonyModel, NewPeopleLandOnFreeCells) {
    auto m = fresh();
    m->setup(81021);
    // A point on the colony centre lands beside it, never on a blocked cell or a person.
    const Dict p = m->add_person("worker", {8, 8});
    const Cell c = cell_of(p);
    EXPECT_FALSE(m->nav->blocked(c));
    for (const Value& v : m->people) {
        // Skips the new person, whose distance to their own cell would break the spacing check.
        if (get_int(v.as_dict(), "id", 0) == get_int(p, "id", 0)) continue;
        EXPECT_GE(distance(point_of(v.as_dict()), to_point(c)), 0.6);
    }
    EXPECT_DOUBLE_EQ(get_float(m->add_person("robot", {50, 50}), "max_hp", 0.0), 200.0);
}

TEST(ColonyModel, NamesFollowTheLocale) {
    ScopedTranslations keep;
    Catalogue en;
    // The Turkish text is the catalogue key. The Turkish locale below therefore shows the right
    // names without any entries being set for it.
    en.set("Koloni Merkezi", "Colony Centre");
    en.set("Yerli", "Native");
    set_catalogue("en", en);
    {
        ScopedLocale english("en");
        EXPECT_EQ(colony_model::name_of("habitat"), "Colony Centre");
        EXPECT_EQ(colony_model::role_name("native"), "Native");
        // An unknown building kind comes back as its own key, but an unknown role gives an empty
        // text, so callers cannot treat the two alike.
        EXPECT_EQ(colony_model::name_of("mystery"), "mystery");
        EXPECT_EQ(colony_model::role_name("mystery"), "");
    }
    ScopedLocale turkish("tr");
    EXPECT_EQ(colony_model::name_of("habitat"), "Koloni Merkezi");
    EXPECT_EQ(colony_model::role_name("robot"), "Robot Asker");
}

TEST(ColonyContext, FakePaysAllOrNothing) {
    auto m = fresh();
    test::FakeContext c(*m, 10.0);
    const Dict affordable{{"iron", 4.0}, {"stone", 10.0}};
    // The iron alone could be paid, but 11 gold is more than the 10 in stock. Iron must still read
    // 10 after the refusal, which shows that nothing is taken before the whole cost is covered.
    const Dict too_much{{"iron", 4.0}, {"gold", 11.0}};
    EXPECT_TRUE(c.can_pay(affordable));
    EXPECT_FALSE(c.pay(too_much));
    EXPECT_DOUBLE_EQ(c.resource("iron"), 10.0);
    EXPECT_TRUE(c.pay(affordable));
    EXPECT_DOUBLE_EQ(c.resource("iron"), 6.0);
    // Paying exactly what is in stock is allowed and leaves zero.
    EXPECT_DOUBLE_EQ(c.resource("stone"), 0.0);
    EXPECT_EQ(&c.colony(), m.get());
}

}  // namespace
}  // namespace vortana
