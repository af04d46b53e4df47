// The overview drawer of a headless colony screen: the building rows and their choice, the score
// preview's rounding, the queue lines, the fleet rows and their choice, the world and flight
// buttons, the ship line and the refresh that runs with the drawer closed.
#include "colony_screen/overview_drawer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "colony_screen/colony_ui.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Reads the rows back in display order, so a test can compare the whole list at once; an empty
// list gives an empty vector.
std::vector<std::string> texts(const ItemList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.item_count(); ++i)
        out.push_back(list.item_text(i));
    return out;
}

// Chooses a list's row as a click on it does.
void choose(ItemList& list, int row) {
    // The selection is set first so that handlers of the signal find the row already selected. The
    // signal is emitted by hand because there is no mouse event here.
    list.select(row);
    list.item_selected.emit(row);
}

// The home world of seed 81021, explored, with its screen built at 1280 by 720.
class OverviewDrawerTest : public ::testing::Test {
  protected:
    // The order matters: the home world must exist before find(-1) is dereferenced, and the fleet
    // is normalised and the map explored before the screen is built on that campaign. The layout
    // comes last, once the rectangle and the children are there to be placed.
    OverviewDrawerTest() {
        c.worlds->ensure_home(c);
        fleet_ops::normalize(*c.worlds->find(-1));
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        ui.set_rect({{0, 0}, {1280, 720}});
        ui.initialize(c);
        ui.layout();
    }
    colony_model& m() { return c.colony(); }
    colony_map& map() { return *ui.map_view; }
    // Gives the position of a kind in NAMES, which is also its row, as the building list keeps one
    // row per entry in the same order. An unknown kind gives -1, which must not be used to index
    // the row vector.
    int row_of(std::string_view kind) const {
        const auto& names = colony_model::NAMES();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].kind == kind) return static_cast<int>(i);
        return -1;
    }
    // Adds a finished building from progress 1.0 upwards and a site below that, then stores the
    // exact progress. The returned Dict refers to the model's own entry, so a later set, such as
    // of the owner, changes the building that the drawer counts.
    Dict building(std::string_view kind, Cell cell, double progress) {
        Dict b = m().add_building(kind, cell, progress >= 1.0);
        b.set("progress", progress);
        return b;
    }
    // planet_buttons holds the world buttons alone, so the flight button is reached through the
    // shared parent: it is the other Button among the children. An index without a world button
    // gives nullptr.
    Button* fly_button(std::int64_t index) {
        for (const auto& [i, world] : ui.planet_buttons) {
            if (i != index) continue;
            for (Node* n : world->parent()->children())
                if (auto* b = dynamic_cast<Button*>(n); b && b != world) return b;
        }
        return nullptr;
    }

    // The campaign is declared before the screen, so it is built first and destroyed last; the
    // screen is initialised with it and must not outlive it.
    campaign c{campaign::Options{81021, false, &test_clock()}};
    colony_ui ui{nullptr, test_clock()};
};

// A row joins the count of the player's finished buildings with the progress of the last
// unfinished site. The farms give ×2 and 40% although a finished farm follows the site. Of the
// four ranches, the enemy and native ones are left out, while a missing owner counts as the
// player, which gives ×2.
TEST_F(OverviewDrawerTest, BuildingRowsCountThePlayersFinishedAndShowTheLastSite) {
    m().buildings.clear();
    building("farm", {40, 40}, 1.0);
    building("farm", {44, 40}, 0.4);  // between the finished ones
    building("farm", {48, 40}, 1.0);
    building("quarry", {40, 50}, 0.25);
    // 0.675 is 67.5 percent and is expected as 67%, so the percentage is cut, not rounded.
    building("quarry", {44, 50}, 0.675);  // the later site gives the figure
    Dict enemy = building("ranch", {60, 60}, 1.0);
    enemy.set("owner", "enemy");
    Dict native = building("ranch", {64, 60}, 1.0);
    native.set("owner", "native");
    const Dict own = building("ranch", {68, 60}, 1.0);
    Dict named_player = building("ranch", {72, 60}, 1.0);
    named_player.set("owner", "player");
    ui.refresh_overview();

    const std::vector<std::string> rows = texts(*ui.building_list);
    ASSERT_EQ(rows.size(), colony_model::NAMES().size());
    EXPECT_EQ(rows[row_of("farm")], "✓ Tarla ×2 İnşaat 40%");
    EXPECT_EQ(rows[row_of("quarry")], "— Taş ocağı ×0 İnşaat 67%");
    EXPECT_EQ(rows[row_of("ranch")], "✓ Hayvan çiftliği ×2");
    EXPECT_EQ(rows[row_of("gold_mine")], "— Altın madeni ×0");
    // The fallback 0 differs from the expected -1, so a row without metadata would fail here.
    EXPECT_EQ(ui.building_list->item_metadata(row_of("gold_mine")).as_int(0), -1);
    // The two fallbacks differ, -1 and -2, so a missing id on both sides cannot pass as a match.
    EXPECT_EQ(ui.building_list->item_metadata(row_of("ranch")).as_int(-1), get_int(own, "id", -2));

    // A kind without buildings changes nothing; another selects its first and centres on it.
    map().selected_person = 7;
    choose(*ui.building_list, row_of("gold_mine"));
    EXPECT_EQ(map().selected_person, 7);
    EXPECT_EQ(map().selected_building, -1);
    choose(*ui.building_list, row_of("ranch"));
    EXPECT_EQ(map().selected_person, -1);
    EXPECT_EQ(map().selected_building, get_int(own, "id", -2));
    // The middle of the view, turned into world coordinates, must be the cell of the first own
    // ranch, 68, 60, and not that of the enemy ranch added before it.
    const Vec2 center = map().world_at(map().size() * 0.5F);
    EXPECT_NEAR(center.x, 68.0, 1e-3);
    EXPECT_NEAR(center.y, 60.0, 1e-3);
}

