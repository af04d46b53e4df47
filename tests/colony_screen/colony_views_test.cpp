// The colony screen with the progress views and its map's extras joined: the research rows on
// the map and in a technology centre, the training queue of a finished centre and of a joined
// village, the touch gestures of a touch build and the host's map hook, both kept through a
// language switch.
#include "colony_screen/colony_views.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/research_progress.hpp"
#include "colony_screen/training_queue.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Walks the tree depth first and appends each match to out. The start node itself is not tested,
// and the search goes on below a match, so nested views are found too.
template <class T>
void find_all(Node& node, std::vector<T*>& out) {
    for (Node* child : node.children()) {
        if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
        find_all(*child, out);
    }
}

template <class T>
std::vector<T*> all_in(Node& node) {
    std::vector<T*> out;
    find_all(node, out);
    return out;
}

// The home world of seed 81021 (its finished colony centre at (20, 20)), explored, on a 1280 by 720
// screen.
class ColonyViews : public ::testing::Test {
  protected:
    // The home world has to exist before m() is used. Marking every cell explored takes fog out of
    // the tests, and clearing the people leaves nobody from the generated world on the map.
    void SetUp() override {
        c->worlds->ensure_home(*c);
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().people.clear();
    }
    // The order matters: assigning views replaces the whole set, so the map hook is added after
    // it, and both must be in place before initialize, which is when the first map reaches the
    // hook. The tree owns the screen; ui is a plain pointer that is valid as long as the tree.
    void open(bool touch = false) {
        auto made = std::make_unique<colony_ui>(nullptr, test_clock());
        made->views = colony_views(c);
        made->views.map = [this](colony_map& map) { maps.push_back(&map); };
        made->touch_build = touch;
        made->set_rect({{0, 0}, {1280, 720}});
        ui = tree.root().add_child(std::move(made));
        ui->initialize(*c);
        tree.step(0.0);
    }
    colony_model& m() { return c->colony(); }
    std::int64_t building(std::string_view kind, Cell at, bool ready = true) {
        return get_int(m().add_building(kind, at, ready, 1), "id", -1);
    }
    // The selection is written straight into the map instead of being clicked, so the action
    // column has to be rebuilt by hand. The step then gives the new views a frame to fill
    // themselves.
    void select_building(std::int64_t id) {
        ui->map_view->selected_building = id;
        ui->rebuild_actions();
        tree.step(0.05);
    }
    // The research views inside the action column, and the one on the map.
    std::vector<research_progress*> in_actions() { return all_in<research_progress>(*ui->actions); }
    // The map's view is told apart from a centre's by its center_id of ALL_TASKS. Returns null
    // when no such view is in the tree.
    research_progress* on_map() {
        for (research_progress* view : all_in<research_progress>(*ui))
            if (view->center_id == research_progress::ALL_TASKS) return view;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the tree and its screen go before the campaign
    // they show, and the locale and translations outlast both.
    ScopedLocale turkish{"tr"};
    ScopedTranslations keep;
    std::shared_ptr<campaign> c =
        std::make_shared<campaign>(campaign::Options{81021, false, &test_clock()});
    SceneTree tree;
    colony_ui* ui = nullptr;
    std::vector<colony_map*> maps;
};

TEST_F(ColonyViews, ResearchRowsOnTheMapAndInATechnologyCenter) {
    open();
    research_progress* hud = on_map();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->is_visible());  // nothing researched

    const std::int64_t center = building("tech_center", {30, 30});
    // With 60 of 120 seconds left, half the work is done, which is the 50% the row must show. The
    // view picks the task up on the next step, not at the push.
    c->research_queue.push_back(Dict{{"key", "weapon"},
                                     {"remaining", 60.0},
                                     {"duration", 120.0},
                                     {"planet", -1},
                                     {"center", center}});
    tree.step(0.05);
    EXPECT_TRUE(hud->is_visible());
    ASSERT_EQ(hud->shown_rows(), 1U);
    EXPECT_NE(hud->rows()[0].label->text().find("50%"), std::string::npos);

