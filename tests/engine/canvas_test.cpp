/*
 * Drives drawing calls into a canvas that stores each accepted one as a command, then reads the
 * commands back. Calls that could not draw anything leave no command and, apart from empty text,
 * add to a counter of rejected calls. Clips and transforms are stacks, and each command carries
 * the state in force, so the tests can check what a shape was drawn under. A clip passes through
 * the current transform once, when it is pushed, and stays in screen coordinates afterwards.
 */
#include "engine/canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "engine/font.hpp"
#include "engine/null_canvas.hpp"
#include "engine/recording_canvas.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

constexpr Color RED{1, 0, 0, 1};
constexpr Color GLOW{2.5F, 1.5F, 1.0F, 0.5F};  // vertex colours above 1 brighten a texture
// A texture id that was set; the default TextureId is refused by the texture calls.
constexpr TextureId SHEET{7};

// Reduces the commands to their kinds, so a single comparison checks order, count and the absence
// of extra entries.
std::vector<CanvasOp> ops(const RecordingCanvas& canvas) {
    std::vector<CanvasOp> out;
    for (const CanvasCommand& c : canvas.commands()) {
        out.push_back(c.op);
    }
    return out;
}

using test::QuietLog;

TEST(RecordingCanvas, RecordsCallsInOrderWithTheirParameters) {
    RecordingCanvas canvas;
    const std::vector<Vec2f> tri = {{0, 0}, {10, 0}, {0, 10}};
    const std::vector<Color> corners = {RED, GLOW, Color::white()};
    const std::vector<Vec2f> uvs = {{0, 0}, {1, 0}, {0, 1}};
    canvas.draw_polygon(tri, corners, uvs, SHEET);
    canvas.draw_line({1, 2}, {3, 4}, RED, 2.5F, false);
    canvas.draw_polyline(tri, GLOW, 3.0F);
    canvas.draw_arc({5, 5}, 4.0F, 0.0F, 1.5F, 12, RED, 2.0F);
    canvas.draw_circle({8, 9}, 3.0F, GLOW);
    canvas.draw_rect({{10, 20}, {-4, 5}}, RED, false, 1.5F);
    canvas.draw_texture_rect(SHEET, {{0, 0}, {32, 16}}, GLOW, true);
    canvas.draw_texture_rect_region(SHEET, {{1, 1}, {8, 8}}, {{16, 0}, {16, 16}});
    canvas.draw_texture_rotated(SHEET, {{4, 4}, {8, 8}}, 0.75F, RED);

    using enum CanvasOp;
    // The three texture calls share one kind and differ in their fields: tile for the first,
    // source for the second, rotation for the third.
    EXPECT_EQ(ops(canvas), (std::vector<CanvasOp>{polygon, line, polyline, arc, circle, rect,
                                                  texture, texture, texture}));
    const auto& c = canvas.commands();
    EXPECT_EQ(c[0].points, tri);
    EXPECT_EQ(c[0].colors, corners);
    EXPECT_EQ(c[0].uvs, uvs);
    EXPECT_EQ(c[0].texture, SHEET);
    EXPECT_EQ(c[1].points, (std::vector<Vec2f>{{1, 2}, {3, 4}}));
    EXPECT_EQ(c[1].width, 2.5F);
    EXPECT_FALSE(c[1].antialiased);
    // A single colour is stored as a list of one, while the polygon above keeps one per corner.
    EXPECT_EQ(c[2].colors, std::vector<Color>{GLOW});
    // The polyline call did not mention antialiasing, so this checks the default.
    EXPECT_TRUE(c[2].antialiased);
    EXPECT_EQ(c[3].center, (Vec2f{5, 5}));
    EXPECT_EQ(c[3].radius, 4.0F);
    EXPECT_EQ(c[3].end_angle, 1.5F);
    EXPECT_EQ(c[3].point_count, 12);
    EXPECT_EQ(c[4].color, GLOW);
    EXPECT_TRUE(c[4].filled);
    EXPECT_EQ(c[5].rect, (Rect2f{{6, 20}, {4, 5}}));  // negative width made positive
    EXPECT_FALSE(c[5].filled);
    EXPECT_EQ(c[5].width, 1.5F);
    EXPECT_TRUE(c[6].tile);
    EXPECT_EQ(c[6].color, GLOW);
    EXPECT_FALSE(c[6].source.has_value());
    EXPECT_EQ(c[7].source, (Rect2f{{16, 0}, {16, 16}}));
    // Without a colour argument the texture is drawn in white, which leaves its own colours
    // unchanged.
    EXPECT_EQ(c[7].color, Color::white());
    EXPECT_EQ(c[8].rotation, 0.75F);
    EXPECT_EQ(canvas.count(texture), 3U);
    // of() returns pointers into the recorded list and not copies, so neither they nor c may be
    // used after clear().
    EXPECT_EQ(canvas.of(texture)[2], &c[8]);
    EXPECT_EQ(canvas.rejected_calls(), 0U);

    canvas.clear();
    EXPECT_TRUE(canvas.commands().empty());
}

