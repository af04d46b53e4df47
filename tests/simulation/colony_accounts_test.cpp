/*
 * Tests the ledger that divides one shared stock among colonies, each known by an identity stamped
 * on its habitat. A test builds a model, changes its buildings, people, villages, focus or stored
 * accounts, runs ensure with a stock, then reads back balances and home_colony fields. The stock
 * is the authority: ensure adjusts the accounts until they add up to it, starting with the focus
 * account. Records are handles that share their contents with the model, so a field set on one is
 * seen by the next pass. Order counts too: list order settles ties and the first centre, and
 * creation order settles which account pays next.
 */
#include "simulation/colony_accounts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Faction and seed are fixed before any building is added, because add_building already stamps a
// habitat with an identity made from them. With these values a habitat with id 5 becomes
// "2:427:5".
std::unique_ptr<colony_model> blank() {
    auto m = std::make_unique<colony_model>(test_clock());
    m->faction_id = 2;
    m->world_seed = 427;
    m->natives.setup(427);
    return m;
}

// The fallback cannot be mistaken for a colony, so a record that was never stamped shows up as a
// mismatch and not as the outpost.
std::string home(const Dict& record) {
    return get_string(record, "home_colony", "<none>");
}

// Starts with all resources at zero, so one that is left out of the list means "none in stock" and
// makes ensure empty the accounts of it.
Dict stock_with(std::initializer_list<std::pair<std::string_view, double>> amounts) {
    Dict s = make_stock(0.0);
    for (const auto& [k, v] : amounts)
        s.set(Key(k), v);
    return s;
}

// The result is a handle on the stored account, not a copy. One of the cases below writes iron
// through it and relies on the model changing.
Dict account(const colony_model& m, const std::string& id) {
    return get_dict(m.colony_accounts, Key::runtime(id));
}

// The fallback of -1 keeps a missing account or amount apart from a true zero, which many tests
// expect.
double amount(const colony_model& m, const std::string& id, std::string_view r) {
    return get_float(account(m, id), Key(r), -1.0);
}

// Keys come back in the order in which they were inserted, the same order in which accounts are
// asked to pay.
std::vector<std::string> account_order(const colony_model& m) {
    return m.colony_accounts.keys();
}

// A resource missing from the totals reads -1 and fails, while one missing from the stock reads 0,
// so the totals must cover all resources. The margin of 1e-9 is much finer than the remainder of
// 0.0000005 used below, so it would notice one left unbooked.
void expect_totals_match(const colony_model& m, const Dict& stock) {
    const Dict t = colony_accounts::totals(m);
    for (std::string_view r : RESOURCES) {
        EXPECT_NEAR(get_float(t, Key(r), -1.0), get_float(stock, Key(r), 0.0), 1e-9) << r;
    }
}

TEST(ColonyAccounts, IdentityIsMadeOnceAndSurvivesChangeOfHands) {
    auto m = blank();
    Dict center = m->add_building("habitat", {8, 8});
    // The identity is the faction, the world seed and the building's id, joined by colons.
    const std::string id = "2:427:" + std::to_string(get_int(center, "id", -1));
    EXPECT_EQ(get_string(center, "colony_id", ""), id);
    EXPECT_EQ(home(center), id);

    // An identity worked out afresh would now start with "9:", so getting the old one back proves
    // that the stored colony_id is used. The new owner must not alter it either.
    m->faction_id = 9;
    center.set("owner", "enemy");
    EXPECT_EQ(colony_accounts::identity(*m, center), id);
    EXPECT_EQ(get_string(center, "colony_id", ""), id);
}

TEST(ColonyAccounts, OnlyOwnCentersFoundColonies) {
    auto m = blank();
    Dict enemy = m->add_building("habitat", {8, 8});
    // The habitat was stamped while it was still the player's. What counts is the owner at the
    // time of the call, not the stamp.
    enemy.set("owner", "enemy");
    Dict mirror = m->add_building("habitat", {30, 30});
    // A net_key marks a building mirrored from another team. It rules the habitat out even though
    // no owner is set.
    mirror.set("net_key", "b:7");
    m->add_building("house", {12, 12});

    // Without an own centre the list holds the one name "outpost" and is not empty, so its first
    // entry can still be read.
    EXPECT_EQ(colony_accounts::affiliations(*m), std::vector<std::string>{"outpost"});
    EXPECT_EQ(colony_accounts::nearest(*m, {8, 8}), "outpost");
}

