/*
 * Checks how computer factions are set up, copied onto their planet's world, stepped, saved and
 * judged for victory. ensure() creates the factions and their copies; after that a faction's model
 * and the world's model hold separate records joined by "bot_source" or "bot_ship". Damage flows
 * back from copies to originals through consume_damage, and mirror() brings the copies up to date
 * again. Tests use tick() for a whole step and call production, consume_damage or mirror directly
 * when one stage is enough. Restored factions need a further ensure() to be attached to their
 * worlds.
 */
#include "campaign/bot_colonies.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/json.hpp"
#include "faction_rows.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::id_of;
using test::mirror_of;
using test::test_clock;

// The factions are not made yet, so a test can still change planets, layout or flags that ensure()
// reads.
std::unique_ptr<campaign> fresh() {
    auto c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
    c->worlds->ensure_home(*c);
    return c;
}

// A campaign with its factions made; the one on planet 0 with its world.
struct Factions {
    std::unique_ptr<campaign> c = fresh();
    faction_colony* bot = nullptr;
    WorldRecord* world = nullptr;

    // The pointers are looked up after ensure(), since the faction does not exist before it.
    Factions() {
        c->bots.ensure(*c);
        bot = c->bots.find(0);
        world = c->worlds->find(0);
    }
    colony_model& m() { return *bot->model; }
    colony_model& w() { return *world->model; }
};

TEST(BotFactions, EnsureMakesOneFactionPerFreeBotPlanet) {
    auto c = fresh();
    // Ownership has to be set before ensure(), which passes over planets that are already taken.
    c->sector_state.planet(1).set("owned", true);
    c->bots.ensure(*c);
    std::vector<std::int64_t> made;
    for (const auto& e : c->bots.colonies) {
        made.push_back(e.index);
        // Ids start one above the planet index, as 0 is the player's: planet 0 gets faction 1 and
        // planet 3 gets faction 4.
        EXPECT_EQ(e.faction->faction_id, e.index + 1);
        EXPECT_TRUE(e.faction->initialized);
        EXPECT_EQ(e.faction->model->navigation_delegate, c->worlds->find(e.index)->model);
        EXPECT_EQ(get_int(c->sector_state.planet(e.index), "guards_left", -1), 0);
    }
    // Planets 0, 1 and 3 are the bot worlds of a three-faction sector; 1 is the player's.
    EXPECT_EQ(made, (std::vector<std::int64_t>{0, 3}));

    // Marked before the first call: never any faction.
    auto none = fresh();
    none->bots.initialized = true;
    none->produce(0.1);
    EXPECT_TRUE(none->bots.colonies.empty());
    // An empty list of factions does not count as a win.
    EXPECT_FALSE(none->bots.victory());
}

TEST(BotFactions, SetupPlacesTheStartColonyAtTheWorldsCenterWithItsScout) {
    Factions f;
    // The seeded campaign has a layout, so the faction settles at the world's layout centre.
    EXPECT_EQ(f.bot->center, f.w().layout_center());
    const Dict center = first_of(f.m().buildings, "kind", "habitat");
    EXPECT_EQ(cell_of(center), f.bot->center);
    EXPECT_EQ(get_int(center, "original_owner_id", -1), 1);
    EXPECT_TRUE(f.m().natives.villages.empty());
    EXPECT_TRUE(f.m().suppress_replies);
    // Comparing the JSON text compares the contents of the deposits, not whether both models share
    // one list.
    EXPECT_EQ(to_json(f.m().deposits), to_json(f.w().deposits));

    ASSERT_EQ(f.bot->ships.size(), 1U);
    const Dict scout = f.bot->ships.at(0).as_dict();
    const Dict pilot = f.m().get_person(get_int(scout, "pilot", -1));
    EXPECT_EQ(get_string(scout, "type", ""), "scout");
    // Ship ids count from 1 within the faction, apart from the ids of the player's ships.
    EXPECT_EQ(id_of(scout), 1);
    EXPECT_DOUBLE_EQ(get_float(scout, "fuel", 0.0), 5.0);
    EXPECT_EQ(get_int(scout, "pad_id", -1), id_of(first_of(f.m().buildings, "kind", "launch_pad")));
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
    EXPECT_EQ(get_int(pilot, "assigned_ship", -1), 1);
}

