// The colony map without art, as the room server runs it: projection and camera, the hit-test
// fall-backs, the input handler's stages and the selection rules.
#include "colony_screen/colony_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The home world of seed 81021 (centre at (20, 20), pad at (22, 25) with the scout), every
// cell explored, on a map of the reference size (scale 1) with nobody on it.
class ColonyMapTest : public ::testing::Test {
  protected:
    // The explored flags and people lists belong to the home colony, so ensure_home runs before
    // they are touched. The changed signal is connected last, so announced counts what a test does
    // and not the setup.
    ColonyMapTest() {
        c.worlds->ensure_home(c);
        map.campaign = &c;
        map.set_rect({{0, 0}, {910, 600}});
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().people.clear();
        m().attackers.clear();
        map.changed.connect(lifetime, [this] { ++announced; });
    }
    colony_model& m() { return c.colony(); }

    // Returns the id rather than the record, so a test can fetch the live record again later; -1
    // would mean that the record carries no id.
    std::int64_t person(std::string_view role, Vec2 at) {
        return get_int(m().add_person(role, at), "id", -1);
    }
    bool send(const InputEvent& e) { return map.handle_input(e); }
    void press(Point q, MouseButton b = MouseButton::left, KeyModifiers mods = {},
               bool double_click = false) {
        send(MouseButtonEvent{.button = b,
                              .pressed = true,
                              .position = q,
                              .double_click = double_click,
                              .modifiers = mods});
    }
    void release(Point q, MouseButton b = MouseButton::left, KeyModifiers mods = {}) {
        send(MouseButtonEvent{.button = b, .pressed = false, .position = q, .modifiers = mods});
    }
    // The mask says that the left button is held during the motion, and relative is the step from
    // the previous point. The map needs both: a drag is judged by the button, and a pan adds up
    // the steps.
    void move(Point from, Point to, KeyModifiers mods = {}) {
        send(MouseMotionEvent{.position = to,
                              .relative = to - from,
                              .button_mask = mouse_button_bit(MouseButton::left),
                              .modifiers = mods});
    }
    // The double-click flag travels on the press; the release is an ordinary one.
    void click(Point q, KeyModifiers mods = {}, bool double_click = false) {
        press(q, MouseButton::left, mods, double_click);
        release(q, MouseButton::left, mods);
    }
    // A point on the person's body, inside the click box.
    Point on(std::int64_t id) { return map.person_screen(m().get_person(id)) - Point{0, 10}; }

    campaign c{campaign::Options{81021, false, &test_clock()}};
    colony_map map;
    // Declared after the map, so it is destroyed first and the connection ends while the signal
    // still exists.
    Lifetime lifetime;
    int announced = 0;
};

// Cell to screen and back must give the same cell, in steps of 3 over the grid, for each mix of
// size, zoom and pan. The zoom of 4.5 and the size of 0 x 0 go beyond what wheel and window
// normally give.
TEST_F(ColonyMapTest, ProjectionRoundTripsOverSizesZoomsAndPans) {
    const Point sizes[] = {{910, 600}, {1280, 720}, {320, 200}, {0, 0}};
    const double zooms[] = {0.8, 1.0, 2.5, 4.5};
    const Point pans[] = {{0, 0}, {137.5F, -42.25F}, {-3000, 1200}};
    for (const Point size : sizes) {
        for (const double zoom : zooms) {
            for (const Point pan : pans) {
                map.set_rect({{0, 0}, size});
                map.zoom = zoom;
                map.pan = pan;
                const double s = map.scale_factor();
                // An empty map has the floor scale of 0.001, where a cell is a small fraction of a
                // pixel. Added to a pan of -3000, the float coordinates lose digits, so the way
                // back is less exact there.
                const double tolerance = s < 0.01 ? 0.05 : 1e-3;
                for (int y = 0; y < colony_model::MAP_SIZE; y += 3) {
                    for (int x = 0; x < colony_model::MAP_SIZE; x += 3) {
                        const Point q = map.project({double(x), double(y)});
                        ASSERT_EQ(map.cell_at(q), (Cell{x, y}))
                            << size.x << "x" << size.y << " zoom " << zoom << " pan " << pan.x;
                        const Vec2 back = map.world_at(q);
                        ASSERT_NEAR(back.x, x, tolerance);
                        ASSERT_NEAR(back.y, y, tolerance);
                    }
                }
            }
        }
    }
}

