#include "colony_screen/mobile_colony_controls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/translation.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

// A colony map reduced to what the gestures use: a flat camera of 10 px per cell times the
// zoom from the map's corner, and a log of what reached it.
class FakeMap : public Control, public TouchMap {
  public:
    FakeMap() : Control("map") {}

    struct Click {
        MouseButton button;
        Point at;
        bool double_click;
        bool additive;
    };
    std::vector<Click> clicks;
    std::vector<MouseButtonEvent> events;
    std::vector<Point> preview_taps;
    std::vector<std::pair<Rect, bool>> boxes;
    std::optional<std::pair<Point, Point>> box_shown;
    int box_clears = 0;
    std::optional<Point> hover;
    bool preview = false;
    bool placement = false;
    bool selection = false;
    std::vector<Point> feet;
    double zoom_value = 1.0;
    Point pan_value{};
    double scale = 1.0;

    Control& map_control() override { return *this; }
    bool has_preview_tap() const override { return preview; }
    void preview_tap(Point p) override { preview_taps.push_back(p); }
    bool placing() const override { return placement; }
    void hover_at(Point p) override { hover = p; }
    // Both halves of a click go to events, while clicks gets its entry on release, with
    // double_click and ctrl read from the release event.
    void mouse_button(const MouseButtonEvent& e) override {
        events.push_back(e);
        if (!e.pressed) clicks.push_back({e.button, e.position, e.double_click, e.modifiers.ctrl});
    }
    bool has_selection() const override { return selection; }
    std::vector<Point> own_people_feet() const override { return feet; }
    double scale_factor() const override { return scale; }
    void select_box(const Rect& r, bool additive) override { boxes.emplace_back(r, additive); }
    void show_box(Point start, Point point) override { box_shown = {start, point}; }
    void clear_box() override {
        box_shown.reset();
        ++box_clears;
    }
    // Exact inverse of project(), which the pinch test relies on to follow one cell. With the map
    // at (100, 50), zoom 1 and no pan, screen point (400, 350) is cell (30, 30).
    Vec2 world_at(Point p) const override {
        const Point o = rect().position + pan_value;
        return {(p.x - o.x) / (10.0 * zoom_value), (p.y - o.y) / (10.0 * zoom_value)};
    }
    Point project(Vec2 c) const override {
        const Point o = rect().position + pan_value;
        return {static_cast<float>(c.x * 10.0 * zoom_value) + o.x,
                static_cast<float>(c.y * 10.0 * zoom_value) + o.y};
    }
    double zoom() const override { return zoom_value; }
    // Stores whatever it is given, so the zoom limits seen in the pinch test come from the
    // controls.
    void set_zoom(double z) override { zoom_value = z; }
    Point pan() const override { return pan_value; }
    void set_pan(Point p) override { pan_value = p; }
};

// A panel beside the map that notes the touches it sees and lets them go on.
class SidePanel : public Control {
  public:
    SidePanel() : Control("side") {}
    int touches = 0;

  protected:
    // Returning false leaves the event unconsumed, so push_input() reports false for a finger on
    // the panel unless something else takes it.
    bool gui_input(const InputEvent& event) override {
        if (const auto* t = event.as<TouchEvent>(); t && rect().contains(t->position)) ++touches;
        return false;
    }
};

constexpr Point MAP_AT{100.0F, 50.0F};

class Gestures : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& screen = tree_.root().emplace_child<Control>("screen");
        screen.set_mouse_filter(MouseFilter::ignore);
        map_ = &screen.emplace_child<FakeMap>();
        map_->set_rect({MAP_AT, {800, 600}});
        side_ = &screen.emplace_child<SidePanel>();
        // Covers screen x from 700 to 900, inside the map's 100 to 900. Being a later sibling of
        // the map, it lies on top there.
        side_->set_rect({{700, 50}, {200, 600}});  // over the map's right part
        controls_ = &map_->emplace_child<mobile_colony_controls>();
        controls_->setup(*map_);
    }

    // Screen points for a map point.
    static Point screen(Point local) { return local + MAP_AT; }
    // The result tells whether anything in the tree consumed the event.
    bool down(int finger, Point local, bool double_tap = false) {
        return tree_.push_input(TouchEvent{.finger = finger,
                                           .pressed = true,
                                           .position = screen(local),
                                           .double_tap = double_tap});
    }
    bool up(int finger, Point local, bool double_tap = false, bool canceled = false) {
        return tree_.push_input(TouchEvent{.finger = finger,
                                           .pressed = false,
                                           .position = screen(local),
                                           .double_tap = double_tap,
                                           .canceled = canceled});
    }
    bool move(int finger, Point local) {
        return tree_.push_input(DragEvent{.finger = finger, .position = screen(local)});
    }
    // Held time is counted in tree steps, so a long press needs no real waiting.
    void hold(double seconds) { tree_.step(seconds); }

    ScopedLocale turkish_{"tr"};
    SceneTree tree_;
    FakeMap* map_ = nullptr;
    SidePanel* side_ = nullptr;
    mobile_colony_controls* controls_ = nullptr;
};