TEST_F(OverviewDrawerTest, ScorePreviewRoundsHalvesAwayFromZero) {
    EXPECT_EQ(overview_score_text({}),
              "BAŞARIMLAR • Yerel puan önizlemesi\nKoloni 0 • Gezegen 0\nYerli 0 • Bot 0 • İnsan "
              "0\nToplam bina seviyesi 0\nKoloni puanı: 0");
    struct Case {
        double score;
        const char* shown;
    };
    // 12.5 and 0.5 rule out rounding halves to even, which would give 12 and 0; -12.5 rules out
    // adding a half and flooring, which would give -12. A score that is not a number shows as 0.
    for (const Case k : {Case{12.5, "13"}, Case{12.49, "12"}, Case{-12.5, "-13"}, Case{0.5, "1"},
                         Case{std::numeric_limits<double>::quiet_NaN(), "0"}}) {
        SCOPED_TRACE(k.score);
        // The callback refers to the loop's case, so it holds for this pass; the next pass
        // replaces it before refreshing again.
        ui.score_summary = [&](const campaign&) {
            return ScorePreview{.colonies_built = 3,
                                .distinct_planets = 2,
                                .native_villages = 1,
                                .bot_colonies = 4,
                                .human_colonies = 5,
                                .score_preview = k.score,
                                .building_level_total = 17};
        };
        ui.refresh_overview();
        const std::string text = ui.achievement_info->text();
        EXPECT_NE(text.find("Koloni 3 • Gezegen 2\nYerli 1 • Bot 4 • İnsan 5\nToplam bina "
                            "seviyesi 17\n"),
                  std::string::npos);
        // Matching the end of the text also catches decimals or other characters left after the
        // rounded score.
        EXPECT_TRUE(text.ends_with(std::string("Koloni puanı: ") + k.shown)) << text;
    }
}

// Without a score view of its own the drawer previews the campaign's ledger for the player.
TEST_F(OverviewDrawerTest, ScorePreviewReadsTheLedgerWhenNoScoreViewIsSet) {
    ASSERT_TRUE(c.ownership.record("capture:0:0:81021:9:1:0", "bot_conquest", 0, 0, 9, 30.0));
    // Makes sure that the ledger counts the conquest; otherwise the comparison below could pass on
    // two empty previews.
    ASSERT_EQ(c.ownership.summary(0).bot_colonies, 1);
    ui.refresh_overview();
    EXPECT_EQ(ui.achievement_info->text(), overview_score_text(c.ownership.summary(0)));
    EXPECT_NE(ui.achievement_info->text().find("Bot 1"), std::string::npos);
}

