// The colony screen in a scene tree, played through synthetic input: the wheel over the
// drawer, the camera through layout changes, a button whose press rebuilds its own column, and
// what a new selection opens with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The home world of seed 81021 explored, the screen at 1280 by 720 in a tree; every log line
// is kept.
class ColonyScreenInput : public ::testing::Test {
  protected:
    ColonyScreenInput() {
        previous_ = set_log_sink([this](LogLevel, std::string_view line) {
            log.emplace_back(line);
        });
        c.worlds->ensure_home(c);
        fleet_ops::normalize(*c.worlds->find(-1));
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        auto made = std::make_unique<colony_ui>(nullptr, test_clock());
        ui = tree.root().add_child(std::move(made));
        ui->set_rect({{0, 0}, {1280, 720}});
        ui->initialize(c);
        frame(0.0);
    }
    ~ColonyScreenInput() override { set_log_sink(previous_); }
    colony_model& m() { return c.colony(); }
    colony_map& map() { return *ui->map_view; }
    // One frame as the client runs it: step, then the queued layout (twice, for wrapping rows).
    void frame(double dt = 0.05) {
        tree.step(dt);
        ui->layout();
        ui->layout();
    }
    void click(Point at) {
        tree.push_input(MouseButtonEvent{.button = MouseButton::left, .pressed = true,
                                         .position = at});
        tree.push_input(MouseButtonEvent{.button = MouseButton::left, .pressed = false,
                                         .position = at});
    }
    Point middle(const Control& control) const {
        return control.rect().position + control.rect().size * 0.5F;
    }
    // The world point at the middle of the map's area.
    Vec2 in_middle() { return map().world_at(map().size() * 0.5F); }
    std::int64_t building(std::string_view kind) {
        for (const Value& v : m().buildings)
            if (get_string_view(v.as_dict(), "kind", "") == kind)
                return get_int(v.as_dict(), "id", -1);
        return -1;
    }
    Button* find(const Node& node, std::string_view starts) {
        for (Node* child : node.children()) {
            if (auto* b = dynamic_cast<Button*>(child); b && b->caption().starts_with(starts))
                return b;
            if (Button* found = find(*child, starts)) return found;
        }
        return nullptr;
    }
    bool logged(std::string_view part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    ScopedTranslations keep;
    std::vector<std::string> log;
    LogSink previous_;
    campaign c{campaign::Options{81021, false, &test_clock()}};
    SceneTree tree;
    colony_ui* ui = nullptr;
};

TEST_F(ColonyScreenInput, TheWheelOverTheDrawerNeverZoomsTheMap) {
    map().selected_building = building("habitat");
    ui->rebuild_actions();
    frame(0.5);  // the drawer has slid in
    ASSERT_TRUE(ui->context_drawer->is_visible());
    const double zoom = map().zoom;
    // Over the column (scrolled to either end and past it) and over the drawer's own header.
    const Point over_column = middle(*ui->action_scroll());
    const Point over_header{ui->context_drawer->rect().left() + 20.0F,
                            ui->context_drawer->rect().top() + 5.0F};
    for (const Point at : {over_column, over_header}) {
        for (const float delta : {-1.0F, 1.0F}) {
            for (int i = 0; i < 40; ++i)
                tree.push_input(MouseWheelEvent{.position = at, .delta = {0, delta}});
            EXPECT_DOUBLE_EQ(map().zoom, zoom) << at.x << "," << at.y << " delta " << delta;
        }
    }
    // Beside the drawer the wheel still zooms.
    tree.push_input(MouseWheelEvent{.position = {900, 400}, .delta = {0, 1}});
    EXPECT_GT(map().zoom, zoom);
}

TEST_F(ColonyScreenInput, TheCameraStaysWhereThePlayerLeftIt) {
    const std::int64_t w = get_int(m().add_person("worker", {22, 22}), "id", -1);
    frame();
    const Vec2 kept = in_middle();
    const Rect before = map().rect();
    const auto still = [&](const char* what) {
        const Vec2 now = in_middle();
        EXPECT_NEAR(now.x, kept.x, 0.05) << what;
        EXPECT_NEAR(now.y, kept.y, 0.05) << what;
    };
    // Selecting, then choosing a build (a price line shrinks the map's area), then placing is
    // cancelled: the world point at the view's center never moves.
    map().selected_people = {w};
    map().selected_person = w;
    ui->rebuild_actions();
    frame();
    still("select");
    ui->choose_build("house");
    frame();
    EXPECT_LT(map().rect().size.y, before.size.y);  // the area did change
    still("choose");
    ui->cancel_placement();
    frame();
    still("cancel");
    // A refused choice (an anti-air tower needs technology) and a refused research.
    ui->choose_build("aa_tower");
    frame();
    still("refused build");
    c.iron = 0;
    ui->research("weapon");
    frame();
    still("refused research");
    // A warning line appearing.
    m().people.clear();
    frame();
    frame();
    still("warning");
    // A language switch keeps the camera too (a new map, not centred on the colony again).
    ui->_language_changed("tr");
    frame();
    still("language");
}

TEST_F(ColonyScreenInput, ANewScreenOpensOnTheColonyAfterItsAreaSettles) {
    // The first frames of a continued game: the map is centred once, then a price line and a
    // warning change its area; the colony stays in the middle.
    const Vec2 home = m().home_position();
    frame();
    c.cost_preview() = colony_model::build_cost("house").duplicate();
    frame();
    frame();
    const Vec2 now = in_middle();
    EXPECT_NEAR(now.x, home.x, 0.05);
    EXPECT_NEAR(now.y, home.y, 0.05);
}

TEST_F(ColonyScreenInput, APressThatRebuildsItsColumnWaitsForItsEnd) {
    map().selected_building = get_int(m().add_building("tech_center", {30, 24}), "id", -1);
    ui->rebuild_actions();
    frame(0.5);
    Button* row = find(*ui->actions, campaign::tech_name("weapon") + " Sv.");
    ASSERT_NE(row, nullptr);
    // Scrolled into view, then clicked as a player does.
    ScrollBox& scroll = *ui->action_scroll();
    scroll.set_offset({0, row->rect().top() - scroll.rect().top() - 10.0F});
    ui->layout();
    ASSERT_TRUE(scroll.rect().contains(middle(*row)));
    int presses = 0;
    row->pressed.connect(ui->lifetime(), [&] { ++presses; });
    log.clear();
    click(middle(*row));
    ASSERT_EQ(presses, 1);
    frame();
    EXPECT_FALSE(logged("running a callback")) << (log.empty() ? "" : log.front());
    // The column was rebuilt: a fresh row of the same caption, and no second copy of it.
    Button* fresh = find(*ui->actions, campaign::tech_name("weapon") + " Sv.");
    ASSERT_NE(fresh, nullptr);
    int rows = 0;
    std::vector<const Node*> stack{ui->actions};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const Node* child : n->children()) {
            if (const auto* b = dynamic_cast<const Button*>(child);
                b && b->caption().starts_with(campaign::tech_name("weapon") + " Sv."))
                ++rows;
            stack.push_back(child);
        }
    }
    EXPECT_EQ(rows, 1);
}

