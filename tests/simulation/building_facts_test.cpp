/*
 * These tests hold the figures kept about buildings and their staff against the rows they come
 * from. Rows are changed directly through handles, with no call that announces the change, so the
 * kept facts must notice it at the next read. The main test takes a set of readings through the
 * model's own facts, takes the same set through new facts, and demands that they agree before and
 * after each change. The others count how many rows are read again, try a stretch in which checks
 * are saved, and match the table of kinds to the named buildings.
 */
#include "simulation/building_facts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/colony_economy.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Everything the rules read through the facts, in one record.
struct Readings {
    // The defaulted comparison covers each field, and doubles must match exactly. A field added
    // here must also be filled in read(), or it stays zero on both sides and tests nothing.
    std::int64_t farm_level, tech_level, pad_level, unknown_level;
    std::array<std::int64_t, 3> levels;
    double farm, iron, unknown, energy, people;
    std::int64_t iron_max;
    friend bool operator==(const Readings&, const Readings&) = default;
};

Readings read(const colony_model& m) {
    Readings r{};
    r.farm_level = m.local_level("farm");
    r.tech_level = m.local_level("tech_center");
    r.pad_level = m.local_level("launch_pad");
    r.unknown_level = m.local_level("shipyard");
    // The levels come back in the order of this list. An unknown kind sits in the middle, so a
    // slip in position would show in the iron mine's level.
    constexpr std::array<std::string_view, 3> kinds = {"farm", "shipyard", "iron_mine"};
    m.local_levels(kinds, r.levels);
    r.farm = m.active_level("farm");
    r.iron = m.active_level("iron_mine");
    r.unknown = m.active_level("shipyard");
    r.energy = m.extra_energy_demand();
    r.people = colony_economy::population(m);
    r.iron_max = m.max_level("iron_mine");
    return r;
}

// The same readings from facts read afresh; the model keeps its own.
Readings fresh(colony_model& m) {
    // The kept facts must go back afterwards. If the new ones stayed, the next read would start
    // from rows just read, and a stale value could no longer be found.
    const std::shared_ptr<BuildingFacts> kept = m.row_facts;
    m.row_facts = std::make_shared<BuildingFacts>();
    const Readings r = read(m);
    m.row_facts = kept;
    return r;
}

// A small colony: a farm and an iron mine with their staff, a technology centre, a launch pad
// and a building of a kind the tables do not know.
struct Colony {
    // The order of the members matters. The model comes first because the rows are made from it,
    // and buildings come before workers, who take their position and target from them. The cases
    // below rely on the resulting places: farm 0, mine 1 and tech centre 2 among the buildings,
    // villager 0 among the people.
    std::unique_ptr<colony_model> m = std::make_unique<colony_model>(test_clock());
    Dict farm = m->add_building("farm", {20, 20}, true, 2);
    Dict mine = m->add_building("iron_mine", {40, 20});
    Dict tech = m->add_building("tech_center", {20, 40});
    Dict pad = m->add_building("launch_pad", {40, 40});
    Dict odd = m->add_building("shipyard", {60, 40});
    Dict villager = worker("villager", farm);
    Dict miner = worker("worker", mine);
    Dict native = worker("native", farm);

    Dict worker(std::string_view role, const Dict& b) {
        Dict p = m->add_person(role, {100.0, 100.0});
        // To count as staff the person needs the job, the target, a place near the building and no
        // walk ahead, so all of them are set here. Several cases below break one of these.
        p.set("x", get_float(b, "x", 0.0) + 1.5);
        p.set("y", get_float(b, "y", 0.0));
        p.set("target", get_int(b, "id", -1));
        p.set("job", "work");
        p.set("path", Array{});
        return p;
    }
};

