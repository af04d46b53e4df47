/*
 * Checks input events from their making to their delivery: kinds, descriptions, key names and
 * button masks, the order in which a SceneTree offers an event to its nodes, and the touch and
 * drag events a TouchTracker makes from finger reports. The routing tests share a fixture whose
 * sinks write their names into one log, so delivery order can be compared as a list; the log grows
 * with each push and is cleared before another list is compared. Each tracker test feeds down,
 * motion and up reports to a tracker of its own, as slots and tap pairs carry over from report to
 * report.
 */
#include "engine/input_event.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

using Log = std::vector<std::string>;

TEST(InputEventKinds, ClassifyAndLocateEveryKind) {
    struct Case {
        InputEvent event;
        bool mouse;
        bool keyboard;
        bool touch;
        std::optional<Point> position;
    };
    const std::vector<Case> cases = {
        {mouse_press({3, 4}, MouseButton::right), true, false, false, Point{3, 4}},
        {MouseMotionEvent{.position = {5, 6}, .relative = {1, 0}}, true, false, false, Point{5, 6}},
        {MouseWheelEvent{.position = {7, 8}, .delta = {0, 1}}, true, false, false, Point{7, 8}},
        {key_press(KeyCode::escape), false, true, false, std::nullopt},
        {text_input("ş"), false, true, false, std::nullopt},
        {TouchEvent{.finger = 1, .pressed = true, .position = {9, 9}}, false, false, true,
         Point{9, 9}},
        {DragEvent{.finger = 2, .position = {1, 2}, .relative = {3, 4}}, false, false, true,
         Point{1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.describe());
        EXPECT_EQ(c.event.is_mouse(), c.mouse);
        EXPECT_EQ(c.event.is_keyboard(), c.keyboard);
        EXPECT_EQ(c.event.is_touch(), c.touch);
        EXPECT_EQ(c.event.position(), c.position);
    }
    const InputEvent release = mouse_release({1, 2});
    // as gives null when the event holds another kind, so the pointer is checked before it is
    // read.
    ASSERT_NE(release.as<MouseButtonEvent>(), nullptr);
    EXPECT_FALSE(release.as<MouseButtonEvent>()->pressed);
    EXPECT_EQ(release.as<KeyEvent>(), nullptr);
}

TEST(InputEventKinds, DescriptionsAreShortAndPlain) {
    EXPECT_EQ(key_press(KeyCode::s, {.ctrl = true}).describe(), "key S pressed +ctrl");
    EXPECT_EQ(InputEvent(KeyEvent{.key = KeyCode::a, .pressed = true, .echo = true}).describe(),
              "key A pressed echo");
    // The text is compared exactly: whole coordinates carry no decimals, so 2 is printed as "2"
    // beside "10.5".
    EXPECT_EQ(mouse_release({10.5F, 2}).describe(), "mouse button 1 released at (10.5, 2)");
    EXPECT_EQ(text_input("ğ").describe(), "text \"ğ\"");
    EXPECT_EQ(InputEvent(TouchEvent{.finger = 3, .pressed = false, .position = {1, 1}}).describe(),
              "touch 3 released at (1, 1)");
}

TEST(InputEventKeys, NamesRoundTripForEveryKey) {
    // Relies on the key values running without gaps from 1 up to count_, so a key added before
    // count_ is covered too. Two keys sharing a name would fail here, since a name leads back to
    // only one key.
    for (int i = 1; i < static_cast<int>(KeyCode::count_); ++i) {
        const auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
    }
    EXPECT_EQ(key_name(KeyCode::page_up), "PageUp");
    EXPECT_EQ(key_name(KeyCode::digit_7), "7");
    EXPECT_EQ(key_name(KeyCode::count_), "Unknown");
    EXPECT_EQ(key_from_name("escape"), KeyCode::escape);
    EXPECT_EQ(key_from_name("F12"), KeyCode::f12);
    EXPECT_EQ(key_from_name("no such key"), KeyCode::unknown);
    EXPECT_EQ(key_from_name(""), KeyCode::unknown);
}

TEST(InputEventMouse, ButtonMaskBits) {
    EXPECT_EQ(mouse_button_bit(MouseButton::none), 0U);
    EXPECT_EQ(mouse_button_bit(MouseButton::left), 1U);
    // Each button has a bit of its own, so masks join with |: left and middle together give 1 | 4
    // = 5.
    EXPECT_EQ(mouse_button_bit(MouseButton::middle), 4U);
    const MouseMotionEvent drag{.button_mask = mouse_button_bit(MouseButton::left) |
                                               mouse_button_bit(MouseButton::x2)};
    EXPECT_TRUE(drag.is_held(MouseButton::left));
    EXPECT_TRUE(drag.is_held(MouseButton::x2));
    EXPECT_FALSE(drag.is_held(MouseButton::right));
}

// Logs every event it is offered; handles it when told to; wants the mouse inside `area`.
class Sink : public Node {
  public:
    Sink(std::string name, Log& log) : Node(std::move(name)), log_(&log) {}

    bool handles = false;
    // While this is unset wants_mouse returns false, so a sink gets no mouse events by default.
    std::optional<Rect> area;
    std::function<void(Sink&)> on_input;

    bool handle_input(const InputEvent&) override {
        log_->push_back(name());
        // handles is read after this callback, so the callback may change it, and may queue or
        // detach the node, but the object itself must live until this method returns.
        if (on_input) on_input(*this);
        return handles;
    }
    bool wants_mouse(Point p) const override { return area && area->contains(p); }

  private:
    Log* log_;
};

// root
//   base (b1, b2)          base layer, depth 0
//   high: CanvasLayer 10   (h1, h2)
//   low:  CanvasLayer -1   (l1)
class InputRouting : public ::testing::Test {
  protected:
    // The layers are added in the order 10, then -1, after the base, so tree order differs from
    // depth order and a mix-up shows in the log. The layers are not sinks and never appear there.
    InputRouting() {
        base = &sink(tree.root(), "base");
        b1 = &sink(*base, "b1");
        b2 = &sink(*base, "b2");
        high = &tree.root().emplace_child<CanvasLayer>("high", 10);
        h1 = &sink(*high, "h1");
        h2 = &sink(*high, "h2");
        low = &tree.root().emplace_child<CanvasLayer>("low", -1);
        l1 = &sink(*low, "l1");
    }
    Sink& sink(Node& parent, const std::string& name) {
        return parent.emplace_child<Sink>(name, log);
    }

    Log log;  // outlives the tree, whose end runs the exit hooks
    SceneTree tree;
    // The tree owns the nodes; these pointers dangle once a step has freed their node, so a test
    // must not follow them after that.
    Sink* base;
    Sink* b1;
    Sink* b2;
    CanvasLayer* high;
    Sink* h1;
    Sink* h2;
    CanvasLayer* low;
    Sink* l1;
};

TEST_F(InputRouting, TopLayerFirstThenReverseChildOrderChildrenBeforeParents) {
    EXPECT_FALSE(tree.push_input(key_press(KeyCode::space)));
    EXPECT_EQ(log, (Log{"h2", "h1", "b2", "b1", "base", "l1"}));

    // Depth decides, not the place in the tree.
    log.clear();
    low->set_depth(20);
    tree.push_input(key_press(KeyCode::space));
    EXPECT_EQ(log, (Log{"l1", "h2", "h1", "b2", "b1", "base"}));
}

TEST_F(InputRouting, AHandledEventStopsAndHiddenLayersReceiveNothing) {
    h1->handles = true;
    EXPECT_TRUE(tree.push_input(text_input("a")));
    EXPECT_EQ(log, (Log{"h2", "h1"}));

    log.clear();
    // h1 would still handle the event, but its hidden layer keeps it from being offered, so the
    // push returns false.
    high->set_visible(false);
    EXPECT_FALSE(tree.push_input(text_input("a")));
    EXPECT_EQ(log, (Log{"b2", "b1", "base", "l1"}));
}

TEST_F(InputRouting, TheFocusOwnerGetsKeysAndTextFirstButNotTheMouse) {
    // The areas matter only for the mouse press further down; keys and text ignore them.
    b1->area = Rect{{0, 0}, {100, 100}};
    h2->area = Rect{{0, 0}, {100, 100}};
    std::vector<Node*> changes;
    tree.focus_changed.connect([&](Node* n) { changes.push_back(n); });
    ASSERT_TRUE(tree.set_focus_owner(b1));
    EXPECT_TRUE(b1->has_focus());

    tree.push_input(key_press(KeyCode::enter));
    EXPECT_EQ(log, (Log{"b1", "h2", "h1", "b2", "base", "l1"}));  // b1 is offered it once

    log.clear();
    b1->handles = true;
    EXPECT_TRUE(tree.push_input(text_input("x")));
    EXPECT_EQ(log, (Log{"b1"}));

    log.clear();
    tree.push_input(mouse_press({10, 10}));
    // Focus gives no lead for the mouse: h2 comes first by its layer, then b1, the only other sink
    // with an area around (10, 10).
    EXPECT_EQ(log, (Log{"h2", "b1"}));

    // Focus ends when its owner leaves the tree; outsiders can't take it.
    Node outsider("outsider");
    EXPECT_FALSE(tree.set_focus_owner(&outsider));
    // Holding the removed node keeps it alive, so focus is seen to end by leaving the tree and not
    // by destruction.
    const std::unique_ptr<Node> gone = base->remove_child(*b1);
    EXPECT_EQ(tree.focus_owner(), nullptr);
    // Two entries only: the refused outsider caused no signal.
    EXPECT_EQ(changes, (std::vector<Node*>{b1, nullptr}));
}

TEST_F(InputRouting, MouseEventsGoOnlyToNodesThatWantThemTopmostFirst) {
    b2->area = Rect{{0, 0}, {200, 200}};
    // Covers 50 to 100 on both axes inside b2's 0 to 200, so (60, 60) hits both and (10, 190) only
    // b2.
    h1->area = Rect{{50, 50}, {50, 50}};
    const std::vector<InputEvent> events = {
        mouse_press({60, 60}),
        MouseMotionEvent{.position = {60, 60}},
        MouseWheelEvent{.position = {60, 60}, .delta = {0, -1}},
    };
    for (const auto& e : events) {
        log.clear();
        EXPECT_FALSE(tree.push_input(e));
        EXPECT_EQ(log, (Log{"h1", "b2"})) << e.describe();
    }

    log.clear();
    h1->handles = true;
    EXPECT_TRUE(tree.push_input(mouse_press({60, 60})));
    EXPECT_EQ(log, (Log{"h1"}));

    log.clear();
    EXPECT_FALSE(tree.push_input(mouse_press({500, 500})));  // nobody is there
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(tree.push_input(mouse_press({10, 190})));  // outside h1's area
    EXPECT_EQ(log, (Log{"b2"}));
}

TEST_F(InputRouting, TouchAndDragReachEveryNodeWhateverItsArea) {
    const std::vector<InputEvent> events = {
        TouchEvent{.finger = 0, .pressed = true, .position = {1, 1}},
        DragEvent{.finger = 0, .position = {2, 2}, .relative = {1, 1}},
    };
    for (const auto& e : events) {
        log.clear();
        tree.push_input(e);
        EXPECT_EQ(log, (Log{"h2", "h1", "b2", "b1", "base", "l1"})) << e.describe();
    }
}

TEST_F(InputRouting, NodesFreedOrAddedWhileAnEventIsRoutedAreLeftOut) {
    const NodeHandle<Node> gone = h2->handle();
    h2->on_input = [](Sink& self) { self.queue_free(); };  // freed inside its own handler
    h1->on_input = [&](Sink&) {
        b2->queue_free();         // a later node: skipped now
        sink(*high, "newcomer");  // added meanwhile: not offered this event
        b1->detach_and_free();    // taken out of the tree
    };
    tree.push_input(key_press(KeyCode::tab));
    // h2 logs before it queues itself; h1 then takes b2 and b1 out of the running, which leaves
    // base and l1.
    EXPECT_EQ(log, (Log{"h2", "h1", "base", "l1"}));

    log.clear();
    // Otherwise the second push would add another newcomer and free b1 and b2 again.
    h1->on_input = nullptr;
    tree.push_input(key_press(KeyCode::tab));
    // The newcomer leads as the last child of the top layer. h2 is no longer offered anything,
    // though its object still exists.
    EXPECT_EQ(log, (Log{"newcomer", "h1", "base", "l1"}));
    EXPECT_FALSE(gone.expired());  // until the sweep
    tree.step(0.016);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(base->child_count(), 0U);
    EXPECT_EQ(high->child_count(), 2U);  // h1 and the newcomer
}

TEST_F(InputRouting, AHandlerMayFreeItsWholeScreen) {
    // The classic case: a button closes the panel it sits on.
    Sink& panel = sink(*high, "panel");
    Sink& close = sink(panel, "close");
    close.handles = true;
    close.area = Rect{{0, 0}, {10, 10}};
    const NodeHandle<Node> hp = panel.handle();
    // This removes the parent of the node whose handler is running. close must outlive the call,
    // since its handles flag is read afterwards and makes the push return true.
    close.on_input = [&](Sink&) { panel.detach_and_free(); };
    EXPECT_TRUE(tree.push_input(mouse_press({5, 5})));
    EXPECT_EQ(log, (Log{"close"}));
    EXPECT_EQ(high->find_child("panel"), nullptr);
    log.clear();
    EXPECT_FALSE(tree.push_input(mouse_press({5, 5})));
    EXPECT_TRUE(log.empty());
    // A step of zero seconds still runs the sweep that frees the panel.
    tree.step(0.0);
    EXPECT_TRUE(hp.expired());
}

// A touch event's fields, or a failure when the event is something else.
const TouchEvent& touch_of(const std::optional<InputEvent>& e) {
    // Static, so the returned reference stays valid after the failure is noted and the test goes
    // on.
    static const TouchEvent none{.finger = -1};
    if (!e || !e->as<TouchEvent>()) {
        ADD_FAILURE() << "not a touch";
        return none;
    }
    // The reference points into the optional. With a temporary argument it lasts only to the end
    // of the full expression, so read a field at once and do not keep the result.
    return *e->as<TouchEvent>();
}

TEST(TouchTracker, SecondTapSoonAndNearIsADoubleTapOnPressAndRelease) {
    struct Case {
        std::int64_t gap_ms;
        Point offset;
        bool double_tap;
    };
    // Both limits are inclusive: 300 ms and 32 units still pair, 301 ms or 33 units do not.
    for (const Case c : {Case{300, {20, 20}, true}, Case{301, {0, 0}, false},
                         Case{100, {32, 0}, true}, Case{100, {33, 0}, false}}) {
        SCOPED_TRACE(c.gap_ms);
        TouchTracker t;
        EXPECT_FALSE(touch_of(t.down(11, {100, 100}, 1000)).double_tap);
        EXPECT_FALSE(touch_of(t.up(11, {100, 100})).double_tap);
        const Point at = Point{100, 100} + c.offset;
        // up takes no time, so the gap runs from press to press: 1000 to 1300 in the first case.
        EXPECT_EQ(touch_of(t.down(12, at, 1000 + c.gap_ms)).double_tap, c.double_tap);
        EXPECT_EQ(touch_of(t.up(12, at)).double_tap, c.double_tap);
    }
}

TEST(TouchTracker, ADoubleTapEndsItsPairAndOtherFingersAreNeverDouble) {
    TouchTracker t;
    (void)t.down(1, {50, 50}, 0);
    (void)t.up(1, {50, 50});
    ASSERT_TRUE(touch_of(t.down(1, {50, 50}, 100)).double_tap);
    (void)t.up(1, {50, 50});
    // Only 100 ms after the second press and on the same spot, so it would be double if that press
    // could also open a new pair.
    EXPECT_FALSE(touch_of(t.down(1, {50, 50}, 200)).double_tap);  // a third tap starts anew
    // A second finger during the gesture is part of it, not a new tap.
    EXPECT_FALSE(touch_of(t.down(2, {52, 50}, 250)).double_tap);
}

TEST(TouchTracker, FingersGetSmallSlotsAndUnknownReportsAreDropped) {
    TouchTracker t;
    EXPECT_EQ(touch_of(t.down(1001, {0, 0}, 0)).finger, 0);
    EXPECT_EQ(touch_of(t.down(77, {5, 0}, 0)).finger, 1);
    EXPECT_FALSE(t.down(77, {5, 0}, 0).has_value());  // already down
    EXPECT_EQ(touch_of(t.up(1001, {0, 0})).finger, 0);
    // Slot 1 is still held by finger 77, so the newcomer takes 0, the lowest free one.
    EXPECT_EQ(touch_of(t.down(5, {9, 9}, 900)).finger, 0);  // the freed slot
    const std::optional<InputEvent> drag = t.motion(77, {6, 1}, {1, 1});
    ASSERT_TRUE(drag && drag->as<DragEvent>());
    EXPECT_EQ(drag->as<DragEvent>()->finger, 1);
    // Slot 0 now belongs to finger 5; a late report for 1001 must not lift or move it.
    EXPECT_FALSE(t.up(1001, {0, 0}).has_value());
    EXPECT_FALSE(t.motion(1001, {0, 0}, {}).has_value());
    EXPECT_EQ(t.fingers_down(), 2U);
}

TEST(TouchTracker, CancelReleasesEveryFingerDownAsCancelled) {
    TouchTracker t;
    (void)t.down(3, {10, 10}, 0);
    (void)t.down(4, {20, 20}, 0);
    (void)t.motion(4, {25, 22}, {5, 2});
    (void)t.up(3, {10, 10});
    // Finger 3 was lifted already, so only finger 4 in slot 1 is released here.
    const std::vector<InputEvent> canceled = t.cancel_all();
    ASSERT_EQ(canceled.size(), 1U);
    const TouchEvent& e = *canceled[0].as<TouchEvent>();
    EXPECT_EQ(e.finger, 1);
    EXPECT_FALSE(e.pressed);
    EXPECT_TRUE(e.canceled);
    // cancel_all is given no position, so it uses the one kept from the last motion, not the press
    // at (20, 20).
    EXPECT_EQ(e.position, (Point{25, 22}));  // where the finger last was
    EXPECT_EQ(t.fingers_down(), 0U);
    // A second cancel finds no finger down, so none is released twice.
    EXPECT_TRUE(t.cancel_all().empty());
    EXPECT_EQ(canceled[0].describe(), "touch 1 released at (25, 22) canceled");
}

}  // namespace
}  // namespace vortana
