/*
 * Checks the economy step, which turns buildings, staff and the shared stock into a new stock,
 * along with the tower charging and fuel refining that belong to it. Most tests build a small
 * world, put the staff in place, call tick with a fuel sector and compare the stock with sums
 * worked out from rates per second. The order inside a step shows in the expected values: accounts
 * are reconciled, production and consumption run, towers charge, fuel is refined, and accounts are
 * reconciled again. Shortages lower labor_efficiency, which the step leaves on the model. The last
 * tests call the fuel sums directly, without a world.
 */
#include "simulation/colony_economy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/resources.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// An open map without people, villages or deposits.
std::unique_ptr<colony_model> empty_world() {
    return std::make_unique<colony_model>(test_clock());
}

// All resources start at the same amount, and the listed ones then overwrite it, so a test names
// just those that matter to it.
Dict stock_with(double each, std::initializer_list<std::pair<std::string_view, double>> amounts) {
    Dict s = make_stock(each);
    for (const auto& [k, v] : amounts)
        s.set(Key(k), v);
    return s;
}

// A missing resource reads -1, so it cannot pass for an expected zero.
double amount(const Dict& stock, std::string_view r) {
    return get_float(stock, Key(r), -1.0);
}

// Puts everybody who has a workplace to work beside it (one cell and a half east of the anchor,
// clear of its footprint), undoing the re-planning of the latest building's grid rebuild.
void settle(colony_model& m) {
    for (Value& v : m.people) {
        // The pointer leads to the stored record, so the writes below reach the model's own
        // people.
        Dict& p = *v.dict_ptr();
        const Dict b = m.get_building(get_int(p, "target", -1));
        // For a target that names no building the lookup gives an empty record, and that person is
        // left alone.
        if (b.empty()) continue;
        p.set("x", get_float(b, "x", 0.0) + 1.5);
        p.set("y", get_float(b, "y", 0.0));
        p.set("job", "work");
        // The path is cleared along with the job, so nobody still has a route to walk from the
        // re-planning.
        p.set("path", Array{});
    }
}

// A finished building with its full staff at work. Add unstaffed buildings first.
Dict staffed(colony_model& m, std::string_view kind, Cell c, std::int64_t level = 1) {
    Dict b = m.add_building(kind, c, true, level);
    // Role and head count come from the model, so the staff fits the kind and level. An oxygen
    // plant of level 3, for example, gets six workers.
    const std::string role = m.required_role(b);
    const std::int64_t needed = m.required_staff(b);
    for (std::int64_t i = 0; i < needed; ++i) {
        Dict p = m.add_person(role, {100.0, 100.0});
        p.set("target", get_int(b, "id", -1));
    }
    // This covers everybody and not just the new staff, because adding a building can send the
    // staff of earlier ones off again. A bare add_building has no such step after it, which is why
    // unstaffed buildings have to come first.
    settle(m);
    return b;
}

// Idle people far from every building, who only eat, drink and breathe.
void crowd(colony_model& m, int n) {
    // People stand in rows of ten. The whole-number division gives a row one y: person 0 is at
    // (100, 110) and person 12 at (102, 111).
    for (int i = 0; i < n; ++i)
        m.add_person("worker", {100.0 + i % 10, 110.0 + i / 10});
}

// Remembers what the economy asked and answers with a fixed split.
class RecordingSector : public FuelSector {
  public:
    FuelSplit fuel_production(int index_, double available_uranium_, double active_level_,
                              double surface_stock_, double dt_,
                              double surface_capacity_) override {
        // Each call overwrites the arguments of the one before, so the count has to be checked as
        // well to know that the values belong to a single call.
        ++calls;
        index = index_;
        available_uranium = available_uranium_;
        active_level = active_level_;
        surface_stock = surface_stock_;
        dt = dt_;
        surface_capacity = surface_capacity_;
        return answer;
    }

    FuelSplit answer;
    int calls = 0;
    // These start values differ from what the tests expect, so a call that never happened cannot
    // look like a correct one.
    int index = -99;
    double available_uranium = -1, active_level = -1, surface_stock = -1, dt = -1,
           surface_capacity = -1;
};

// ---- The production table and the power factor ----

