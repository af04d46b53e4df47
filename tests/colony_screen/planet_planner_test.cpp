#include "colony_screen/planet_planner.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "campaign/surface_ships.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/json.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

using Row = planet_planner::Row;

// The eleven rows, in their order, as one letter each: '.' hidden, 'E' shown and enabled,
// 'd' shown and disabled. Read as station, orbit, refuel, travel, attack, cargo, supply,
// rescue, home, park, land.
constexpr Row ROWS[] = {Row::station, Row::orbit, Row::refuel, Row::travel,
                        Row::attack,  Row::cargo, Row::supply, Row::rescue,
                        Row::home,    Row::park,  Row::land};

constexpr const char* READY_TIP = "Kalkış emri ver. Gemiyi platformdan yükselirken izle.";

struct Recorded {
    std::string event;
    FlightOrder order;
};

class PlanetPlanner : public ::testing::Test {
  public:
    void SetUp() override {
        planner_ = &tree_.root().emplace_child<planet_planner>();
        planner_->set_rect({{640, 0}, {640, 720}});
        planner_->order_requested.connect(
            [this](const FlightOrder& o) { events_.push_back({"order", o}); });
        planner_->unsafe_order_requested.connect(
            [this](const FlightOrder& o) { events_.push_back({"unsafe", o}); });
        planner_->park_requested.connect([this] { events_.push_back({"park", {}}); });
        planner_->land_requested.connect([this] { events_.push_back({"land", {}}); });
        planner_->closed.connect([this] { events_.push_back({"closed", {}}); });
    }

    campaign& c() { return ships_->c; }
    // The campaign shared without ownership: the fixture keeps it.
    std::shared_ptr<campaign> shared() { return {std::shared_ptr<campaign>{}, &ships_->c}; }
    // Online mode with a stand-in for the online plan that answers `valid` and notes its asks.
    void online(bool valid) {
        planner_->online_mode = true;
        planner_->online_plan = [this, valid](const campaign&, std::int64_t target,
                                              const std::vector<std::int64_t>& ids) {
            plan_asks_.push_back({target, ids});
            return Dict{{"valid", valid},
                        {"reason", valid ? "" : "Önce gönderilecek gemileri seçin."},
                        {"hops", 1},
                        {"seconds", 50.0},
                        {"can_force", false}};
        };
    }
    void open(std::int64_t target) {
        planner_->selected = target;
        planner_->initialize(shared());
    }
    std::string table() const {
        std::string out;
        for (const Row r : ROWS) {
            const Control* node = planner_->row(r);
            const auto* b = dynamic_cast<const Button*>(node);
            out += !node->is_visible() ? '.' : (b && b->is_disabled()) ? 'd' : 'E';
        }
        return out;
    }
    Button& button(Row r) const { return *static_cast<Button*>(planner_->row(r)); }
    std::vector<std::string> stats_lines() const { return planner_->stats_label()->lines(); }
    std::string stats_line(std::string_view prefix) const {
        for (const std::string& l : stats_lines())
            if (l.starts_with(prefix)) return l;
        return "no line " + std::string(prefix);
    }
    // The view on a sector world, nothing on a mission.
    void view_world(std::int64_t index) {
        c().worlds->commit(c());
        c().worlds->bind(c(), index);
    }
    // The ship away on a mission, in orbit of `where` (not travelling) unless told.
    void in_orbit(std::int64_t where, bool transit = false) {
        c().mission_active = true;
        c().mission_target = where;
        c().current_location = where;
        c().in_transit = transit;
    }
    void strand_at(std::int64_t where, bool captured) {
        c().stranded_ships.push_back(Dict{{"location", where},
                                          {"pilot", 20},
                                          {"fuel", 0.0},
                                          {"hull", 60.0},
                                          {"captured", captured}});
    }

    ScopedLocale turkish_{"tr"};
    std::unique_ptr<test::SurfaceShips> ships_ = std::make_unique<test::SurfaceShips>();
    struct PlanAsk {
        std::int64_t target;
        std::vector<std::int64_t> ids;
        friend bool operator==(const PlanAsk&, const PlanAsk&) = default;
    };
    std::vector<PlanAsk> plan_asks_;
    SceneTree tree_;
    planet_planner* planner_ = nullptr;
    std::vector<Recorded> events_;
};

