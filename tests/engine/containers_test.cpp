/*
 * Builds small trees of controls with fixed minimum sizes, places the container by hand and
 * compares the rects that come out. Rects share one absolute coordinate space, so a child's
 * expected position includes its container's origin. The plain containers follow one path: set
 * sizes, set the container's rect, call layout(), then read the children's rects. The scroll box
 * cases run inside a SceneTree instead, so that mouse input and drawing reach the rows through the
 * same clipping viewport.
 */
#include "engine/containers.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input_event.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

// The parent owns the new child, so the reference is good only while the parent lives. The order
// of calls is the order of layout.
Control& sized(Control& parent, float w, float h) {
    auto& c = parent.emplace_child<Control>();
    c.set_custom_minimum_size({w, h});
    return c;
}

TEST(BoxContainer, VerticalStacksWithSeparationAndSharesSpareRoom) {
    VBox box;
    box.set_separation(5.0F);
    auto& a = sized(box, 30, 10);
    auto& b = sized(box, 50, 20);
    auto& c = sized(box, 10, 10);
    // Width is the widest child, 50. Height is 10 + 20 + 10 plus two gaps of 5, which makes 50.
    EXPECT_EQ(box.minimum_size(), (Point{50, 50}));
    box.set_rect({{10, 20}, {80, 100}});
    box.layout();
    // Without an expanding child the spare height stays unused at the bottom: the tops are 20, 20
    // + 10 + 5 = 35 and 35 + 20 + 5 = 60. Width is stretched to the box's 80.
    EXPECT_EQ(a.rect(), (Rect{{10, 20}, {80, 10}}));
    EXPECT_EQ(b.rect(), (Rect{{10, 35}, {80, 20}}));
    EXPECT_EQ(c.rect(), (Rect{{10, 60}, {80, 10}}));
    // 50 spare pixels, half each to the two that expand; hidden children take no room.
    a.set_expand(true);
    c.set_expand(true);
    box.layout();
    // Each expanding child gains 25, so a and c grow from 10 to 35. The later tops move to 20 + 35
    // + 5 = 60 and 60 + 20 + 5 = 85, and c ends at 120, the bottom of the box.
    EXPECT_EQ(a.rect(), (Rect{{10, 20}, {80, 35}}));
    EXPECT_EQ(b.rect(), (Rect{{10, 60}, {80, 20}}));
    EXPECT_EQ(c.rect(), (Rect{{10, 85}, {80, 35}}));
    b.set_visible(false);
    // The hidden child takes its gap with it: 10 + 5 + 10 = 25, not 30.
    EXPECT_EQ(box.minimum_size(), (Point{30, 25}));
}

TEST(BoxContainer, HorizontalRow) {
    HBox row;
    row.set_separation(2.0F);
    auto& a = sized(row, 30, 10);
    auto& b = sized(row, 20, 25);
    // The axes swap: widths add up with the gap, 30 + 2 + 20, and the tallest child gives the
    // height.
    EXPECT_EQ(row.minimum_size(), (Point{52, 25}));
    row.set_rect({{0, 0}, {52, 40}});
    row.layout();
    EXPECT_EQ(a.rect(), (Rect{{0, 0}, {30, 40}}));
    EXPECT_EQ(b.rect(), (Rect{{32, 0}, {20, 40}}));
}

TEST(Grid, ColumnsAndRowsTakeTheirLargestCell) {
    Grid grid("G", 2);
    grid.set_separation(4.0F, 2.0F);
    auto& a = sized(grid, 10, 5);
    auto& b = sized(grid, 30, 8);
    auto& c = sized(grid, 20, 12);
    // Two columns, so c starts the second row. The columns are 20 and 30 wide with a gap of 4, the
    // rows 8 and 12 high with a gap of 2, giving 54 by 22.
    EXPECT_EQ(grid.minimum_size(), (Point{54, 22}));
    grid.set_rect({{100, 100}, {54, 22}});
    grid.layout();
    // A child fills its whole cell: a asked for 10 by 5 and gets 20 by 8.
    EXPECT_EQ(a.rect(), (Rect{{100, 100}, {20, 8}}));
    EXPECT_EQ(b.rect(), (Rect{{124, 100}, {30, 8}}));
    EXPECT_EQ(c.rect(), (Rect{{100, 110}, {20, 12}}));
}

TEST(FlowContainer, WrapsWhenTheNextChildPassesTheEdge) {
    FlowContainer flow;
    flow.set_separation(5.0F, 3.0F);
    auto& a = sized(flow, 40, 10);
    auto& b = sized(flow, 40, 20);
    auto& c = sized(flow, 40, 10);
    auto& wide = sized(flow, 90, 10);
    // Only the width steers the wrapping; rows run on below a rect of zero height.
    flow.set_rect({{0, 0}, {90, 0}});
    flow.layout();
    EXPECT_EQ(a.rect(), (Rect{{0, 0}, {40, 10}}));
    EXPECT_EQ(b.rect(), (Rect{{45, 0}, {40, 20}}));
    // After b ends at 85, c would span 90 to 130 and pass the edge at 90, so it wraps. The row
    // above is as high as its tallest child, so c starts at 20 + 3 = 23.
    EXPECT_EQ(c.rect(), (Rect{{0, 23}, {40, 10}}));
    EXPECT_EQ(wide.rect(), (Rect{{0, 36}, {90, 10}}));
    EXPECT_EQ(flow.minimum_size(), (Point{90, 46}));
    // Wider than the row: a line of its own, and the minimum width follows it.
    wide.set_custom_minimum_size({200, 10});
    flow.layout();
    EXPECT_EQ(wide.rect(), (Rect{{0, 36}, {200, 10}}));
    EXPECT_EQ(flow.minimum_size().x, 200.0F);
}