TEST(ColonyAccounts, NearestKeepsTheEarlierCenterOnATie) {
    auto m = blank();
    // The later centre has the smaller id: list order decides, not ids.
    Dict east = m->add_building("habitat", {28, 8});
    Dict west = m->add_building("habitat", {8, 8});
    m->buildings = Array{west, east};
    // Both centres are 10 cells away from x = 18, so the first in the list wins. At 18.5 the
    // distances are 10.5 and 9.5, and the nearer one wins although it comes second.
    EXPECT_EQ(colony_accounts::nearest(*m, {18, 8}), get_string(west, "colony_id", ""));
    EXPECT_EQ(colony_accounts::nearest(*m, {18.5, 8}), get_string(east, "colony_id", ""));

    // The same point with the list reversed gives the other centre, which shows that neither the
    // position nor the id breaks the tie.
    m->buildings = Array{east, west};
    EXPECT_EQ(colony_accounts::nearest(*m, {18, 8}), get_string(east, "colony_id", ""));
}

TEST(ColonyAccounts, WorldWithoutCenterKeepsTheWholeStockInTheOutpost) {
    auto m = blank();
    Dict farm = m->add_building("farm", {20, 20});
    Dict worker = m->add_person("worker", {22, 22});
    EXPECT_EQ(home(farm), "outpost");
    EXPECT_EQ(home(worker), "outpost");

    const Dict stock = stock_with({{"iron", 100.0}, {"food", 7.5}});
    // No account exists yet, so this first call creates them. With the outpost as the sole entry
    // there is nothing to divide.
    colony_accounts::ensure(*m, stock);
    EXPECT_EQ(account_order(*m), std::vector<std::string>{"outpost"});
    EXPECT_DOUBLE_EQ(amount(*m, "outpost", "iron"), 100.0);
    EXPECT_DOUBLE_EQ(amount(*m, "outpost", "food"), 7.5);
}

TEST(ColonyAccounts, FirstCenterFoldsTheOutpostAndReHomesItsRecords) {
    auto m = blank();
    Dict farm = m->add_building("farm", {20, 20});
    Dict worker = m->add_person("worker", {22, 22});
    Dict placed = m->add_person("pilot", {23, 23});
    placed.set("home_colony", "1:427:55");  // a home from elsewhere stays
    const Dict stock = stock_with({{"iron", 100.0}, {"gold", 4.0}});
    colony_accounts::ensure(*m, stock);

    // A centre that falls to the player counts as soon as it is the player's.
    Dict captured{{"id", 50}, {"kind", "habitat"}, {"x", 60}, {"y", 60}, {"owner", "enemy"}};
    // The list now shares this record with the local handle, so erasing the owner below changes
    // the model as well. The record did not go through add_building and therefore has no colony_id
    // until a pass stamps it.
    m->buildings.push_back(captured);
    colony_accounts::affiliations(*m);
    EXPECT_EQ(home(farm), "outpost");
    // A building without an owner field counts as the player's. Nothing announces the change, so
    // the next pass has to find it by reading the row.
    captured.erase("owner");

    const std::string id = colony_accounts::affiliations(*m).front();
    EXPECT_EQ(id, get_string(captured, "colony_id", ""));
    EXPECT_EQ(home(farm), id);
    EXPECT_EQ(home(worker), id);
    EXPECT_EQ(home(placed), "1:427:55");

    m->account_focus = "outpost";  // the old focus has no account any more
    // Iron has grown by 10 since the last call. The outpost's 100 must pass to the new centre and
    // the gain must join it, which makes 110, and the outpost's account must be gone.
    const Dict grown = stock_with({{"iron", 110.0}, {"gold", 4.0}});
    colony_accounts::ensure(*m, grown);
    EXPECT_EQ(account_order(*m), std::vector<std::string>{id});
    EXPECT_DOUBLE_EQ(amount(*m, id, "iron"), 110.0);
    EXPECT_DOUBLE_EQ(amount(*m, id, "gold"), 4.0);
}

// Members are initialised in the order written: the model first, then the two habitats, then the
// identities read from them. That makes a the first centre in the list, the one used when the
// focus has no account. The centres lie far apart, so it is clear which one is nearest.
struct TwoCenters {
    std::unique_ptr<colony_model> m = blank();
    Dict a = m->add_building("habitat", {8, 8});
    Dict b = m->add_building("habitat", {80, 80});
    std::string ida = get_string(a, "colony_id", "");
    std::string idb = get_string(b, "colony_id", "");
};