// Every change a row can go through between two reads: each must be seen by the next read.
TEST(BuildingFacts, ReadsFollowEveryChangeOfTheRows) {
    struct Case {
        const char* what;
        std::function<void(Colony&)> change;
    };
    const std::vector<Case> cases = {
        {"a level raised through a copy of the row", [](Colony& c) { c.farm.set("level", 3); }},
        {"a building destroyed", [](Colony& c) { c.mine.set("hp", 0.0); }},
        {"a building left unfinished", [](Colony& c) { c.tech.set("progress", 0.5); }},
        {"a building taken over", [](Colony& c) { c.farm.set("owner", "enemy"); }},
        {"a building mirrored from another team", [](Colony& c) { c.mine.set("net_key", "x"); }},
        {"a building of another kind", [](Colony& c) { c.pad.set("kind", "farm"); }},
        {"an unknown kind raised", [](Colony& c) { c.odd.set("level", 4); }},
        {"a row replaced in its place",
         [](Colony& c) {
             // The duplicate is a separate row. Once it takes slot 0, the handle c.farm no longer
             // points into the list, so the change shows in the slot and not in the old row.
             Dict copy = c.farm.duplicate();
             copy.set("level", 5);
             c.m->buildings[0] = copy;
         }},
        {"a building added",
         [](Colony& c) {
             c.m->add_building("farm", {60, 60}, true, 7);
         }},
        {"a building removed", [](Colony& c) { c.m->buildings.erase(1); }},
        {"a row that is no record", [](Colony& c) { c.m->buildings[2] = Value(3); }},
        {"a worker's walk begun in its own list",
         [](Colony& c) {
             // The person's row is not written at all; only the list inside it grows. Watching the
             // row's own fields would miss this.
             get_array(c.miner, "path").push_back(Array{50.0, 50.0});
         }},
        {"a worker's walk replaced",
         [](Colony& c) {
             c.villager.set("path", Array{Value(Array{1.0, 1.0})});
         }},
        {"a worker sent aboard", [](Colony& c) { c.miner.set("aboard", true); }},
        {"a worker fallen", [](Colony& c) { c.villager.set("hp", 0.0); }},
        {"a worker's role changed", [](Colony& c) { c.native.set("role", "robot"); }},
        {"a worker moved away", [](Colony& c) { c.miner.set("x", 70.0); }},
        {"a person replaced in its place",
         [](Colony& c) {
             Dict copy = c.villager.duplicate();
             copy.set("role", "worker");
             c.m->people[0] = copy;
         }},
        {"a person removed", [](Colony& c) { c.m->people.erase(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new colony for each case, so that changes do not add up.
        Colony colony;
        const Readings before = read(*colony.m);
        // The read before this line has already filled the kept facts, so the change that follows
        // meets values that could be stale.
        ASSERT_EQ(before, fresh(*colony.m));
        c.change(colony);
        const Readings after = read(*colony.m);
        EXPECT_EQ(after, fresh(*colony.m));
        // Guards the check above: if a change moved none of the figures, stale facts would agree
        // with fresh ones and the case would prove nothing.
        EXPECT_NE(after, before);
    }
}

TEST(BuildingFacts, UnchangedRowsAreNotReadAgain) {
    Colony c;
    read(*c.m);
    // Counted after a first read, when the facts are filled. Reading again adds nothing, and one
    // raised level adds exactly 1: the changed row is read, not the whole list.
    const std::uint64_t reads = BuildingFacts::of(*c.m).reads();
    read(*c.m);
    EXPECT_EQ(BuildingFacts::of(*c.m).reads(), reads);
    c.farm.set("level", 3);
    read(*c.m);
    EXPECT_EQ(BuildingFacts::of(*c.m).reads(), reads + 1);
}

// A steady stretch checks each list once; a list that grows or is replaced meanwhile is
// still seen, and after the stretch every row is checked again, also by the next stretch.
TEST(BuildingFacts, SteadyStretchStillSeesItsListsChange) {
    Colony c;
    BuildingFacts& facts = BuildingFacts::of(*c.m);
    Dict copy = c.farm.duplicate();
    {
        const BuildingFacts::Steady steady(facts);
        EXPECT_EQ(c.m->local_level("farm"), 2);
        // The list grows inside the stretch. The level of a kind is that of its highest building,
        // so the answer goes from 2 to 6.
        c.m->add_building("farm", {60, 60}, true, 6);
        EXPECT_EQ(c.m->local_level("farm"), 6);
        Array other = c.m->buildings.duplicate();
        copy.set("level", 9);
        other[0] = copy;
        // Now the model holds another list, with `copy` in the farm's place, and 9 beats the 6
        // carried over from the old list.
        c.m->buildings = other;
        EXPECT_EQ(c.m->local_level("farm"), 9);
    }
    // `copy` is still the row in the model's list. The stretch ended with the block, so this
    // change inside a row must be seen.
    copy.set("level", 12);
    EXPECT_EQ(c.m->local_level("farm"), 12);
    // A row changed between two stretches is seen by the second.
    copy.set("level", 14);
    const BuildingFacts::Steady next(facts);
    EXPECT_EQ(c.m->local_level("farm"), 14);
}

TEST(BuildingFacts, KindsFollowTheNamedBuildings) {
    const auto& names = colony_model::NAMES();
    // Must stop the test on failure, since the loop uses positions in the first table to index the
    // second.
    ASSERT_EQ(names.size(), BUILDING_KINDS.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].kind, BUILDING_KINDS[i]);
        EXPECT_EQ(building_kind_index(names[i].kind), static_cast<int>(i));
    }
    // A kind outside the table gives -1, which callers must test before using it as an index.
    EXPECT_EQ(building_kind_index("shipyard"), -1);
}

}  // namespace
}  // namespace vortana