TEST_F(ColonyScreenInput, ANewSelectionOpensAtTheTopWithoutTheLastChoicesLines) {
    const std::int64_t w = get_int(m().add_person("worker", {22, 22}), "id", -1);
    const std::int64_t tech = get_int(m().add_building("tech_center", {30, 24}), "id", -1);
    map().selected_building = tech;
    ui->rebuild_actions();
    frame(0.5);
    ScrollBox& scroll = *ui->action_scroll();
    ASSERT_GT(scroll.max_offset().y, 0.0F);
    scroll.set_offset(scroll.max_offset());
    // A refused idle role leaves its line; a choice leaves its price.
    ui->select_idle_role("nurse");
    frame();
    EXPECT_EQ(ui->info_text(), "Bu türde boşta personel yok.");
    map().selected_building = tech;
    ui->rebuild_actions();
    frame();
    scroll.set_offset(scroll.max_offset());
    ui->research("weapon");
    frame();
    // Then the workers are selected: the column opens at its top, the line and price are gone.
    ui->local_notice.clear();
    ui->select_idle_role("worker");
    frame(0.5);
    const Ids chosen = map().selection_ids();
    ASSERT_NE(std::find(chosen.begin(), chosen.end(), w), chosen.end());
    EXPECT_EQ(ui->action_scroll()->offset(), (Point{0, 0}));
    EXPECT_NE(ui->info_text(), "Bu türde boşta personel yok.");
    EXPECT_TRUE(c.cost_preview().empty());
    // The colony center's drawer: its queue header sits above the column, not over it.
    map().selected_building = building("habitat");
    ui->rebuild_actions();
    frame(0.5);
    const auto* header = dynamic_cast<const Control*>(ui->training_content()->parent());
    ASSERT_NE(header, nullptr);
    if (header->is_visible()) {
        EXPECT_LE(header->rect().bottom(), ui->action_scroll()->rect().top());
    }
    EXPECT_EQ(ui->action_scroll()->offset(), (Point{0, 0}));
    EXPECT_GE(ui->actions->rect().top(), ui->action_scroll()->rect().top());
    // Closing the drawer takes a choice's price with it.
    ui->choose_build("aa_tower");
    ASSERT_FALSE(c.cost_preview().empty());
    Button* close = find(*ui->context_drawer, "MENÜYÜ KAPAT");
    ASSERT_NE(close, nullptr);
    ui->show_context();
    frame(0.5);
    click(middle(*close));
    frame();
    EXPECT_FALSE(ui->context_drawer->is_visible());
    EXPECT_TRUE(c.cost_preview().empty());
}

}  // namespace
}  // namespace vortana