TEST_F(Gestures, ToggleSitsAtTheMapsTopLeftWithItsCaption) {
    TouchToggle* toggle = controls_->toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->caption(), "SEÇİME EKLE");
    EXPECT_EQ(toggle->rect().position, (MAP_AT + Point{10, 10}));
    EXPECT_GE(toggle->rect().size.x, 130.0F);
    EXPECT_GE(toggle->rect().size.y, 44.0F);
}

TEST_F(Gestures, FingersOnPanelsOrTheToggleStartNoGesture) {
    // On the panel beside the map: the panel sees it, the map does not.
    EXPECT_FALSE(down(0, {650, 100}));
    EXPECT_EQ(side_->touches, 1);
    EXPECT_EQ(controls_->mode(), "");
    EXPECT_FALSE(up(0, {650, 100}));
    EXPECT_TRUE(map_->clicks.empty());

    // On the toggle: it flips, and no tap reaches the map.
    EXPECT_TRUE(down(0, {20, 20}));
    EXPECT_EQ(controls_->mode(), "");
    EXPECT_TRUE(up(0, {20, 20}));
    EXPECT_TRUE(controls_->additive());
    EXPECT_TRUE(map_->clicks.empty());

    // Off the map, or with the map hidden.
    EXPECT_TRUE(controls_->blocked(MAP_AT - Point{1, 1}));
    EXPECT_FALSE(controls_->blocked(screen({300, 300})));
    // The same point was free a moment ago; hiding the map is enough to block it.
    map_->set_visible(false);
    EXPECT_TRUE(controls_->blocked(screen({300, 300})));
}

// The overlay ignores the mouse, so a point on its bare area stays free for gestures, while the
// button inside it blocks its own rectangle as long as it is visible.
TEST_F(Gestures, MouseTransparentControlsBlockOnlyThroughTheirChildren) {
    auto& overlay = map_->emplace_child<Control>("overlay");
    overlay.set_mouse_filter(MouseFilter::ignore);
    overlay.set_rect({screen({200, 200}), {200, 200}});
    auto& button = overlay.emplace_child<Button>("button", "X");
    button.set_rect({screen({250, 250}), {40, 40}});
    EXPECT_FALSE(controls_->blocked(screen({210, 210})));
    EXPECT_TRUE(controls_->blocked(screen({260, 260})));
    button.set_visible(false);
    EXPECT_FALSE(controls_->blocked(screen({260, 260})));
}

TEST_F(Gestures, MovedFartherThan12PxATapBecomesAPanOrAHeldBox) {
    struct Case {
        float dx;
        double held;
        bool placing, preview;
        const char* mode;
    };
    for (const Case c : {Case{12, 0.0, false, false, "tap"}, Case{13, 0.41, false, false, "pan"},
                         Case{13, 0.42, false, false, "box"}, Case{12, 0.42, false, false, "tap"},
                         Case{13, 0.42, true, false, "pan"}, Case{13, 0.42, false, true, "pan"}}) {
        SCOPED_TRACE(testing::Message() << c.dx << " px after " << c.held << " s");
        map_->placement = c.placing;
        map_->preview = c.preview;
        map_->pan_value = {};
        ASSERT_TRUE(down(0, {300, 300}));
        hold(c.held);
        ASSERT_TRUE(move(0, {300 + c.dx, 300}));
        EXPECT_EQ(controls_->mode(), std::string(c.mode));
        if (std::string(c.mode) == "pan") {
            // The pan covers the full way from the first touch; the 12 px of slack are not taken
            // off.
            EXPECT_EQ(map_->pan_value, (Point{c.dx, 0}));
        }
        if (std::string(c.mode) == "box") {
            ASSERT_TRUE(map_->box_shown.has_value());
            // The box is anchored where the finger went down, not where it crossed the threshold.
            EXPECT_EQ(map_->box_shown->first, screen({300, 300}));
        }
        ASSERT_TRUE(up(0, {300 + c.dx, 300}));
        EXPECT_EQ(controls_->mode(), "");
    }
}