TEST_F(ColonyMapTest, ScaleCameraAndCellRounding) {
    EXPECT_DOUBLE_EQ(map.scale_factor(), 1.0);
    map.set_rect({{0, 0}, {1280, 720}});
    // The smaller ratio to the reference size wins: 720 / 600 = 1.2, while 1280 / 910 would be
    // about 1.41.
    EXPECT_DOUBLE_EQ(map.scale_factor(), 1.2);
    map.set_rect({{0, 0}, {0, 0}});
    // A floor instead of zero keeps the way back from screen to world free of a division by zero.
    EXPECT_DOUBLE_EQ(map.scale_factor(), 0.001);

    map.set_rect({{0, 0}, {910, 600}});
    // Cell (0, 0) sits at half the width, 910 / 2 = 455. A step in x then goes 25 right and 13
    // down, a step in y 25 left and 13 down, which makes the grid a diamond.
    EXPECT_EQ(map.project({0, 0}), (Point{455, 100}));
    EXPECT_EQ(map.project({1, 0}), (Point{480, 113}));
    EXPECT_EQ(map.project({0, 1}), (Point{430, 113}));
    // Halves round upward.
    EXPECT_EQ(map.cell_at(map.project({2.5, 3.5})), (Cell{3, 4}));
    EXPECT_EQ(map.cell_at(map.project({2.49, 3.49})), (Cell{2, 3}));

    // Without a pan, cell (40, 12) would lie at (455 + 28 * 25, 100 + 52 * 13) = (1155, 776). The
    // camera therefore has to move by (-700, -476) to bring it to the middle of the map.
    map.center_on({40, 12});
    const Point center = map.project({40, 12});
    EXPECT_NEAR(center.x, 455, 1e-3);
    EXPECT_NEAR(center.y, 300, 1e-3);

    // H brings the colony centre back to the middle, unless the key is switched off.
    map.pan = {};
    EXPECT_TRUE(send(key_press(KeyCode::h)));
    EXPECT_NEAR(map.project(m().home_position()).x, 455, 1e-3);
    map.home_key_enabled = false;
    map.pan = {};
    // False means that the key was not consumed, so a switched-off H stays free for another
    // handler, and the camera is left alone.
    EXPECT_FALSE(send(key_press(KeyCode::h)));
    EXPECT_EQ(map.pan, (Point{0, 0}));
}

TEST_F(ColonyMapTest, HeldArrowsPanAndTheClocksAdvance) {
    // The first frame centres a generated layout on its colony centre.
    map.process(0.0);
    EXPECT_NEAR(map.project(m().home_position()).y, 300, 1e-3);
    // Taken after the first frame, because that frame moves the camera itself. The distances below
    // would otherwise include the centring.
    const Point start = map.pan;
    map.fire_clock = 0.05;
    send(key_press(KeyCode::left));
    map.process(0.1);
    // Held arrows move 500 pixels a second, so 0.1 s gives 50. Left makes the pan grow, since the
    // picture slides right as the view goes left.
    EXPECT_NEAR(map.pan.x - start.x, 50, 1e-3);
    send(key_press(KeyCode::up));
    // The keys are tracked one by one: after this release x stays at 50 while Up alone goes on
    // moving y.
    send(key_release(KeyCode::left));
    map.process(0.1);
    EXPECT_NEAR(map.pan.x - start.x, 50, 1e-3);
    EXPECT_NEAR(map.pan.y - start.y, 50, 1e-3);
    EXPECT_DOUBLE_EQ(map.clock, 0.2);
    // The fire clock runs down and stops at zero: 0.05 less the first 0.1 would otherwise be
    // -0.05.
    EXPECT_DOUBLE_EQ(map.fire_clock, 0.0);
    // Not while the left button is held.
    press({300, 300});
    // Up has not been released, so it is the left button alone that holds the camera still in this
    // frame.
    map.process(0.1);
    EXPECT_NEAR(map.pan.y - start.y, 50, 1e-3);
}

