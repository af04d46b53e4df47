/*
 * Checks what controls share whatever their container: text measuring without a font, minimum
 * sizes, colour modulation, queued layout, and the routing of mouse presses and focus. Routing is
 * observed through a control that appends its name to a shared log, so the log's order shows who
 * was offered a press and in what order. Presses enter through SceneTree::push_input, whose result
 * tells whether a control took the event.
 */
#include "engine/control.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/containers.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

// Records the mouse presses it receives.
class Pad : public Control {
  public:
    // The log is kept by pointer and must outlive any event sent to the pad.
    Pad(std::string name, std::vector<std::string>& log, bool uses)
        : Control(std::move(name)), log_(&log), uses_(uses) {}

  protected:
    // The return value says whether the event was used. It is the same for every event, while the
    // log records presses alone.
    bool gui_input(const InputEvent& event) override {
        if (const auto* b = event.as<MouseButtonEvent>(); b && b->pressed) log_->push_back(name());
        return uses_;
    }

  private:
    std::vector<std::string>* log_;
    bool uses_;
};

TEST(TextMetrics, ApproximationWithoutAFont) {
    const TextMetrics m{nullptr, 10.0F};
    // With a null font each code point is half the size wide: 4 * 0.5 * 10 = 20.
    EXPECT_FLOAT_EQ(m.line_width("abcd"), 20.0F);
    EXPECT_FLOAT_EQ(m.line_width("çğ"), 10.0F);  // code points, not bytes
    const TextSize two = m.measure("ab\nabcdef");
    EXPECT_FLOAT_EQ(two.width, 30.0F);
    // The first line counts 10, the size itself, and each further line adds 1.2 times the size.
    EXPECT_FLOAT_EQ(two.height, 10.0F + 12.0F);
    // "aa bb" needs 25, so at 20 every word stands alone, while at exactly 25 it fits. A word
    // wider than the limit is cut, here after 15 / 5 = 3 characters. A width of 0 turns wrapping
    // off, leaving the breaks at newlines, and the empty line is kept.
    EXPECT_EQ(m.wrap("aa bb cc", 20.0F), (std::vector<std::string>{"aa", "bb", "cc"}));
    EXPECT_EQ(m.wrap("aa bb cc", 25.0F), (std::vector<std::string>{"aa bb", "cc"}));
    EXPECT_EQ(m.wrap("abcdefg", 15.0F), (std::vector<std::string>{"abc", "def", "g"}));
    EXPECT_EQ(m.wrap("a\n\nb", 0.0F), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Control, MinimumSizeIsTheLargerOfCustomAndContent) {
    VBox box;
    auto& a = box.emplace_child<Control>("A");
    a.set_custom_minimum_size({30.0F, 10.0F});
    box.set_custom_minimum_size({20.0F, 50.0F});
    // The larger value is taken per axis: width 30 from the child, height 50 from the custom size.
    EXPECT_EQ(box.minimum_size(), (Point{30.0F, 50.0F}));
}

TEST(Control, ModulateMultipliesDownTheTree) {
    Control outer;
    outer.set_modulate({0.5F, 1.0F, 1.0F, 1.0F});
    auto& inner = outer.emplace_child<Control>();
    inner.set_modulate({1.0F, 0.5F, 1.0F, 0.5F});
    EXPECT_EQ(inner.effective_modulate(), (Color{0.5F, 0.5F, 1.0F, 0.5F}));
}

TEST(Control, QueuedLayoutRunsFromTheTopmostQueuedControl) {
    Node root;
    auto& box = root.emplace_child<VBox>("Box");
    box.set_rect({{0, 0}, {100, 100}});
    auto& child = box.emplace_child<Control>("C");
    // Settles what building the tree queued, so the queued state checked below comes from the
    // child's new minimum size alone.
    Control::layout_queued(root);
    EXPECT_FALSE(box.is_layout_queued());
    child.set_custom_minimum_size({10.0F, 40.0F});
    // The change is made on the child, but its container has to place it again, so the container
    // is queued too.
    EXPECT_TRUE(box.is_layout_queued());
    Control::layout_queued(root);
    EXPECT_EQ(child.rect(), (Rect{{0, 0}, {100, 40}}));
    EXPECT_FALSE(child.is_layout_queued());
}

// Front covers the top left quarter of Back and is added later, so it is offered a press there
// first. Neither pad uses events, which leaves the filter to decide what happens next.
class MouseFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        back_ = &tree_.root().emplace_child<Pad>("Back", log_, false);
        back_->set_rect({{0, 0}, {100, 100}});
        front_ = &tree_.root().emplace_child<Pad>("Front", log_, false);
        front_->set_rect({{0, 0}, {50, 50}});
    }
    SceneTree tree_;
    std::vector<std::string> log_;
    Pad* back_ = nullptr;
    Pad* front_ = nullptr;
};

TEST_F(MouseFilterTest, StopTakesTheEventEvenUnused) {
    // No filter is set, so this is the default: Front returns false from gui_input, yet the event
    // counts as taken and Back never hears of it.
    EXPECT_TRUE(tree_.push_input(mouse_press({10, 10})));
    EXPECT_EQ(log_, (std::vector<std::string>{"Front"}));
}

TEST_F(MouseFilterTest, PassLetsAnUnusedEventThrough) {
    front_->set_mouse_filter(MouseFilter::pass);
    tree_.push_input(mouse_press({10, 10}));
    // Passing on depends on Front returning false; Back then takes the press with its default
    // filter.
    EXPECT_EQ(log_, (std::vector<std::string>{"Front", "Back"}));
}

TEST_F(MouseFilterTest, IgnoreNeverSeesIt) {
    front_->set_mouse_filter(MouseFilter::ignore);
    tree_.push_input(mouse_press({10, 10}));
    EXPECT_EQ(log_, (std::vector<std::string>{"Back"}));
}

TEST_F(MouseFilterTest, OutsideTheRectAndHiddenMiss) {
    tree_.push_input(mouse_press({70, 70}));
    front_->set_visible(false);
    tree_.push_input(mouse_press({10, 10}));
    EXPECT_EQ(log_, (std::vector<std::string>{"Back", "Back"}));
    // Nothing lies under this point, so the press is reported as not taken.
    EXPECT_FALSE(tree_.push_input(mouse_press({200, 200})));
}

TEST(Control, FocusFollowsFocusModeOnClick) {
    SceneTree tree;
    auto& a = tree.root().emplace_child<Control>("A");
    a.set_rect({{0, 0}, {10, 10}});
    tree.push_input(mouse_press({5, 5}));
    // By default a control accepts focus neither from a click nor from grab_focus(); the same
    // click works once the mode is set.
    EXPECT_EQ(tree.focus_owner(), nullptr);
    EXPECT_FALSE(a.grab_focus());
    a.set_focus_mode(FocusMode::click);
    tree.push_input(mouse_press({5, 5}));
    EXPECT_EQ(tree.focus_owner(), &a);
}

}  // namespace
}  // namespace vortana
