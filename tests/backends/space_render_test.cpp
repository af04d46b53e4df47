// The 3D scene drawn through the OpenGL renderer offscreen: the review pictures of the ships,
// the planet with the station and the full arena under its heads-up text, the draw-call budget,
// and labels hidden by nearer geometry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gl/gl_scene_renderer.hpp"
#include "engine/scene3d_frame.hpp"
#include "engine/widgets.hpp"
#include "review_rig.hpp"
#include "shell/space_art.hpp"
#include "space_scene.hpp"

namespace vortana {
namespace {

// Builds small 3D worlds, renders them offscreen and checks the pixels as well as saving pictures.
// The fixture owns the window, renderer and frame builder, and render turns a node tree into a
// frame, draws it and can lay a 2D tree on top. Tests then read the window back and measure how
// much of a region is lit, or look at a single pixel. Camera placement and the pixel regions
// belong together, so moving one means adjusting the other.
class SpaceRender : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.open("space"));
        FontResult loaded = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        font = std::move(loaded.font);
        renderer = GlSceneRenderer::create(&rig.error);
        ASSERT_NE(renderer, nullptr) << rig.error;
    }

    // Builds the frame, renders it and, with an overlay, draws the 2D tree over it.
    void render(const Node& root, Node* overlay = nullptr) {
        const ImageSize size = rig.window->drawable_size();
        builder.build(root, size, frame);
        renderer->render(frame, size, font);
        EXPECT_EQ(renderer->last_shader_error(), "");
        if (overlay != nullptr) {
            // Beginning without a clear colour keeps the 3D picture under the overlay.
            rig.canvas->begin_frame(size, std::nullopt);
            Control::draw_tree(*rig.canvas, *overlay);
            rig.canvas->end_frame();
        }
    }

    // Shared by the ship and planet tests so both are lit alike; without a sky image only the
    // near-black background colour is set.
    static void lights(Node3D& world, std::shared_ptr<const Image> sky = nullptr) {
        auto& env = world.emplace_child<Environment3D>("Environment");
        env.background = {0.003F, 0.007F, 0.024F, 1};
        env.sky = std::move(sky);
        env.ambient_color = {0.62F, 0.7F, 0.82F, 1};
        env.ambient_energy = 1.35F;
        auto& sun = world.emplace_child<DirectionalLight3D>("Sun");
        sun.set_rotation({-0.61F, -0.61F, 0});
        sun.color = {0.68F, 0.8F, 1.0F, 1};
        sun.energy = 2.0F;
    }

    // Returns null when the image cannot be loaded, so a missing sky changes the backdrop but does
    // not fail the test.
    std::shared_ptr<const Image> sky() {
        ImageResult loaded = Image::load_png(join_path(rig.root, "assets/space-sky.png"));
        if (!loaded.ok()) return nullptr;
        return std::make_shared<const Image>(std::move(loaded.image));
    }

    test::ReviewRig rig;
    std::shared_ptr<const Font> font;
    std::unique_ptr<GlSceneRenderer> renderer;
    SceneFrameBuilder builder;
    SceneFrame frame;
};

// The share of pixels in a rectangle that differ from the background.
double covered(const Image& shot, int x0, int y0, int x1, int y1) {
    // The right and bottom edges are excluded, and the rectangle must not be empty because its
    // area is the divisor. For 100, 200, 420, 520 the area is 320 by 320, or 102400 pixels, and a
    // share of 0.05 means 5120 of them.
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba8 p = shot.pixel(x, y);
            // The channels are summed, so 20, 20, 20 does not count and 20, 20, 21 does.
            if (p.r + p.g + p.b > 60) ++n;
        }
    }
    return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
}

TEST_F(SpaceRender, ShipsSideBySide) {
    Node3D world("World");
    lights(world);
    auto& camera = world.emplace_child<Camera3D>("Camera");
    camera.fov_y = 0.62F;
    camera.set_position({0, 12, 34});
    camera.look_at({0, 0.5F, 0});
    const struct {
        bool boss, friendly;
        float x;
    } ships[] = {{false, true, -13}, {false, false, -4.5F}, {true, false, 8.5F}};
    for (const auto& s : ships) {
        // The ship is placed and turned while this pointer still owns it; after the move into the
        // world the pointer is null.
        auto ship = space_art::ship(s.boss, s.friendly);
        ship->set_position({s.x, 0, 0});
        ship->set_rotation({0.0F, 2.5F, 0.0F});
        world.add_child(std::move(ship));
    }
    // As a child of the camera, the light shines from the viewpoint wherever the camera is put.
    auto& light = camera.emplace_child<OmniLight3D>("Fill");
    light.range = 180;
    light.attenuation = 0.7F;
    light.energy = 2.0F;
    render(world);
    Image shot;
    ASSERT_NO_FATAL_FAILURE(rig.save("space-ships.png", &shot));
    // Each ship fills part of its own third of the picture.
    EXPECT_GT(covered(shot, 100, 200, 420, 520), 0.05);
    EXPECT_GT(covered(shot, 430, 200, 650, 520), 0.05);
    EXPECT_GT(covered(shot, 700, 150, 1200, 600), 0.1);
}