TEST_F(OverviewDrawerTest, QueueLinesNameTheFirstRoleThenTheWaitingOnesByFirstAppearance) {
    EXPECT_TRUE(overview_queue_lines(m()).empty());
    m().training = Array{};
    // 5.5 of 10 seconds are done, (10 - 4.5) / 10, hence 55%. This entry is the one in training,
    // so it is not counted among the waiting workers: the line for them says 1, not 2.
    m().training.push_back(Dict{{"role", "worker"}, {"duration", 10.0}, {"remaining", 4.5}});
    for (const char* role : {"soldier", "worker", "soldier", "nurse"})
        m().training.push_back(Dict{{"role", role}, {"duration", 10.0}, {"remaining", 10.0}});
    ui.refresh_overview();
    EXPECT_EQ(
        texts(*ui.queue_list),
        (std::vector<std::string>{"Yetiştiriliyor: " + colony_model::role_name("worker") + "  55%",
                                  "2 " + colony_model::role_name("soldier") + " sırada",
                                  "1 " + colony_model::role_name("worker") + " sırada",
                                  "1 " + colony_model::role_name("nurse") + " sırada"}));
}

TEST_F(OverviewDrawerTest, FleetRowsMarkTheActiveShipAndNameEveryOtherTypeSmall) {
    WorldRecord& home = *c.worlds->find(-1);
    home.ships.clear();
    // 12.25 is exact in binary, so it lies right between two one-decimal values, and the row is
    // expected to show 12.2. The warship below has no hold entry and must read as 0.0.
    home.ships.push_back(Dict{{"id", 4}, {"type", "cargo"}, {"hold", Dict{{"iron", 12.25}}}});
    home.ships.push_back(Dict{{"id", 5}, {"type", "warship"}});
    c.active_ship_id = 5;
    c.ship_available_flag = false;  // the commit adds no live ship
    const std::vector<OverviewRow> rows = overview_fleet_rows(c);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].text, "Kargo Gemisi #4 • Kargo 12.2 / 160");
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_EQ(rows[1].text, "▶ Küçük Gemi #5 • Kargo 0.0 / 20");
    EXPECT_EQ(rows[1].id, 5);
}

TEST_F(OverviewDrawerTest, TheRefreshCommitsTheLiveShipSoTheFleetListShowsIt) {
    WorldRecord& home = *c.worlds->find(-1);
    ASSERT_TRUE(c.ship_available_flag);
    // With the record emptied, a row can come only from the commit of the live ship, whose id,
    // type and cargo are set here.
    home.ships.clear();
    c.active_ship_id = 9;
    c.ship_type = "cargo";
    c.cargo = Dict{{"food", 3.0}};
    // Closed, the drawer still refreshes every 0.15 s.
    ASSERT_FALSE(ui.overview_drawer->is_visible());
    // One step of 0.2 s exceeds the refresh interval, so a single call is enough.
    ui.process(0.2);
    const std::vector<std::string> rows = texts(*ui.fleet_list);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0], "▶ Kargo Gemisi #9 • Kargo 3.0 / 160");
    // The same cargo reads 3 here and 3.0 in the fleet row: this line shows whole units, the row
    // one decimal.
    EXPECT_EQ(ui.ship_info->text(), "Kargo Gemisi • Yolcu 0/10 • Kargo 3/160\nÜretim kuyruğu 0/" +
                                        std::to_string(m().training_limit()));
}

TEST_F(OverviewDrawerTest, ChoosingAShipSelectsItUnlessTheWorldsRefuse) {
    ui.refresh_overview();
    ASSERT_GT(ui.fleet_list->item_count(), 0);
    const std::int64_t id = ui.fleet_list->item_metadata(0).as_int(-1);

    // A village sortie under way: the worlds keep the active ship, the map its selection.
    m().natives.sortie = Dict{{"ship_id", id}};
    choose(*ui.fleet_list, 0);
    EXPECT_EQ(map().selected_ship_id, -1);
    m().natives.sortie = Dict{};

    ui.refresh_overview();  // a fresh list: the row can be chosen again
    choose(*ui.fleet_list, 0);
    EXPECT_EQ(map().selected_ship_id, id);
    EXPECT_EQ(c.active_ship_id, id);
    // The map centres on the pad the ship stands on, so the expected position is looked up by way
    // of the ship's pad_id. The pad must exist, or the fallbacks of 0 below would become the
    // expected centre.
    const Dict pad = m().get_building(get_int(fleet_ops::get_ship(c, id), "pad_id", -1));
    ASSERT_FALSE(pad.empty());
    const Vec2 center = map().world_at(map().size() * 0.5F);
    EXPECT_NEAR(center.x, get_float(pad, "x", 0.0), 1e-3);
    EXPECT_NEAR(center.y, get_float(pad, "y", 0.0), 1e-3);
}

