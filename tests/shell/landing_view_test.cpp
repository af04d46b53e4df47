// The landing view: the pads its copy of the world draws the fleet on, the copy never reaching
// the world or the save, the combat copied into it each frame, and the main scene's view built,
// shown and removed with the voyage.
#include "shell/landing_view.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "colony_screen/colony_map.hpp"
#include "core/files.hpp"
#include "engine/widgets.hpp"
#include "flight_fixture.hpp"
#include "shell/atmospheric_combat.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"

namespace vortana {
namespace {

using test::FlightFixture;

const Point SCREEN{1280.0F, 720.0F};

Dict pad_at(const colony_model& m, Cell cell) {
    const Dict b = m.building_at(cell);
    return get_string_view(b, "kind", "") == "launch_pad" ? b : Dict{};
}

Dict escort_of(campaign& proxy) {
    return proxy.convoy_flights[0].as_dict();
}

TEST(LandingView, LandingSitesWithoutPadsShowFieldPadsOnTheCopyOnly) {
    FlightFixture f;
    const std::size_t buildings = f.world().buildings.size();
    const std::unique_ptr<campaign> proxy = landing_view::make_proxy(*f.c, 0, "landing");
    const Dict ship_pad = pad_at(proxy->colony(), FlightFixture::SHIP_SITE);
    const Dict escort_pad = pad_at(proxy->colony(), FlightFixture::ESCORT_SITE);
    ASSERT_FALSE(ship_pad.empty());
    ASSERT_FALSE(escort_pad.empty());
    EXPECT_TRUE(get_bool(ship_pad, "field_pad", false));
    EXPECT_EQ(proxy->ship_pad_id, get_int(ship_pad, "id", -2));
    EXPECT_EQ(get_int(escort_of(*proxy), "pad_id", -2), get_int(escort_pad, "id", -1));
    EXPECT_DOUBLE_EQ(proxy->ship_hull, 80.0);
    // The world itself and the campaign's escort are untouched.
    EXPECT_EQ(f.world().buildings.size(), buildings);
    EXPECT_TRUE(pad_at(f.world(), FlightFixture::SHIP_SITE).empty());
    EXPECT_EQ(get_int(f.escort, "pad_id", -2), -1);
    EXPECT_NE(&proxy->colony(), &f.world());
}

TEST(LandingView, PadsWithoutLandingSites) {
    struct Case {
        const char* name;
        std::int64_t world;
        const char* phase;
        bool ship_on_first_pad, escort_on_own_pad;
    };
    const Case cases[] = {
        // Coming home, the escort lands on its own pad and the ship on another.
        {"return home", -1, "landing", false, true},
        // Every pad taken: holding draws the ship above the first one, a landing makes one.
        {"holding", 0, "holding", true, false},
        {"landing", 0, "landing", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FlightFixture f;
        f.c->landing_sites = Dict{};
        WorldRecord& record = *f.c->worlds->find(k.world);
        // One pad, taken by a parked ship; the escort's own pad on the origin.
        const Dict taken = record.model->add_building("launch_pad", {40, 40}, true, 1);
        record.ships.push_back(Dict{{"id", 50}, {"type", "scout"}, {"hp", 50.0}, {"max_hp", 50.0},
                                    {"pad_id", get_int(taken, "id", -1)}});
        const Dict own = f.home->model->add_building("launch_pad", {44, 40}, true, 1);
        f.escort.set("pad_id", get_int(own, "id", -1));
        if (k.world != -1) {
            // On the target the escort's pad id means nothing; the first pad is the taken one.
            for (const Value& v : record.model->buildings) {
                const Dict* b = v.dict_ptr();
                if (b && get_string_view(*b, "kind", "") == "launch_pad" &&
                    get_int(*b, "id", -1) != get_int(taken, "id", -2))
                    Dict(*b).set("kind", "habitat");
            }
        }
        const std::unique_ptr<campaign> proxy = landing_view::make_proxy(*f.c, k.world, k.phase);
        const std::int64_t first = get_int(taken, "id", -1);
        if (k.world == -1) {
            EXPECT_NE(proxy->ship_pad_id, get_int(own, "id", -1));
        } else {
            EXPECT_EQ(proxy->ship_pad_id == first, k.ship_on_first_pad);
        }
        EXPECT_FALSE(proxy->colony().get_building(proxy->ship_pad_id).empty());
        const std::int64_t escort_pad = get_int(escort_of(*proxy), "pad_id", -1);
        EXPECT_EQ(escort_pad == get_int(own, "id", -2), k.escort_on_own_pad);
        EXPECT_NE(escort_pad, proxy->ship_pad_id);
        EXPECT_FALSE(proxy->colony().get_building(escort_pad).empty());
    }
}

TEST(LandingView, EachFrameCopiesTheCombatAndTheHulls) {
    FlightFixture f;
    f.enemy_aircraft({31, 31});
    landing_view view(*f.c, 0, "landing", SCREEN, nullptr, nullptr);
    const std::size_t people = view.proxy().colony().people.size();
    atmospheric_combat::step(*f.c, 0, 200.0, 0.05, false);
    f.escort.set("hp", 12.0);
    view.sync(*f.c);
    colony_model& preview = view.proxy().colony();
    EXPECT_EQ(preview.defense.beams.size(), f.world().defense.beams.size());
    EXPECT_FALSE(preview.defense.beams.empty());
    EXPECT_EQ(preview.air.beams.size(), f.world().air.beams.size());
    ASSERT_EQ(preview.defense.transports.size(), 1U);
    EXPECT_FALSE(preview.defense.transports[0].as_dict().same(f.world().defense.transports[0].as_dict()));
    const Dict copy = preview.get_building(get_int(f.tower, "id", -1));
    EXPECT_DOUBLE_EQ(get_float(copy, "aim_angle", 99.0), get_float(f.tower, "aim_angle", -99.0));
    EXPECT_DOUBLE_EQ(get_float(copy, "aa_charge", 0.0), get_float(f.tower, "aa_charge", -1.0));
    EXPECT_DOUBLE_EQ(view.proxy().ship_hull, f.c->mission_hull);
    EXPECT_LT(view.proxy().ship_hull, 80.0);
    EXPECT_DOUBLE_EQ(get_float(escort_of(view.proxy()), "hp", 0.0), 12.0);
    EXPECT_EQ(preview.people.size(), people);
    EXPECT_EQ(view.caption().text(), "Aster • İNİŞ 0%");
}

class MainLanding : public test::ShellTest {
  protected:
    main& start() {
        LaunchOptions options;
        options.args = {"--script", "scripts/test_landing.json"};
        options.clock = &clock_;
        main& scene = *tree_->root().add_child(std::make_unique<main>(*localization_, options));
        scene._enter_game();
        campaign& c = *scene.campaign;
        c.mission_active = true;
        c.in_transit = true;
        c.mission_target = 0;
        c.flight_origin = -1;
        c.worlds->ensure_world(c, 0);
        return scene;
    }
    ManualClock clock_{0, 1'800'000'000.0};
};

TEST_F(MainLanding, TheViewFollowsTheVoyageAndItsCopyIsNeverSaved) {
    main& scene = start();
    // The player's own file where a throw-away campaign would write by default.
    const std::string legacy = campaign::default_save_path();
    ASSERT_TRUE(make_dirs(std::filesystem::path(legacy).parent_path().string()));
    ASSERT_TRUE(write_file_atomic(legacy, "{\"mine\": true}"));

    scene.travel_phase = "holding";
    scene.landing_target = 0;
    scene.viewing_flight = false;  // the player looks at home
    scene._create_landing_view(0);
    landing_view* view = scene.landing_layer.usable();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->is_visible());
    EXPECT_EQ(view->depth(), 5);
    EXPECT_EQ(view->map().mouse_filter(), MouseFilter::ignore);
    EXPECT_DOUBLE_EQ(view->map().takeoff_progress, 1.0);

    EXPECT_TRUE(view->proxy().save_progress());
    EXPECT_FALSE(view->proxy().storage());
    EXPECT_EQ(read_file(legacy).value_or(""), "{\"mine\": true}");

    // Back to the ship: the view shows; its removal leaves none.
    scene._show_flying_ship();
    EXPECT_TRUE(scene.viewing_flight);
    ASSERT_NE(scene.landing_layer.usable(), nullptr);
    EXPECT_TRUE(scene.landing_layer.usable()->is_visible());
    scene.campaign->mission_hull = 40.0;
    scene._sync_landing_combat();
    EXPECT_DOUBLE_EQ(scene.landing_layer.usable()->proxy().ship_hull, 40.0);
    scene._clear_landing_view();
    EXPECT_EQ(scene.landing_layer.usable(), nullptr);
    tree_->step(1.0 / 60.0);

    // The descent's fire reaches the arena's hull too.
    scene.travel_phase = "landing";
    scene.travel_remaining = 3.0;
    scene.travel_total = 6.0;
    scene._apply_landing_fire(0.05);
    EXPECT_DOUBLE_EQ(scene.arena.hull, scene.campaign->mission_hull);
}

}  // namespace
}  // namespace vortana