TEST(ColonyEconomy, RatesAndTheFifthPowerWithoutUranium) {
    struct Case {
        double uranium;
        double power;
    };
    for (const Case c : {Case{500.0, 1.0}, Case{0.0, 0.2}}) {
        SCOPED_TRACE(c.uranium);
        auto m = empty_world();
        const char* kinds[] = {"iron_mine",   "quarry",       "gold_mine", "uranium_mine",
                               "water_plant", "oxygen_plant", "farm",      "ranch"};
        int x = 20;
        for (const char* kind : kinds) {
            staffed(*m, kind, {x, 20});
            x += 10;
        }
        const double n = static_cast<double>(m->people.size());
        // Six kinds employ two workers and two employ three, which makes 18 people who eat, drink
        // and breathe in the sums below.
        ASSERT_EQ(n, 6 * 2 + 2 * 3);
        // Five machines at 0.012 and the oxygen plant at 0.016; farms and ranches draw nothing.
        const double draw = 0.035 + 5 * 0.012 + 0.016;
        // The model reports the machines' share, 0.076, without the base of 0.035, which is added
        // on both sides. The whole draw is 0.111 uranium per second.
        ASSERT_NEAR(m->extra_energy_demand() + 0.035, draw, 1e-12);

        Dict stock = stock_with(1000.0, {{"uranium", c.uranium}});
        surface_only_fuel home;
        const double dt = 2.0;
        colony_economy::tick(*m, stock, home, -1, dt);

        // Power depends on the uranium held when the step begins. In the second case the mine
        // delivers some during the step, yet the step still runs at a fifth.
        const double p = c.power;
        // The oxygen plant turns water into 2.5 times as much oxygen. At full power 0.24 water
        // becomes 0.6 oxygen in two seconds, at a fifth 0.048 becomes 0.12.
        const double converted = 0.12 * p * dt;
        EXPECT_NEAR(amount(stock, "iron"), 1000.0 + 0.65 * p * dt, 1e-9);
        EXPECT_NEAR(amount(stock, "stone"), 1000.0 + 0.55 * p * dt, 1e-9);
        EXPECT_NEAR(amount(stock, "gold"), 1000.0 + 0.22 * p * dt, 1e-9);
        // The uranium mine keeps its pace; only the draw falls to a fifth.
        EXPECT_NEAR(amount(stock, "uranium"), c.uranium + (0.12 - draw * p) * dt, 1e-9);
        // Three parts meet here: the plant's output, which depends on power, the drinking, which
        // does not, and the water turned into oxygen. At full power that is (0.6 - 0.072) × 2 -
        // 0.24, a gain of 0.816.
        EXPECT_NEAR(amount(stock, "water"), 1000.0 + (0.6 * p - 0.004 * n) * dt - converted, 1e-9);
        // Power is absent from this sum because farms and ranches need none. Both cases gain (1.0
        // - 0.144) × 2 = 1.712 food.
        EXPECT_NEAR(amount(stock, "food"), 1000.0 + (0.55 + 0.45 - 0.008 * n) * dt, 1e-9);
        EXPECT_NEAR(amount(stock, "oxygen"), 1000.0 - 0.003 * n * dt + 2.5 * converted, 1e-9);
        EXPECT_NEAR(amount(stock, "fuel"), 1000.0, 1e-12);
        EXPECT_DOUBLE_EQ(m->labor_efficiency, 1.0);
    }
}

TEST(ColonyEconomy, PopulationLeavesOutRobotsTheDeadAndThoseAboard) {
    auto m = empty_world();
    for (std::string_view role : {"worker", "robot", "soldier", "elite", "pilot"})
        m->add_person(role, {50.0, 50.0});
    Dict aboard = m->add_person("pilot", {52.0, 50.0});
    aboard.set("aboard", true);
    Dict dead = m->add_person("worker", {54.0, 50.0});
    dead.set("hp", 0.0);
    Dict ghost = m->add_person("worker", {56.0, 50.0});
    ghost.erase("hp");  // no hit points: alive
    // Four of the five roles count, all but the robot, and the person without hit points makes
    // five. The one aboard and the dead one are left out.
    EXPECT_DOUBLE_EQ(colony_economy::population(*m), 5.0);

    Dict stock = make_stock(100.0);
    surface_only_fuel home;
    colony_economy::tick(*m, stock, home, -1, 10.0);
    EXPECT_NEAR(amount(stock, "food"), 100.0 - 0.008 * 5 * 10, 1e-9);
    EXPECT_NEAR(amount(stock, "water"), 100.0 - 0.004 * 5 * 10, 1e-9);
    EXPECT_NEAR(amount(stock, "oxygen"), 100.0 - 0.003 * 5 * 10, 1e-9);
}

