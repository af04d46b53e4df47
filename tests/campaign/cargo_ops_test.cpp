/*
 * Checks how goods move between a colony's stock and the hold of the ship on its surface, and how
 * the starter package for a new colony is made up and loaded. Each test starts from a ship
 * standing on the home world, calls a cargo operation, then compares stock, cargo, the ship's row,
 * the note shown to the player and the remembered price. A refused operation must leave stock and
 * hold alone. A successful one updates both sides, writes the hold to the ship's row and clears
 * the price.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "campaign/cargo_ops.hpp"
#include "surface_ships.hpp"

namespace vortana {
namespace {

using test::SurfaceShips;

// The home world with a cargo ship 5 as the active ship.
struct Freighter : SurfaceShips {
    explicit Freighter(const Dict& hold = {}) { add_crewed(5, "cargo", hold); }
    // Reads the hold stored in the ship's row, separate from c.cargo, so a test can see that the
    // two agree.
    Dict row_hold() { return get_dict(ship(c.active_ship_id), "hold"); }
};

TEST(CargoHold, SizesWeightAndManifest) {
    EXPECT_DOUBLE_EQ(cargo_ops::capacity("cargo"), 160.0);
    EXPECT_DOUBLE_EQ(cargo_ops::capacity("scout"), 20.0);
    EXPECT_DOUBLE_EQ(cargo_ops::capacity("warship"), 20.0);
    // Negative entries don't lighten the load: 2.5 + 1.0 gives 3.5, with the -3.0 left out.
    EXPECT_DOUBLE_EQ(cargo_ops::weight(Dict{{"iron", 2.5}, {"stone", -3.0}, {"gold", 1.0}}), 3.5);

    // Manifest order, one decimal without a trailing zero, nothing for empty entries.
    EXPECT_EQ(
        cargo_ops::contents(Dict{{"fuel", 1.0}, {"water", 2.46}, {"iron", 105.0}, {"gold", 0.0}}),
        "Demir: 105 • Su: 2.5 • Yakıt: 1");
    EXPECT_EQ(cargo_ops::contents(Dict{}), "Yük bölmesi boş.");
    EXPECT_EQ(cargo_ops::contents(Dict{{"food", 0.0}}), "Yük bölmesi boş.");

    Freighter f(Dict{{"iron", 150.0}});
    EXPECT_DOUBLE_EQ(cargo_ops::free_space(f.c), 10.0);
    // 170 in a hold of 160 gives 0 free space, not -10.
    f.c.cargo = Dict{{"iron", 170.0}};
    EXPECT_DOUBLE_EQ(cargo_ops::free_space(f.c), 0.0);
}

TEST(CargoHold, LoadsWithinTheFreeRoomUpToTheTolerance) {
    struct Case {
        double amount;
        bool loaded;
    };
    // A load may exceed the room by a hair, which absorbs rounding: 0.00005 over is accepted,
    // 0.0002 over is refused.
    for (const Case k : {Case{20.0, true}, Case{20.00005, true}, Case{20.0002, false}}) {
        SurfaceShips h;  // the starting scout, hold 20
        const double iron = h.c.iron;
        EXPECT_EQ(cargo_ops::load_items(h.c, Dict{{"iron", k.amount}}), k.loaded) << k.amount;
        if (k.loaded) {
            EXPECT_DOUBLE_EQ(h.c.iron, iron - k.amount);
            EXPECT_DOUBLE_EQ(get_float(h.c.cargo, "iron", 0.0), k.amount);
        } else {
            // rfind with position 0 can match just at the start, so this is a prefix check that
            // ignores the figures after it.
            EXPECT_EQ(h.m().note.rfind("Kargo alanı yetersiz.", 0), 0u) << h.m().note;
            EXPECT_DOUBLE_EQ(h.c.iron, iron);
            EXPECT_TRUE(h.c.cargo.empty());
        }
    }
}

TEST(CargoHold, ALoadThatDoesNotFitNamesTheRoom) {
    Freighter f(Dict{{"iron", 150.0}});
    EXPECT_FALSE(cargo_ops::load_items(f.c, Dict{{"stone", 10.5}}));
    EXPECT_EQ(f.m().note,
              "Kargo alanı yetersiz. Dolu 150.0 / 160; boş 10.0; istenen yük 10.5. Yer açmak için "
              "gemiden malzeme indirin.");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(f.c.cargo, (Dict{{"iron", 150.0}}));
}

TEST(CargoHold, AShortColonyListsEachShortfallInTheOrderOfTheItems) {
    Freighter f;
    // Uranium is short by 30 - 12.5 = 17.5 and iron by 60 - 40 = 20. Stone is in stock, so it
    // doesn't appear in the note.
    f.c.uranium = 12.5;
    f.c.iron = 40.0;
    const Dict items{{"uranium", 30.0}, {"stone", 5.0}, {"iron", 60.0}};
    EXPECT_FALSE(cargo_ops::load_items(f.c, items));
    EXPECT_EQ(f.m().note, "Kolonide yükleme için malzeme eksik: Uranyum: 17.5 • Demir: 20");
    EXPECT_EQ(f.c.cost_preview(), items);
    // The remembered price is equal to the request but a separate object, so later changes to the
    // caller's items can't alter it.
    EXPECT_FALSE(f.c.cost_preview().same(items));
    EXPECT_DOUBLE_EQ(f.c.uranium, 12.5);
    EXPECT_TRUE(f.c.cargo.empty());

    // A load that then succeeds clears the missing price and writes the hold to the ship row.
    EXPECT_TRUE(cargo_ops::load_items(f.c, Dict{{"uranium", 12.5}, {"iron", 7.5}}));
    EXPECT_TRUE(f.c.cost_preview().empty());
    // The note follows manifest order, iron before uranium, although the request names uranium
    // first.
    EXPECT_EQ(f.m().note, "Yüklendi: Demir: 7.5 • Uranyum: 12.5 • Kargo 20.0 / 160 • Boş 140.0");
    EXPECT_EQ(f.row_hold(), (Dict{{"uranium", 12.5}, {"iron", 7.5}}));
    EXPECT_DOUBLE_EQ(f.c.uranium, 0.0);
    EXPECT_DOUBLE_EQ(f.c.iron, 32.5);
}

TEST(CargoHold, MalformedItemsAreRefusedWithoutANote) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Empty, zero, negative, not a number, infinite, text and unknown goods. The last entry pairs
    // valid iron with an unknown item: one bad entry refuses the whole request.
    const std::vector<Dict> bad = {
        Dict{},
        Dict{{"iron", 0.0}},
        Dict{{"iron", -2.0}},
        Dict{{"iron", nan}},
        Dict{{"iron", inf}},
        Dict{{"iron", "5"}},
        Dict{{"wood", 5.0}},
        Dict{{"iron", 5.0}, {"wood", 5.0}},
    };
    // Each case gets its own ship with 50 iron aboard, so a refused unload isn't explained by an
    // empty hold.
    for (const Dict& items : bad) {
        Freighter f(Dict{{"iron", 50.0}});
        f.m().note = "before";
        const double iron = f.c.iron;
        EXPECT_FALSE(cargo_ops::load_items(f.c, items));
        EXPECT_FALSE(cargo_ops::unload_items(f.c, items));
        EXPECT_EQ(f.m().note, "before");
        EXPECT_DOUBLE_EQ(f.c.iron, iron);
        EXPECT_EQ(f.c.cargo, (Dict{{"iron", 50.0}}));
    }
}

TEST(CargoHold, NothingMovesWithoutAShipOnTheSurface) {
    // Away on a mission, in transit, or with no ship available: each state alone is enough to
    // block the hold.
    for (int state = 0; state < 3; ++state) {
        Freighter f(Dict{{"iron", 50.0}});
        if (state == 0) f.c.mission_active = true;
        if (state == 1) f.c.in_transit = true;
        if (state == 2) f.c.ship_available_flag = false;
        f.m().note = "before";
        // Unloading is tried first because it refuses silently, leaving the earlier note in place;
        // loading then replaces it with advice.
        EXPECT_FALSE(cargo_ops::unload_items(f.c, Dict{{"iron", 5.0}}));
        EXPECT_EQ(f.m().note, "before");
        EXPECT_FALSE(cargo_ops::load_items(f.c, Dict{{"iron", 5.0}}));
        EXPECT_EQ(f.m().note, "Malzeme yüklemek için yüzeyde bir gemi seçin.");
        EXPECT_EQ(f.c.cargo, (Dict{{"iron", 50.0}}));
    }
}

TEST(CargoHold, UnloadsWhatIsAboardAndDropsEmptiedKeys) {
    Freighter f(Dict{{"iron", 5.0}, {"water", 3.0}});
    const double iron = f.c.iron, water = f.c.water;
    // Water comes first and is available, but iron is short, 5 aboard against 10 asked. The water
    // must stay put, so the request is checked in full before anything moves.
    EXPECT_FALSE(cargo_ops::unload_items(f.c, Dict{{"water", 1.0}, {"iron", 10.0}}));
    EXPECT_EQ(f.m().note, "Gemide yeterli Demir yok: 5.0 / 10.0.");
    EXPECT_FALSE(cargo_ops::unload_items(f.c, Dict{{"gold", 1.0}}));
    EXPECT_EQ(f.m().note, "Gemide yeterli Altın yok: 0.0 / 1.0.");
    EXPECT_DOUBLE_EQ(f.c.water, water);

    // A leftover price is planted so that its clearing by the unload can be seen.
    f.c.cost_preview() = Dict{{"iron", 99.0}};
    // Taking 2.99995 of 3 leaves 0.00005, too little to keep, so the key is dropped. The colony is
    // credited with the exact 2.99995, while the note rounds it to 3.
    EXPECT_TRUE(cargo_ops::unload_items(f.c, Dict{{"iron", 5.0}, {"water", 2.99995}}));
    EXPECT_EQ(f.m().note, "İndirildi: Demir: 5 • Su: 3 • Kalan boş alan 160.0");
    EXPECT_TRUE(f.c.cargo.empty());
    EXPECT_TRUE(f.row_hold().empty());
    EXPECT_TRUE(f.c.cost_preview().empty());
    EXPECT_DOUBLE_EQ(f.c.iron, iron + 5.0);
    EXPECT_DOUBLE_EQ(f.c.water, water + 2.99995);
}

TEST(StarterPackage, TheBuildingPricesLessWhatTheLootBrings) {
    SurfaceShips h;
    const Dict package = cargo_ops::starter_package(h.c);
    // Key order is checked apart from the contents because the shortfall and load steps walk it.
    // The manifest below uses its own order, with uranium ahead of water.
    EXPECT_EQ(package.keys(),
              (std::vector<std::string>{"iron", "stone", "water", "oxygen", "uranium"}));
    EXPECT_EQ(
        package,
        (Dict{
            {"iron", 105.0}, {"stone", 35.0}, {"water", 5.0}, {"oxygen", 5.0}, {"uranium", 10.0}}));
    EXPECT_EQ(cargo_ops::contents(package),
              "Demir: 105 • Taş: 35 • Uranyum: 10 • Su: 5 • Oksijen: 5");
    // The 200 iron aboard covers the 105 needed, so iron is left out instead of going negative.
    // Water still lacks 5 - 2 = 3.
    EXPECT_EQ(cargo_ops::starter_missing(h.c, Dict{{"iron", 200.0}, {"water", 2.0}}),
              (Dict{{"stone", 35.0}, {"water", 3.0}, {"oxygen", 5.0}, {"uranium", 10.0}}));
}

TEST(StarterPackage, LoadsOnlyWhatIsMissingAndOnlyOnACargoShip) {
    SurfaceShips scout;
    EXPECT_FALSE(cargo_ops::load_starter(scout.c));
    EXPECT_EQ(scout.m().note, "Koloni kurulum paketi için Kargo Gemisi seçin.");
    EXPECT_TRUE(scout.c.cargo.empty());

    Freighter f(Dict{{"iron", 50.0}});
    const double iron = f.c.iron, stone = f.c.stone;
    ASSERT_TRUE(cargo_ops::load_starter(f.c));
    // 50 iron is already aboard, so 105 - 50 = 55 is taken. The finished package weighs 160 and
    // fills the hold exactly.
    EXPECT_DOUBLE_EQ(f.c.iron, iron - 55.0);
    EXPECT_DOUBLE_EQ(f.c.stone, stone - 35.0);
    EXPECT_EQ(f.c.cargo, cargo_ops::starter_package(f.c));
    EXPECT_EQ(f.m().note,
              "Yüklendi: Demir: 55 • Taş: 35 • Uranyum: 10 • Su: 5 • Oksijen: 5 • Kargo 160.0 / "
              "160 • Boş 0.0");

    // A deep copy, so that a second load changing the cargo in place would still show up as a
    // difference.
    const Dict before = f.c.cargo.duplicate_deep();
    // Having the package aboard already counts as success, and repeating the command takes nothing
    // more from the colony.
    EXPECT_TRUE(cargo_ops::load_starter(f.c));
    EXPECT_EQ(f.m().note, "Koloni kurulum paketi gemide zaten hazır; tekrar yüklenmedi.");
    EXPECT_EQ(f.c.cargo, before);
}

TEST(StarterPackage, AShortColonyListsTheShortfallInPackageOrder) {
    Freighter f;
    // Iron lacks 105 - 5 = 100 and uranium 10 - 4 = 6, while 100 stone covers the 35 needed.
    f.c.iron = 5.0;
    f.c.uranium = 4.0;
    f.c.stone = 100.0;
    EXPECT_FALSE(cargo_ops::load_starter(f.c));
    EXPECT_EQ(f.m().note, "Kolonide yükleme için malzeme eksik: Demir: 100 • Uranyum: 6");
    // The price shown is the full package, not just the two goods that are short.
    EXPECT_EQ(f.c.cost_preview(), cargo_ops::starter_package(f.c));
}

}  // namespace
}  // namespace vortana
