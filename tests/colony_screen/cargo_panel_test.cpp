// The cargo panel of a selected ship: built only when shown, its caps, lines and button states,
// local presses, the commands it sends online, and the room's "cargo" command.
#include "colony_screen/cargo_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "campaign/cargo_ops.hpp"
#include "colony_screen/ship_action_buttons.hpp"
#include "screen_ships.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// The screen with the ship's panel shown and built by one frame.
struct PanelShips : test::ScreenShips {
    // Selecting rebuilds the column and the frame then builds the panel, so both steps are needed,
    // in this order. Use the returned reference and not one from an earlier call. EXPECT is used
    // because a gtest ASSERT cannot stand in a function that returns a value.
    cargo_panel& show(std::int64_t id, std::vector<std::int64_t> ids = {}) {
        select_ship(id, std::move(ids));
        ui.process(0.01);
        cargo_panel* panel = ui.ship_actions->cargo.get();
        EXPECT_TRUE(panel && panel->built());
        return *panel;
    }
};

TEST(CargoPanel, BuiltOnlyOnceShownAndNeverPressedByCaption) {
    PanelShips h;
    h.open();
    // Enough iron to load, so that the load button is enabled later and a failed caption search
    // cannot be put down to a disabled button.
    h.c.iron = 500.0;
    h.select_ship(1);
    // The room rebuilds the column without a frame: the panel has no buttons to press.
    cargo_panel* panel = h.ui.ship_actions->cargo.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->built());
    EXPECT_FALSE(h.ui.press_action("YÜKLE"));  // rebuilds the column

    // A frame while the drawer is closed builds nothing either.
    panel = h.ui.ship_actions->cargo.get();
    ASSERT_NE(panel, nullptr);
    // The panel is built by a frame, but only while the drawer that holds it is visible.
    h.ui.context_drawer->set_visible(false);
    h.ui.process(0.01);
    EXPECT_FALSE(panel->built());
    h.ui.show_context();
    h.ui.process(0.01);
    ASSERT_TRUE(panel->built());
    ASSERT_FALSE(panel->load_button()->is_disabled());
    // Shown and enabled, it is still out of the caption search.
    EXPECT_EQ(h.ui.find_action("YÜKLE"), nullptr);
    EXPECT_TRUE(h.c.cargo.empty());
}

TEST(CargoPanel, CapsAndThePackageButtonByShipType) {
    PanelShips h;
    h.add_crewed(7, "cargo");
    h.add_ship(5, "scout");
    h.open();
    cargo_panel& scout = h.show(5);
    // The amount field is capped by the hold of the ship type: 20 for a scout, 160 for a cargo
    // ship. Only the cargo ship offers the starter package.
    EXPECT_EQ(scout.amount_field()->max(), 20.0);
    EXPECT_FALSE(scout.package_button()->is_visible());
    cargo_panel& freighter = h.show(7);
    EXPECT_EQ(freighter.amount_field()->max(), 160.0);
    EXPECT_EQ(freighter.amount(), 10.0);
    EXPECT_TRUE(freighter.package_button()->is_visible());
    EXPECT_TRUE(freighter.hint()->is_visible());
    EXPECT_EQ(freighter.summary()->text(), "KARGO 0.0 / 160 • BOŞ 160.0");
    EXPECT_EQ(freighter.manifest()->text(),
              "Yük bölmesi boş.\nKaynaklar ortak alan kullanır. Yolcular ve uçuş yakıtı ayrıdır.");
}

TEST(CargoPanel, LoadStateAvailabilityAndTooltips) {
    PanelShips h;
    // 150 of 160 units are taken, which leaves room for exactly 10 and sets the limit for the
    // cases below.
    h.add_crewed(7, "cargo", Dict{{"stone", 150.0}});
    h.open();
    cargo_panel& p = h.show(7);
    struct Case {
        const char* what;
        double iron;
        double amount;
        bool load;
        bool orange;
        std::string tip;
    };
    // Loading needs both the stock and the room. With 4 iron the stock is short, 10 units just
    // fit, and 12 exceed the room although the colony has 50.
    const Case cases[] = {
        {"short stock", 4.0, 10.0, false, true, "Kolonide 4.0 var; yüklemek için 10.0 gerekiyor."},
        {"fits", 50.0, 10.0, true, false, "Koloni stoğundan seçilen miktarı yükle."},
        {"over the room", 50.0, 12.0, false, true, cargo_ops::capacity_reason(h.c, 12.0)},
    };
    for (const Case& k : cases) {
        h.c.iron = k.iron;
        p.set_amount(k.amount);
        // The stock is changed directly in the campaign, which the panel does not notice by
        // itself.
        p.refresh();
        EXPECT_EQ(p.load_button()->is_disabled(), !k.load) << k.what;
        EXPECT_EQ(p.load_button()->tint(), k.load ? Color::white() : cargo_panel::DISABLED_TINT)
            << k.what;
        EXPECT_EQ(p.availability()->color(),
                  k.orange ? cargo_panel::WARNING_ORANGE : cargo_panel::NEUTRAL)
            << k.what;
        EXPECT_EQ(p.load_button()->tooltip(), k.tip) << k.what;
    }
    // The loadable amount is the smaller of the stock (50) and the free room (10), whatever amount
    // is set. The amount aboard is that of the chosen resource, iron, not the 150 stone.
    EXPECT_EQ(p.availability()->text(), "Kolonide 50.0 • Gemide 0.0 • Yüklenebilir 10.0");
    // Unloading: only what is aboard.
    ASSERT_TRUE(p.choose("stone"));
    // No refresh here: setting the amount alone must update the button. All 150 stone may be
    // unloaded, one more may not.
    p.set_amount(150.0);
    EXPECT_FALSE(p.unload_button()->is_disabled());
    p.set_amount(151.0);
    EXPECT_TRUE(p.unload_button()->is_disabled());
}