// ---- Oxygen from water ----

TEST(ColonyEconomy, OxygenPlantsNeedAnOwnWaterPlant) {
    auto m = empty_world();
    Dict enemy = m->add_building("water_plant", {40, 20});
    enemy.set("owner", "enemy");
    m->add_building("water_plant", {60, 20}, false);  // a site
    Dict ruin = m->add_building("water_plant", {80, 20});
    ruin.set("hp", 0.0);
    staffed(*m, "oxygen_plant", {20, 20});
    // None of the three plants counts: one is the enemy's, one is unfinished and one has no hit
    // points left. The oxygen plant is fully staffed, so staff cannot be what stops it.
    ASSERT_EQ(m->max_level("water_plant"), 0);

    Dict stock = make_stock(100.0);
    surface_only_fuel home;
    colony_economy::tick(*m, stock, home, -1, 1.0);
    // Just the drinking of the two workers is missing. Had the plant run, another 0.12 water would
    // be gone.
    EXPECT_NEAR(amount(stock, "water"), 100.0 - 0.004 * 2, 1e-9);
    EXPECT_NEAR(amount(stock, "oxygen"), 100.0 - 0.003 * 2, 1e-9);
}

TEST(ColonyEconomy, OxygenPlantsTakeNoMoreWaterThanIsLeft) {
    auto m = empty_world();
    m->add_building("water_plant", {40, 20});  // unstaffed: no water of its own
    staffed(*m, "oxygen_plant", {20, 20}, 3);  // six workers, 0.36 water per second wanted
    const double n = 6.0;
    ASSERT_EQ(static_cast<double>(m->people.size()), n);

    Dict stock = make_stock(100.0);
    stock.set("water", 0.05);
    surface_only_fuel home;
    colony_economy::tick(*m, stock, home, -1, 1.0);
    // Drinking comes before conversion: 0.05 - 6 × 0.004 leaves 0.026 water. That is less than the
    // 0.36 wanted, so all of it is used and yields 0.065 oxygen.
    const double left = 0.05 - 0.004 * n;
    EXPECT_DOUBLE_EQ(amount(stock, "water"), 0.0);
    EXPECT_NEAR(amount(stock, "oxygen"), 100.0 - 0.003 * n + 2.5 * left, 1e-12);
    // Water ran dry in the step: the next step works at 0.65.
    EXPECT_DOUBLE_EQ(m->labor_efficiency, 0.65);
}

// ---- Labour ----

TEST(ColonyEconomy, ShortagesSetTheLabourOfTheNextStep) {
    struct Case {
        double food, water, oxygen;
        double labour;
    };
    // Each of food, water and oxygen that stands at zero or below costs a factor of 0.65, and the
    // factors multiply: two shortages give 0.4225, three about 0.2746. Nobody lives here, so the
    // starting amounts alone decide.
    const Case cases[] = {
        {10, 10, 10, 1.0},
        {0, 10, 10, 0.65},
        {10, -1, 10, 0.65},
        {0, 0, 10, 0.65 * 0.65},
        {0, 0, 0, 0.65 * 0.65 * 0.65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.food << " " << c.water << " " << c.oxygen);
        auto m = empty_world();
        Dict stock = stock_with(10.0, {{"food", c.food}, {"water", c.water}, {"oxygen", c.oxygen}});
        surface_only_fuel home;
        colony_economy::tick(*m, stock, home, -1, 0.5);
        EXPECT_NEAR(m->labor_efficiency, c.labour, 1e-12);
    }
}