TEST(RecordingCanvas, CallsThatCannotDrawAreLeftOutAndCounted) {
    QuietLog quiet;
    RecordingCanvas canvas;
    // NaN is tried in a point list, a line end and a rotation, as each takes its own path into the
    // canvas.
    const float nan = std::nanf("");
    const std::vector<Vec2f> two = {{0, 0}, {1, 1}};
    const std::vector<Vec2f> tri = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Color> two_colors = {RED, RED};
    const std::vector<Vec2f> bad_tri = {{0, 0}, {nan, 0}, {0, 1}};
    canvas.draw_colored_polygon(two, RED);       // too few points
    canvas.draw_polygon(tri, two_colors);        // colours neither one nor per point
    canvas.draw_colored_polygon(tri, RED, two);  // uvs of the wrong length
    canvas.draw_colored_polygon(bad_tri, RED);   // not finite
    canvas.draw_polyline(std::vector<Vec2f>{{1, 1}}, RED);
    canvas.draw_line({0, 0}, {1, nan}, RED);
    canvas.draw_arc({0, 0}, 0.0F, 0.0F, 1.0F, 8, RED);
    canvas.draw_arc({0, 0}, 5.0F, 0.0F, 1.0F, 1, RED);
    canvas.draw_circle({0, 0}, -1.0F, RED);
    canvas.draw_rect({{0, 0}, {0, 5}}, RED);
    // A default id names no texture.
    canvas.draw_texture_rect(TextureId{}, {{0, 0}, {4, 4}});
    canvas.draw_texture_rect(SHEET, {{0, 0}, {4, 0}});
    // The target rectangle is fine here; it is the empty source region that leaves nothing to
    // draw.
    canvas.draw_texture_rect_region(SHEET, {{0, 0}, {4, 4}}, {{0, 0}, {0, 0}});
    canvas.draw_texture_rotated(SHEET, {{0, 0}, {4, 4}}, nan);
    EXPECT_TRUE(canvas.commands().empty());
    // One for each call above, so adding a case to the list means raising this number.
    EXPECT_EQ(canvas.rejected_calls(), 14U);
    EXPECT_EQ(quiet.lines, 1);  // a broken draw loop must not flood the log every frame

    // A negative width is the hairline, not a fault.
    canvas.draw_line({0, 0}, {1, 1}, RED, -3.0F);
    // The negative width is stored as 0 and the line is kept.
    ASSERT_EQ(canvas.commands().size(), 1U);
    EXPECT_EQ(canvas.commands()[0].width, 0.0F);
}

TEST(RecordingCanvas, ClipStackIntersectsAndRestores) {
    RecordingCanvas canvas;
    EXPECT_FALSE(canvas.clip_rect().has_value());
    EXPECT_FALSE(canvas.pop_clip_rect());  // nothing pushed: refused, nothing recorded
    canvas.push_clip_rect({{0, 0}, {100, 50}});
    canvas.push_clip_rect({{80, 10}, {40, 100}});
    // The first clip spans x 0 to 100 and y 0 to 50, the second x 80 to 120 and y 10 to 110. They
    // share x 80 to 100 and y 10 to 50, which is 20 by 40.
    EXPECT_EQ(canvas.clip_rect(), (Rect2f{{80, 10}, {20, 40}}));
    EXPECT_EQ(canvas.clip_depth(), 2U);
    canvas.draw_circle({90, 20}, 2.0F, RED);
    // Disjoint: an empty clip that stays empty however it is narrowed further.
    canvas.push_clip_rect({{0, 0}, {10, 10}});
    // An empty clip is still a value and hides everything; no value at all means no clipping.
    // Mixing the two up would draw what should be hidden.
    EXPECT_TRUE(canvas.clip_rect()->empty());
    EXPECT_TRUE(canvas.is_clipped_out({{80, 10}, {5, 5}}));
    // This rectangle lies inside the second clip, so intersecting with anything but the empty top
    // of the stack would bring drawing back.
    canvas.push_clip_rect({{85, 15}, {5, 5}});
    EXPECT_TRUE(canvas.clip_rect()->empty());
    EXPECT_TRUE(canvas.pop_clip_rect());
    EXPECT_TRUE(canvas.pop_clip_rect());
    // Two pops undo the two disjoint clips, and the earlier intersection must return exactly.
    EXPECT_EQ(canvas.clip_rect(), (Rect2f{{80, 10}, {20, 40}}));
    EXPECT_TRUE(canvas.pop_clip_rect());
    EXPECT_EQ(canvas.clip_rect(), (Rect2f{{0, 0}, {100, 50}}));
    EXPECT_TRUE(canvas.pop_clip_rect());
    EXPECT_FALSE(canvas.clip_rect().has_value());
    EXPECT_FALSE(canvas.pop_clip_rect());

    using enum CanvasOp;
    // Four pushes and four pops; the two refused pops, before the first push and after the last
    // pop, are missing.
    EXPECT_EQ(ops(canvas),
              (std::vector<CanvasOp>{push_clip, push_clip, circle, push_clip, push_clip, pop_clip,
                                     pop_clip, pop_clip, pop_clip}));
    const auto& c = canvas.commands();
    EXPECT_EQ(c[1].rect, (Rect2f{{80, 10}, {40, 100}}));  // as requested
    EXPECT_EQ(c[2].clip, (Rect2f{{80, 10}, {20, 40}}));   // the circle saw the clip in force
    // A pop records the state after it, and the last one leaves no clip.
    EXPECT_FALSE(c.back().clip.has_value());
}

