/*
 * Puts loot receipts on the world in view and on a second world, runs one production step and
 * checks where the gold lands. A "player" receipt pays the stock of the world that holds it, an
 * "enemy" receipt pays the planet named by its origin, and both lists are empty afterwards.
 */
#include <gtest/gtest.h>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

Dict receipt(std::string_view team, std::int64_t origin, double gold) {
    return Dict{{"team", team}, {"origin", origin}, {"goods", Dict{{"gold", gold}}}};
}

double planet_gold(const campaign& c, std::size_t index) {
    return get_float(get_dict(c.sector_state.planets.at(index).as_dict(), "stock"), "gold", 0.0);
}

TEST(AirLoot, EveryCampaignStepPaysTheReceiptsOfTheWorldInViewAndOfTheOthers) {
    campaign c{campaign::Options{81021, false, &test::test_clock()}};
    c.worlds->ensure_home(c);
    WorldRecord& far = c.worlds->ensure_world(c, 0);
    const double gold = c.gold;
    const double planet = planet_gold(c, 2);
    c.colony().wrecks.receipts = Array{receipt("player", -1, 4.0), receipt("enemy", 2, 3.0)};
    const double far_gold = get_float(far.stock, "gold", 0.0);
    // No payment is checked for origin 9; the test asks just that its receipt leaves the list with
    // the paid one.
    far.model->wrecks.receipts = Array{receipt("player", -1, 7.0), receipt("enemy", 9, 5.0)};

    c.produce(0.05);
    EXPECT_DOUBLE_EQ(c.gold, gold + 4.0);
    EXPECT_DOUBLE_EQ(planet_gold(c, 2), planet + 3.0);
    EXPECT_DOUBLE_EQ(get_float(far.stock, "gold", 0.0), far_gold + 7.0);
    EXPECT_TRUE(c.colony().wrecks.receipts.empty());
    EXPECT_TRUE(far.model->wrecks.receipts.empty());

    // Paid once: the next step adds nothing.
    c.produce(0.05);
    EXPECT_DOUBLE_EQ(c.gold, gold + 4.0);
}

}  // namespace
}  // namespace vortana