TEST(ColonyEconomy, HungerSlowsTheFarmsOfTheSameStepAndFoodStaysAtZero) {
    auto m = empty_world();
    staffed(*m, "farm", {20, 20});
    crowd(*m, 47);              // 50 mouths: 0.4 food per second
    m->labor_efficiency = 1.0;  // left over from better days
    // At full labour the farm's 0.55 would outgrow the 0.4 eaten; at 0.65 it does not.
    Dict stock = make_stock(100.0);
    stock.set("food", 0.0);
    surface_only_fuel home;
    // The farm makes 0.55 × 0.65 = 0.3575 food per second against 0.4 eaten, so the stock is held
    // at zero. Repeating the step shows that it does not swing between hunger and plenty.
    for (int i = 0; i < 3; ++i) {
        colony_economy::tick(*m, stock, home, -1, 1.0);
        EXPECT_DOUBLE_EQ(amount(stock, "food"), 0.0);
        EXPECT_DOUBLE_EQ(m->labor_efficiency, 0.65);
    }
}

// ---- Bounds ----

TEST(ColonyEconomy, StocksStayWithinTheLimitAndFuelIsLeftAlone) {
    auto m = empty_world();
    staffed(*m, "iron_mine", {20, 20});
    Dict stock = make_stock(100.0);
    stock.set("iron", 9999.9);    // gains only the last tenth
    stock.set("stone", 12500.0);  // a delivery beyond the limit is cut back
    stock.set("gold", -3.0);      // a damaged save
    stock.set("food", 10000.0);
    stock.set("fuel", 15000.0);  // bounded by the surface capacity only, and not cut back
    surface_only_fuel home;
    // The mine could add 0.65 iron, but the limit of 10000 leaves room for 0.1.
    colony_economy::tick(*m, stock, home, -1, 1.0);
    EXPECT_DOUBLE_EQ(amount(stock, "iron"), 10000.0);
    EXPECT_DOUBLE_EQ(amount(stock, "stone"), 10000.0);
    EXPECT_DOUBLE_EQ(amount(stock, "gold"), 0.0);
    // Food begins exactly at the limit, and what the two miners eat must still be taken off.
    EXPECT_NEAR(amount(stock, "food"), 10000.0 - 0.008 * 2, 1e-9);
    EXPECT_DOUBLE_EQ(amount(stock, "fuel"), 15000.0);
}

TEST(ColonyEconomy, MissingKeysReadZeroAndNotANumberIsDropped) {
    auto m = empty_world();
    staffed(*m, "quarry", {20, 20});
    // One amount is not a number, one is a text and the rest are missing. All of them have to
    // count as zero, because a NaN would spread into each sum it enters.
    Dict stock{{"stone", std::nan("")}, {"food", "lots"}};
    surface_only_fuel home;
    // Starting from zero, the stone left after the step is the quarry's output alone, about
    // 0.0302.
    colony_economy::tick(*m, stock, home, -1, 1.0);
    for (std::string_view r : RESOURCES)
        EXPECT_TRUE(stock.get(Key(r)).is_number()) << r;
    // No uranium, and no food, water or oxygen: a fifth of the power and labour at 0.65³.
    EXPECT_NEAR(amount(stock, "stone"), 0.55 * 0.2 * 0.65 * 0.65 * 0.65, 1e-12);
    EXPECT_DOUBLE_EQ(amount(stock, "food"), 0.0);
    EXPECT_DOUBLE_EQ(amount(stock, "fuel"), 0.0);
    EXPECT_NEAR(m->labor_efficiency, 0.65 * 0.65 * 0.65, 1e-12);
}

TEST(ColonyEconomy, AStepWithoutTimeOnlyReconcilesAndSetsLabour) {
    // NaN and infinity need a test of their own, since neither is less than or equal to zero and a
    // plain comparison would let them through.
    for (const double dt : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(dt);
        auto m = empty_world();
        Dict tower = m->add_building("aa_tower", {60, 20});
        tower.set("aa_charge", 10.0);
        // Mining, conversion, refining, tower charging and eating could all take place in this
        // world, so any of them that ran would change the stock or the tower's charge.
        staffed(*m, "iron_mine", {20, 20});
        staffed(*m, "oxygen_plant", {30, 20});
        staffed(*m, "water_plant", {40, 20});
        staffed(*m, "fuel_depot", {50, 20});
        crowd(*m, 5);
        Dict stock = make_stock(100.0);
        stock.set("food", 0.0);
        // This has to be a separate copy. A plain assignment would share its contents with the
        // stock, and the comparison below could not fail.
        const Dict before = stock.duplicate();
        // No account exists beforehand, so the matching totals at the end must come from the
        // reconciliation inside tick.
        ASSERT_TRUE(m->colony_accounts.empty());

        surface_only_fuel home;
        colony_economy::tick(*m, stock, home, -1, dt);
        EXPECT_EQ(stock, before);
        EXPECT_DOUBLE_EQ(get_float(tower, "aa_charge", -1), 10.0);
        EXPECT_DOUBLE_EQ(m->labor_efficiency, 0.65);
        EXPECT_EQ(colony_accounts::totals(*m), before);
    }
}