TEST(CargoPanel, LocalPressesMoveGoodsAndRefresh) {
    PanelShips h;
    h.add_ship(7, "cargo");  // not the active ship yet
    h.open();
    h.c.iron = 100.0;
    cargo_panel& p = h.show(7);
    p.set_amount(25.0);
    p.load_button()->press();
    // Pressing load first makes the shown ship the active one, because the campaign's cargo fields
    // belong to the active ship.
    EXPECT_EQ(h.c.active_ship_id, 7);
    EXPECT_DOUBLE_EQ(h.c.iron, 75.0);
    EXPECT_DOUBLE_EQ(get_float(h.c.cargo, "iron", 0.0), 25.0);
    EXPECT_EQ(p.summary()->text(), "KARGO 25.0 / 160 • BOŞ 135.0");
    // 5 of the 25 iron go back: the stock rises from 75 to 80 and the first line of the manifest
    // shows the 20 still aboard.
    p.set_amount(5.0);
    p.unload_button()->press();
    EXPECT_DOUBLE_EQ(h.c.iron, 80.0);
    EXPECT_EQ(p.manifest()->text().substr(0, p.manifest()->text().find('\n')), "Demir: 20");

    // The package loads only what is missing; a full package disables the button.
    h.c.iron = h.c.stone = h.c.water = h.c.oxygen = h.c.uranium = 500.0;
    p.refresh();
    ASSERT_FALSE(p.package_button()->is_disabled());
    p.package_button()->press();
    EXPECT_TRUE(cargo_ops::starter_missing(h.c).empty());
    EXPECT_TRUE(p.package_button()->is_disabled());
}

TEST(CargoPanel, TheFleetLineAndItsButton) {
    PanelShips h;
    // Ship 1 is active, so its cargo is set in the campaign, while the other ships carry theirs in
    // their rows.
    h.c.cargo = Dict{{"iron", 4.0}};
    h.add_ship(5, "cargo", Dict{{"gold", 6.0}});
    h.add_ship(6, "cargo");
    h.open();
    cargo_panel& p = h.show(1, {1, 5, 6});
    // The line adds up the selection: 4 + 6 = 10 aboard, and room for 20 + 160 + 160 = 340.
    EXPECT_EQ(p.fleet_line()->text(), "FİLO 3 gemi • Kargo 10.0 / 340 • Boş 330.0");
    EXPECT_FALSE(p.fleet_button()->is_disabled());

    // One ship on a destroyed pad keeps it disabled though the others carry cargo.
    h.pad_of(h.ship(6)).set("hp", 0.0);
    p.refresh();
    EXPECT_TRUE(p.fleet_button()->is_disabled());
    h.pad_of(h.ship(6)).set("hp", 100.0);
    p.refresh();
    const double gold = h.c.gold;
    p.fleet_button()->press();
    EXPECT_DOUBLE_EQ(h.c.gold, gold + 6.0);
    // Each ship is handled in turn, but the player's own ship must be the active one again at the
    // end.
    EXPECT_EQ(h.c.active_ship_id, 1);
    EXPECT_TRUE(p.fleet_button()->is_disabled());  // nothing left aboard

    // One ship alone has no fleet part.
    EXPECT_EQ(h.show(5).fleet_line(), nullptr);
}

TEST(CargoPanel, AShipNoLongerHereDisablesEveryButton) {
    PanelShips h;
    h.c.iron = 100.0;
    h.open();
    cargo_panel& p = h.show(1);
    ASSERT_FALSE(p.load_button()->is_disabled());
    const std::string summary = p.summary()->text();
    // No ship has id 42, so this stands for a ship that left while its panel was open. The buttons
    // go dead, but the summary keeps its last text.
    p.ship_id = 42;
    p.refresh();
    EXPECT_TRUE(p.load_button()->is_disabled());
    EXPECT_TRUE(p.unload_button()->is_disabled());
    EXPECT_EQ(p.load_button()->tint(), cargo_panel::DISABLED_TINT);
    EXPECT_EQ(p.summary()->text(), summary);
    // Enabled by hand, so that the press handler itself has to refuse and not the button's state.
    p.load_button()->set_disabled(false);
    p.load_button()->press();  // cannot become the active ship: nothing happens
    EXPECT_DOUBLE_EQ(h.c.iron, 100.0);
}

