// The orbital arena as the player sees it: the rules run a few seconds of a fight, the scene
// follows them and the heads-up display is drawn over the 3D view. Review pictures:
// art-review/orbit-fight.png, orbit-depot.png and orbit-touch.png.
#include <gtest/gtest.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "engine/gl/gl_scene_renderer.hpp"
#include "engine/scene3d_frame.hpp"
#include "review_rig.hpp"
#include "shell/mobile_flight_controls.hpp"
#include "shell/orbit_depot.hpp"
#include "shell/orbit_hud.hpp"
#include "shell/orbit_scene.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

// Runs the arena rules on a small campaign, copies their state into the 3D scene and the heads-up
// display, and saves the two layers as one picture. The fixture holds the rules' state, the scene
// and the renderer, and each test brings the arena into the situation it wants before calling
// shoot. A test must call orbit_combat::setup first, because the fixture only prepares the
// campaign and the seeds.
class OrbitRender : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.open("orbit"));
        FontResult loaded = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        font = std::shared_ptr<const Font>(std::move(loaded.font));
        Control::set_default_font(font);
        renderer = GlSceneRenderer::create(&rig.error);
        ASSERT_NE(renderer, nullptr) << rig.error;
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test::test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.initialized = true;
        c->mission_active = true;
        // Fixed seeds here and for the scenery make the random draws repeat from run to run.
        a.rng.seed(11);
        ImageResult sky = Image::load_png(join_path(rig.root, "assets/space-sky.png"));
        Pcg32 scenery(3);
        // A sky image that fails to load becomes a null pointer, so the scene is built without it
        // instead of failing the test.
        world = std::make_unique<orbit_scene>(
            scenery, sky.ok() ? std::make_shared<const Image>(std::move(sky.image)) : nullptr);
        hud.place({static_cast<float>(test::ReviewRig::W), static_cast<float>(test::ReviewRig::H)});
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so the default font does not leak
    // into later tests.
    void TearDown() override { Control::set_default_font(nullptr); }

    // Scene and display are synced first, so changes a test made by hand after its last step still
    // reach the picture.
    void shoot(const char* name, Control* extra = nullptr) {
        world->sync(a, *c);
        hud.update(a, *c);
        const ImageSize size = rig.window->drawable_size();
        for (int frame = 0; frame < 2; ++frame) {
            builder.build(*world, size, scene_frame);
            renderer->render(scene_frame, size, font);
            // No clear colour is passed, which keeps the 3D view just rendered underneath the 2D
            // drawing.
            rig.canvas->begin_frame(size, std::nullopt);
            Control::draw_tree(*rig.canvas, hud);
            if (extra) Control::draw_tree(*rig.canvas, *extra);
            rig.canvas->end_frame();
        }
        EXPECT_EQ(renderer->last_shader_error(), "");
        ASSERT_NO_FATAL_FAILURE(rig.save(name));
    }

    // Members are destroyed in reverse order, so the renderer goes before the rig's window and its
    // GL context.
    test::ReviewRig rig;
    std::shared_ptr<const Font> font;
    std::unique_ptr<GlSceneRenderer> renderer;
    SceneFrameBuilder builder;
    SceneFrame scene_frame;
    std::unique_ptr<campaign> c;
    OrbitArena a;
    std::unique_ptr<orbit_scene> world;
    orbit_hud hud;
};

TEST_F(OrbitRender, AFightInProgressUnderTheHud) {
    c->convoy_flights = Array{Dict{{"id", 7}, {"type", "warship"}, {"hp", 70.0}, {"max_hp", 90.0}}};
    orbit_combat::setup(a, *c);
    OrbitInput fire;
    fire.fire = true;
    // 160 steps of 0.05 make 8 seconds of fight with the trigger held.
    for (int i = 0; i < 160; ++i) {
        orbit_combat::step(a, *c, fire, 0.05);
        world->sync(a, *c);
    }
    orbit_combat::turn(a, -60, 0);
    a.scrap = 6;
    // Without enemies and shots the picture would not show a fight, so the test stops before
    // saving one.
    ASSERT_FALSE(a.enemies.empty());
    ASSERT_FALSE(a.shots.empty());
    ASSERT_NO_FATAL_FAILURE(shoot("orbit-fight.png"));
}

TEST_F(OrbitRender, TheFuelDepotUpClose) {
    orbit_combat::setup(a, *c);
    a.pilot_position = orbit_depot::SITE_POSITION + Vec3{-6, 3, 24};
    orbit_combat::turn(a, 0, 40);
    a.enemies.resize(2);
    orbit_depot::update_fuel_site(a, *c, false, 0.05);
    a.say(trf("DEPO: %.1f YAKIT • E BASILI TUT • GEMİ %.1f/%.0f", a.enemy_fuel, c->ship_fuel,
              c->ship_capacity()), 1.0);
    ASSERT_NO_FATAL_FAILURE(shoot("orbit-depot.png"));
}

TEST_F(OrbitRender, TheTouchFlightControls) {
    orbit_combat::setup(a, *c);
    // Three seconds without input, 60 steps of 0.05, let the arena get going before the controls
    // are laid over it.
    for (int i = 0; i < 60; ++i)
        orbit_combat::step(a, *c, {}, 0.05);
    mobile_flight_controls touch;
    mobile_flight_controls::Hooks hooks;
    hooks.active = [] { return true; };
    touch.initialize(a, std::move(hooks),
                     {static_cast<float>(test::ReviewRig::W), static_cast<float>(test::ReviewRig::H)});
    // A zero time step updates the controls without moving time on.
    touch.process(0.0);
    ASSERT_NO_FATAL_FAILURE(shoot("orbit-touch.png", &touch));
}

}  // namespace
}  // namespace vortana