// The last two cases start from 4.5, outside the wheel's range of 0.8 to 2.5. A notch in either
// direction brings such a zoom back to 2.5, so the limit is applied after the step whichever way
// the wheel turns.
TEST_F(ColonyMapTest, WheelZoomsAboutThePointerWithinItsRange) {
    const Point pointer{600, 420};
    const struct {
        double from;
        float delta;
        double want;
    } cases[] = {{1.0, 1, 1.15}, {2.4, 1, 2.5}, {0.9, -1, 0.8}, {4.5, 1, 2.5}, {4.5, -1, 2.5}};
    for (const auto& k : cases) {
        map.zoom = k.from;
        // The world point is read before the event. The handler must shift the pan along with the
        // zoom to keep this point under the pointer; changing the zoom alone would make the
        // picture slide. The pan is not reset between cases, so later ones start from a moved
        // camera.
        const Vec2 under = map.world_at(pointer);
        send(MouseWheelEvent{.position = pointer, .delta = {0, k.delta}});
        EXPECT_NEAR(map.zoom, k.want, 1e-9) << k.from;
        const Vec2 now = map.world_at(pointer);
        EXPECT_NEAR(now.x, under.x, 1e-3);
        EXPECT_NEAR(now.y, under.y, 1e-3);
    }
}

TEST_F(ColonyMapTest, WithoutArtShipsAndAircraftAreNeverHitAndBuildingsByBoxOrCell) {
    const Dict pad = m().building_at({22, 25});
    // The pad must exist, or the missing ship hit below would prove nothing about the art.
    ASSERT_FALSE(pad.empty());
    const Point pad_point = map.project({22, 25});
    EXPECT_TRUE(map.ship_under_mouse(pad_point - Point{0, 20}).empty());
    // The aircraft has hit points and stands at height 0, so neither damage nor altitude explains
    // why it is not hit.
    m().defense.transports.push_back(
        Dict{{"type", "cargo"}, {"x", 30.0}, {"y", 30.0}, {"hp", 50.0}, {"height_m", 0.0}});
    EXPECT_TRUE(map.enemy_aircraft_under_mouse(map.project({30, 30}) - Point{0, 10}).empty());

    const Dict center = m().building_at({20, 20});
    const Point at = map.project({20, 20});
    // The box reaches from (-21, -37) to (21, 14) around the anchor. The third point is 60 pixels
    // up, about 2.3 cells back along both axes, so it misses the box and also falls on cell (18,
    // 18).
    const struct {
        Point q;
        bool hit;
        const char* what;
    } cases[] = {{at + Point{-21, -37}, true, "top-left of the box"},
                 {at + Point{21, 14}, true, "bottom-right inside the box"},
                 {at + Point{0, -60}, false, "above the box, another cell"},
                 {at, true, "the anchor cell"}};
    for (const auto& k : cases) {
        const Dict hit = map.building_under_mouse(k.q);
        // The two defaults differ on purpose: with the same one, a hit and a centre that both
        // lacked an id would count as a match.
        EXPECT_EQ(!hit.empty() && get_int(hit, "id", -1) == get_int(center, "id", -2), k.hit)
            << k.what;
    }
    // Unexplored, the box hides the building; its own cell still finds it, as on the room.
    m().explored[20 * colony_model::MAP_SIZE + 20] = 0;
    // 30 pixels up is inside the box but over cell (19, 19), about 1.15 cells back on both axes.
    // With the box ruled out by the fog, the fall-back to the cell has no building to find there.
    EXPECT_EQ(get_int(map.building_under_mouse(at + Point{0, -30}), "id", -1), -1);
}