TEST_F(OverviewDrawerTest, WorldButtonsNeedAShipOrPeopleWhileFlightButtonsAlwaysOrder) {
    ASSERT_EQ(ui.planet_buttons.size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
        // Position 0 is the home world, -1, so a position is its world's index plus one: world 2
        // sits at position 3.
        EXPECT_EQ(ui.planet_buttons[i].first, static_cast<std::int64_t>(i) - 1);
        EXPECT_EQ(ui.planet_buttons[i].second->caption(),
                  colony_ui::world_name(static_cast<std::int64_t>(i) - 1));
    }
    // The world must exist for its model to be reached further down, but so far it has neither
    // ship nor people, which keeps its button disabled.
    c.worlds->ensure_world(c, 2);
    ui.refresh_overview();
    EXPECT_FALSE(ui.planet_buttons[0].second->is_disabled());  // the world in view
    Button* empty_world = ui.planet_buttons[3].second;
    EXPECT_TRUE(empty_world->is_disabled());
    EXPECT_FALSE(empty_world->tooltip().empty());

    std::vector<std::int64_t> flights;
    Lifetime watch;
    ui.order_requested.connect(watch, [&](std::int64_t index, std::string mode, Dict cargo) {
        EXPECT_EQ(mode, "travel");
        EXPECT_TRUE(cargo.empty());
        flights.push_back(index);
    });
    int switched = 0;
    ui.world_changed.connect(watch, [&] { ++switched; });

    Button* fly = fly_button(2);
    ASSERT_NE(fly, nullptr);
    EXPECT_FALSE(fly->is_disabled());
    fly->press();
    // The flight is ordered although the world button beside it is disabled.
    EXPECT_EQ(flights, (std::vector<std::int64_t>{2}));

    // The worlds refuse: their note, no switch. The world in view switches to itself.
    ui.switch_world(2);
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(c.worlds->current, -1);
    EXPECT_FALSE(m().note.empty());
    ui.planet_buttons[0].second->press();
    EXPECT_EQ(switched, 1);

    // People on the other world make it reachable.
    c.worlds->find(2)->model->add_person("worker", {30.0, 30.0});
    // The button takes its state from a refresh, so the new person shows there only after this
    // call.
    ui.refresh_overview();
    EXPECT_FALSE(ui.planet_buttons[3].second->is_disabled());
    ui.switch_world(2);
    EXPECT_EQ(switched, 2);
    EXPECT_EQ(c.worlds->current, 2);
}

TEST_F(OverviewDrawerTest, TheDrawerSitsBelowTheMinimapAndTheShipBuildsPreviewLocally) {
    EXPECT_EQ(ui.overview_drawer->rect(), colony_ui::overview_rect(ui.map_view->rect()));
    const Rect drawer = colony_ui::overview_rect({{12, 140}, {1256, 500}});
    // The drawer is 260 wide against the map's right edge, 12 + 1256 = 1268. It starts 164 below
    // the map's top and takes the remaining height, 500 - 164 = 336.
    EXPECT_EQ(drawer, (Rect{{1268 - 260, 140 + 164}, {260, 500 - 164}}));
    // The minimap of a map filling that area stays clear of it.
    EXPECT_LE(140 + colony_map::MINIMAP_INSET.y + colony_minimap::SIZE.y, drawer.top());
    // An area lower than the gap leaves an empty drawer at its bottom.
    EXPECT_EQ(colony_ui::overview_rect({{0, 0}, {800, 100}}).size.y, 0.0F);

    ui.toggle_overview();
    EXPECT_TRUE(ui.overview_drawer->is_visible());
    Dict sent;
    ui.network_action = [&](const Dict& command) { sent = command; };
    // A depth-first search for the button by its caption. The type is spelled out as std::function
    // because the lambda calls itself by name, which auto would not allow.
    const std::function<Button*(Node&)> find = [&](Node& node) -> Button* {
        for (Node* n : node.children()) {
            if (auto* b = dynamic_cast<Button*>(n); b && b->caption() == "SAVAŞ GEMİSİ ÜRET")
                return b;
            if (Button* b = find(*n)) return b;
        }
        return nullptr;
    };
    Button* warship = find(*ui.overview_drawer);
    ASSERT_NE(warship, nullptr);
    warship->press();
    EXPECT_TRUE(sent.empty());  // online too, the drawer acts locally
    EXPECT_EQ(ui.ship_preview_kind, "warship");
}

}  // namespace
}  // namespace vortana
