// The colony screen's frames only read: drawing, hovering, the per-frame refresh and the hit
// tests leave the saved state as it was, whatever is selected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "core/json.hpp"
#include "engine/null_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/colony_accounts.hpp"
#include "simulation/colony_model.hpp"
#include "support/quiet_log.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// Where two saves part, with some text around it; empty when they are equal.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i < 60 ? 0 : i - 60;
    return a.substr(from, 140) + "\n  became\n" + b.substr(from, 140);
}

// The home world of seed 81021 (centre at (20, 20), pad at (22, 25) with the scout), every
// cell explored, with a worker, a nurse and a joined village, and the screen built as the
// game builds it (the progress views included) in a scene tree.
class ScreenReadsTest : public ::testing::Test {
  protected:
    ScreenReadsTest() {
        c->worlds->ensure_home(*c);
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        worker = get_int(m().add_person("worker", {24, 21}), "id", -1);
        nurse = get_int(m().add_person("nurse", {25, 22}), "id", -1);
        Dict village = m().natives.get_village(1);
        village.set("status", "joined");
        village.set("discovered", true);
        auto made = std::make_unique<colony_ui>(nullptr, test_clock());
        made->set_rect({{0, 0}, {1280, 720}});
        made->views = colony_views(c);
        made->initialize(*c);
        made->layout();
        ui = tree.root().add_child(std::move(made));
        tree.step(0.0);
    }
    colony_model& m() { return c->colony(); }
    colony_map& map() { return *ui->map_view; }

    // The saved state as a save would write it, without the commit a save makes.
    std::string saved() const { return to_json(Value(c->stored_state())); }

    // Frames of drawing, hovering over everything on the map, the refresh clocks running out
    // several times, and the hit tests of the input handler at the same points.
    void frames() {
        std::vector<Point> points{map().project({20, 20}),
                                  map().project({22, 25}),
                                  map().person_screen(m().get_person(worker)),
                                  map().person_screen(m().get_person(nurse)),
                                  {5, 5}};
        for (const Value& v : c->worlds->find(c->worlds->current)->ships) {
            if (const Dict* ship = v.dict_ptr()) points.push_back(map().friendly_ship_foot(*ship));
        }
        NullCanvas canvas;
        for (int frame = 0; frame < 8; ++frame) {
            for (const Point p : points) {
                const Point at = p + map().position();
                tree.push_input(MouseMotionEvent{.position = at, .relative = {1, 1}});
                (void)map().ship_under_mouse(p);
                (void)map().ship_hit(p);
                (void)map().building_under_mouse(p);
                (void)map().village_under_mouse(p);
                (void)map().deposit_under_mouse(p);
            }
            tree.step(0.1);
            Control::draw_tree(canvas, tree.root());
        }
    }

    ScopedTranslations keep;
    test::QuietLog quiet;  // the headless canvas counts what it leaves out
    std::shared_ptr<campaign> c =
        std::make_shared<campaign>(campaign::Options{81021, false, &test_clock()});
    SceneTree tree;
    colony_ui* ui = nullptr;
    std::int64_t worker = -1;
    std::int64_t nurse = -1;
};

TEST_F(ScreenReadsTest, FramesLeaveTheSavedStateByteIdentical) {
    const std::int64_t center = get_int(m().building_at({20, 20}), "id", -1);
    const std::int64_t pad = get_int(m().building_at({22, 25}), "id", -1);
    const struct {
        const char* name;
        std::int64_t building;
        std::vector<std::int64_t> people;
        std::int64_t village;
        bool ship;
    } cases[] = {
        {"nothing", -1, {}, -1, false},
        {"colony centre", center, {}, -1, false},
        {"launch pad", pad, {}, -1, false},
        {"joined village", -1, {}, 1, false},
        {"worker and nurse", -1, {worker, nurse}, -1, false},
        {"ship", -1, {}, -1, true},
    };
    for (const auto& k : cases) {
        map().selected_building = k.building;
        map().selected_people = k.people;
        map().selected_person = k.people.empty() ? -1 : k.people.front();
        map().selected_village = k.village;
        map().selected_ship_id = -1;
        map().selected_ship_ids.clear();
        if (k.ship) {
            map().selected_ship_id = get_int(fleet_ops::ship_on_pad(*c, pad), "id", -1);
            ASSERT_GE(map().selected_ship_id, 0);
        }
        // What the account focus of the new selection stamps (the homes of buildings, people
        // and villages) and a save's commit settle first; the rebuild and the frames must then
        // leave no trace.
        (void)colony_accounts::affiliations(m());
        (void)c->save_data();
        const std::string before = saved();
        ui->rebuild_actions();
        frames();
        EXPECT_EQ(first_difference(before, saved()), "") << k.name;
    }
}

}  // namespace
}  // namespace vortana
