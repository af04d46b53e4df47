#include "simulation/world_step.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/fuel_sector.hpp"
#include "simulation/resources.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// What each phase saw of the world when it ran.
struct Entry {
    std::string phase;
    double attack_warning;     // falls by dt in the colony step
    double labour;             // set from the stock before the colony step and by the economy
    bool accounts_reconciled;  // only the economy fills the accounts of a new world
};

// The economy calls the sector once, last in its step: it stands for the economy in the log.
class LoggingSector : public FuelSector {
  public:
    LoggingSector(std::vector<Entry>& log, const colony_model& m) : log_(&log), m_(&m) {}
    FuelSplit fuel_production(int index_, double, double, double, double dt_, double) override {
        log_->push_back(
            {"economy", m_->attack_warning, m_->labor_efficiency, !m_->colony_accounts.empty()});
        index = index_;
        dt = dt_;
        return {};
    }
    int index = -99;
    double dt = -1.0;

  private:
    std::vector<Entry>* log_;
    const colony_model* m_;
};

WorldPhases::Phase logging(std::vector<Entry>& log, std::string name) {
    return [&log, name](colony_model& m, Dict&, double) {
        log.push_back({name, m.attack_warning, m.labor_efficiency, !m.colony_accounts.empty()});
    };
}

WorldPhases all_phases(std::vector<Entry>& log) {
    WorldPhases p;
    p.fleet = logging(log, "fleet");
    p.air = logging(log, "air");
    p.loot = logging(log, "loot");
    p.natives = logging(log, "natives");
    p.stores = logging(log, "stores");
    return p;
}

std::vector<std::string> names(const std::vector<Entry>& log) {
    std::vector<std::string> out;
    for (const Entry& e : log)
        out.push_back(e.phase);
    return out;
}

TEST(WorldStep, PhasesRunInTheDriversOrder) {
    struct Case {
        bool stores_before_loot;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {false, {"fleet", "air", "loot", "natives", "stores", "economy"}},
        // The room server claims the villages' stores before it pays the receipts.
        {true, {"fleet", "air", "natives", "stores", "loot", "economy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stores_before_loot);
        colony_model m(test_clock());
        m.attack_warning = 5.0;
        m.labor_efficiency = 1.0;
        Dict stock = make_stock(50.0);
        stock.set("food", 0.0);
        std::vector<Entry> log;
        WorldPhases phases = all_phases(log);
        phases.stores_before_loot = c.stores_before_loot;
        LoggingSector sector(log, m);

        world_step::run(m, stock, sector, 2, 0.25, phases);
        EXPECT_EQ(names(log), c.order);
        EXPECT_EQ(sector.index, 2);
        EXPECT_DOUBLE_EQ(sector.dt, 0.25);
        for (const Entry& e : log) {
            SCOPED_TRACE(e.phase);
            // Every phase comes after the colony step and the labour it was given.
            EXPECT_DOUBLE_EQ(e.attack_warning, 4.75);
            EXPECT_DOUBLE_EQ(e.labour, 0.65);
            EXPECT_EQ(e.accounts_reconciled, e.phase == "economy");
        }
    }
}

TEST(WorldStep, TheEconomyWorksOnWhatThePhasesLeftInTheStock) {
    colony_model m(test_clock());
    Dict stock = make_stock(50.0);
    stock.set("food", 0.0);
    std::vector<Entry> log;
    WorldPhases phases = all_phases(log);
    // Receipts bring food: the economy's labour for the next step sees it.
    phases.loot = [](colony_model&, Dict& s, double) { s.set("food", 30.0); };
    LoggingSector sector(log, m);
    world_step::run(m, stock, sector, -1, 0.5, phases);
    EXPECT_DOUBLE_EQ(get_float(stock, "food", -1), 30.0);
    EXPECT_DOUBLE_EQ(m.labor_efficiency, 1.0);
    EXPECT_DOUBLE_EQ(get_float(get_dict(m.colony_accounts, "outpost"), "food", -1), 30.0);
}

TEST(WorldStep, DriversWithoutPhasesStillStepTheColonyAndTheEconomy) {
    colony_model m(test_clock());
    m.attack_warning = 1.0;
    m.add_person("worker", {40.0, 40.0});
    Dict stock = make_stock(10.0);
    surface_only_fuel home;
    world_step::run(m, stock, home, -1, 0.5);
    EXPECT_DOUBLE_EQ(m.attack_warning, 0.5);
    EXPECT_NEAR(get_float(stock, "food", -1), 10.0 - 0.008 * 0.5, 1e-12);
    EXPECT_FALSE(m.colony_accounts.empty());
}

}  // namespace
}  // namespace vortana