TEST(BotFactions, WithoutALayoutTheFactionBringsItsStartDepositsToFreeGround) {
    auto c = std::make_unique<campaign>(campaign::Options{0, false, &test_clock()});
    c->worlds->ensure_home(*c);
    // Worlds beside a random home world have no layout.
    c->colony().layout_seed = 0;
    c->bots.ensure(*c);
    const faction_colony& bot = *c->bots.find(0);
    const colony_model& world = *c->worlds->find(0)->model;
    ASSERT_EQ(world.layout_seed, 0);
    ASSERT_FALSE(bot.model->deposits.empty());
    const Vec2 center = to_point(bot.center);
    for (const Value& v : bot.model->deposits) {
        const Vec2 at = point_of(v.as_dict());
        // The limit works out at 12 cells east or south of the centre; the west and north sides
        // are not checked here.
        EXPECT_LE(at.x - center.x, 20 - 8);
        EXPECT_LE(at.y - center.y, 20 - 8);
        // Each is on the world now, or lies within 2 cells of one that was.
        bool near = false;
        for (const Value& w : world.deposits)
            near = near || distance(point_of(w.as_dict()), at) <= 2.0;
        EXPECT_TRUE(near);
    }
}

TEST(BotFactions, MirrorsDrawIdsFromTheWorldCounter) {
    Factions f;
    std::set<std::int64_t> ids;
    // Inserting into the set reports false for a repeated id. Buildings, attackers and transports
    // go into the same set, so an id shared between two kinds of record fails as well.
    for (const Value& v : f.w().buildings)
        EXPECT_TRUE(ids.insert(id_of(v.as_dict())).second);
    for (const Value& v : f.w().attackers)
        EXPECT_TRUE(ids.insert(get_int(v.as_dict(), "uid", -1)).second);
    for (const Value& v : f.w().defense.transports)
        EXPECT_TRUE(ids.insert(get_int(v.as_dict(), "uid", -1)).second);
    // The set is sorted, so its last element is the highest id in use, and the counter must
    // already be past it.
    EXPECT_LT(*ids.rbegin(), f.w().next_id);
    const Dict later = f.w().add_building("water_plant", {3, 3});
    EXPECT_FALSE(ids.contains(id_of(later)));

    // One copy of each faction record, with the keys the world's rules read.
    EXPECT_EQ(f.w().attackers.size(), f.m().people.size() - 1);  // the scout's pilot is aboard
    const Dict soldier = first_of(f.m().people, "role", "soldier");
    const Dict unit = mirror_of(f.w().attackers, "bot_source", id_of(soldier));
    EXPECT_EQ(get_string(unit, "weapon", ""), "laser");
    EXPECT_TRUE(get_bool(unit, "bot_guard", false));
    EXPECT_EQ(get_int(unit, "home_x", -1), f.bot->center.x);
    const Dict aircraft = f.w().defense.transports.at(0).as_dict();
    EXPECT_EQ(get_string(aircraft, "phase", ""), "parked");
    ASSERT_EQ(get_array(aircraft, "crew").size(), 1U);
    const Dict center = mirror_of(f.w().buildings, "bot_source",
                                  id_of(first_of(f.m().buildings, "kind", "habitat")));
    EXPECT_EQ(get_string(center, "owner", ""), "enemy");
    EXPECT_EQ(get_int(center, "owner_id", -1), 1);

    // A second mirror adds nothing.
    const std::size_t buildings = f.w().buildings.size();
    // An equal count alone would also pass if the copies were thrown away and made anew; an
    // unmoved counter shows that no new ids were drawn.
    const std::int64_t next = f.w().next_id;
    bot_colonies::mirror(*f.bot, *f.world);
    EXPECT_EQ(f.w().buildings.size(), buildings);
    EXPECT_EQ(f.w().next_id, next);
}