// ---- Accounts ----

TEST(ColonyEconomy, AccountsAreReconciledBeforeAndAfterTheStep) {
    auto m = empty_world();
    // Faction and seed are set before the habitats are added, since they become part of the
    // identities.
    m->faction_id = 3;
    m->world_seed = 77;
    const Dict first = m->add_building("habitat", {20, 20});
    const Dict second = m->add_building("habitat", {90, 90});
    staffed(*m, "iron_mine", {30, 20});
    const std::string a = colony_accounts::identity(*m, first);
    const std::string b = colony_accounts::identity(*m, second);
    Dict stock = make_stock(50.0);
    colony_accounts::ensure(*m, stock);
    // The first call divided the 50 iron between the two centres. Writing through the shared
    // handles shifts all of it to the second while the sum stays 50.
    get_dict(m->colony_accounts, Key::runtime(a)).set("iron", 0.0);
    get_dict(m->colony_accounts, Key::runtime(b)).set("iron", 50.0);
    m->account_focus = a;
    // 10 iron were paid from the stock behind the accounts' back. The first reconciliation takes
    // that loss (from the empty focus account, then from the other); the step's gain then goes
    // to the focus account alone.
    stock.set("iron", 40.0);

    surface_only_fuel home;
    colony_economy::tick(*m, stock, home, -1, 1.0);
    // The first pass finds 50 iron in the accounts against 40 in stock, and the second account
    // pays the 10. The gain of 0.65 is then booked to the focus. A single pass at the end would
    // see a loss of 9.35 and leave the focus with nothing.
    const double gain = 0.65;
    EXPECT_NEAR(amount(stock, "iron"), 40.0 + gain, 1e-12);
    EXPECT_NEAR(get_float(get_dict(m->colony_accounts, Key::runtime(a)), "iron", -1), gain, 1e-12);
    EXPECT_NEAR(get_float(get_dict(m->colony_accounts, Key::runtime(b)), "iron", -1), 40.0, 1e-12);
    const Dict totals = colony_accounts::totals(*m);
    for (std::string_view r : RESOURCES)
        EXPECT_NEAR(amount(totals, r), amount(stock, r), 1e-9) << r;
}

// ---- Towers ----

TEST(AirDefense, TowersAreTheFinishedLivingTowersOfOneSide) {
    auto m = empty_world();
    const Dict own = m->add_building("aa_tower", {20, 20});
    Dict enemy = m->add_building("aa_tower", {30, 20});
    enemy.set("owner", "enemy");
    m->add_building("aa_tower", {40, 20}, false);
    Dict ruin = m->add_building("aa_tower", {50, 20});
    ruin.set("hp", 0.0);
    Dict unknown = m->add_building("aa_tower", {60, 20});
    // The rule differs from the one for people, who count as alive when they have no hit points
    // field.
    unknown.erase("hp");  // no hit points: not standing
    m->add_building("iron_mine", {70, 20});
    const Dict later = m->add_building("aa_tower", {80, 20});

    const Array player = air_defense::towers(*m, "player");
    ASSERT_EQ(player.size(), 2u);
    // The list must hold the model's own records in building order. Copies would take a charge
    // without the towers in the world receiving it.
    EXPECT_TRUE(player[0].dict_ptr()->same(own));
    EXPECT_TRUE(player[1].dict_ptr()->same(later));
    const Array theirs = air_defense::towers(*m, "enemy");
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_TRUE(theirs[0].dict_ptr()->same(enemy));
}

