// The warp overlay: its running time, the one `finished`, removal unless held, the seeded ray
// field and what a frame draws.
#include "online/warp_travel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/input_event.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

TEST(WarpTravel, RunningTimeIsClampedToItsRange) {
    struct Case {
        double asked;
        double runs;
    };
    const Case cases[] = {{5.0, 3.0}, {3.0, 3.0}, {2.0, 2.0}, {0.1, 0.2}, {-1.0, 0.2},
                          {NAN, 3.0}};
    for (const Case& c : cases) {
        warp_travel overlay;
        overlay.initialize("Aster", c.asked);
        EXPECT_DOUBLE_EQ(overlay.seconds, c.runs) << c.asked;
    }
}

TEST(WarpTravel, RaysAreTheSameSeededFieldInTheirRanges) {
    warp_travel a;
    warp_travel b;
    a.initialize("Kora");
    b.initialize("Mars", 1.0);
    for (std::size_t i = 0; i < a.rays.size(); ++i) {
        const warp_travel::Ray& ray = a.rays[i];
        EXPECT_EQ(ray.angle, b.rays[i].angle);
        EXPECT_EQ(ray.speed, b.rays[i].speed);
        EXPECT_GE(ray.angle, 0.0);
        EXPECT_LT(ray.angle, 2.0 * std::numbers::pi);
        EXPECT_GE(ray.offset, 0.0);
        EXPECT_LT(ray.offset, 1.0);
        EXPECT_GE(ray.speed, warp_travel::MIN_SPEED);
        EXPECT_LT(ray.speed, warp_travel::MAX_SPEED);
    }
    EXPECT_NE(a.rays[0].angle, a.rays[1].angle);
}

// Finishing: `finished` once when the age reaches the running time; a held overlay stays in
// the tree, any other is freed at the end of that frame.
TEST(WarpTravel, FinishesOnceAndLeavesUnlessHeld) {
    for (const bool hold : {false, true}) {
        SceneTree tree;
        auto& overlay = tree.root().emplace_child<warp_travel>();
        overlay.initialize("Aster", 0.5);
        overlay.hold_until_ready = hold;
        NodeHandle<Node> handle = overlay.handle();
        int finished = 0;
        overlay.finished.connect([&] { ++finished; });
        for (int frame = 0; frame < 4; ++frame)
            tree.step(0.1);
        EXPECT_EQ(finished, 0);
        EXPECT_FALSE(overlay.completed);
        tree.step(0.1);
        EXPECT_EQ(finished, 1) << hold;
        if (hold) {
            ASSERT_TRUE(handle.get());
            EXPECT_TRUE(overlay.completed);
            for (int frame = 0; frame < 5; ++frame)
                tree.step(0.1);
            EXPECT_EQ(finished, 1);
        } else {
            EXPECT_FALSE(handle.get());
        }
    }
}

TEST(WarpTravel, DrawsEveryRayTheTitleAndTheProgress) {
    warp_travel overlay;
    overlay.set_rect({{0, 0}, {800, 600}});
    overlay.initialize("Aster", 2.0);
    overlay.process(0.5);
    RecordingCanvas canvas;
    overlay.draw(canvas);
    EXPECT_EQ(canvas.count(CanvasOp::line), static_cast<std::size_t>(warp_travel::RAY_COUNT));
    EXPECT_EQ(canvas.count(CanvasOp::circle), 1U);
    ASSERT_EQ(canvas.count(CanvasOp::rect), 3U);  // background, track, fill
    const CanvasCommand* fill = canvas.of(CanvasOp::rect).back();
    EXPECT_FLOAT_EQ(fill->rect.size.x, 0.4F * 800.0F * 0.25F);
    EXPECT_EQ(overlay.title(), "UZAY YOLCULUĞU • Aster");
    // Every mouse event stops at the overlay.
    EXPECT_TRUE(overlay.handle_input(mouse_press({10, 10})));
}

}  // namespace
}  // namespace vortana