TEST_F(ColonyMapTest, BoxesOfAttackersVillagesDepositsAndPeople) {
    Dict raider{{"x", 40.0}, {"y", 30.0}, {"hp", 10.0}};
    // The list and the local variable share one record. Setting hp to 0 further down therefore
    // changes the attacker in the model, and a dead one still in the list is no longer hit.
    m().attackers.push_back(raider);
    const Point p = map.project({40, 30});
    EXPECT_FALSE(map.enemy_under_mouse(p - Point{0, 20}).empty());
    raider.set("hp", 0.0);
    EXPECT_TRUE(map.enemy_under_mouse(p - Point{0, 20}).empty());

    // This is the live record of the model too, so the flag set here is what the hit-test reads.
    // The village is at the same place both times and differs in that flag alone.
    Dict village = m().natives.villages.at(0).as_dict();
    village.set("discovered", false);
    const Point v = map.project(point_of(village));
    EXPECT_TRUE(map.village_under_mouse(v - Point{0, 30}).empty());
    village.set("discovered", true);
    EXPECT_FALSE(map.village_under_mouse(v - Point{0, 30}).empty());

    // The same offset of 55 pixels above the feet hits the robot and misses the worker, so the
    // height of the box depends on the role. The two stand 50 pixels apart sideways, so neither is
    // found in place of the other.
    const std::int64_t robot = person("robot", {50, 50});
    const std::int64_t worker = person("worker", {52, 50});
    EXPECT_EQ(
        get_int(map.person_under_mouse(map.person_screen(m().get_person(robot)) - Point{0, 55}),
                "id", -1),
        robot);
    EXPECT_TRUE(
        map.person_under_mouse(map.person_screen(m().get_person(worker)) - Point{0, 55}).empty());
    // Someone aboard keeps a position in the model but is not on the ground, so even a point on
    // the body finds nobody.
    Dict w = m().get_person(worker);
    w.set("aboard", true);
    EXPECT_TRUE(map.person_under_mouse(on(worker)).empty());
}

TEST_F(ColonyMapTest, PersonScreenSpreadsPeopleExceptAtTheirWorkPlace) {
    Dict p = m().add_person("worker", {30, 30});
    const std::int64_t id = get_int(p, "id", 0);
    const Point base = map.project({30, 30});
    // The id alone decides the offset, so a person does not jitter between frames. Id 5 gives ((5
    // % 3) - 1) * 5 = 5 and (5 % 2) * 3 = 3, hence (5, 3); id 4 gives (0, 0).
    const Point want = base + Point{float(((id % 3) - 1) * 5), float((id % 2) * 3)};
    EXPECT_EQ(map.person_screen(p), want);
    p.set("job", "work");
    EXPECT_EQ(map.person_screen(p), base);
    // A job of "work" with steps left in the path means still walking, so the spread applies again
    // until the path is empty.
    p.set("path", Array{Value(pair(31, 30))});
    EXPECT_EQ(map.person_screen(p), want);
}

TEST_F(ColonyMapTest, ClicksSelectAndCtrlOrShiftAdds) {
    const std::int64_t a = person("worker", {40, 40});
    const std::int64_t b = person("soldier", {44, 40});
    std::vector<std::string> spoken;
    // The hook stands in for the sound: it notes role and event, which shows that a click on a
    // worker speaks once.
    map.voice = [&](const std::string& role, const std::string& event) {
        spoken.push_back(role + " " + event);
    };
    // With no pan, cell (40, 40) projects to (455, 1140), below the 600-pixel map. The click still
    // counts, since handle_input does not clip to the rectangle.
    click(on(a));
    EXPECT_EQ(map.selection_ids(), (std::vector<std::int64_t>{a}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(spoken, (std::vector<std::string>{"worker select"}));
    click(on(b), {.ctrl = true});
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{a, b}));
    // Adding toggles: a is already selected, so this click takes it out, and selected_person moves
    // on to b, the one who is left.
    click(on(a), {.shift = true});
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{b}));
    EXPECT_EQ(map.selected_person, b);
    // Open ground clears, but not with Shift held.
    const Point ground = map.project({60, 45});
    click(ground, {.shift = true});
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{b}));
    click(ground);
    EXPECT_TRUE(map.selection_ids().empty());
}