    select_building(center);
    const auto views = in_actions();
    ASSERT_EQ(views.size(), 1U);
    EXPECT_EQ(views[0]->center_id, center);
    EXPECT_TRUE(views[0]->is_visible());

    // Another building: the centre's view goes with the old actions.
    select_building(building("house", {34, 30}));
    EXPECT_TRUE(in_actions().empty());
}

TEST_F(ColonyViews, TrainingQueueOfAFinishedCenterOrAJoinedVillage) {
    open();
    // Returns null when the column has no queue, so callers assert on the result. The check inside
    // is an EXPECT because ASSERT cannot be used in a lambda that returns a value.
    const auto queue_shown = [&]() -> training_queue* {
        auto* view = dynamic_cast<training_queue*>(ui->training_queue_view);
        if (!view) return nullptr;
        EXPECT_TRUE(view->is_shown_in_tree());
        return view;
    };

    const Dict center = m().building_at({20, 20});
    ASSERT_EQ(get_string_view(center, "kind", ""), "habitat");
    const std::int64_t home = get_int(center, "id", -1);
    select_building(home);
    training_queue* view = queue_shown();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->center_id, home);
    // A queue belongs either to a centre or to a village; the id of the other kind stays -1. The
    // village half of this test checks the reverse.
    EXPECT_EQ(view->village_id, -1);
    ASSERT_NE(view->title(), nullptr);
    EXPECT_EQ(view->title()->text(), "PERSONEL KUYRUĞU • BOŞ");

    // An unfinished centre trains nobody: no queue, the header hidden.
    select_building(building("habitat", {40, 40}, false));
    EXPECT_EQ(ui->training_queue_view, nullptr);
    EXPECT_TRUE(all_in<training_queue>(*ui).empty());

    // The changes made through this Dict are expected to show in the model, so it must share its
    // data with the village stored there and not be a copy.
    Dict village = m().natives.villages.at(0).as_dict();
    village.set("discovered", true);
    // The building selection is cleared first, so that what the column shows can come from the
    // village alone.
    ui->map_view->selected_building = -1;
    ui->map_view->selected_village = get_int(village, "id", -1);
    ui->rebuild_actions();
    tree.step(0.05);
    EXPECT_EQ(ui->training_queue_view, nullptr);  // a neutral village
    village.set("status", "joined");
    ui->rebuild_actions();
    tree.step(0.05);
    view = queue_shown();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->village_id, get_int(village, "id", -1));
    EXPECT_EQ(view->center_id, -1);
}

TEST_F(ColonyViews, NoViewsForAnotherCampaign) {
    // The views are bound to the campaign they were made for and return null for another one. The
    // last call repeats the first with the bound campaign, which shows that the nulls come from
    // the campaign and not from the -1.
    const colony_ui::Views views = colony_views(c);
    campaign other{campaign::Options{81022, false, &test_clock()}};
    EXPECT_EQ(views.research(other, -1), nullptr);
    EXPECT_EQ(views.training(other, -1, 5), nullptr);
    EXPECT_NE(views.research(*c, -1), nullptr);
}

TEST_F(ColonyViews, TouchGesturesAndTheHostsHookOnEveryMap) {
    open(true);
    ASSERT_EQ(maps.size(), 1U);
    EXPECT_EQ(maps[0], ui->map_view);
    EXPECT_NE(ui->map_view->links().touch(), nullptr);

    // The switch hands a second map to the hook, and that one is now in use. The first pointer in
    // maps may be stale by then, so only the new entry is looked at.
    ui->_language_changed("en");
    ASSERT_EQ(maps.size(), 2U);
    EXPECT_EQ(maps[1], ui->map_view);
    EXPECT_NE(ui->map_view->links().touch(), nullptr);
}

TEST_F(ColonyViews, AMouseBuildHasNoTouchLayer) {
    open(false);
    EXPECT_EQ(ui->map_view->links().touch(), nullptr);
}

}  // namespace
}  // namespace vortana
