// The ship actions and training buttons of the colony screen: which buttons a ship gets, their
// enabled states and tooltips, the multi-ship hover, the flight home, the scroll position,
// the training buttons, and presses by caption in both languages and online.
#include "colony_screen/ship_action_buttons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/ship_action_state.hpp"
#include "colony_screen/cargo_panel.hpp"
#include "core/translation.hpp"
#include "screen_ships.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using test::ScreenShips;

const std::string NOT_LANDED = "Bu işlem için gemi yüzeydeki platformuna inmeli.";
const std::string NO_PAD = "Kullanılabilir bir kalkış iniş platformu gerekiyor.";
const std::string HOVER = "HAVALAN / BEKLE • TEKRAR BAS: İN";

void english() {
    std::string error;
    ASSERT_TRUE(load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
        << error;
    set_locale("en");
}

TEST(ShipActionButtons, TheButtonsOfAScoutAndOfACargoShip) {
    const std::vector<std::string> scout = {"UÇUŞ HARİTASI",
                                            "ANA KOLONİYE DÖN",
                                            "KARGOYU / GANİMETİ ENVANTERE BOŞALT",
                                            "BU GEMİYE PİLOT ATA",
                                            "TEKNİSYEN ATA",
                                            "PİLOTU GEMİDEN İNDİR",
                                            "GEMİYE YAKIT İKMALİ",
                                            HOVER};
    {
        ScreenShips h;
        h.open();
        h.select_ship(1);
        EXPECT_EQ(h.captions(), scout);
        // Detail text, then the route line and the cargo panel close the column.
        const std::size_t n = h.ui.actions->child_count();
        EXPECT_EQ(h.ui.actions->child(n - 3), h.ui.detail);
        EXPECT_NE(dynamic_cast<cargo_panel*>(h.ui.actions->child(n - 1)), nullptr);
        EXPECT_EQ(h.ui.ship_actions->ship_buttons.size(), scout.size() - 1);
    }
    // A cargo ship on a sector world without a colony centre: passengers and the founding.
    ScreenShips h;
    h.on_sector_world();
    h.add_crewed(7, "cargo");
    h.open();
    h.select_ship(7);
    EXPECT_EQ(h.captions(),
              (std::vector<std::string>{"UÇUŞ HARİTASI", "ANA KOLONİYE DÖN",
                                        "KARGOYU / GANİMETİ ENVANTERE BOŞALT", "YOLCULARI İNDİR",
                                        "BU GEMİYE PİLOT ATA", "TEKNİSYEN ATA",
                                        "PİLOTU GEMİDEN İNDİR", "GEMİYE YAKIT İKMALİ", HOVER,
                                        "SEÇİLENLERİ YOLCU YAP (10)", "BU GEZEGENDE KOLONİ KUR"}));
}

TEST(ShipActionButtons, EnabledStatesAndTooltipsFollowTheRules) {
    struct Case {
        const char* state;
        std::function<void(ScreenShips&)> make;
        // The tooltip of these actions; every disabled button is tinted grey.
        std::vector<std::pair<std::string, std::string>> want;
    };
    const std::vector<Case> cases = {
        {"ready scout",
         [](ScreenShips&) {},
         {{"KARGOYU / GANİMETİ ENVANTERE BOŞALT", "Gemide indirilecek kargo veya ganimet yok."},
          {"BU GEMİYE PİLOT ATA", "Bu gemiye zaten bir pilot atanmış."},
          {"TEKNİSYEN ATA", ""},
          {"PİLOTU GEMİDEN İNDİR", ""},
          {HOVER, ""}}},
        {"flight active",
         [](ScreenShips& h) { h.c.mission_active = true; },
         {{"KARGOYU / GANİMETİ ENVANTERE BOŞALT", NOT_LANDED},
          {"TEKNİSYEN ATA", NOT_LANDED},
          {HOVER, NOT_LANDED}}},
        {"destroyed pad",
         [](ScreenShips& h) { h.pad_of(h.ship(1)).set("hp", 0.0); },
         {{"ANA KOLONİYE DÖN", NO_PAD}, {"GEMİYE YAKIT İKMALİ", NO_PAD}, {HOVER, NO_PAD}}},
        {"wrecked",
         [](ScreenShips& h) { h.ship(1).set("hp", 0.0); },
         {{"TEKNİSYEN ATA", "Bu gemi kullanılamıyor."},
          {HOVER, "Gemi hasarlı; önce teknisyenle tamir edin."}}},
        {"cargo aboard, tank low, colony fuel",
         [](ScreenShips& h) {
             h.c.cargo = Dict{{"iron", 3.0}};
             h.c.ship_fuel = 1.0;
             h.c.fuel = 50.0;
         },
         {{"KARGOYU / GANİMETİ ENVANTERE BOŞALT", ""}, {"GEMİYE YAKIT İKMALİ", ""}}},
    };
    for (const Case& k : cases) {
        ScreenShips h;
        h.open();
        k.make(h);
        h.select_ship(1);
        for (const auto& [caption, tip] : k.want) {
            Button* b = h.find(caption);
            ASSERT_NE(b, nullptr) << k.state << " / " << caption;
            EXPECT_EQ(b->tooltip(), tip) << k.state << " / " << caption;
            EXPECT_EQ(b->is_disabled(), !tip.empty()) << k.state << " / " << caption;
            EXPECT_EQ(b->tint(), tip.empty() ? Color::white() : ship_action_buttons::DISABLED_TINT)
                << k.state << " / " << caption;
        }
    }
}

TEST(ShipActionButtons, TheFrameRefreshesTheStatesEveryFifteenHundredths) {
    ScreenShips h;
    h.open();
    h.select_ship(1);
    Button* unload = h.find("KARGOYU / GANİMETİ ENVANTERE BOŞALT");
    ASSERT_TRUE(unload->is_disabled());
    h.c.held_salvage = 1;
    h.ui.process(0.1);
    EXPECT_TRUE(unload->is_disabled());
    h.ui.process(0.05);
    EXPECT_FALSE(unload->is_disabled());
    EXPECT_EQ(unload->tint(), Color::white());
}

TEST(ShipActionButtons, HoverOfSeveralShipsIsEnabledWhenAnyCanHover) {
    ScreenShips h;
    h.add_ship(5, "cargo");  // no pilot: cannot take off
    h.open();
    h.select_ship(5);
    EXPECT_TRUE(h.find(HOVER)->is_disabled());
    EXPECT_EQ(h.find(HOVER)->tooltip(), ship_action_state::reason("hover", h.c, h.ship(5)));

    h.select_ship(5, {5, 1});
    EXPECT_FALSE(h.find(HOVER)->is_disabled());
    EXPECT_EQ(h.find(HOVER)->tooltip(), "");
    // The other buttons still speak for the shown ship alone.
    EXPECT_TRUE(h.find("PİLOTU GEMİDEN İNDİR")->is_disabled());

    h.c.ship_fuel = 0.5;  // the scout lacks the 2 fuel of a take-off
    h.ship(1).set("fuel", 0.5);
    h.select_ship(5, {5, 1});
    EXPECT_TRUE(h.find(HOVER)->is_disabled());
}

TEST(ShipActionButtons, TheFlightHomeAddsTheQuotesReason) {
    // On the home world the flight home is refused by the quote itself.
    ScreenShips home;
    home.open();
    home.select_ship(1);
    const Dict quote = home.ui.ship_actions->home_quote();
    ASSERT_FALSE(get_bool(quote, "valid", true) && get_bool(quote, "can_go", true));
    const std::string reason = get_string(quote, "reason", "");
    EXPECT_EQ(home.find("ANA KOLONİYE DÖN")->tooltip(),
              reason.empty() ? "Yakıt yetersiz." : reason);

    // From a sector world with fuel enough the flight home is asked for.
    ScreenShips h;
    h.on_sector_world();
    h.add_crewed(7, "cargo");
    h.c.engine = h.c.reactor = 2;
    h.c.ship_fuel = 16.0;
    h.open();
    h.select_ship(7);
    Button* fly = h.find("ANA KOLONİYE DÖN");
    ASSERT_FALSE(fly->is_disabled()) << fly->tooltip();
    std::vector<std::int64_t> asked;
    Lifetime life;
    h.ui.order_requested.connect(life, [&](std::int64_t world, std::string mode, Dict) {
        asked.push_back(world);
        EXPECT_EQ(mode, "travel");
    });
    fly->press();
    EXPECT_EQ(asked, (std::vector<std::int64_t>{h.c.home_planet}));
    EXPECT_TRUE(h.ui.planner->is_visible());

    // Short of fuel: the quote's own reason.
    h.c.ship_fuel = 0.0;
    h.ui.ship_actions->refresh_ship_action_buttons();
    const Dict short_quote = h.ui.ship_actions->home_quote();
    // A fuel shortfall refuses the quote with the campaign's fuel warning.
    ASSERT_FALSE(get_bool(short_quote, "valid", true));
    const std::string why = get_string(short_quote, "reason", "");
    ASSERT_FALSE(why.empty());
    EXPECT_TRUE(fly->is_disabled());
    EXPECT_EQ(fly->tooltip(), why);

    // The route line names the ships and the flight time.
    EXPECT_EQ(h.ui.ship_actions->route_line.get()->text(),
              "1 seçili gemi • " + colony_ui::world_name(h.c.home_planet) + " uçuşu: " +
                  ship_action_buttons::time_text(get_float(short_quote, "seconds", 0.0)));
    EXPECT_EQ(ship_action_buttons::time_text(61.2), "1 dk 02 sn");
    EXPECT_EQ(ship_action_buttons::time_text(0.0), "0 dk 00 sn");
}

// The route line follows the planner's target: on the home world the first sector world, not
// the home world's flight to itself; from a sector world, the home planet.
TEST(ShipActionButtons, TheRouteLineNamesThePlannersTarget) {
    ScreenShips home;
    home.open();
    home.select_ship(1);
    EXPECT_EQ(home.ui.planner_selected, 0);
    const Dict to_first = home.c.sector_state.quote(home.c, 0, "travel");
    EXPECT_EQ(home.ui.ship_actions->route_line.get()->text(),
              "1 seçili gemi • " + colony_ui::world_name(0) +
                  " uçuşu: " + ship_action_buttons::time_text(get_float(to_first, "seconds", 0.0)));
    EXPECT_NE(colony_ui::world_name(0), colony_ui::world_name(home.c.home_planet));

    ScreenShips away;
    away.on_sector_world();
    away.add_crewed(7, "cargo");
    away.open();
    away.select_ship(7);
    EXPECT_EQ(away.ui.planner_selected, -1);
    EXPECT_NE(away.ui.ship_actions->route_line.get()->text().find(
                  " • " + colony_ui::world_name(-1) + " uçuşu: "),
              std::string::npos);
}

TEST(ShipActionButtons, AnotherShipScrollsTheColumnBackToItsTop) {
    ScreenShips h;
    h.add_ship(5, "cargo");
    h.open();
    h.select_ship(1);
    h.ui.show_context();
    h.ui.process(0.01);  // builds the cargo panel
    h.ui.layout();
    ScrollBox& scroll = *h.ui.action_scroll();
    ASSERT_GT(scroll.max_offset().y, 30.0F);
    scroll.set_offset({0.0F, 30.0F});
    h.select_ship(1);  // the same ship, after an action
    h.ui.process(0.01);
    h.ui.layout();
    EXPECT_EQ(scroll.offset().y, 30.0F);
    h.select_ship(5);
    h.ui.process(0.01);
    h.ui.layout();
    EXPECT_EQ(scroll.offset().y, 0.0F);
    EXPECT_EQ(h.ui.ship_actions->last_ship_context, "-1:5");
}

TEST(ShipActionButtons, TheFuelDepotRefuelsTheActiveShip) {
    ScreenShips h;
    h.c.ship_fuel = 1.0;
    h.c.fuel = 50.0;
    const std::int64_t depot = get_int(h.m().add_building("fuel_depot", {40, 40}), "id", -1);
    h.open();
    h.map().selected_building = depot;
    h.ui.rebuild_actions();
    ASSERT_TRUE(h.ui.press_action("GEMİYE YAKIT İKMALİ"));
    EXPECT_GT(h.c.ship_fuel, 1.0);

    // Without the active ship on this world the rules' reason for a missing ship.
    h.c.active_ship_id = 99;
    h.ui.rebuild_actions();
    Button* refuel = h.find("GEMİYE YAKIT İKMALİ");
    ASSERT_NE(refuel, nullptr);
    EXPECT_TRUE(refuel->is_disabled());
    EXPECT_EQ(refuel->tooltip(), "Bu gemi kullanılamıyor.");
}

TEST(ShipActionButtons, PressesByCaptionInBothLanguagesAndOnline) {
    ScopedTranslations keep;
    ScreenShips h;
    h.c.cargo = Dict{{"iron", 4.0}};
    const double iron = h.c.iron;
    h.open();
    h.select_ship(1);
    ASSERT_TRUE(h.ui.press_action("KARGOYU / GANİMETİ ENVANTERE BOŞALT"));
    EXPECT_DOUBLE_EQ(h.c.iron, iron + 4.0);
    EXPECT_FALSE(h.ui.press_action("KARGOYU / GANİMETİ ENVANTERE BOŞALT"));  // now disabled
    // Hover lifts the ship; taking the pilot off rebuilds the column from inside the press.
    ASSERT_TRUE(h.ui.press_action(HOVER));
    EXPECT_FALSE(h.m().air.mission_of(1).empty());
    ASSERT_TRUE(h.ui.press_action(HOVER));
    ScreenShips crew;
    crew.open();
    crew.select_ship(1);
    ASSERT_TRUE(crew.ui.press_action("PİLOTU GEMİDEN İNDİR"));
    EXPECT_TRUE(fleet_ops::pilot(crew.c, crew.ship(1)).empty());
    EXPECT_FALSE(crew.find("BU GEMİYE PİLOT ATA")->is_disabled());

    english();
    ScreenShips en;
    en.c.cargo = Dict{{"iron", 4.0}};
    en.open();
    en.select_ship(1);
    EXPECT_FALSE(en.ui.press_action("KARGOYU / GANİMETİ ENVANTERE BOŞALT"));
    EXPECT_TRUE(en.ui.press_action(tr("KARGOYU / GANİMETİ ENVANTERE BOŞALT")));
    EXPECT_DOUBLE_EQ(en.c.iron, iron + 4.0);
    // The format and the role's name are translated apart.
    EXPECT_EQ(ship_action_buttons::training_caption("worker"), "TRAIN Worker");
    set_locale("tr");

    // Online the hover leaves as its own op, the others as "button" with the caption.
    ScreenShips online;
    online.open();
    std::vector<Dict> sent;
    online.ui.network_action = [&](const Dict& d) { sent.push_back(d); };
    online.select_ship(1);
    online.find(HOVER)->press();
    online.find("TEKNİSYEN ATA")->press();
    online.find("UÇUŞ HARİTASI")->press();  // acts locally
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(get_string(sent[0], "op", ""), "ship_hover");
    EXPECT_EQ(get_string(sent[0], "text", ""), HOVER);
    EXPECT_EQ(get_string(sent[1], "op", ""), "button");
    EXPECT_EQ(get_string(sent[1], "text", ""), "TEKNİSYEN ATA");
    EXPECT_TRUE(online.m().air.mission_of(1).empty());  // the room decides
}

// ---- Training ----

TEST(TrainingButtons, ACenterTrainsEveryRoleWithPriceAndReason) {
    ScreenShips h;
    const std::int64_t center = get_int(h.m().building_at({20, 20}), "id", -1);
    Dict tech = h.m().add_building("tech_center", {40, 40});
    tech.set("level", 2);
    h.c.iron = 15.0;
    h.open();
    h.map().selected_building = center;
    h.ui.rebuild_actions();
    ship_action_buttons& sa = *h.ui.ship_actions;
    ASSERT_EQ(sa.training_buttons.size(), colony_model::ROLES().size());
    std::vector<std::string> caps = h.captions();
    EXPECT_EQ(caps[2], "Köylü YETİŞTİR");
    EXPECT_EQ(caps[9], "Hemşire YETİŞTİR");
    for (const auto& entry : sa.training_buttons) {
        Button* b = entry.button.get();
        const std::string reason = h.m().training_reason(h.c, entry.role, -1, center);
        EXPECT_EQ(b->is_disabled(), !reason.empty()) << entry.role;
        const std::string price = colony_ui::price(colony_model::train_cost(entry.role));
        EXPECT_EQ(b->tooltip(), reason.empty() ? price : price + "\n" + reason) << entry.role;
    }
    // The status: the worker's reason when there is one, then the two fixed lines.
    const std::string status = sa.training_status.get()->text();
    const std::string tail =
        "Lazerli asker / pilot / teknisyen: demir 15.0 / 20.\nRobot Asker: Teknoloji Merkezi "
        "seviye 4 gerekir.";
    EXPECT_TRUE(status.ends_with(tail)) << status;
    EXPECT_TRUE(sa.training_status.get()->is_visible());

    // A refused press leaves the reason in the note, and the button is disabled after it.
    Button* soldier = nullptr;
    for (const auto& entry : sa.training_buttons)
        if (entry.role == "soldier") soldier = entry.button.get();
    ASSERT_NE(soldier, nullptr);
    h.c.iron = 100.0;
    sa.refresh_training_buttons();
    ASSERT_FALSE(soldier->is_disabled()) << soldier->tooltip();
    h.c.iron = 15.0;
    soldier->press();
    EXPECT_FALSE(h.m().note.empty());
    EXPECT_TRUE(soldier->is_disabled());
    EXPECT_EQ(soldier->tooltip().substr(soldier->tooltip().find('\n') + 1),
              h.m().training_reason(h.c, "soldier", -1, center));
}

TEST(TrainingButtons, AJoinedVillageTrainsNatives) {
    ScreenShips h;
    Dict village = h.m().natives.villages.at(0).as_dict();
    village.set("discovered", true);
    village.set("status", "joined");
    h.open();
    h.map().selected_village = get_int(village, "id", -1);
    h.ui.rebuild_actions();
    EXPECT_EQ(h.captions(), (std::vector<std::string>{"Yerli YETİŞTİR"}));
    EXPECT_TRUE(h.find("Yerli YETİŞTİR")->tooltip().starts_with("9 besin · 4 su · 4 oksijen"));
    EXPECT_EQ(h.ui.ship_actions->training_buttons.at(0).village_id, get_int(village, "id", -1));
    // A new selection forgets them.
    h.map().selected_village = -1;
    h.ui.rebuild_actions();
    EXPECT_TRUE(h.ui.ship_actions->training_buttons.empty());
}

}  // namespace
}  // namespace vortana