// With Ctrl the press cannot act at once, because it may become a click that adds a person or a
// drag that pans. The release or the distance moved decides.
TEST_F(ColonyMapTest, CtrlPressIsAClickWithinTheThresholdAndAPanBeyondIt) {
    const std::int64_t a = person("worker", {40, 40});
    const std::int64_t b = person("worker", {44, 40});
    click(on(a));
    const Point q = on(b);
    press(q, MouseButton::left, {.ctrl = true});
    // (5, 5) is about 7.07 pixels long and still within the threshold, so the release adds b and
    // the camera has not moved.
    move(q, q + Point{5, 5}, {.ctrl = true});
    release(q + Point{5, 5}, MouseButton::left, {.ctrl = true});
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{a, b}));
    EXPECT_EQ(map.pan, (Point{0, 0}));

    // The press is on b, who is already selected. If the release counted as a click it would
    // toggle b out, so the unchanged selection at the end shows that the pan swallowed it.
    press(q, MouseButton::left, {.ctrl = true});
    // These 6 pixels stay within the threshold and are not made up for later. The next event
    // reaches 20 and pans by its own 14, hence 14 and not 20.
    move(q, q + Point{6, 0}, {.ctrl = true});
    move(q + Point{6, 0}, q + Point{20, 0}, {.ctrl = true});
    EXPECT_TRUE(map.dragging);
    EXPECT_EQ(map.pan, (Point{14, 0}));  // from the event that crossed the threshold on
    release(q + Point{20, 0}, MouseButton::left, {.ctrl = true});
    EXPECT_FALSE(map.dragging);
    // The flag has to go with the release, or the next plain drag would start as a pan.
    EXPECT_FALSE(map.ctrl_pan);
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{a, b}));  // no click
}

TEST_F(ColonyMapTest, BoxDragSelectsEvenWhenItStartsOnAPerson) {
    const std::int64_t a = person("worker", {40, 40});
    const std::int64_t b = person("soldier", {41, 40});
    const std::int64_t far = person("worker", {70, 40});
    const Point start = on(a) - Point{20, 20};
    const Point end = map.person_screen(m().get_person(b)) + Point{20, 10};
    press(on(a));
    // Going 20 left and 20 up is about 28 pixels, enough to turn the press on a person into a box.
    // The second move then carries the corner past b, while far stands 750 pixels further right
    // and stays out.
    move(on(a), start);
    EXPECT_TRUE(map.dragging);
    move(start, end);
    release(end);
    EXPECT_FALSE(map.dragging);
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{a, b}));
    // Of several people caught in the box, the first in the list becomes the single selected
    // person.
    EXPECT_EQ(map.selected_person, a);
    (void)far;
    // Drag of 8 pixels or less is a click.
    press(on(far));
    // Exactly 8 pixels is the limit case: dragging starts above it. The click also replaces the
    // two people from the box.
    move(on(far), on(far) + Point{8, 0});
    EXPECT_FALSE(map.dragging);
    release(on(far) + Point{8, 0});
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{far}));
}

TEST_F(ColonyMapTest, MiddleButtonPansAndMotionTracksTheHoveredCell) {
    press({100, 100}, MouseButton::middle);
    send(MouseMotionEvent{.position = {130, 90},
                          .relative = {30, -10},
                          .button_mask = mouse_button_bit(MouseButton::middle)});
    EXPECT_EQ(map.pan, (Point{30, -10}));
    release({130, 90}, MouseButton::middle);
    // No button is in the mask, so the relative step of (1, 1) must not pan. The position comes
    // from project after the pan, so the hovered cell is right only if the moved camera is counted
    // in.
    send(MouseMotionEvent{.position = map.project({33, 34}), .relative = {1, 1}});
    EXPECT_EQ(map.pan, (Point{30, -10}));
    EXPECT_EQ(map.hover, (Cell{33, 34}));
}