// With a selection, a tap is a right click unless a person is hit or it is a double tap. The hit
// radius is 18 px times the scale, here 36, and excludes its edge: (430, 410) is 31.6 px from the
// feet and gives a left click, (436, 400) is exactly 36 px away and gives a right one.
TEST_F(Gestures, TapOrdersTheSelectionUnlessItLandsOnAPersonOrIsDoubled) {
    map_->scale = 2.0;  // people are hit within 36 px
    map_->feet = {screen({400, 400})};
    struct Case {
        bool selection;
        Point at;
        bool double_tap;
        MouseButton button;
    };
    for (const Case c : {Case{true, {200, 200}, false, MouseButton::right},
                         Case{true, {430, 410}, false, MouseButton::left},  // 31.6 px from feet
                         Case{true, {436, 400}, false, MouseButton::right},
                         Case{true, {200, 200}, true, MouseButton::left},
                         Case{false, {200, 200}, false, MouseButton::left}}) {
        map_->selection = c.selection;
        map_->clicks.clear();
        ASSERT_TRUE(down(0, c.at, c.double_tap));
        ASSERT_TRUE(up(0, c.at, c.double_tap));
        ASSERT_EQ(map_->clicks.size(), 1U);
        EXPECT_EQ(map_->clicks[0].button, c.button) << c.at.x;
        EXPECT_EQ(map_->clicks[0].at, screen(c.at));  // screen points, as the map's own events
        EXPECT_EQ(map_->clicks[0].double_click, c.double_tap && c.button == MouseButton::left);
    }
    // Each click is a press then a release at the same point.
    ASSERT_EQ(map_->events.size(), 10U);
    EXPECT_TRUE(map_->events[0].pressed);
    EXPECT_FALSE(map_->events[1].pressed);
}

// Placing outranks the selection: the tap moves the hover to its point and is a left click, not an
// order. A preview outranks placing in turn, and its tap never becomes a click.
TEST_F(Gestures, TapPlacesABuildingOrGoesToThePreviewHook) {
    map_->placement = true;
    map_->selection = true;
    down(0, {150, 160});
    up(0, {150, 160});
    EXPECT_EQ(map_->hover, screen({150, 160}));
    ASSERT_EQ(map_->clicks.size(), 1U);
    EXPECT_EQ(map_->clicks[0].button, MouseButton::left);

    map_->preview = true;
    down(0, {10, 300});
    up(0, {10, 300});
    EXPECT_EQ(map_->preview_taps, std::vector<Point>{screen({10, 300})});
    EXPECT_EQ(map_->clicks.size(), 1U);
}

TEST_F(Gestures, CancelledTouchEndsTheGestureWithoutAClick) {
    down(0, {200, 200});
    // The cancelled release is still consumed, although it produces nothing on the map.
    EXPECT_TRUE(up(0, {200, 200}, false, true));
    EXPECT_TRUE(map_->clicks.empty());
    EXPECT_EQ(controls_->mode(), "");
}

TEST_F(Gestures, AddToSelectionReachesTapsAndBoxes) {
    controls_->toggle()->press();
    ASSERT_TRUE(controls_->additive());
    down(0, {200, 200});
    up(0, {200, 200});
    ASSERT_EQ(map_->clicks.size(), 1U);
    EXPECT_TRUE(map_->clicks[0].additive);

    // A box dragged up and to the left is normalised.
    down(0, {300, 300});
    hold(0.5);
    move(0, {250, 220});
    up(0, {240, 210});
    // The far corner is the release point (240, 210), not the last move to (250, 220). From (300,
    // 300) that makes 60 by 90 px with the origin at the upper left.
    ASSERT_EQ(map_->boxes.size(), 1U);
    EXPECT_EQ(map_->boxes[0].first, (Rect{screen({240, 210}), {60, 90}}));
    EXPECT_TRUE(map_->boxes[0].second);
    EXPECT_FALSE(map_->box_shown.has_value());
    EXPECT_EQ(map_->clicks.size(), 1U);
}