// Which rows show and which take a press, by mission, transit, origin, target, station,
// quote and online mode; the home world (-1) is in view unless a case moves it.
TEST_F(PlanetPlanner, RowsShowAndEnableByTheTable) {
    struct Case {
        const char* name;
        std::function<void(PlanetPlanner&)> arrange;
        std::int64_t target;
        const char* rows;
    };
    const auto no_online = [](PlanetPlanner&) {};
    const std::vector<Case> cases = {
        // From the home world to Mars: the same surface, nothing to order.
        {"home to Mars", no_online, -1, "..........."},
        // A sector world in range: travel; the attack wants weapons, the supply a conquest.
        {"home to Aster", no_online, 0, "...EdEd...."},
        {"armed",
         [](PlanetPlanner& t) {
             t.c().weapon = 2;
             t.c().armor = 2;
         },
         0, "...EEEd...."},
        // An owned world takes supplies and no attack.
        {"Aster owned", [](PlanetPlanner& t) { t.c().sector_state.planet(0).set("owned", true); },
         0, "...EdEE...."},
        // Out of the engine's range and not forceable: the orders stay but refuse.
        {"home to Nerion", no_online, 3, "...ddEd...."},
        // Short of fuel at a world without a station: travel can be forced.
        {"short fuel", [](PlanetPlanner& t) { t.c().ship_fuel = 1.0; }, 0, "...EdEd...."},
        // A stranded ship at the target adds its rescue; a captured one does not.
        {"stranded", [](PlanetPlanner& t) { t.strand_at(0, false); }, 0, "...EdEdE..."},
        {"captured", [](PlanetPlanner& t) { t.strand_at(0, true); }, 0, "...EdEd...."},
        // On the surface of a sector world without a station: the climb, and the station
        // offered but not yet buildable; home is offered.
        {"on Vesper", [](PlanetPlanner& t) { t.view_world(2); }, 2, "dE......E.."},
        // On the surface of Kora, which has a station: the climb and the refuel from it.
        {"on Kora", [](PlanetPlanner& t) { t.view_world(1); }, 1, ".Ed.....E.."},
        // In orbit of Vesper: the station can be built, the ship parked; the guards-free
        // world lets it land.
        {"orbit Vesper", [](PlanetPlanner& t) { t.in_orbit(2); }, 2, "E..EdEd.EEE"},
        // In orbit of the rival's Kora: refuel at its station; guards forbid the landing.
        {"orbit Kora", [](PlanetPlanner& t) { t.in_orbit(1); }, 1, "..EEdEd.EEd"},
        // Travelling: nothing that needs the ship at rest (the cargo row is always enabled).
        {"transit", [](PlanetPlanner& t) { t.in_orbit(2, true); }, 2, "d..ddEd.ddd"},
        // From orbit to Mars: only the ways home.
        {"orbit to Mars", [](PlanetPlanner& t) { t.in_orbit(2); }, -1, "........EEE"},
        // Online: only travel (Mars included) and refuel remain, travel without forcing.
        // Online: only travel (Mars included) and refuel remain; travel takes the online
        // plan's word, never forced.
        {"online to Mars from Kora",
         [](PlanetPlanner& t) {
             t.view_world(1);
             t.online(true);
         },
         -1, "...E....E.."},
        {"online refused", [](PlanetPlanner& t) { t.online(false); }, 0, "...d......."},
        {"online short fuel",
         [](PlanetPlanner& t) {
             t.c().ship_fuel = 1.0;
             t.online(false);
         },
         0, "...d......."},
        {"online on Kora",
         [](PlanetPlanner& t) {
             t.view_world(1);
             t.online(true);
         },
         1, "..E.....E.."},
        {"online orbit Kora",
         [](PlanetPlanner& t) {
             t.in_orbit(1);
             t.online(true);
         },
         1, "..EE....E.."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ships_ = std::make_unique<test::SurfaceShips>();
        planner_->online_mode = false;
        planner_->online_plan = nullptr;
        k.arrange(*this);
        open(k.target);
        EXPECT_EQ(table(), k.rows);
    }
}

// A refusing order carries its quote's reason as tooltip, a ready one the take-off hint; the
// landing carries the landing reason.
TEST_F(PlanetPlanner, TooltipsCarryTheReasons) {
    open(3);
    const std::string range = get_string(c().sector_state.quote(c(), 3, "travel"), "reason", "");
    EXPECT_TRUE(range.starts_with("Uçuş için Motor teknolojisi seviye 5 gerekiyor.")) << range;
    EXPECT_EQ(button(Row::travel).tooltip(), range);
    planner_->selected = 0;
    planner_->refresh();
    EXPECT_EQ(button(Row::travel).tooltip(), READY_TIP);
    EXPECT_EQ(button(Row::attack).tooltip(), "Savunma için silah 2 / zırh 2 gerekli.");

    in_orbit(1);
    planner_->selected = 1;
    planner_->refresh();
    EXPECT_EQ(button(Row::land).tooltip(), "İniş için önce yörüngedeki düşman gemilerini yok edin.");
    EXPECT_TRUE(button(Row::land).is_disabled());
    EXPECT_GE(button(Row::land).custom_minimum_size().y, 40.0F);
}

// Online travel asks the online plan for the selected ships, or the active ship alone; every
// other quote, and every offline one, is the sector's.
TEST_F(PlanetPlanner, QuotesComeFromTheOnlinePlanOnlyForOnlineTravel) {
    open(0);
    const auto sector_quote = [this](std::string_view mode) {
        return to_json(c().sector_state.quote(c(), 0, mode));
    };
    EXPECT_EQ(to_json(planner_->quote_for(0, "travel")), sector_quote("travel"));

    online(true);
    plan_asks_.clear();
    EXPECT_EQ(to_json(planner_->quote_for(0, "refuel")), sector_quote("refuel"));
    EXPECT_TRUE(plan_asks_.empty());

    planner_->selected_ship_ids = {4, 4, 9};
    EXPECT_EQ(get_float(planner_->quote_for(2, "travel"), "seconds", 0.0), 50.0);
    c().set_ship_available(false);
    planner_->selected_ship_ids.clear();
    planner_->quote_for(1, "travel");
    c().set_ship_available(true);
    planner_->quote_for(3, "travel");
    const std::vector<PlanAsk> expected = {{2, {4, 4, 9}}, {1, {}}, {3, {c().active_ship_id}}};
    EXPECT_EQ(plan_asks_, expected);
}

// The online refusal shows in red with the room's word at the end of the statistics; a pick
// on the chart clears that word.
TEST_F(PlanetPlanner, OnlineRefusalsShowInRedUntilAPick) {
    online(false);
    planner_->server_error = "Pist dolu.";
    open(0);
    const std::vector<std::string> lines = stats_lines();
    EXPECT_EQ(lines.at(2), "Önce gönderilecek gemileri seçin.");
    EXPECT_EQ(lines.back(), "Pist dolu.");
    EXPECT_EQ(planner_->stats_label()->color(), (Color{1.0F, 0.35F, 0.3F, 1.0F}));

    online(true);
    planner_->chart()->planet_selected.emit(1);
    EXPECT_EQ(planner_->selected, 1);
    EXPECT_EQ(planner_->server_error, "");
    EXPECT_NE(stats_lines().back(), "Pist dolu.");
    EXPECT_EQ(planner_->stats_label()->color(), (Color{0.9F, 0.94F, 1.0F, 1.0F}));
}

TEST_F(PlanetPlanner, TimeAndStatisticsOfAFlightFromHome) {
    planner_->selected_ship_ids = {1, 7};
    // Ship 7 lies in the home record without a pad or pilot, as a settle would give it.
    ships_->record().ships.push_back(Dict{{"id", 7}, {"type", "scout"}, {"fuel", 3.0}});
    c().sector_state.planet(0).set("station_build",
                                   Dict{{"remaining", 13.2}, {"total", 45.0}, {"fuel", 20.0}});
    const std::string before = to_json(c().stored_state());
    open(0);
    const Dict q = c().sector_state.quote(c(), 0, "travel");
    const double seconds = get_float(q, "seconds", 0.0);
    EXPECT_EQ(planner_->time_label()->text(),
              "HEDEF: Aster • Sınır kolonisi\nUÇUŞ: " + planet_planner::time_text(seconds) +
                  " • KALKIŞ + İNİŞ: " + planet_planner::time_text(seconds + 12.0) +
                  "\nSeçili 2 gemi • Her gemi için uçuş: " + planet_planner::time_text(seconds));
    const std::vector<std::string> expected = {
        "Uzaklık 1 • Gidiş 4.0 / geri uçuş 4.0 yakıt",
        "Gemide 5.0 / 10 • Menzil: Menzil uygun",
        "KALKIŞA HAZIR",
        "Doğrudan rota: Motor 1 • Uranyum reaktörü 0",
        "Gemi 1 • Yakıt 5.0 / Gidiş 4.0",
        "Gemi 7 • Yakıt 3.0 / Gidiş 4.0",
        "Yörünge yakıtı 80.0 / 80 • Dolum için yüzeyde çalışan Yakıt İstasyonu gerekir.",
        // 5 aboard for a round trip of 8.
        "Dönüş yakıtı yetmeyebilir; hedefte ikmal veya ara durak gerekir.",
        // 13.2 of 45 s left: 70.67 % done, 14 s.
        "Yörünge üssü kurulumu 70% • 14 sn kaldı",
    };
    planner_->layout();
    EXPECT_EQ(planner_->stats_label()->text(), [&] {
        std::string joined;
        for (const std::string& l : expected) joined += (joined.empty() ? "" : "\n") + l;
        return joined;
    }());
    EXPECT_EQ(planner_->stats_label()->color(), (Color{0.9F, 0.94F, 1.0F, 1.0F}));
    // Reading the fleet settles nothing: ship 7 keeps its missing pad and pilot.
    planner_->set_visible(true);
    tree_.step(0.016);
    EXPECT_EQ(to_json(c().stored_state()), before);
}

// Away from home the direct route starts at the ship's place, not at the world in view.
TEST_F(PlanetPlanner, TheDirectRouteStartsWhereTheShipIs) {
    in_orbit(3);
    open(2);
    EXPECT_EQ(stats_line("Doğrudan"), "Doğrudan rota: Motor 1 • Uranyum reaktörü 0");
    // From orbit the manoeuvres take 6 s.
    const double seconds = get_float(planner_->quote_for(2, "travel"), "seconds", 0.0);
    EXPECT_TRUE(planner_->time_label()->lines().at(1).ends_with(
        "KALKIŞ + İNİŞ: " + planet_planner::time_text(seconds + 6.0)));
    // From the home world in view it would be three hops.
    c().mission_active = false;
    planner_->refresh();
    EXPECT_EQ(stats_line("Doğrudan rota"), "Doğrudan rota: Motor 3 • Uranyum reaktörü 3");
}

TEST_F(PlanetPlanner, RefreshesEveryFrameOnlyWhileShown) {
    open(0);
    planner_->set_visible(false);
    c().ship_fuel = 2.0;
    tree_.step(0.016);
    EXPECT_EQ(stats_lines().at(1), "Gemide 5.0 / 10 • Menzil: Menzil uygun");
    planner_->set_visible(true);
    tree_.step(0.016);
    EXPECT_EQ(stats_lines().at(1), "Gemide 2.0 / 10 • Menzil: Menzil uygun");
    // Inside its holder's hidden layer it does not show either.
    auto& layer = tree_.root().emplace_child<Control>("PlannerLayer");
    layer.set_visible(false);
    ASSERT_TRUE(planner_->reparent(layer));
    c().ship_fuel = 3.0;
    tree_.step(0.016);
    EXPECT_EQ(stats_lines().at(1), "Gemide 2.0 / 10 • Menzil: Menzil uygun");
}

// A holder that swaps the campaign swaps the chart's with it; the next refresh shows it.
TEST_F(PlanetPlanner, AReplacedCampaignIsTheOneShown) {
    open(0);
    test::SurfaceShips other;
    other.c.ship_fuel = 1.5;
    planner_->replace_campaign({std::shared_ptr<campaign>{}, &other.c});
    EXPECT_EQ(planner_->chart()->campaign_ref.get(), &other.c);
    planner_->refresh();
    EXPECT_EQ(stats_lines().at(1), "Gemide 1.5 / 10 • Menzil: Menzil uygun");
    planner_->replace_campaign(shared());
}

TEST_F(PlanetPlanner, TargetsAreClampedToTheWorlds) {
    for (const auto& [set, shown] : {std::pair{7, 3}, std::pair{-3, -1}, std::pair{2, 2}}) {
        open(0);
        planner_->selected = set;
        planner_->refresh();
        EXPECT_EQ(planner_->selected, shown) << set;
        EXPECT_EQ(planner_->chart()->selected, shown) << set;
        EXPECT_TRUE(planner_->time_label()->text().starts_with(
            "HEDEF: " + sector::planet_name(shown) + "\n"))
            << set;
    }
}

TEST_F(PlanetPlanner, TheAmountRunsToTheShipsHold) {
    open(0);
    SpinBox& amount = *planner_->amount();
    EXPECT_EQ(amount.value(), 10.0);
    for (const auto& [type, most, caption] :
         {std::tuple{"cargo", 160.0, "BURAYA MALZEME GÖTÜR • EN ÇOK 160 BİRİM"},
          std::tuple{"scout", 20.0, "BURAYA MALZEME GÖTÜR • EN ÇOK 20 BİRİM"},
          std::tuple{"warship", 20.0, "BURAYA MALZEME GÖTÜR • EN ÇOK 20 BİRİM"}}) {
        c().ship_type = type;
        planner_->refresh();
        EXPECT_EQ(amount.min(), 1.0) << type;
        EXPECT_EQ(amount.max(), most) << type;
        EXPECT_EQ(button(Row::supply).caption(), caption);
        amount.set_value(500.0);
        EXPECT_EQ(amount.value(), most) << type;
    }
}

TEST_F(PlanetPlanner, TimeTextRoundsUpToWholeSeconds) {
    for (const auto& [seconds, text] :
         {std::pair{0.0, "0 dk 00 sn"}, std::pair{-4.0, "0 dk 00 sn"}, std::pair{59.2, "1 dk 00 sn"},
          std::pair{61.0, "1 dk 01 sn"}, std::pair{3599.5, "60 dk 00 sn"}})
        EXPECT_EQ(planet_planner::time_text(seconds), text) << seconds;
}

// Short of fuel where no station could refuel: the order waits for the confirmation, which
// sends it as an unsafe one; a decline sends nothing and forgets it.
TEST_F(PlanetPlanner, AShortFuelOrderAsksFirst) {
    c().ship_fuel = 1.0;
    open(0);
    ASSERT_FALSE(button(Row::travel).is_disabled());
    for (const bool confirm : {true, false}) {
        events_.clear();
        planner_->server_error = "eski";
        button(Row::travel).press();
        EXPECT_EQ(planner_->server_error, "");
        Dialog& dialog = *planner_->confirm_dialog();
        ASSERT_TRUE(dialog.is_visible());
        EXPECT_EQ(dialog.title_label().text(), "YAKIT YETERSİZ");
        EXPECT_TRUE(dialog.text_label().text().starts_with("Yakıt yetersiz ve burada"));
        ASSERT_TRUE(planner_->pending_order.has_value());
        EXPECT_EQ(planner_->pending_order->mode, "travel");
        EXPECT_TRUE(events_.empty());
        if (confirm) {
            dialog.ok_button().press();
            ASSERT_EQ(events_.size(), 1U);
            EXPECT_EQ(events_[0].event, "unsafe");
            EXPECT_EQ(events_[0].order.index, 0);
            EXPECT_EQ(events_[0].order.mode, "travel");
            EXPECT_TRUE(events_[0].order.cargo.empty());
        } else {
            dialog.cancel_button().press();
            EXPECT_TRUE(events_.empty());
        }
        EXPECT_FALSE(dialog.is_visible());
        EXPECT_FALSE(planner_->pending_order.has_value());
    }
}

// A refused order raises nothing: its reason goes to the colony note and under the figures.
TEST_F(PlanetPlanner, ARefusedOrderLeavesItsReason) {
    open(3);
    const std::string reason = get_string(c().sector_state.quote(c(), 3, "travel"), "reason", "");
    ASSERT_FALSE(reason.empty());
    planner_->request_order("travel");
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(planner_->confirm_dialog()->is_visible());
    EXPECT_EQ(c().colony().note, reason);
    EXPECT_TRUE(planner_->stats_label()->text().ends_with("\n" + reason));
}

// Supply carries the chosen resource and amount, rescue that amount of fuel, the rest nothing.
TEST_F(PlanetPlanner, OrdersCarryTheirCargo) {
    c().sector_state.planet(0).set("owned", true);
    strand_at(0, false);
    open(0);
    planner_->cargo_list()->choose(1);  // stone
    planner_->amount()->set_value(15.0);
    ASSERT_EQ(table(), "...EdEEE...");
    button(Row::supply).press();
    button(Row::rescue).press();
    button(Row::travel).press();
    ASSERT_EQ(events_.size(), 3U);
    const struct {
        const char* mode;
        Dict cargo;
    } expected[] = {{"supply", Dict{{"stone", 15.0}}}, {"rescue", Dict{{"fuel", 15.0}}},
                    {"travel", Dict{}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events_[i].event, "order");
        EXPECT_EQ(events_[i].order.index, 0);
        EXPECT_EQ(events_[i].order.mode, expected[i].mode);
        EXPECT_EQ(to_json(events_[i].order.cargo), to_json(expected[i].cargo)) << i;
    }
}

TEST_F(PlanetPlanner, ButtonsRaiseTheirEvents) {
    in_orbit(0);
    open(0);
    planner_->set_visible(true);
    button(Row::park).press();
    button(Row::home).press();  // Mars becomes the target and the flight home is ordered
    EXPECT_EQ(planner_->selected, -1);
    EXPECT_EQ(planner_->chart()->selected, -1);
    auto* close = planner_->find_child_as<Button>("Close", true);
    ASSERT_NE(close, nullptr);
    close->press();
    EXPECT_FALSE(planner_->is_visible());
    ASSERT_EQ(events_.size(), 3U);
    EXPECT_EQ(events_[0].event, "park");
    EXPECT_EQ(events_[1].event, "order");
    EXPECT_EQ(events_[1].order.index, -1);
    EXPECT_EQ(events_[1].order.mode, "travel");
    EXPECT_EQ(events_[2].event, "closed");

    // The station of a scout is refused by the campaign, whose note says why.
    planner_->selected = 2;
    in_orbit(2);
    planner_->refresh();
    c().colony().note.clear();
    button(Row::station).press();
    EXPECT_FALSE(c().colony().note.empty());
    EXPECT_FALSE(c().has_orbit_station(2));
}

// The language switch rebuilds the panel in the new language and keeps the target, the
// selected ships, the online state, the pending order and whether it shows.
TEST_F(PlanetPlanner, ALanguageSwitchKeepsTheStateAndTheVisibility) {
    ScopedTranslations keep;
    std::string error;
    ASSERT_TRUE(load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
        << error;
    Signal<std::string> language_changed;
    planner_->listen_language(language_changed);
    planner_->listen_language(language_changed);  // once only
    online(true);
    open(2);
    planner_->selected_ship_ids = {1, 5};
    planner_->server_error = "Pist dolu.";
    planner_->pending_order = FlightOrder{2, "travel", {}};
    for (const bool shown : {false, true}) {
        planner_->set_visible(shown);
        const sector_chart* old_chart = planner_->chart();
        set_locale(shown ? "tr" : "en");
        language_changed.emit(shown ? "tr" : "en");
        EXPECT_NE(planner_->chart(), old_chart);
        EXPECT_EQ(planner_->is_visible(), shown);
        EXPECT_EQ(planner_->selected, 2);
        EXPECT_EQ(planner_->chart()->selected, 2);
        EXPECT_EQ(planner_->selected_ship_ids, (std::vector<std::int64_t>{1, 5}));
        EXPECT_TRUE(planner_->online_mode);
        EXPECT_EQ(planner_->server_error, "Pist dolu.");
        EXPECT_TRUE(planner_->pending_order.has_value());
        EXPECT_EQ(button(Row::travel).caption(), tr("SEÇİLİ GEZEGENE UÇ"));
        // The scroll box, the dialog's shade and the dialog: the old children are gone.
        EXPECT_EQ(planner_->child_count(), 3U);
    }
    EXPECT_EQ(button(Row::travel).caption(), "SEÇİLİ GEZEGENE UÇ");
    set_locale("en");
    language_changed.emit("en");
    EXPECT_EQ(button(Row::travel).caption(), "FLY TO THE SELECTED PLANET");

    // A planner on its way out keeps what it has.
    const sector_chart* chart = planner_->chart();
    planner_->queue_free();
    language_changed.emit("tr");
    EXPECT_EQ(planner_->chart(), chart);
}

}  // namespace
}  // namespace vortana