TEST_F(ColonyMapTest, RightClicksStopAtTheCommandStage) {
    const std::int64_t a = person("worker", {40, 40});
    click(on(a));
    // No command stage is set yet, and a right press by itself leaves the selection as it is.
    press(map.project({60, 50}), MouseButton::right);
    EXPECT_EQ(map.selection_ids(), (std::vector<std::int64_t>{a}));

    std::vector<Cell> seen;
    // True tells the map that the event is used up and that selection must not run. This stage
    // takes right clicks at any time and left clicks while something is being placed.
    map.command_stage = [&](const MouseButtonEvent& e, Cell cell) {
        seen.push_back(cell);
        return e.button == MouseButton::right || !map.placement().empty();
    };
    press(map.project({60, 50}), MouseButton::right);
    release(map.project({60, 50}), MouseButton::right);  // releases of other buttons stop early
    // A left click on open ground would normally clear the selection. Here the stage takes it, so
    // a stays selected, and the stage sees the click once rather than for both press and release.
    map.set_placement("house");
    click(map.project({61, 50}));
    EXPECT_EQ(seen, (std::vector<Cell>{{60, 50}, {61, 50}}));
    EXPECT_EQ(map.selection_ids(), (std::vector<std::int64_t>{a}));
}

TEST_F(ColonyMapTest, DoubleClickSelectsTheIdlePeopleOfThatRole) {
    const std::int64_t busy = person("worker", {40, 40});
    const std::int64_t idle1 = person("worker", {44, 40});
    const std::int64_t idle2 = person("worker", {48, 40});
    person("soldier", {46, 42});
    // The person under the pointer only supplies the role. Being at work, this worker is left out
    // of the result, and the soldier is left out by role.
    Dict b = m().get_person(busy);
    b.set("job", "work");
    click(on(busy), {}, true);
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{idle1, idle2}));
    for (const std::int64_t id : {idle1, idle2}) {
        Dict p = m().get_person(id);
        p.set("job", "build");
    }
    // With nobody of that role idle the selection ends up empty; it does not fall back to the
    // person who was clicked.
    click(on(busy), {}, true);
    EXPECT_TRUE(map.selected_people.empty());
    EXPECT_EQ(map.selected_person, -1);
}

TEST_F(ColonyMapTest, ShipSelectionsPickTheirRepresentativeShip) {
    WorldRecord& home = *c.worlds->find(-1);
    // Brings the ship list into shape before the test reads and extends it.
    fleet_ops::normalize(home);
    ASSERT_FALSE(home.ships.empty());
    // Records are shared, so without duplicate the new id and type would also overwrite the first
    // ship.
    Dict extra = home.ships.at(0).as_dict().duplicate();
    extra.set("id", 77);
    extra.set("type", "cargo");
    home.ships.push_back(extra);
    const std::int64_t first = get_int(home.ships.at(0).as_dict(), "id", -1);

    // For a whole fleet the first ship is the representative, while adding ships one at a time
    // makes the latest one the representative.
    map.select_fleet("all");
    EXPECT_EQ(map.selected_ship_id, first);
    EXPECT_EQ(map.selected_ship_ids.front(), first);
    map.select_fleet("cargo");
    EXPECT_EQ(map.selected_ship_ids, (std::vector<std::int64_t>{77}));
    map.select_ship(first);
    map.select_ship(77, true);
    EXPECT_EQ(map.selected_ship_id, 77);  // the last one
    // Adding a ship that is already selected removes it, leaving 77. The planned fleet of the
    // campaign follows the same list.
    map.select_ship(first, true);
    EXPECT_EQ(map.selected_ship_ids, (std::vector<std::int64_t>{77}));
    EXPECT_EQ(c.planned_fleet, (Array{77}));

    const int before = announced;
    // An unknown ship id, like an unknown fleet kind below, is ignored without a changed signal,
    // so listeners do not refresh for nothing.
    map.select_ship(12345);
    EXPECT_EQ(announced, before);
    map.select_fleet("boats");
    EXPECT_EQ(announced, before);

    home.ships.clear();
    // A known kind without ships is a different case from an unknown one: the selection is cleared
    // to -1 and the colony's note tells the player that there is no suitable ship here.
    map.select_fleet("warship");
    EXPECT_EQ(map.selected_ship_id, -1);
    EXPECT_EQ(m().note, "Bu gezegende seçilecek uygun gemi yok.");
}