TEST(AirDefense, RechargeServesEarlierTowersFirstWithinItsCaps) {
    struct Case {
        const char* what;
        double uranium, dt;
        std::vector<double> before;  // < 0: no "aa_charge" yet
        std::vector<double> after;
        double spent;
    };
    // One uranium gives 5 charge, and a tower takes at most 0.05 uranium per second and holds up
    // to 60. In the first case each tower may take 0.05 × 0.2 = 0.01. The first gets that and
    // gains 0.05 charge, the second gets the remaining 0.005 and gains 0.025.
    const Case cases[] = {
        {"short of uranium", 0.015, 0.2, {0.0, 0.0}, {0.05, 0.025}, 0.015},
        {"per-second cap", 10.0, 0.2, {0.0, 0.0}, {0.05, 0.05}, 0.02},
        {"battery cap", 10.0, 1.0, {59.9, 30.0}, {60.0, 30.25}, 0.02 + 0.05},
        {"full and untouched", 10.0, 1.0, {-1.0, 60.0}, {60.0, 60.0}, 0.0},
        {"no uranium", 0.0, 1.0, {10.0}, {10.0}, 0.0},
        {"backwards in time", 10.0, -1.0, {10.0}, {10.0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = empty_world();
        std::vector<Dict> towers;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            Dict t = m->add_building("aa_tower", {20 + 10 * static_cast<int>(i), 20});
            // A negative entry leaves the field out. Such a tower is expected to end at 60 without
            // using uranium, so a missing charge reads as a full battery.
            if (c.before[i] >= 0.0) t.set("aa_charge", c.before[i]);
            towers.push_back(t);
        }
        // This tower is empty and uranium is at hand, so it would gain charge if the sides were
        // not told apart.
        Dict enemy = m->add_building("aa_tower", {90, 20});
        enemy.set("owner", "enemy");
        enemy.set("aa_charge", 0.0);

        // recharge receives an amount and not the stock, and returns what it spent. Taking that
        // off the stock is left to the caller.
        EXPECT_NEAR(air_defense::recharge(*m, c.uranium, c.dt), c.spent, 1e-12);
        for (std::size_t i = 0; i < towers.size(); ++i)
            EXPECT_NEAR(get_float(towers[i], "aa_charge", -1.0), c.after[i], 1e-12) << i;
        EXPECT_DOUBLE_EQ(get_float(enemy, "aa_charge", -1.0), 0.0);
    }
}

TEST(ColonyEconomy, TowersChargeAfterProductionAndBeforeRefining) {
    auto m = empty_world();
    Dict first = m->add_building("aa_tower", {40, 20});
    Dict second = m->add_building("aa_tower", {50, 20});
    staffed(*m, "uranium_mine", {20, 20});
    staffed(*m, "fuel_depot", {30, 20}, 2);
    first.set("aa_charge", 0.0);
    second.set("aa_charge", 59.9);  // room for 0.02 uranium
    m->reactor_level = 2;
    // The draw is read once all buildings stand, because machines add to it.
    const double draw = 0.035 + m->extra_energy_demand();

    // Little uranium: the mine's output arrives before the towers take their share (taken
    // first, they would leave the second tower 0.01), and the depot sees what they left.
    const double dt = 1.0;
    const double start = 0.06;
    const double produced = start + (0.12 - draw) * dt;
    const double first_use = 0.05;
    const double second_use = 0.02;
    // The towers want 0.07 uranium together. That is more than the 0.06 at the start but less than
    // what is there after mining, so the expected charges fit just one order of the two steps. If
    // either bound failed, the test could no longer tell them apart.
    ASSERT_GT(produced, first_use + second_use);
    ASSERT_LT(start, first_use + second_use);
    Dict stock = make_stock(100.0);
    stock.set("uranium", start);
    stock.set("fuel", 30.0);
    RecordingSector sector;
    // The answer uses 0.001 uranium for 0.7 fuel, which is far from the usual two fuel per
    // uranium. The last two checks therefore show that tick books what the sector says and does no
    // sums of its own.
    sector.answer = {0.001, 0.7};
    colony_economy::tick(*m, stock, sector, 2, dt);

    // The first tower reaches its limit for one second, 0.05 uranium, which gives 0.25 charge.
    EXPECT_NEAR(get_float(first, "aa_charge", -1), 5.0 * first_use, 1e-12);
    EXPECT_NEAR(get_float(second, "aa_charge", -1), 60.0, 1e-12);
    ASSERT_EQ(sector.calls, 1);
    EXPECT_EQ(sector.index, 2);
    EXPECT_NEAR(sector.available_uranium, produced - first_use - second_use, 1e-12);
    // Two levels at full staff, refined 1 + 0.05 per reactor level faster.
    EXPECT_NEAR(sector.active_level, 2.0 * 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(sector.surface_stock, 30.0);
    EXPECT_DOUBLE_EQ(sector.dt, dt);
    // A depot of level 2 doubles the 200 that a depot of level 1 can hold.
    EXPECT_DOUBLE_EQ(sector.surface_capacity, 400.0);
    EXPECT_NEAR(amount(stock, "uranium"), produced - first_use - second_use - 0.001, 1e-12);
    EXPECT_NEAR(amount(stock, "fuel"), 30.7, 1e-12);
}

TEST(ColonyEconomy, NoFuelDepotStillAsksTheSectorWithTheBaseCapacity) {
    auto m = empty_world();
    Dict stock = make_stock(100.0);
    // Without a fuel entry the sector must be told 0. The entry must exist afterwards, since
    // amount would otherwise read -1.
    stock.erase("fuel");
    RecordingSector sector;
    colony_economy::tick(*m, stock, sector, 0, 1.0);
    ASSERT_EQ(sector.calls, 1);
    EXPECT_DOUBLE_EQ(sector.active_level, 0.0);
    EXPECT_DOUBLE_EQ(sector.surface_stock, 0.0);
    EXPECT_DOUBLE_EQ(sector.surface_capacity, colony_economy::SURFACE_FUEL_CAPACITY);
    EXPECT_DOUBLE_EQ(amount(stock, "fuel"), 0.0);
}

// ---- Fuel on the home world ----

TEST(ColonyEconomy, HomeWorldFuelGoesToTheSurfaceUpToItsCapacity) {
    struct Case {
        const char* what;
        std::int64_t depot_level;
        double fuel, dt;
        double refined;  // uranium
    };
    // A depot of level L at full staff refines 0.1 × L × 1.05 uranium per second (reactor 1).
    const Case cases[] = {
        {"plenty of room", 1, 10.0, 1.0, 0.105},
        {"room for the last tenth", 1, 199.9, 10.0, 0.05},
        {"full", 1, 200.0, 10.0, 0.0},
        {"a bigger depot holds more", 2, 399.0, 10.0, 0.5},
    };
    // One uranium makes two fuel. In the second case the pace would allow 1.05 uranium in ten
    // seconds, but from 199.9 to 200 there is room for 0.1 fuel, so 0.05 is refined. At level 2
    // the room from 399 to 400 takes 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = empty_world();
        staffed(*m, "fuel_depot", {20, 20}, c.depot_level);
        m->reactor_level = 1;
        Dict stock = make_stock(100.0);
        stock.set("fuel", c.fuel);
        surface_only_fuel home;
        colony_economy::tick(*m, stock, home, -1, c.dt);
        // The draw is paid whether or not anything is refined, so it is taken off separately. With
        // a full surface it is the whole loss of uranium.
        const double draw = (0.035 + m->extra_energy_demand()) * c.dt;
        EXPECT_NEAR(amount(stock, "uranium"), 100.0 - draw - c.refined, 1e-9);
        EXPECT_NEAR(amount(stock, "fuel"), c.fuel + 2.0 * c.refined, 1e-9);
    }
}

// ---- The split of refined fuel ----

TEST(FuelSector, SplitPutsHalfInOrbitFirstAndLosesNothing) {
    struct Case {
        double produced, surface_room, orbit_room;
        double surface, orbital;
    };
    // Orbit is offered half and the surface the rest, and what one cannot hold goes to the other.
    // In the first row the surface takes 2 of its 5 and the other 3 go up, which makes 8 in orbit.
    // In the third, orbit takes 1 and the surface 9. The two rooms together are large enough in
    // all rows, which is why nothing is lost.
    const Case cases[] = {
        {10.0, 2.0, 80.0, 2.0, 8.0},    // the surface is nearly full
        {10.0, 100.0, 80.0, 5.0, 5.0},  // half and half
        {10.0, 100.0, 1.0, 9.0, 1.0},   // orbit nearly full
        {10.0, 100.0, 0.0, 10.0, 0.0},  // no station: all on the surface
        {10.0, -5.0, 80.0, 0.0, 10.0},  // a surface above capacity takes nothing
        {0.0, 100.0, 80.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.produced << " " << c.surface_room << " " << c.orbit_room);
        const FuelSector::Share s =
            FuelSector::distribute(c.produced, c.surface_room, c.orbit_room);
        EXPECT_NEAR(s.surface, c.surface, 1e-12);
        EXPECT_NEAR(s.orbital, c.orbital, 1e-12);
    }
}

TEST(FuelSector, RefiningIsCappedByUraniumPaceAndRoom) {
    struct Case {
        const char* what;
        // The fields follow the argument order of refine, so a row reads like a call.
        double orbit_room, uranium, level, stock, dt, capacity;
        double refined;
    };
    // The smallest of three limits decides. Pace is 0.1 × 3 × 0.5 = 0.15 uranium in the first row.
    // Room counts double, since one uranium makes two fuel: 1 free on the surface and 1 in orbit
    // allow 1.0. A surface that is 50 over its capacity counts as having no room and must not use
    // up the 2 free in orbit.
    const Case cases[] = {
        {"pace", 80.0, 100.0, 3.0, 0.0, 0.5, 200.0, 0.15},
        {"uranium", 80.0, 0.04, 3.0, 0.0, 0.5, 200.0, 0.04},
        {"room on the surface only", 0.0, 100.0, 3.0, 199.9, 10.0, 200.0, 0.05},
        {"room in both", 1.0, 100.0, 30.0, 199.0, 10.0, 200.0, 1.0},
        {"surface over capacity", 2.0, 100.0, 30.0, 250.0, 10.0, 200.0, 1.0},
        {"everything full", 0.0, 100.0, 30.0, 200.0, 10.0, 200.0, 0.0},
        {"negative uranium", 80.0, -5.0, 3.0, 0.0, 1.0, 200.0, 0.0},
        {"negative level", 80.0, 100.0, -3.0, 0.0, 1.0, 200.0, 0.0},
        {"negative time", 80.0, 100.0, 3.0, 0.0, -1.0, 200.0, 0.0},
        {"negative room", -10.0, 100.0, 3.0, 200.0, 1.0, 200.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FuelSector::Refining r =
            FuelSector::refine(c.orbit_room, c.uranium, c.level, c.stock, c.dt, c.capacity);
        EXPECT_NEAR(r.uranium, c.refined, 1e-12);
        // Everything made lands somewhere, and nowhere beyond its room.
        EXPECT_NEAR(r.surface + r.orbital, 2.0 * r.uranium, 1e-12);
        EXPECT_GE(r.surface, 0.0);
        EXPECT_GE(r.orbital, 0.0);
        // The bound is held at zero for the row with 250 in a surface of 200, where the difference
        // is -50.
        EXPECT_LE(r.surface, std::max(0.0, c.capacity - c.stock) + 1e-12);
        EXPECT_LE(r.orbital, std::max(0.0, c.orbit_room) + 1e-12);
    }
}

TEST(FuelSector, SurfaceOnlyFuelIgnoresTheWorldIndex) {
    surface_only_fuel home;
    for (const int index : {-1, 0, 3}) {
        // The pace allows 0.1 × 10 × 10 = 10 uranium, and the free 50 would take 25, so pace
        // decides and 20 fuel is made. At a stock of 195 the room for 5 fuel decides, which is 2.5
        // uranium.
        const FuelSplit s = home.fuel_production(index, 100.0, 10.0, 150.0, 10.0, 200.0);
        EXPECT_NEAR(s.uranium, 10.0, 1e-12) << index;
        EXPECT_NEAR(s.surface, 20.0, 1e-12) << index;
        const FuelSplit full = home.fuel_production(index, 100.0, 10.0, 195.0, 10.0, 200.0);
        EXPECT_NEAR(full.uranium, 2.5, 1e-12) << index;
        EXPECT_NEAR(full.surface, 5.0, 1e-12) << index;
    }
}

}  // namespace
}  // namespace vortana