// The new zoom is the old one times spread / gap, held between 0.8 and 2.5: 50 / 100 would give
// 0.5 and becomes 0.8, 2.0 × 3 would give 6 and becomes 2.5. Fingers that start 16 px apart or
// closer leave the zoom alone; from 17 px, 34 px doubles it.
TEST_F(Gestures, PinchZoomsWithinItsRangeAndKeepsTheSpotUnderTheFingers) {
    struct Case {
        float gap;  // start distance of the two fingers
        float spread;
        double zoom_before, zoom_after;
    };
    for (const Case c :
         {Case{100, 150, 1.0, 1.5}, Case{100, 50, 1.0, 0.8}, Case{100, 300, 2.0, 2.5},
          Case{16, 40, 1.0, 1.0}, Case{17, 34, 1.0, 2.0}}) {
        SCOPED_TRACE(c.gap);
        map_->zoom_value = c.zoom_before;
        map_->pan_value = {};
        const Point a{300, 300};
        down(0, a);
        down(1, a + Point{c.gap, 0});
        EXPECT_EQ(controls_->mode(), "camera");
        // The cell under the midpoint, taken before the move. Afterwards it must lie under the new
        // midpoint, also where the zoom was limited or left unchanged.
        const Vec2 anchor = map_->world_at(screen(a + Point{c.gap / 2, 0}));
        // The second finger moves: the midpoint moves with it.
        move(1, a + Point{c.spread, 0});
        EXPECT_NEAR(map_->zoom_value, c.zoom_after, 1e-6);
        const Point kept = map_->project(anchor);
        EXPECT_NEAR(kept.x, screen(a).x + c.spread / 2, 1e-3);
        EXPECT_NEAR(kept.y, screen(a).y, 1e-3);
        up(1, a + Point{c.spread, 0});
        up(0, a);
    }
    EXPECT_TRUE(map_->clicks.empty());
}

TEST_F(Gestures, SecondFingerDropsABoxAndTheLastFingerNeitherTapsNorPans) {
    down(0, {300, 300});
    hold(0.5);
    move(0, {340, 340});
    ASSERT_EQ(controls_->mode(), "box");
    // clear_box() may have been called before, so the count is compared with its value just ahead
    // of the second finger.
    const int clears = map_->box_clears;
    down(1, {500, 300});
    EXPECT_EQ(controls_->mode(), "camera");
    EXPECT_EQ(map_->box_clears, clears + 1);
    EXPECT_FALSE(map_->box_shown.has_value());

    up(1, {500, 300});
    // Once two fingers were down, the remaining one is ignored until it lifts. Otherwise its
    // leftover movement would shift the map, or its release would count as a tap.
    EXPECT_EQ(controls_->mode(), "ignore");
    const Point pan = map_->pan_value;
    move(0, {400, 400});
    EXPECT_EQ(map_->pan_value, pan);
    up(0, {400, 400});
    EXPECT_TRUE(map_->clicks.empty());
    EXPECT_TRUE(map_->boxes.empty());

    // The next gesture starts fresh.
    EXPECT_EQ(controls_->mode(), "");
    down(0, {100, 100});
    EXPECT_EQ(controls_->mode(), "tap");
    up(0, {100, 100});
    EXPECT_EQ(map_->clicks.size(), 1U);
}

TEST_F(Gestures, OtherInputAndUnknownFingersPassBy) {
    // Mouse events are the map's own business: the gestures make nothing of them.
    tree_.push_input(mouse_press(screen({200, 200})));
    tree_.push_input(mouse_release(screen({200, 200})));
    // FakeMap logs no input of its own accord; an entry could only come from the controls calling
    // mouse_button(), so an empty list shows they left the mouse alone.
    EXPECT_TRUE(map_->events.empty());
    EXPECT_EQ(controls_->mode(), "");
    // Finger 4 never went down, so its release and its drag belong to no gesture and are left
    // unconsumed.
    EXPECT_FALSE(up(4, {200, 200}));
    EXPECT_FALSE(move(4, {200, 200}));
}

}  // namespace
}  // namespace vortana