TEST(RecordingCanvas, ClipIsOnTheScreenThroughTheTransform) {
    RecordingCanvas canvas;
    canvas.push_transform(Transform2f::translation({100, 50}));
    canvas.push_transform(Transform2f::scaling({2, 2}));
    canvas.push_clip_rect({{10, 10}, {20, 5}});
    // The corner (10, 10) is doubled to (20, 20) and moved to (120, 70); the size is doubled to 40
    // by 10.
    EXPECT_EQ(canvas.clip_rect(), (Rect2f{{120, 70}, {40, 10}}));
    // The tested rectangle goes through the transform too: (25, 12) lands at (150, 74), inside the
    // clip.
    EXPECT_FALSE(canvas.is_clipped_out({{25, 12}, {1, 1}}));
    // Here x = 31 lands at 162, past the clip's right edge at 160.
    EXPECT_TRUE(canvas.is_clipped_out({{31, 10}, {3, 3}}));
    // Popping the transform keeps the clip, which is already on the screen.
    canvas.pop_transform();
    canvas.pop_transform();
    EXPECT_EQ(canvas.clip_rect(), (Rect2f{{120, 70}, {40, 10}}));
    EXPECT_TRUE(canvas.is_clipped_out({{0, 0}, {120, 70}}));  // touching is not overlapping
    // A turned rectangle clips to its bounds on the screen.
    canvas.pop_clip_rect();
    // A quarter turn sends (x, y) to (-y, x), so the 10 by 4 rectangle covers x from -4 to 0 and y
    // from 0 to 10.
    canvas.push_transform(Transform2f::rotation(std::numbers::pi_v<float> / 2.0F));
    canvas.push_clip_rect({{0, 0}, {10, 4}});
    const Rect2f clip = *canvas.clip_rect();
    EXPECT_NEAR(clip.left(), -4.0F, 1e-5);
    EXPECT_NEAR(clip.top(), 0.0F, 1e-5);
    EXPECT_NEAR(clip.size.x, 4.0F, 1e-5);
    EXPECT_NEAR(clip.size.y, 10.0F, 1e-5);
}

TEST(RecordingCanvas, TransformsNestAndAreRecordedWithEachCommand) {
    RecordingCanvas canvas;
    EXPECT_TRUE(canvas.transform().is_identity());
    EXPECT_FALSE(canvas.pop_transform());
    canvas.push_transform(Transform2f::translation({10, 0}));
    // With the order reversed, (1, 1) would land at x = (1 + 10) * 3 = 33 instead of 1 * 3 + 10 =
    // 13.
    canvas.push_transform(Transform2f::scaling({3, 2}));
    // The inner transform applies first: scale, then move.
    EXPECT_EQ(canvas.transform().apply({1, 1}), (Vec2f{13, 2}));
    canvas.draw_rect({{0, 0}, {1, 1}}, RED);
    EXPECT_TRUE(canvas.pop_transform());
    EXPECT_EQ(canvas.transform(), Transform2f::translation({10, 0}));
    const auto& c = canvas.commands();
    // Two pushes, the rectangle and one pop. The refused pop at the start added nothing.
    ASSERT_EQ(c.size(), 4U);
    EXPECT_EQ(c[1].op, CanvasOp::push_transform);
    // The pushed field keeps the transform as it was passed, while the transform field holds the
    // combined one.
    EXPECT_EQ(c[1].pushed, Transform2f::scaling({3, 2}));
    EXPECT_EQ(c[2].transform.apply({1, 1}), (Vec2f{13, 2}));
    EXPECT_EQ(c[3].op, CanvasOp::pop_transform);
    EXPECT_EQ(c[3].transform, Transform2f::translation({10, 0}));
}