TEST_F(SpaceRender, PlanetWithStationInFront) {
    Node3D world("World");
    lights(world, sky());
    auto& camera = world.emplace_child<Camera3D>("Camera");
    camera.fov_y = 1.0F;
    // The planet's centre lands near pixel (792, 411): half the height over tan(0.5) is about 659,
    // and 60/260 and 20/260 of that are 152 to the right and 51 down from the middle. The region
    // checked below contains that point.
    world.add_child(space_art::planet())->set_position({60, -20, -260});
    auto station = space_art::station();
    station->set_position({-9, -3, -34});
    station->set_rotation({0.35F, 0.5F, 0.1F});
    world.add_child(std::move(station));
    render(world);
    Image shot;
    ASSERT_NO_FATAL_FAILURE(rig.save("space-planet.png", &shot));
    EXPECT_GT(covered(shot, 760, 200, 1000, 460), 0.9);  // the planet's disc
    // The cap guards the draw-call budget: a change that splits the planet or station into many
    // more calls fails here.
    EXPECT_LE(renderer->draw_calls(), 10U);
}

TEST_F(SpaceRender, FullArenaUnderTheHud) {
    bench::SpaceScene scene = bench::make_space_scene(sky());
    Control hud("Hud");
    hud.set_rect({{0, 0}, {test::ReviewRig::W, test::ReviewRig::H}});
    auto& line = hud.emplace_child<Label>("Status", "DALGA 2 • DÜŞMAN 20 • MALZEME 14");
    line.set_rect({{16, 12}, {600, 30}});
    line.set_font(font);
    line.set_font_size(18);
    line.set_color({0.7F, 0.85F, 1, 1});
    auto& cross = hud.emplace_child<Label>("Crosshair", "+");
    // Shifted 9 left and 18 up from the middle, to (631, 342), so that the glyph rather than the
    // corner of its box sits at the centre.
    cross.set_rect({{test::ReviewRig::W / 2.0F - 9, test::ReviewRig::H / 2.0F - 18}, {30, 40}});
    cross.set_font(font);
    cross.set_font_size(28);
    cross.set_color({0.3F, 0.9F, 1, 1});
    render(*scene.root, &hud);
    Image shot;
    ASSERT_NO_FATAL_FAILURE(rig.save("space-scene.png", &shot));
    EXPECT_LE(renderer->draw_calls(), 30U);
    // The crosshair drawn over the 3D view.
    const Rgba8 mid = shot.pixel(test::ReviewRig::W / 2, test::ReviewRig::H / 2 - 1);
    // The crosshair's green of 0.9 is about 230 of 255, which leaves room for smoothed edges. The
    // casts print the channels as numbers instead of characters.
    EXPECT_GT(mid.g, 150) << int(mid.r) << "," << int(mid.g) << "," << int(mid.b);
}

// A label behind a box is hidden where the box covers it, and shows once the box moves behind.
TEST_F(SpaceRender, LabelsAreHiddenByNearerGeometry) {
    // The label stands at -10 and the camera looks along negative z, so the box at -6 is in front
    // of it and the one at -16 behind.
    for (const float box_z : {-6.0F, -16.0F}) {
        Node3D world("World");
        world.emplace_child<Camera3D>("Camera").fov_y = 0.8F;
        auto& label = world.emplace_child<Label3D>("Tag");
        // Solid block glyphs without an outline make sure the centre pixel falls on ink and not in
        // a gap between strokes.
        label.text = "██";
        label.font_size = 64;
        label.pixel_size = 0.03F;
        label.outline_size = 0;
        label.set_position({0, 0, -10});
        auto m = std::make_shared<Material3D>();
        m->albedo = {1, 0, 0, 1};
        // Unshaded, the wall keeps its exact red without any light in the world, which the
        // equality check below needs.
        m->shading = Shading::unshaded;
        world.emplace_child<MeshInstance3D>("Wall", MeshShape::box({4, 4, 0.5F}), m)
            .set_position({0, 0, box_z});
        render(world);
        const Image shot = rig.window->read_pixels();
        const Rgba8 p = shot.pixel(test::ReviewRig::W / 2, test::ReviewRig::H / 2);
        if (box_z > -10.0F) {
            // The pixel's own alpha is put into the expected value, so only the colour is
            // compared.
            EXPECT_EQ(p, (Rgba8{255, 0, 0, p.a})) << "the wall in front hides the label";
        } else {
            // The red wall has no green, so a high green value can only come from the label.
            EXPECT_GT(p.g, 200) << "the label in front of the wall shows";
        }
    }
}

}  // namespace
}  // namespace vortana