TEST(CargoPanel, OnlineEachPressOnlySendsItsCommand) {
    PanelShips h;
    h.add_crewed(7, "cargo");
    h.c.iron = h.c.stone = h.c.water = h.c.oxygen = h.c.uranium = 500.0;
    std::vector<Dict> sent;
    h.open();
    // With network_action set, a press hands over a command and must leave the local campaign
    // alone.
    h.ui.network_action = [&](const Dict& d) { sent.push_back(d); };
    cargo_panel& p = h.show(7, {7, 1});
    p.set_amount(25.0);
    p.load_button()->press();
    ASSERT_TRUE(p.choose("water"));
    p.set_amount(3.0);
    p.refresh();
    // No water is aboard, so the button would be disabled; enabling it shows what the press sends.
    // The fleet button is treated the same way below.
    p.unload_button()->set_disabled(false);
    p.unload_button()->press();
    p.package_button()->press();
    p.fleet_button()->set_disabled(false);
    p.fleet_button()->press();
    // Stops the test if a command is missing, as the loop below reads four entries.
    ASSERT_EQ(sent.size(), 4U);
    // The package and fleet commands carry fixed values, iron and 0, even though water and 3.0 are
    // still chosen in the panel.
    const struct {
        const char* mode;
        const char* key;
        double amount;
    } want[] = {{"load", "iron", 25.0},
                {"unload", "water", 3.0},
                {"package", "iron", 0.0},
                {"all", "iron", 0.0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(get_string(sent[i], "op", ""), "cargo");
        EXPECT_EQ(get_string(sent[i], "mode", ""), want[i].mode);
        EXPECT_EQ(get_string(sent[i], "key", ""), want[i].key);
        // The default of -1 tells a missing amount from the 0 that two of the commands must send.
        EXPECT_DOUBLE_EQ(get_float(sent[i], "amount", -1.0), want[i].amount);
    }
    EXPECT_TRUE(h.c.cargo.empty());
    EXPECT_DOUBLE_EQ(h.c.iron, 500.0);
}

TEST(CargoPanel, TheRoomsCargoCommandNeedsAResourceAndAnAmount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Loading and unloading need a known resource and a finite amount above 0 that is stored as a
    // number. The integer 25 will do, the text "25" will not.
    const struct {
        const char* what;
        Dict command;
        bool done;
    } cases[] = {
        {"load", Dict{{"mode", "load"}, {"key", "iron"}, {"amount", 25}}, true},
        {"no amount", Dict{{"mode", "load"}, {"key", "iron"}}, false},
        {"amount as text", Dict{{"mode", "load"}, {"key", "iron"}, {"amount", "25"}}, false},
        {"not a number", Dict{{"mode", "load"}, {"key", "iron"}, {"amount", nan}}, false},
        {"negative", Dict{{"mode", "load"}, {"key", "iron"}, {"amount", -5.0}}, false},
        {"zero", Dict{{"mode", "unload"}, {"key", "iron"}, {"amount", 0.0}}, false},
        {"not a resource", Dict{{"mode", "load"}, {"key", "wood"}, {"amount", 5.0}}, false},
        {"no mode", Dict{{"key", "iron"}, {"amount", 5.0}}, false},
        {"unknown mode", Dict{{"mode", "steal"}, {"key", "iron"}, {"amount", 5.0}}, false},
    };
    for (const auto& k : cases) {
        // A new campaign for each command, so that the one successful load cannot affect the
        // others.
        test::SurfaceShips h;
        h.add_ship(7, "cargo");
        h.c.iron = 100.0;
        EXPECT_EQ(cargo_panel::apply(h.c, k.command, 7, {}), k.done) << k.what;
        EXPECT_DOUBLE_EQ(h.c.iron, k.done ? 75.0 : 100.0) << k.what;
        // A refused command must not even switch the active ship, so it is checked before ship 7
        // is selected.
        EXPECT_EQ(h.c.active_ship_id, k.done ? 7 : 1) << k.what;
    }
    // The fleet unload takes the command's selection.
    test::SurfaceShips h;
    h.add_ship(5, "cargo", Dict{{"gold", 6.0}});
    const double gold = h.c.gold;
    // The mode "all" needs neither a resource nor an amount. The ids decide which ships unload:
    // ship 5 pays out its gold although the command is given for ship 1.
    EXPECT_TRUE(cargo_panel::apply(h.c, Dict{{"mode", "all"}}, 1, {5}));
    EXPECT_DOUBLE_EQ(h.c.gold, gold + 6.0);
}

}  // namespace
}  // namespace vortana