TEST(BotFactions, DamageReadBackFromTheMirrors) {
    Factions f;
    const Dict soldier = first_of(f.m().people, "role", "soldier");
    Dict unit = mirror_of(f.w().attackers, "bot_source", id_of(soldier));
    // A copy at 0 hit points means the original has died, so the soldier must leave the faction's
    // model.
    unit.set("hp", 0.0);
    // Trained since the last mirror: no copy yet, and kept.
    const Dict recruit = f.m().add_person("worker", to_point(f.bot->center));
    Dict worker = first_of(f.m().people, "role", "worker");
    Dict worker_unit = mirror_of(f.w().attackers, "bot_source", id_of(worker));
    // The worker's own record is lower than its copy, 40 against 70. Reading back may lower hit
    // points but not raise them, so 40 stays. The elite below shows the other direction, where the
    // copy's 30 is taken over.
    worker.set("hp", 40.0);
    worker_unit.set("hp", 70.0);
    Dict elite = first_of(f.m().people, "role", "elite");
    mirror_of(f.w().attackers, "bot_source", id_of(elite)).set("hp", 30.0);
    Dict center = first_of(f.m().buildings, "kind", "habitat");
    mirror_of(f.w().buildings, "bot_source", id_of(center)).set("hp", 900.0);

    // The scout's copy is shot down: the ship, its pilot and an aboard passenger go.
    Dict scout = f.bot->ships.at(0).as_dict();
    Dict villager = first_of(f.m().people, "role", "villager");
    villager.set("aboard", true);
    scout.set("passengers", Array{id_of(villager)});
    // For a ship, a missing copy counts as shot down, unlike a person without a copy, who is kept.
    f.w().defense.transports = Array{};

    // Called without a tick, so that no production or later mirror pass can change the records
    // before they are checked.
    bot_colonies::consume_damage(*f.bot, f.w());
    EXPECT_TRUE(f.m().get_person(id_of(soldier)).empty());
    EXPECT_FALSE(f.m().get_person(id_of(recruit)).empty());
    EXPECT_DOUBLE_EQ(get_float(worker, "hp", 0.0), 40.0);
    EXPECT_DOUBLE_EQ(get_float(f.m().get_person(id_of(elite)), "hp", 0.0), 30.0);
    // center is a handle on the faction's building, so it shows the new value without being
    // fetched again.
    EXPECT_DOUBLE_EQ(get_float(center, "hp", 0.0), 900.0);
    EXPECT_TRUE(f.bot->ships.empty());
    EXPECT_TRUE(f.m().get_person(get_int(scout, "pilot", -1)).empty());
    EXPECT_TRUE(f.m().get_person(id_of(villager)).empty());
}

TEST(BotFactions, APersonBackFromAboardIsNotTakenForDead) {
    Factions f;
    Dict soldier = first_of(f.m().people, "role", "soldier");
    // Going aboard removes the soldier's copy at the next mirror pass. He then steps out before
    // another pass, so for a moment he is on the ground without a copy, and consume_damage must
    // not read that gap as a death.
    soldier.set("aboard", true);
    bot_colonies::mirror(*f.bot, *f.world);
    EXPECT_TRUE(mirror_of(f.w().attackers, "bot_source", id_of(soldier)).empty());
    soldier.set("aboard", false);
    bot_colonies::consume_damage(*f.bot, f.w());
    EXPECT_FALSE(f.m().get_person(id_of(soldier)).empty());
    bot_colonies::mirror(*f.bot, *f.world);
    EXPECT_FALSE(mirror_of(f.w().attackers, "bot_source", id_of(soldier)).empty());
}

TEST(BotFactions, ACenterFallsAtTenPercentAndNotAtEleven) {
    // The limit is inclusive: a copy at exactly a tenth of the centre's maximum falls, and one at
    // 0.11 stands. Each case builds new factions, because a capture cannot be undone.
    for (const auto& [share, falls] : {std::pair{0.10, true}, std::pair{0.11, false}}) {
        SCOPED_TRACE(share);
        Factions f;
        const Dict center = first_of(f.m().buildings, "kind", "habitat");
        Dict copy = mirror_of(f.w().buildings, "bot_source", id_of(center));
        copy.set("hp", share * get_float(center, "max_hp", 0.0));
        f.c->bots.tick(*f.c, 0.05);
        EXPECT_EQ(f.bot->defeated, falls);
        EXPECT_EQ(get_bool(f.c->sector_state.planet(0), "owned", false), falls);
    }
}

TEST(BotFactions, TheFirstAiTurnComesInTheFirstStepThenEveryTwoSeconds) {
    Factions f;
    f.c->bots.tick(*f.c, 0.1);
    // The turn runs within the first step and sets the timer to a full 2.0, not to 1.9. The raid
    // timer has no such reset and loses the step: 120 less 0.1 is 119.9.
    EXPECT_DOUBLE_EQ(f.bot->decision, 2.0);
    EXPECT_DOUBLE_EQ(f.bot->raid_left, 119.9);
    f.c->bots.tick(*f.c, 1.0);
    // 2.0 less the step of 1.0 leaves 1.0, so no second turn has come yet.
    EXPECT_DOUBLE_EQ(f.bot->decision, 1.0);
}