TEST(ColonyAccounts, FirstEnsureSplitsTheStockEqually) {
    TwoCenters w;
    const Dict stock = stock_with({{"iron", 100.0}, {"food", 3.0}});
    // Two centres get 50 iron and 1.5 food each: amounts are not rounded to whole units. Resources
    // absent from the stock still get an entry, at zero.
    colony_accounts::ensure(*w.m, stock);
    EXPECT_EQ(account_order(*w.m), (std::vector<std::string>{w.ida, w.idb}));
    for (const std::string& id : {w.ida, w.idb}) {
        EXPECT_DOUBLE_EQ(amount(*w.m, id, "iron"), 50.0);
        EXPECT_DOUBLE_EQ(amount(*w.m, id, "food"), 1.5);
        EXPECT_DOUBLE_EQ(amount(*w.m, id, "uranium"), 0.0);
    }
}

TEST(ColonyAccounts, GainsGoToTheFocusWhateverProducedThem) {
    TwoCenters w;
    colony_accounts::ensure(*w.m, stock_with({{"food", 20.0}}));
    Dict farm = w.m->add_building("farm", {82, 82});
    // The farm stands at (82, 82), beside the second centre, so that is the home it was given and
    // the focus it passes on.
    colony_accounts::focus(*w.m, farm);
    EXPECT_EQ(w.m->account_focus, w.idb);

    // The first call gave each account 10 food. Now the stock is 12 higher, and the whole gain
    // goes to the focus: 22 there, while the other stays at 10.
    colony_accounts::ensure(*w.m, stock_with({{"food", 32.0}}));
    EXPECT_DOUBLE_EQ(amount(*w.m, w.ida, "food"), 10.0);
    EXPECT_DOUBLE_EQ(amount(*w.m, w.idb, "food"), 22.0);
}

TEST(ColonyAccounts, FocusWithoutAccountFallsBackToTheFirstCenter) {
    // None of these names an account in this world, so the focus has to be replaced by the first
    // centre.
    for (const std::string focus : {"", "outpost", "0:0:404"}) {
        TwoCenters w;
        colony_accounts::ensure(*w.m, stock_with({{"food", 20.0}}));
        w.m->account_focus = focus;
        // The gain of 6 lands on the first centre, 10 + 6 = 16. No account may appear for the
        // unusable focus, hence the check that there are still two.
        colony_accounts::ensure(*w.m, stock_with({{"food", 26.0}}));
        EXPECT_DOUBLE_EQ(amount(*w.m, w.ida, "food"), 16.0) << focus;
        EXPECT_DOUBLE_EQ(amount(*w.m, w.idb, "food"), 10.0) << focus;
        EXPECT_EQ(account_order(*w.m).size(), 2U) << focus;
    }
}

TEST(ColonyAccounts, LossesComeFromTheFocusThenTheOthersInAccountOrder) {
    TwoCenters w;
    // An account whose centre is gone stays, counts and pays; it was created first.
    w.m->colony_accounts.set("2:427:999", stock_with({{"iron", 5.0}}));
    w.m->colony_accounts.set(Key::runtime(w.ida), stock_with({{"iron", 40.0}}));
    w.m->colony_accounts.set(Key::runtime(w.idb), stock_with({{"iron", 20.0}}));
    w.m->account_focus = w.idb;

    // The accounts hold 5 + 40 + 20 = 65 iron against a stock of 35, so 30 must be paid. The focus
    // gives its 20, then the others follow in creation order: the one without a centre gives 5,
    // and the first centre gives the last 5 and keeps 35.
    Dict stock = stock_with({{"iron", 35.0}});
    colony_accounts::ensure(*w.m, stock);
    EXPECT_DOUBLE_EQ(amount(*w.m, w.idb, "iron"), 0.0);
    EXPECT_DOUBLE_EQ(amount(*w.m, "2:427:999", "iron"), 0.0);
    EXPECT_DOUBLE_EQ(amount(*w.m, w.ida, "iron"), 35.0);
    // An account that has been emptied stays in its place in the order.
    EXPECT_EQ(account_order(*w.m), (std::vector<std::string>{"2:427:999", w.ida, w.idb}));
    expect_totals_match(*w.m, stock);

    // A remainder within the tolerance is not chased through the other accounts.
    stock.set("iron", 35.0 - 0.0000005);
    // The focus holds no iron and cannot pay the 0.0000005, and the first centre must not be
    // charged for it.
    colony_accounts::ensure(*w.m, stock);
    EXPECT_DOUBLE_EQ(amount(*w.m, w.ida, "iron"), 35.0);
}

