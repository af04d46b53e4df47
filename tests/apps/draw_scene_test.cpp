#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "apps/client.hpp"
#include "engine/containers.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

// A scroll box clips what it holds.
class Clipper : public Panel {
  public:
    using Panel::Panel;
    bool clips_contents() const override { return true; }
};

Color shade(float red) {
    return {red, 0.0F, 0.0F, 1.0F};
}

// The screens of the client: the menu layer over the colony layer over the base, whatever
// their order in the tree, and a control inside a clipping one drawn only inside its clip.
TEST(DrawScene, LayersDrawInDepthOrderInsideTheirClips) {
    SceneTree tree;
    Node& scene = tree.root().emplace_child<Node>("Main");
    auto& menu_layer = scene.emplace_child<CanvasLayer>("Panels", 45);
    auto& menu = menu_layer.emplace_child<Panel>("Menu", shade(0.45F));
    menu.set_rect({{0, 0}, {100, 100}});
    auto& colony_layer = scene.emplace_child<CanvasLayer>("Colony", 1);
    auto& screen = colony_layer.emplace_child<Clipper>("Screen", shade(0.1F));
    screen.set_rect({{10, 10}, {50, 50}});
    auto& inner = screen.emplace_child<Panel>("Inner", shade(0.2F));
    inner.set_rect({{0, 0}, {200, 200}});
    auto& base = scene.emplace_child<Panel>("Base", shade(0.0F));
    base.set_rect({{0, 0}, {10, 10}});
    auto& hidden = menu_layer.emplace_child<Panel>("Hidden", shade(0.9F));
    hidden.set_visible(false);

    RecordingCanvas canvas;
    draw_scene(canvas, tree);
    std::vector<float> reds;
    std::vector<std::optional<Rect2f>> clips;
    for (const CanvasCommand& c : canvas.commands()) {
        if (c.op != CanvasOp::rect || !c.filled) continue;
        reds.push_back(c.color.r);
        clips.push_back(c.clip);
    }
    EXPECT_EQ(reds, (std::vector<float>{0.0F, 0.1F, 0.2F, 0.45F}));
    ASSERT_EQ(clips.size(), 4U);
    EXPECT_FALSE(clips[1].has_value());
    ASSERT_TRUE(clips[2].has_value());
    EXPECT_EQ(clips[2]->position, (Point{10, 10}));
    EXPECT_EQ(clips[2]->size, (Point{50, 50}));
    EXPECT_FALSE(clips[3].has_value());
    EXPECT_EQ(canvas.clip_depth(), 0U);
}

// A new wrapped text in a column: one layout pass measures it at the width it had before, and
// the button below would sit on its second line.
TEST(DrawScene, AWrappedTextPushesDownWhatFollowsItInTheFirstFrame) {
    SceneTree tree;
    auto& column = tree.root().emplace_child<VBox>("Column");
    column.set_rect({{0, 0}, {200, 400}});
    auto& text = column.emplace_child<Label>(
        "Hint", "a hint long enough to need several lines in a column this narrow");
    text.set_wrap(true);
    auto& below = column.emplace_child<Button>("Exit", "EXIT");
    column.queue_layout();

    lay_out_scene(tree.root());
    EXPECT_GT(text.rect().size.y, 2.0F * text.metrics().line_height());
    EXPECT_GE(below.rect().top(), text.rect().bottom());
    EXPECT_FALSE(column.is_layout_queued());
}

TEST(FrameCap, FramesWaitForTheRefreshPeriodUnlessTheSwapPacedThem) {
    const struct {
        bool vsync;
        int hz;
        double took;
        double wait;
    } cases[] = {
        // A swap that claims vsync but comes back at once is capped a little under the
        // period; one that really waited its period waits no more.
        {true, 60, 0.001, 0.9 / 60.0 - 0.001}, {true, 60, 1.0 / 60.0, 0.0},
        {false, 60, 0.0, 1.0 / 60.0},
        {false, 60, 0.010, 1.0 / 60.0 - 0.010}, {false, 0, 0.0, 1.0 / 60.0},
        {false, 144, 0.002, 1.0 / 144.0 - 0.002}, {false, 60, 0.05, 0.0},
    };
    for (const auto& k : cases)
        EXPECT_NEAR(frame_cap_wait(k.vsync, k.hz, k.took), k.wait, 1e-12) << k.hz << " " << k.took;
}

}  // namespace
}  // namespace vortana