TEST(BotFactions, ShipJobsFinishIntoShipsAndDieWithTheirPad) {
    Factions f;
    const Dict pad = f.m().add_building("launch_pad", {f.bot->center.x + 6, f.bot->center.y});
    // The first job has 0.5 left and ends within the step of 1.0. The second still has 9.0 to go,
    // but no building has id 999, so it is dropped and yields no ship.
    f.bot->ship_jobs = Array{
        Dict{{"id", 2},
             {"type", "warship"},
             {"pad_id", id_of(pad)},
             {"duration", 10.0},
             {"remaining", 0.5}},
        Dict{{"id", 3}, {"pad_id", 999}, {"duration", 10.0}, {"remaining", 9.0}},
    };
    f.c->bots.production(*f.bot, 1.0);
    EXPECT_TRUE(f.bot->ship_jobs.empty());
    const Dict ship = f.bot->get_surface_ship(2);
    EXPECT_EQ(get_string(ship, "type", ""), "warship");
    EXPECT_DOUBLE_EQ(get_float(ship, "max_hp", 0.0), 140.0);
    // A new ship has no pilot, written as -1; the default of 0 would expose a missing key.
    EXPECT_EQ(get_int(ship, "pilot", 0), -1);
    EXPECT_TRUE(f.bot->get_surface_ship(3).empty());

    // Research runs down in the same production step; when it ends, the engine level rises and the
    // record is emptied.
    f.bot->research = Dict{{"remaining", 0.5}};
    f.c->bots.production(*f.bot, 1.0);
    EXPECT_EQ(f.bot->engine, 2);
    EXPECT_TRUE(f.bot->research.empty());
}

TEST(BotFactions, AFinishedShipHasTheHullOfACargoShipOrAWarship) {
    // A claimed player job may be a scout's; the yard builds it on a warship's hull.
    const struct {
        const char* type;
        double hull;
    } cases[] = {{"cargo", 160.0}, {"warship", 140.0}, {"scout", 140.0}};
    for (const auto& k : cases) {
        Factions f;
        const Dict pad = f.m().add_building("launch_pad", {f.bot->center.x + 6, f.bot->center.y});
        f.bot->ship_jobs = Array{Dict{{"id", 7},
                                      {"type", k.type},
                                      {"pad_id", id_of(pad)},
                                      {"duration", 10.0},
                                      {"remaining", 0.5}}};
        f.c->bots.production(*f.bot, 1.0);
        const Dict ship = f.bot->get_surface_ship(7);
        // Current and maximum hit points are checked alike, as a finished ship leaves the yard
        // undamaged.
        EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), k.hull) << k.type;
        EXPECT_DOUBLE_EQ(get_float(ship, "max_hp", 0.0), k.hull) << k.type;
    }
}

TEST(BotFactions, AShipWhosePadHasGoneMovesToAnotherPadOrLeavesWithItsPilot) {
    Factions f;
    // The scout still names the start pad; this one is free, so it can take the ship when the
    // first pad is gone.
    Dict spare = f.m().add_building("launch_pad", {f.bot->center.x + 6, f.bot->center.y});
    const Dict start_pad = first_of(f.m().buildings, "kind", "launch_pad");
    const std::int64_t pilot = get_int(f.bot->ships.at(0).as_dict(), "pilot", -1);
    mirror_of(f.w().buildings, "bot_source", id_of(start_pad)).set("hp", 0.0);
    f.c->bots.tick(*f.c, 0.05);
    ASSERT_EQ(f.bot->ships.size(), 1U);
    const Dict scout = f.bot->ships.at(0).as_dict();
    EXPECT_EQ(get_int(scout, "pad_id", -1), id_of(spare));
    // The aircraft's copy must follow to the new pad in the same step. The two defaults differ, so
    // two missing values cannot pass as equal.
    EXPECT_DOUBLE_EQ(get_float(mirror_of(f.w().defense.transports, "bot_ship", 1), "x", 0.0),
                     get_float(spare, "x", -1.0));

    // The spare pad got its copy during the tick above, which is what makes it possible to bring
    // it down here. With no pad left, ship and pilot are lost, but the centre stands and the
    // faction with it.
    mirror_of(f.w().buildings, "bot_source", id_of(spare)).set("hp", 0.0);
    f.c->bots.tick(*f.c, 0.05);
    EXPECT_TRUE(f.bot->ships.empty());
    EXPECT_TRUE(f.m().get_person(pilot).empty());
    EXPECT_TRUE(f.w().defense.transports.empty());
    EXPECT_FALSE(f.bot->defeated);
}

TEST(BotFactions, PayKeepsThePriceAndNeverOverdraws) {
    faction_colony bot(test_clock());
    bot.iron = 10.0;
    EXPECT_TRUE(bot.pay(Dict{{"iron", 4.0}}));
    EXPECT_DOUBLE_EQ(bot.iron, 6.0);
    EXPECT_DOUBLE_EQ(get_float(bot.cost_preview(), "iron", 0.0), 4.0);
    // The 6 iron left would cover the 5 asked, but the stone is short. The price is refused as a
    // whole, so no iron may be taken.
    EXPECT_FALSE(bot.pay(Dict{{"iron", 5.0}, {"stone", 1e9}}));
    EXPECT_DOUBLE_EQ(bot.iron, 6.0);
    // The preview holds the last price asked, even when it was refused.
    EXPECT_DOUBLE_EQ(get_float(bot.cost_preview(), "stone", 0.0), 1e9);
}