TEST(MarginAndCenter, PlaceInsideTheRect) {
    MarginContainer margin("M", 0.0F);
    // The order is left, top, right, bottom. Four different values make a swapped side show: the
    // inner rect starts at 10 + 1 and 10 + 2, and measures 50 - 1 - 3 by 50 - 2 - 4.
    margin.set_margins(1, 2, 3, 4);
    auto& inner = sized(margin, 10, 10);
    EXPECT_EQ(margin.minimum_size(), (Point{14, 16}));
    margin.set_rect({{10, 10}, {50, 50}});
    margin.layout();
    EXPECT_EQ(inner.rect(), (Rect{{11, 12}, {46, 44}}));

    CenterContainer center;
    auto& mid = sized(center, 20, 10);
    center.set_rect({{0, 0}, {100, 50}});
    center.layout();
    // The child keeps its minimum size and the spare room is halved: (100 - 20) / 2 = 40 and (50 -
    // 10) / 2 = 20.
    EXPECT_EQ(mid.rect(), (Rect{{40, 20}, {20, 10}}));
}

// Four rows of 40 pixels in a viewport 50 high. The tree owns the nodes; the raw pointers here
// just refer to them.
class ScrollBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scroll_ = &tree_.root().emplace_child<ScrollBox>("Scroll");
        scroll_->set_rect({{0, 0}, {100, 50}});
        auto& column = scroll_->emplace_child<VBox>("Column");
        column.set_separation(0.0F);
        for (int i = 0; i < 4; ++i) {
            auto& b = column.emplace_child<Button>("B" + std::to_string(i), "x");
            b.set_custom_minimum_size({10, 40});
            // The index is captured by value, so each row reports its own number after the loop
            // has ended.
            b.pressed.connect([this, i] { clicked_.push_back(i); });
            rows_.push_back(&b);
        }
        scroll_->layout();
    }
    void click(Point p) {
        tree_.push_input(mouse_press(p));
        tree_.push_input(mouse_release(p));
    }
    SceneTree tree_;
    ScrollBox* scroll_ = nullptr;
    std::vector<Button*> rows_;
    std::vector<int> clicked_;
};

TEST_F(ScrollBoxTest, OffsetMovesContentAndIsClamped) {
    // The content is 4 * 40 = 160 high, so 160 - 50 = 110 can be scrolled. It fits in width, which
    // leaves 0 for x.
    EXPECT_EQ(scroll_->max_offset(), (Point{0, 110}));
    scroll_->set_offset({0, 45});
    scroll_->layout();
    EXPECT_EQ(rows_[1]->rect().position, (Point{0, -5}));
    scroll_->set_offset({-10, 1000});
    EXPECT_EQ(scroll_->offset(), (Point{0, 110}));
    // The wheel: up (positive y) scrolls back toward the top.
    tree_.push_input(MouseWheelEvent{.position = {10, 10}, .delta = {0, 1}});
    // One notch moves 40 pixels, 110 - 70. Row 2 starts at 80 in the content and so lands at 10;
    // the test calls no layout() here, so the rects must be current once push_input returns.
    EXPECT_EQ(scroll_->offset(), (Point{0, 70}));
    EXPECT_EQ(rows_[2]->rect().position, (Point{0, 10}));
}

TEST_F(ScrollBoxTest, ClicksOutsideTheViewportMissHiddenRows) {
    // Row 1 spans y 40..80 but only 40..50 is visible.
    click({5, 45});
    // This point is inside row 1's rect but below the box's bottom edge at 50, so the rect alone
    // must not decide a hit.
    click({5, 60});
    EXPECT_EQ(clicked_, (std::vector<int>{1}));
}

TEST_F(ScrollBoxTest, DrawingIsClippedToTheBox) {
    RecordingCanvas canvas;
    Control::draw_tree(canvas, tree_.root());
    ASSERT_EQ(canvas.count(CanvasOp::push_clip), 1U);
    ASSERT_EQ(canvas.count(CanvasOp::pop_clip), 1U);
    const auto rects = canvas.of(CanvasOp::rect);
    // Rows 2 and 3 lie wholly below the viewport and are still drawn; the clip is what hides them.
    ASSERT_EQ(rects.size(), 4U);
    for (const CanvasCommand* c : rects) {
        ASSERT_TRUE(c->clip.has_value());
        EXPECT_EQ(*c->clip, (Rect{{0, 0}, {100, 50}}));
    }
    // The clip must last until the final row is drawn, so its pop comes last.
    EXPECT_EQ(canvas.commands().back().op, CanvasOp::pop_clip);
}

}  // namespace
}  // namespace vortana