TEST(Transform2f, ComposesLikeNestedDrawing) {
    const Transform2f turn = Transform2f::rotation(std::numbers::pi_v<float> / 2.0F);
    const Vec2f p = turn.apply({1, 0});  // x turns toward y: down the screen
    EXPECT_NEAR(p.x, 0.0F, 1e-6);
    EXPECT_NEAR(p.y, 1.0F, 1e-6);
    const Transform2f move = Transform2f::translation({5, 7});
    // The right-hand factor applies first: (2, 0) turns to (0, 2) and then moves to (5, 9).
    const Transform2f both = move * turn;
    const Vec2f q = both.apply({2, 0});
    const Vec2f r = move.apply(turn.apply({2, 0}));
    EXPECT_NEAR(q.x, r.x, 1e-5);
    EXPECT_NEAR(q.y, r.y, 1e-5);
    // A vector is a direction or a size, so the translation must not touch it.
    EXPECT_EQ(move.apply_vector({1, 1}), (Vec2f{1, 1}));
    // Even a quarter turn, which swaps the axes, counts as not axis aligned here.
    EXPECT_FALSE(turn.is_axis_aligned());
    // Mirroring maps x 2 to 5 onto -5 to -2, and the bounds must be reordered so the width stays
    // positive.
    EXPECT_EQ(Transform2f::scaling({-1, 1}).apply_bounds({{2, 0}, {3, 1}}),
              (Rect2f{{-5, 0}, {3, 1}}));
}

TEST(Canvas, ResetDropsLeftoverStateOnEveryCanvas) {
    QuietLog quiet;
    RecordingCanvas recording;
    NullCanvas null_canvas;
    // Both canvases are driven through the base class, so the one that records nothing must keep
    // its clip and transform stacks just the same.
    for (Canvas* canvas : std::vector<Canvas*>{&recording, &null_canvas}) {
        canvas->push_clip_rect({{0, 0}, {5, 5}});
        canvas->push_transform(Transform2f::translation({3, 3}));
        canvas->draw_circle({1, 1}, 1.0F, RED);
        EXPECT_EQ(canvas->clip_depth(), 1U);
        EXPECT_FALSE(canvas->reset_state());  // a missing pop is reported
        EXPECT_FALSE(canvas->clip_rect().has_value());
        EXPECT_TRUE(canvas->transform().is_identity());
        // The first reset emptied the stacks, so a second one finds nothing left over.
        EXPECT_TRUE(canvas->reset_state());
    }
    // One line per canvas, from the reset that found leftovers; the second reset stays quiet.
    EXPECT_EQ(quiet.lines, 2);
    EXPECT_EQ(recording.commands().back().op, CanvasOp::reset);
    // Resetting drops clip and transform but keeps the commands already recorded.
    EXPECT_EQ(recording.count(CanvasOp::circle), 1U);
}

TEST(RecordingCanvas, RecordsTextWithFontSizeAndOutline) {
    // The test needs this font on the machine and fails, rather than skips, when it cannot be
    // loaded.
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const FontResult font = Font::load(path);
    ASSERT_TRUE(font.ok()) << "no DejaVu Sans: " << font.error;
    QuietLog quiet;
    RecordingCanvas canvas;
    canvas.draw_string(*font.font, {4, 20}, "Koloni • 12", 18.0F, RED, {2.0F, Color::black()});
    canvas.draw_string(*font.font, {4, 40}, "", 18.0F);  // nothing to draw, not a fault
    // A size of zero is a fault, unlike the empty text before it, and accounts for the one
    // rejected call counted at the end.
    canvas.draw_string(*font.font, {4, 40}, "x", 0.0F);
    ASSERT_EQ(canvas.commands().size(), 1U);
    const CanvasCommand& c = canvas.commands()[0];
    // The command keeps a plain pointer to the font, so the font has to outlive any use of it
    // through the recording.
    EXPECT_EQ(c.font, font.font.get());
    EXPECT_EQ(c.text, "Koloni • 12");
    EXPECT_EQ(c.points, (std::vector<Vec2f>{Vec2f{4, 20}}));
    EXPECT_EQ(c.size, 18.0F);
    EXPECT_EQ(c.outline, (TextOutline{2.0F, Color::black()}));
    EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Koloni • 12"});
    EXPECT_EQ(canvas.rejected_calls(), 1U);
}

}  // namespace
}  // namespace vortana