TEST(BotFactions, StateRoundTripAndDefaultsOfMissingKeys) {
    Factions f;
    f.bot->engine = 3;
    f.bot->raid_left = 40.0;
    f.bot->research = Dict{{"remaining", 12.0}};
    const Dict saved = f.c->bots.data();

    bot_colonies back;
    back.restore(saved);
    // Saving what was just restored must give the same text, which covers each saved key at once.
    EXPECT_EQ(to_json(back.data()), to_json(saved));

    // Only the model and the stock are required; the rest take their defaults.
    Dict block{{"model", f.m().data()}, {"stock", Dict{{"iron", 7.0}}}};
    bot_colonies sparse;
    sparse.restore(
        Dict{{"colonies", Dict{{"2", block}, {"1", Dict{{"stock", Dict{}}}}}}, {"old_key", 5}});
    ASSERT_EQ(sparse.colonies.size(), 1U);
    const faction_colony& bot = *sparse.find(2);
    EXPECT_EQ(bot.origin, 2);
    // A missing id falls back to a fixed 1; it is not worked out from the index, which would give
    // 3.
    EXPECT_EQ(bot.faction_id, 1);
    EXPECT_DOUBLE_EQ(bot.iron, 7.0);
    EXPECT_DOUBLE_EQ(bot.gold, 0.0);
    EXPECT_EQ(bot.engine, 1);
    EXPECT_DOUBLE_EQ(bot.raid_left, 120.0);
    EXPECT_EQ(bot.center, (Cell{50, 40}));
    EXPECT_EQ(bot.next_ship, 2);
    EXPECT_TRUE(bot.initialized);
    // The two flags are separate: a restored faction counts as set up, while the container without
    // its key still has its first ensure() ahead.
    EXPECT_FALSE(sparse.initialized);
    // What it could not read is written back as it came.
    const Dict again = sparse.data();
    EXPECT_EQ(get_int(again, "old_key", 0), 5);
    EXPECT_TRUE(get_dict(again, "colonies").has("1"));
}

TEST(BotFactions, InsertionOrderSurvivesASaveAndTheFirstEnsureAttaches) {
    auto c = fresh();
    c->bots.ensure(*c);
    // A faction formed later on a lower index stays after the older ones.
    auto extra = std::make_unique<faction_colony>(test_clock());
    extra->origin = -1;
    // Sorting by index would put -1 first, so its place at the end shows that the order of
    // insertion is what counts.
    c->bots.colonies.push_back({-1, std::move(extra)});
    std::vector<std::int64_t> order;
    for (const auto& e : c->bots.colonies)
        order.push_back(e.index);
    ASSERT_EQ(order, (std::vector<std::int64_t>{0, 1, 3, -1}));

    // The save goes through JSON text and back, so the order has to survive writing and parsing,
    // not just a copy in memory.
    const std::string text = to_json(c->save_data());
    auto back = fresh();
    const Value parsed = parse_json(text).value;
    // The worlds come back before the factions, so ensure() finds the restored ones when it
    // attaches each faction.
    back->worlds->restore(*back, parsed.as_dict().get("worlds"));
    back->bots.restore(parsed.as_dict().get("bot_colonies"));
    std::vector<std::int64_t> restored;
    for (const auto& e : back->bots.colonies) {
        restored.push_back(e.index);
        // The delegate points at a live model and is not restored with the faction; it stays empty
        // until ensure().
        EXPECT_FALSE(e.faction->model->navigation_delegate);
    }
    EXPECT_EQ(restored, order);
    back->bots.ensure(*back);
    for (const auto& e : back->bots.colonies)
        EXPECT_EQ(e.faction->model->navigation_delegate, back->worlds->find(e.index)->model);
}

TEST(BotFactions, VictoryOnlyWhenEveryFactionFellToThePlayer) {
    Factions f;
    EXPECT_FALSE(f.c->bots.victory());
    // Each faction gets both marks of a fall to the player, defeated and id 0, without playing out
    // a capture.
    for (const auto& e : f.c->bots.colonies) {
        e.faction->defeated = true;
        e.faction->faction_id = 0;
    }
    f.c->bots.tick(*f.c, 0.05);
    EXPECT_TRUE(f.c->bots.victory());
}

}  // namespace
}  // namespace vortana