TEST_F(ColonyMapTest, ClicksOnBuildingsDepositsAndVillages) {
    const Dict center = m().building_at({20, 20});
    click(map.project({20, 20}));
    EXPECT_EQ(map.selected_building, get_int(center, "id", -1));

    // With people selected, a building click takes the building and drops the people.
    const std::int64_t a = person("worker", {40, 40});
    click(on(a));
    click(map.project({20, 20}));
    EXPECT_EQ(map.selected_building, get_int(center, "id", -1));
    EXPECT_TRUE(map.selection_ids().empty());

    // A deposit keeps the selected people for building on it.
    Dict deposit;
    // A building on the deposit's cell would take the click first, so the loop looks for the first
    // deposit that is still free.
    for (const Value& v : m().deposits) {
        const Dict d = v.as_dict();
        if (m().building_at(cell_of(d)).empty()) {
            deposit = d;
            break;
        }
    }
    ASSERT_FALSE(deposit.empty());
    click(on(a));
    click(map.project(to_point(cell_of(deposit))) - Point{0, 5});
    EXPECT_EQ(map.selected_deposit, cell_of(deposit));
    EXPECT_EQ(map.selected_people, (std::vector<std::int64_t>{a}));
    // The list of people and the single person part ways here: a stays in selected_people, while
    // selected_person is -1 because the deposit is now what is being looked at. Code that needs
    // the people must read the list.
    EXPECT_EQ(map.selected_person, -1);
    EXPECT_EQ(map.selected_building, -1);

    Dict village = m().natives.villages.at(0).as_dict();
    // An undiscovered village cannot be hit, so the flag is set before the click. Unlike a
    // deposit, a village drops the selected people.
    village.set("discovered", true);
    click(map.project(point_of(village)) - Point{0, 30});
    EXPECT_EQ(map.selected_village, get_int(village, "id", -1));
    EXPECT_TRUE(map.selection_ids().empty());
}

TEST_F(ColonyMapTest, EnvoyAndPlacementRevision) {
    const std::int64_t elite = person("elite", {40, 40});
    const std::int64_t worker = person("worker", {41, 40});
    // The worker comes first on purpose: the envoy is chosen by role and not by place in the list.
    map.selected_people = {worker, elite};
    EXPECT_EQ(map.selected_envoy(), elite);
    Dict e = m().get_person(elite);
    // An elite who already has this flag no longer qualifies, and the worker never did, so the
    // answer is -1.
    e.set("diplomatic", true);
    EXPECT_EQ(map.selected_envoy(), -1);

    map.set_placement("house");
    // Setting the same type again is no change, so the revision stays at 1. Clearing it and
    // choosing the house again count as one each, which gives 3.
    map.set_placement("house");
    EXPECT_EQ(map.placement_revision(), 1);
    map.set_placement("");
    map.set_placement("house");
    EXPECT_EQ(map.placement_revision(), 3);
}

TEST_F(ColonyMapTest, ReplayedClicksDependOnNeitherSizeNorCamera) {
    const Dict center = m().building_at({20, 20});
    // The click point is made with the same camera that reads it back, so size, zoom and pan
    // cancel out. At 1 x 1 the scale is only about 0.0011, and the point still lands on the colony
    // centre.
    for (const Point size : {Point{910, 600}, Point{1, 1}, Point{3000, 200}}) {
        map.set_rect({{0, 0}, size});
        map.zoom = 2.0;
        map.pan = {-777, 333};
        // Cleared every round, or the selection from the previous size would pass for a hit.
        map.selected_building = -1;
        const Point q = map.project({20, 20});
        press(q);
        release(q);
        EXPECT_EQ(map.selected_building, get_int(center, "id", -1)) << size.x;
    }
}

}  // namespace
}  // namespace vortana
