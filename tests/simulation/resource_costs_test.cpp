/*
 * Checks how a price, a Dict from resource name to amount, is compared with the context's stock
 * and turned into player text. The plain list of shortfalls and the coloured markup take the same
 * price and stock, so both are tested against exact Turkish strings, and once against an English
 * catalogue. Stock is written into the fake context before the call, because the functions read it
 * from there.
 */
#include "simulation/resource_costs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/clock.hpp"
#include "core/translation.hpp"
#include "fake_context.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The context is built from *m, so m has to stay declared above c: members are initialised in this
// order. A resource starts at 100.0 unless a test sets its stock.
struct Priced {
    std::unique_ptr<colony_model> m = std::make_unique<colony_model>(test_clock());
    test::FakeContext c{*m, 100.0};
};

const std::string HEADING = "[b]MALZEME • ELDEKİ / GEREKLİ[/b]\n";

TEST(ResourceCosts, MissingListsEveryShortResourceInPriceOrder) {
    Priced p;
    p.c.stock.set("iron", 12.5);
    p.c.stock.set("water", 1.0);
    // Stone is covered (5 of 100) and gold is met exactly (100 of 100), so neither is reported.
    // Water and iron follow in the order of the price, not of the stock calls.
    const Dict price{{"water", 3}, {"stone", 5.0}, {"iron", 20}, {"gold", 100.0}};
    EXPECT_EQ(resource_costs::missing(p.c, price),
              "Su eksik: 1.0 / 3.0 (gereken ek miktar 2.0)\n"
              "Demir eksik: 12.5 / 20.0 (gereken ek miktar 7.5)");
}

TEST(ResourceCosts, MissingIsEmptyWhenEverythingIsThere) {
    Priced p;
    EXPECT_EQ(resource_costs::missing(p.c, Dict{}), "");
    EXPECT_EQ(resource_costs::missing(p.c, Dict{{"food", 100.0}, {"fuel", 0.5}}), "");
}

TEST(ResourceCosts, UnknownKeysShowAsThemselvesWithNothingInStock) {
    Priced p;
    EXPECT_EQ(resource_costs::display_name("crystal"), "crystal");
    EXPECT_EQ(resource_costs::missing(p.c, Dict{{"crystal", 2.0}}),
              "crystal eksik: 0.0 / 2.0 (gereken ek miktar 2.0)");
}

TEST(ResourceCosts, MarkupColoursEachPartAndNamesTheShortfall) {
    Priced p;
    p.c.stock.set("iron", 12.5);
    // Iron is short by 20 - 12.5 = 7.5 and gets the red colour; 2.46 is shown rounded as 2.5.
    const Dict price{{"iron", 20}, {"stone", 2.46}, {"gold", 100.0}};
    EXPECT_EQ(resource_costs::markup(p.c, price),
              HEADING +
                  "[color=#ff6262]Demir: 12.5 / 20 (Eksik 7.5)[/color]   •   "
                  "[color=#dce6df]Taş: 100 / 2.5[/color]   •   "
                  "[color=#dce6df]Altın: 100 / 100[/color]");
}

TEST(ResourceCosts, MarkupOfAnEmptyPriceIsTheHeadingAlone) {
    Priced p;
    EXPECT_EQ(resource_costs::markup(p.c, Dict{}), HEADING);
}

TEST(ResourceCosts, ShortNumbersKeepAtMostOneDecimal) {
    // 19.96 rounds up to 20.0 and then drops its decimal, and -0.04 has to come out without a
    // minus sign.
    const std::pair<double, const char*> cases[] = {
        {20.0, "20"}, {2.46, "2.5"}, {7.5, "7.5"},   {19.96, "20"},
        {0.04, "0"},  {-0.04, "0"},  {-2.5, "-2.5"}, {1234.0, "1234"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(resource_costs::short_number(value), text) << value;
}

TEST(ResourceCosts, TextsAreTranslatedBeforeTheyAreFilled) {
    ScopedTranslations keep;
    Catalogue en;
    en.set("Demir", "Iron");
    // The lookup key is the pattern with its placeholders still in it; a text already filled with
    // numbers would find no entry. The translation keeps the placeholders in the same order as the
    // arguments.
    en.set("%s eksik: %.1f / %.1f (gereken ek miktar %.1f)", "%s missing: %.1f / %.1f (%.1f more)");
    en.set("Eksik %s", "Missing %s");
    en.set("MALZEME • ELDEKİ / GEREKLİ", "MATERIAL • IN STOCK / REQUIRED");
    set_catalogue("en", en);
    set_locale("en");

    Priced p;
    p.c.stock.set("iron", 4.0);
    const Dict price{{"iron", 6.0}};
    EXPECT_EQ(resource_costs::missing(p.c, price), "Iron missing: 4.0 / 6.0 (2.0 more)");
    EXPECT_EQ(resource_costs::markup(p.c, price),
              "[b]MATERIAL • IN STOCK / REQUIRED[/b]\n"
              "[color=#ff6262]Iron: 4 / 6 (Missing 2)[/color]");
}

}  // namespace
}  // namespace vortana