// A reconciliation that found nothing to do is not repeated while its inputs stay; each
// change below must be reconciled again, exactly as a model that never skipped one would be.
TEST(ColonyAccounts, ReconcilingAgainFollowsEveryChangeOfItsInputs) {
    // A change gets the world and the stock, since either of them can make an earlier
    // reconciliation out of date.
    struct Case {
        const char* what;
        std::function<void(TwoCenters&, Dict&)> change;
    };
    const std::vector<Case> cases = {
        {"the stock changed in place", [](TwoCenters&, Dict& stock) { stock.set("iron", 61.0); }},
        {"another stock",
         [](TwoCenters&, Dict& stock) {
             // Assigning through the reference puts a different object in place of the old one,
             // while the case above alters a field of the same object.
             stock = stock_with({{"iron", 7.0}});
         }},
        {"an account changed in place",
         [](TwoCenters& w, Dict&) {
             // The write goes through the shared handle and leaves the outer map alone. Noticing
             // it takes a look at the accounts themselves, not just at the map that holds them.
             Dict a = account(*w.m, w.ida);
             a.set("iron", 90.0);
         }},
        {"an account replaced",
         [](TwoCenters& w, Dict&) {
             // Each account held 30 iron and 2.5 food before. With this replacement the accounts
             // have 30 iron too little and 1.5 food too much, so the pass has to add and remove at
             // once.
             w.m->colony_accounts.set(Key::runtime(w.idb), stock_with({{"food", 4.0}}));
         }},
        {"an account removed",
         [](TwoCenters& w, Dict&) { w.m->colony_accounts.erase(Key::runtime(w.idb)); }},
        {"the accounts replaced",
         [](TwoCenters& w, Dict&) {
             // The new map has no account for the second centre and holds gold that the stock
             // lacks, while iron and food are missing altogether.
             w.m->colony_accounts = Dict{{Key::runtime(w.ida), stock_with({{"gold", 3.0}})}};
         }},
        {"the focus moved", [](TwoCenters& w, Dict&) { w.m->account_focus = w.idb; }},
        {"a third colony founded",
         [](TwoCenters& w, Dict&) {
             // Neither the stock nor the accounts change here. The sign that work is due is the
             // new habitat in the building list.
             w.m->add_building("habitat", {120, 10});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoCenters w;
        Dict stock = stock_with({{"iron", 60.0}, {"food", 5.0}});
        colony_accounts::ensure(*w.m, stock);
        // Nothing to do: the next pass may skip.
        colony_accounts::ensure(*w.m, stock);
        c.change(w, stock);
        colony_accounts::ensure(*w.m, stock);
        expect_totals_match(*w.m, stock);

        // The same state reconciled without anything remembered.
        const Dict done = w.m->colony_accounts.duplicate_deep();
        // Two deep copies are needed: one keeps the expected result apart from the model, the
        // other gives the model accounts that share nothing with it. With the marks reset, ensure
        // has to do a full pass. If that pass changes anything, the earlier one left out work it
        // should have done.
        w.m->colony_accounts = done.duplicate_deep();
        w.m->account_marks.reset();
        colony_accounts::ensure(*w.m, stock);
        EXPECT_EQ(w.m->colony_accounts, done);
    }
}

// A remainder within the tolerance is charged to the focus alone, so a pass with nothing to
// do may still have something to do once the focus, or the first centre it falls back to,
// is another account.
TEST(ColonyAccounts, ARemainderFollowsTheFocusAfterAPassWithNothingToDo) {
    struct Case {
        const char* what;
        std::function<void(TwoCenters&)> change;
    };
    const std::vector<Case> cases = {
        {"the focus moved", [](TwoCenters& w) { w.m->account_focus = w.idb; }},
        {"the centres listed the other way round",
         [](TwoCenters& w) {
             // The row is held in a value before it is erased, then appended, so the second centre
             // becomes the first one.
             Value first = w.m->buildings[0];
             w.m->buildings.erase(0);
             w.m->buildings.push_back(first);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoCenters w;
        // The first centre is charged by default but has no iron, while the second holds all 5.
        // The stock is 0.0000005 lower, which the first cannot pay and which is too little to be
        // sought from the second.
        w.m->colony_accounts.set(Key::runtime(w.ida), stock_with({}));
        w.m->colony_accounts.set(Key::runtime(w.idb), stock_with({{"iron", 5.0}}));
        const Dict stock = stock_with({{"iron", 5.0 - 0.0000005}});
        colony_accounts::ensure(*w.m, stock);
        // Makes sure that the remainder is still open before the change. Otherwise the final check
        // could pass without the change having had any effect.
        ASSERT_DOUBLE_EQ(amount(*w.m, w.idb, "iron"), 5.0);
        c.change(w);
        // Stock and accounts are as before, yet the second account is now the one to charge and
        // pays the remainder out of its 5.
        colony_accounts::ensure(*w.m, stock);
        EXPECT_DOUBLE_EQ(amount(*w.m, w.idb, "iron"), 5.0 - 0.0000005);
    }
}

TEST(ColonyAccounts, AccountsFromOldSavesAreReadAsZeroAndCompleted) {
    TwoCenters w;
    // A save may leave out amounts, hold whole numbers or a value that is no account at all.
    w.m->colony_accounts.set(Key::runtime(w.ida), Dict{{"gold", 2}});
    // A text stands where an account should be. totals must read it as nothing, and ensure must
    // put a complete account in its place.
    w.m->colony_accounts.set(Key::runtime(w.idb), "broken");
    // totals runs before ensure has completed anything, so it meets the raw forms: the whole
    // number 2 reads as 2.0 and the absent water as 0.
    const Dict t = colony_accounts::totals(*w.m);
    EXPECT_DOUBLE_EQ(get_float(t, "gold", 0.0), 2.0);
    EXPECT_DOUBLE_EQ(get_float(t, "water", -1.0), 0.0);

    w.m->account_focus = w.idb;
    // Gold drops from 2 to 1, and since the focus has none, the first account pays. Stone rises
    // from 0 to 3, and that gain goes to the focus.
    const Dict stock = stock_with({{"gold", 1.0}, {"stone", 3.0}});
    colony_accounts::ensure(*w.m, stock);
    for (const std::string& id : {w.ida, w.idb}) {
        for (std::string_view r : RESOURCES)
            EXPECT_TRUE(account(*w.m, id).has(Key(r))) << id << " " << r;
    }
    EXPECT_DOUBLE_EQ(amount(*w.m, w.ida, "gold"), 1.0);
    EXPECT_DOUBLE_EQ(amount(*w.m, w.idb, "stone"), 3.0);
    expect_totals_match(*w.m, stock);
}

TEST(ColonyAccounts, FocusTakesTheHomeOfTheSelectedRecord) {
    TwoCenters w;
    Dict worker = w.m->add_person("worker", {79, 79});
    colony_accounts::focus(*w.m, worker);
    EXPECT_EQ(w.m->account_focus, w.idb);

    // An empty record leaves the focus as it was, unlike the village below, which is a record
    // without a home and sends the focus to the outpost.
    colony_accounts::focus(*w.m, Dict{});
    EXPECT_EQ(w.m->account_focus, w.idb);

    // A neutral village is never stamped.
    colony_accounts::focus(*w.m, w.m->natives.get_village(1));
    EXPECT_EQ(w.m->account_focus, "outpost");

    // A record not yet in the lists: the stamping pass runs first, then its home is read.
    Dict loose{{"x", 9.0}, {"y", 9.0}, {"home_colony", w.ida}};
    colony_accounts::focus(*w.m, loose);
    EXPECT_EQ(w.m->account_focus, w.ida);
}

// Two centres, village 1 at (22, 8) joined and village 2 at (46, 29) conquered.
struct Allied {
    std::unique_ptr<colony_model> m = blank();
    Dict a = m->add_building("habitat", {8, 8});
    Dict b = m->add_building("habitat", {50, 30});
    std::string ida = get_string(a, "colony_id", "");
    std::string idb = get_string(b, "colony_id", "");
    Dict v1 = m->natives.get_village(1);
    Dict v2 = m->natives.get_village(2);

    // The status is set after the centres were built and no pass follows, so neither village has a
    // home yet when a test begins.
    Allied() {
        v1.set("status", "joined");
        v2.set("status", "conquered");
    }
    // The id and home given by add_person are overwritten, so a test decides which native has the
    // smallest id and where it lives. All natives stand on the same spot, so their positions
    // cannot influence a result.
    Dict native(std::int64_t id, std::int64_t village, const std::string& at) {
        Dict p = m->add_person("native", {30, 30});
        p.set("id", id);
        p.set("origin_village", village);
        p.set("home_colony", at);
        return p;
    }
};

TEST(ColonyAccounts, VillageHomeKeepsAValidHomeElseAsksItsNativesElseTheNearest) {
    Allied w;
    // No native: the nearest centre to the village.
    EXPECT_EQ(colony_accounts::village_home(*w.m, w.v1), w.ida);
    // village_home also stores its answer in the village and does not merely return it.
    EXPECT_EQ(home(w.v1), w.ida);

    // Natives with valid homes: the smallest id decides, not list order nor distance.
    w.native(900, 2, w.idb);
    w.native(800, 2, w.ida);
    w.native(700, 2, "2:427:999");  // no such centre
    w.native(750, 1, w.idb);        // another village
    // "gone" names no centre, so the natives are asked. Native 700 points to no centre either and
    // 750 belongs to village 1, which leaves 800 and 900. The smaller id, 800, decides for the
    // first centre, although the second lies only a few cells from the village.
    w.v2.set("home_colony", "gone");
    // The order becomes 750, 900, 800, 700, which puts the deciding native neither first nor last.
    w.m->people = Array{w.m->people.at(3), w.m->people.at(0), w.m->people.at(1), w.m->people.at(2)};
    EXPECT_EQ(colony_accounts::village_home(*w.m, w.v2), w.ida);

    // A valid home stays, whatever the natives say.
    w.v2.set("home_colony", w.idb);
    EXPECT_EQ(colony_accounts::village_home(*w.m, w.v2), w.idb);

    // Without any own centre the nearest is the outpost.
    w.a.set("owner", "enemy");
    // The stored home was valid a moment ago. Now it is not, and the natives' homes no longer name
    // an own centre either, so both earlier steps yield nothing.
    w.b.set("owner", "enemy");
    EXPECT_EQ(colony_accounts::village_home(*w.m, w.v2), "outpost");
}

TEST(ColonyAccounts, AffiliationsStampAlliedVillagesOnly) {
    Allied w;
    Dict neutral = w.m->natives.get_village(2);
    // This is the same record that the fixture marked as conquered, so the change takes the
    // village out of the alliance before any pass has stamped it.
    neutral.set("status", "neutral");
    colony_accounts::affiliations(*w.m);
    EXPECT_EQ(home(w.v1), w.ida);
    EXPECT_FALSE(has(neutral, "home_colony"));
}

struct NativeCase {
    const char* name;
    const char* held;  // what the old home's account still holds; "" nothing, nullptr no account
    bool aboard;
    const char* job;
    bool moves;
};

// Food, water or oxygen left in the old home keeps a native there, but iron does not. Being aboard
// or at work keeps it there too. Either way native_home_revision becomes 1, which closes the
// question for good.
TEST(ColonyAccounts, NativesMoveToTheirVillageColonyOnceAndOnlyFromAnEmptyHome) {
    const NativeCase cases[] = {
        {"empty home, idle", "", false, "idle", true},
        {"empty home, walking", "", false, "move", true},
        {"home without account", nullptr, false, "idle", true},
        {"home still has food", "food", false, "idle", false},
        {"home still has water", "water", false, "idle", false},
        {"home still has oxygen", "oxygen", false, "idle", false},
        {"home has only iron", "iron", false, "idle", true},
        {"aboard a ship", "", true, "idle", false},
        {"at work", "", false, "work", false},
    };
    for (const NativeCase& c : cases) {
        Allied w;
        // With its home fixed beforehand, the village does not derive one from this very native,
        // whose old home is the first centre.
        w.v2.set("home_colony", w.idb);
        const std::string old_home = c.held ? w.ida : std::string("2:427:999");
        Dict n = w.native(500, 2, old_home);
        n.set("aboard", c.aboard);
        n.set("job", c.job);
        Dict stock = stock_with({{"stone", 9.0}});
        Dict held = stock_with({});
        // The pointer is tested before its first character is read, since it may be null. The
        // amount goes into the account and the stock alike, so the accounts already add up and
        // ensure has nothing to move that could blur the native's decision.
        if (c.held && *c.held) {
            held.set(Key::runtime(c.held), 3.0);
            stock.set(Key::runtime(c.held), 3.0);
        }
        w.m->colony_accounts.set(Key::runtime(w.ida), held);
        w.m->colony_accounts.set(Key::runtime(w.idb), stock_with({{"stone", 9.0}}));
        colony_accounts::ensure(*w.m, stock);
        EXPECT_EQ(home(n), c.moves ? w.idb : old_home) << c.name;
        EXPECT_EQ(get_int(n, "native_home_revision", 0), 1) << c.name;

        // Settled for good: an empty home later changes nothing.
        w.m->colony_accounts.set(Key::runtime(w.ida), stock_with({}));
        // Everything that could have held the native back is now removed. One that stayed earlier
        // must still stay, because its decision has already been recorded.
        n.set("aboard", false);
        n.set("job", "idle");
        colony_accounts::ensure(*w.m, stock_with({{"stone", 9.0}}));
        EXPECT_EQ(home(n), c.moves ? w.idb : old_home) << c.name;
    }
}

// The passes skip rows that needed nothing last time and are unchanged since: whatever
// changed on a row in between, or took its place, is read again.
TEST(ColonyAccounts, RowsChangedSinceTheLastPassAreReadAgain) {
    Allied w;
    Dict farm = w.m->add_building("farm", {12, 12});
    Dict worker = w.m->add_person("worker", {10, 10});
    Dict n = w.native(500, 2, "2:427:999");
    w.v2.set("home_colony", w.idb);
    const Dict stock = stock_with({{"stone", 9.0}});
    colony_accounts::ensure(*w.m, stock);
    // Shows that the first pass settled these rows, so the cases below start from rows that a pass
    // may skip.
    ASSERT_EQ(home(farm), w.ida);
    ASSERT_EQ(home(n), w.idb);

    // The functions capture the local records by reference and the cases run one after another in
    // the same world, so each begins with what the previous ones left behind.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"a building's home removed", [&] { farm.erase("home_colony"); },
         [&] { EXPECT_EQ(home(farm), w.ida); }},
        {"a person's home made no text", [&] { worker.set("home_colony", 3); },
         [&] { EXPECT_EQ(home(worker), w.ida); }},
        {"a building that became a centre of the player's",
         [&] {
             farm.set("kind", "habitat");
             farm.set("x", 90);
             farm.set("y", 90);
         },
         [&] {
             // The farm was added after both centres, so its new identity is expected at the end
             // of the list.
             EXPECT_EQ(colony_accounts::affiliations(*w.m).back(),
                       get_string(farm, "colony_id", "<none>"));
         }},
        {"another person in the same place of the list",
         [&] {
             Dict stranger{{"id", 900}, {"role", "worker"}, {"x", 11.0}, {"y", 11.0}};
             // same asks whether two handles share one object, so just this slot is exchanged
             // while the length and order of the list stay as they were. The local handle is then
             // pointed at the stranger, because the check must read the new record.
             for (Value& v : w.m->people)
                 if (v.as_dict().same(worker)) v = stranger;
             worker = stranger;
         },
         [&] { EXPECT_EQ(home(worker), w.ida); }},
        {"a native whose move was undone",
         [&] {
             // Both fields have to be put back. At revision 0 the native counts as undecided, and
             // as its old home has no account, it moves again.
             n.set("native_home_revision", 0);
             n.set("home_colony", "2:427:999");
         },
         [&] { EXPECT_EQ(home(n), w.idb); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        colony_accounts::ensure(*w.m, stock);
        c.check();
    }
}

// A centre's identity is kept while its row stands still; a change of the row is seen.
TEST(ColonyAccounts, CentresChangedSinceTheLastPassAreReadAgain) {
    struct Case {
        const char* what;
        std::function<void(TwoCenters&)> change;
        std::vector<std::string> (*expected)(const TwoCenters&);
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](TwoCenters&) {},
         [](const TwoCenters& w) {
             return std::vector<std::string>{w.ida, w.idb};
         }},
        {"another identity", [](TwoCenters& w) { w.a.set("colony_id", "2:427:77"); },
         [](const TwoCenters& w) {
             // The identities in the fixture are copies of the text taken at construction, so the
             // changed centre's new identity has to be spelled out here.
             return std::vector<std::string>{"2:427:77", w.idb};
         }},
        {"taken over", [](TwoCenters& w) { w.b.set("owner", "enemy"); },
         [](const TwoCenters& w) { return std::vector<std::string>{w.ida}; }},
        {"mirrored from another team", [](TwoCenters& w) { w.a.set("net_key", "x"); },
         [](const TwoCenters& w) { return std::vector<std::string>{w.idb}; }},
        {"replaced in its place by a house",
         [](TwoCenters& w) {
             // The copy keeps the id, position and colony_id of the centre, so its kind alone
             // shows that the first slot no longer holds one.
             Dict house = w.a.duplicate();
             house.set("kind", "house");
             w.m->buildings[0] = house;
         },
         [](const TwoCenters& w) { return std::vector<std::string>{w.idb}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoCenters w;
        // The first pass gives the model something to remember. Without it, the change would be
        // met on a first reading and would prove nothing about rows read again.
        ASSERT_EQ(colony_accounts::affiliations(*w.m), (std::vector<std::string>{w.ida, w.idb}));
        c.change(w);
        const std::vector<std::string> keys = colony_accounts::affiliations(*w.m);
        EXPECT_EQ(keys, c.expected(w));
        EXPECT_EQ(home(w.b), w.idb);
    }
}

TEST(ColonyAccounts, NativesOfOtherVillagesWaitUntilTheirVillageIsAllied) {
    Allied w;
    Dict village = w.v2;
    village.set("status", "hostile");
    village.set("home_colony", w.idb);
    Dict n = w.native(500, 2, w.ida);
    Dict lost = w.native(501, 7, "nowhere");  // no such village
    colony_accounts::ensure(*w.m, stock_with({}));
    // While the village is hostile no revision is written, so the decision stays open and is not
    // recorded as a refusal.
    EXPECT_FALSE(has(n, "native_home_revision"));
    EXPECT_FALSE(has(lost, "native_home_revision"));
    EXPECT_EQ(home(n), w.ida);

    village.set("status", "joined");
    // The village is now allied and the native's old home holds nothing, so it moves. The native
    // of village 7 keeps even a home that names no colony.
    colony_accounts::ensure(*w.m, stock_with({}));
    EXPECT_EQ(home(n), w.idb);
    EXPECT_EQ(home(lost), "nowhere");
}

TEST(ColonyAccounts, NativeTrainingOrdersFollowTheirVillage) {
    Allied w;
    w.v1.set("home_colony", w.idb);
    Dict order{{"role", "native"}, {"village", 1}, {"home_colony", w.ida}};
    // This order does not name a village, so it has to take it from the key "1" under which it is
    // queued.
    Dict by_queue{{"role", "native"}};
    // No home is expected for village 9, and the order must then stay without the field and not
    // receive a default.
    Dict orphan{{"role", "native"}, {"village", 9}};
    w.m->native_training.set("1", Array{order, by_queue});
    w.m->native_training.set("9", Array{orphan});
    colony_accounts::ensure(*w.m, stock_with({}));
    EXPECT_EQ(home(order), w.idb);
    EXPECT_EQ(home(by_queue), w.idb);
    EXPECT_FALSE(has(orphan, "home_colony"));
}

TEST(ColonyAccounts, AccountsSurviveTheSnapshotInCreationOrder) {
    TwoCenters w;
    // As text this key sorts after the two identities, but it is created before them. A snapshot
    // that sorted its keys would therefore fail the order check.
    w.m->colony_accounts.set("z:0:1", stock_with({{"gold", 1.0}}));
    colony_accounts::ensure(*w.m, stock_with({{"iron", 9.0}, {"gold", 1.0}}));
    const std::vector<std::string> before = account_order(*w.m);
    ASSERT_EQ(before, (std::vector<std::string>{"z:0:1", w.ida, w.idb}));

    // The copy starts without faction, seed or villages, so what is checked below can have come
    // only from the restored data.
    auto copy = std::make_unique<colony_model>(test_clock());
    ASSERT_TRUE(copy->restore(w.m->data()));
    EXPECT_EQ(account_order(*copy), before);
    expect_totals_match(*copy, stock_with({{"iron", 9.0}, {"gold", 1.0}}));
}

}  // namespace
}  // namespace vortana
