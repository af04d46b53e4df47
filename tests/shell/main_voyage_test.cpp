// The main scene's voyages as the frame loop runs them: an order of the colony screen's planner
// through take-off and the outbound leg into the arena, the instant hop in orbit, a short-fuel
// order that strands the ship, the return leg down to the landing, the frame-time cap, the
// requests to land from the orbit with the landing picker and the holding, the space map's
// view switch and pause, and the hull caption.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/landing_picker.hpp"
#include "colony_screen/planet_planner.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "shell/landing_view.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"
#include "shell/shell_fixture.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

bool shown(const NodeHandle<Control>& handle) {
    const Control* c = handle.usable();
    return c && c->is_visible();
}

class MainVoyage : public test::ShellTest {
  protected:
    main& start() {
        LaunchOptions options;
        options.args = {"--script", "scripts/test_voyage.json"};
        options.clock = &clock_;
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        scene_->_enter_game();
        return *scene_;
    }
    // One frame of the whole tree after `seconds` of wall time.
    void frame(double seconds) {
        clock_.advance_seconds(seconds);
        tree_->step(timer_.tick());
    }
    // Frames of `step` seconds until the voyage has no phase, at most `limit` seconds.
    void fly(double limit, double step = 0.1) {
        for (double t = 0.0; t < limit && !scene_->travel_phase.empty(); t += step)
            frame(step);
    }
    // The ship in the orbit of a sector world (the first unless told), sent there from home.
    void in_orbit(const char* mode = "attack", std::int64_t world = 0) {
        campaign& c = *scene_->campaign;
        c.worlds->ensure_world(c, world);
        c.mission_active = true;
        c.mission_target = world;
        c.current_location = world;
        c.flight_origin = -1;
        c.mission_mode = mode;
        c.mission_hull = 70.0;
        c.ship_fuel = 50.0;
        c.return_cost = 5.0;
        c.engine = 1;
        scene_->_setup_orbit();
    }
    std::string save() const { return at("Kayitlar/bootstrap-test_voyage.json"); }
    std::string banner_text() const { return scene_->travel_label->text(); }

    ManualClock clock_{0, 1'800'000'000.0};
    FrameTimer timer_{clock_};
    main* scene_ = nullptr;
};

TEST_F(MainVoyage, AnOrderFromTheColonyTakesOffFliesOutAndReachesTheArena) {
    main& scene = start();
    campaign& c = *scene.campaign;
    colony_ui& ui = *scene.hangar.usable();
    ui.open_planner();
    planet_planner& planner = *ui.flight_planner;
    planner.selected = 0;
    planner.refresh();
    const Dict quote = c.sector_state.quote(c, 0, "travel");
    ASSERT_TRUE(get_bool(quote, "valid", false)) << get_string(quote, "reason", "");
    const double seconds = get_float(quote, "seconds", 0.0);
    ASSERT_GT(seconds, 1.0);
    planner.request_order("travel");

    // Accepted: the take-off begins on the pad, the banner shows, the save is written.
    EXPECT_EQ(scene.travel_phase, "takeoff");
    EXPECT_TRUE(c.in_transit);
    EXPECT_TRUE(c.mission_active);
    EXPECT_FALSE(ui.planner->is_visible());
    EXPECT_TRUE(shown(scene.mission_banner));
    EXPECT_DOUBLE_EQ(scene.travel_total, seconds);
    EXPECT_DOUBLE_EQ(ui.map_view->takeoff_progress, 0.0);
    EXPECT_FALSE(c.transit_snapshot.empty());
    EXPECT_TRUE(file_exists(save()));

    // 1 s on the pad, then the climb: 40 % of it after 3 s.
    for (int i = 0; i < 24; ++i)
        frame(0.125);
    EXPECT_EQ(scene.travel_phase, "takeoff");
    EXPECT_NEAR(ui.map_view->takeoff_progress, 0.4, 1e-6);
    EXPECT_NE(banner_text().find("KALKIŞ"), std::string::npos);
    EXPECT_NEAR(scene.travel_bar->value(), 50.0, 1e-6);
    for (int i = 0; i < 24; ++i)
        frame(0.125);
    EXPECT_EQ(scene.travel_phase, "outbound");
    EXPECT_DOUBLE_EQ(ui.map_view->takeoff_progress, -1.0);

    frame(seconds / 2.0);  // capped at 0.2 s
    EXPECT_EQ(get_string(c.transit_snapshot, "phase", ""), "outbound");
    EXPECT_NEAR(scene.travel_remaining, seconds - 0.2, 1e-9);
    EXPECT_NE(banner_text().find("Varışa"), std::string::npos);

    fly(seconds + 1.0);
    EXPECT_EQ(scene.travel_phase, "");
    EXPECT_FALSE(c.in_transit);
    EXPECT_TRUE(c.transit_snapshot.empty());
    EXPECT_EQ(c.current_location, 0);
    EXPECT_FALSE(shown(scene.mission_banner));
    // A peaceful arrival: the fight is over at once and the message says so.
    EXPECT_TRUE(scene.world_view() != nullptr);
    EXPECT_TRUE(scene.arena.finished);
    EXPECT_NE(scene.arena.message.find("KEŞİF TAMAMLANDI"), std::string::npos);
    EXPECT_TRUE(scene.ship_button->is_visible());
}

TEST_F(MainVoyage, EachPhaseStepIsCappedAtAFifthOfASecond) {
    main& scene = start();
    campaign& c = *scene.campaign;
    scene._launch_order(0, "travel", Dict{}, false);
    ASSERT_EQ(scene.travel_phase, "takeoff") << c.colony().note;
    frame(5.0);
    EXPECT_NEAR(scene.departure_clock, 0.2, 1e-9);
    frame(0.05);
    EXPECT_NEAR(scene.departure_clock, 0.25, 1e-9);
}

TEST_F(MainVoyage, AnOrderForTheWorldBeingOrbitedIsAnInstantHop) {
    main& scene = start();
    in_orbit();
    campaign& c = *scene.campaign;
    c.sector_state.planet(0).set("station", true);
    c.sector_state.planet(0).set("owned", true);
    scene.arena.kills = 9;
    const Dict quote = c.sector_state.quote(c, 0, "refuel");
    ASSERT_TRUE(get_bool(quote, "valid", false)) << get_string(quote, "reason", "");
    scene._open_ship_menu();
    EXPECT_TRUE(shown(scene.flight_planner));
    scene._launch_order(0, "refuel", Dict{}, false);
    EXPECT_EQ(scene.travel_phase, "");
    EXPECT_FALSE(c.in_transit);
    EXPECT_EQ(c.mission_mode, "refuel");
    EXPECT_FALSE(shown(scene.flight_planner));
    // The arena was set up afresh for the new order.
    EXPECT_EQ(scene.arena.kills, 0);
    EXPECT_TRUE(scene.playing);
}

TEST_F(MainVoyage, AShortFuelOrderStrandsTheShipAtTheCoveredShare) {
    struct Case {
        double share;
        double expected_seconds;  // 0: the share of the quote's seconds
    };
    for (const Case& k : {Case{0.5, 0.0}, Case{0.01, 1.0}}) {
        SCOPED_TRACE(k.share);
        tree_ = std::make_unique<SceneTree>();
        remove_file(save());  // the first case's stranded ship is not the second's
        main& scene = start();
        campaign& c = *scene.campaign;
        const Dict full = c.sector_state.quote(c, 0, "travel");
        const double out = get_float(full, "out_fuel", 0.0);
        const double seconds = get_float(full, "seconds", 0.0);
        ASSERT_GT(out, 0.0);
        c.ship_fuel = out * k.share;
        const Dict forced = c.sector_state.quote(c, 0, "travel");
        ASSERT_TRUE(get_bool(forced, "can_force", false)) << get_string(forced, "reason", "");
        scene._launch_order(0, "travel", Dict{}, true);
        ASSERT_EQ(scene.travel_phase, "takeoff") << c.colony().note;
        EXPECT_DOUBLE_EQ(scene.fuel_exhaustion_ratio, k.share);
        EXPECT_DOUBLE_EQ(scene.travel_total,
                         k.expected_seconds > 0.0 ? k.expected_seconds : seconds * k.share);

        fly(seconds + 10.0);
        EXPECT_EQ(scene.travel_phase, "");
        EXPECT_FALSE(c.in_transit);
        EXPECT_FALSE(c.mission_active);
        ASSERT_EQ(c.stranded_ships.size(), 1U);
        const Dict entry = c.stranded_ships[0].as_dict();
        EXPECT_TRUE(get_bool(entry, "fuel_exhausted", false));
        EXPECT_DOUBLE_EQ(get_float(entry, "distance_fraction", 0.0), k.share);
        EXPECT_EQ(get_int(entry, "location", -1), 0);
        EXPECT_NE(c.colony().note.find("Yakıt bitti"), std::string::npos);
        EXPECT_EQ(scene.world_view(), nullptr);  // the colony screen, no arena
    }
}

TEST_F(MainVoyage, TheReturnLegFliesHomeAndLands) {
    main& scene = start();
    campaign& c = *scene.campaign;
    scene._launch_order(0, "travel", Dict{}, false);
    fly(120.0, 0.2);
    ASSERT_TRUE(c.mission_active);
    ASSERT_EQ(c.current_location, 0);
    ASSERT_TRUE(scene.playing);
    c.ship_fuel = 50.0;

    // Refused: out of range, then an escort without the fuel; nothing changes.
    c.engine = 0;
    EXPECT_FALSE(scene._request_return());
    EXPECT_NE(scene.arena.message.find("MENZİL YETERSİZ"), std::string::npos);
    c.engine = 1;
    c.convoy_flights = Array{Dict{{"id", 7}, {"type", "warship"}, {"hp", 60.0},
                                  {"max_hp", 90.0}, {"fuel", 0.0}, {"pad_id", -1}}};
    const std::string escort_reason = c.convoy.fuel_reason(c, c.return_cost);
    ASSERT_FALSE(escort_reason.empty());
    EXPECT_FALSE(scene._request_return());
    EXPECT_EQ(scene.arena.message, escort_reason);
    EXPECT_EQ(scene.travel_phase, "");
    c.convoy_flights = Array{};

    ASSERT_TRUE(scene._request_return());
    EXPECT_EQ(scene.travel_phase, "returning");
    EXPECT_TRUE(c.in_transit);
    EXPECT_FALSE(scene.playing);
    EXPECT_DOUBLE_EQ(scene.travel_total, 45.0);  // (30 + 15 × 1) / (0.9 + 0.1)
    frame(0.1);
    EXPECT_NE(banner_text().find("KOLONİYE DÖNÜŞ"), std::string::npos);

    // The leg ends in the landing on the origin, six seconds down to the ground.
    for (double t = 0.0; t < 60.0 && scene.travel_phase == "returning"; t += 0.2)
        frame(0.2);
    ASSERT_EQ(scene.travel_phase, "landing");
    EXPECT_EQ(scene.landing_target, -1);
    EXPECT_TRUE(scene.landing_returning);
    EXPECT_TRUE(scene.landing_layer.usable() != nullptr);
    fly(8.0);
    EXPECT_EQ(scene.travel_phase, "");
    EXPECT_FALSE(c.mission_active);
    EXPECT_FALSE(c.in_transit);
    EXPECT_EQ(scene.landing_layer.usable(), nullptr);
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
}

TEST_F(MainVoyage, ALandingRefusalStaysReadableForItsNoticeTime) {
    main& scene = start();
    in_orbit("orbit");
    campaign& c = *scene.campaign;
    struct Case {
        bool finished;
        bool drifting;  // the fuel ran out on the way: the campaign's own landing reason
        const char* says;
    };
    for (const Case& k : {Case{false, false, "İniş için önce"}, Case{true, true, "yakıt"}}) {
        SCOPED_TRACE(k.says);
        scene._setup_orbit();
        scene.arena.finished = k.finished;
        scene.arena.enemies.clear();
        c.mission_drift = k.drifting;
        scene._land_requested();
        const std::string refusal = scene.arena.message;
        EXPECT_NE(refusal.find(k.says), std::string::npos) << refusal;
        EXPECT_EQ(scene.hud_view->message->text(), refusal);
        EXPECT_EQ(scene.landing_picker.usable(), nullptr);
        EXPECT_TRUE(scene.playing);
        if (!k.finished) continue;  // the waves of a running fight speak for themselves
        // Still there after three seconds of flying, gone after its time.
        for (int i = 0; i < 60; ++i)
            frame(0.05);
        EXPECT_EQ(scene.arena.message, refusal);
        for (int i = 0; i < 30; ++i)
            frame(0.05);
        EXPECT_EQ(scene.arena.message, "");
    }
}

TEST_F(MainVoyage, AnAcceptedLandingOpensThePickerWhoseChoiceStartsTheDescent) {
    main& scene = start();
    in_orbit("orbit");
    campaign& c = *scene.campaign;
    c.sector_state.planet(0).set("guards_left", 0);
    scene.arena.finished = true;
    scene.arena.enemies.clear();
    ASSERT_EQ(c.worlds->landing_reason(c, 0), "");
    scene._land_requested();
    auto* picker = static_cast<landing_picker*>(scene.landing_picker.usable());
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(scene.playing);
    // A second request while it is open changes nothing.
    scene._land_requested();
    EXPECT_EQ(scene.landing_picker.usable(), picker);

    // Cancelled: the arena is set up again.
    scene.arena.kills = 4;
    picker->cancelled.emit();
    EXPECT_EQ(scene.landing_picker.usable(), nullptr);
    EXPECT_EQ(scene.arena.kills, 0);

    scene.arena.finished = true;
    scene.arena.enemies.clear();
    scene._land_requested();
    picker = static_cast<landing_picker*>(scene.landing_picker.usable());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(c.worlds->landing->ensure_plan(c, 0));
    picker->confirmed.emit(Cell{10, 10});
    EXPECT_EQ(scene.landing_picker.usable(), nullptr);
    EXPECT_EQ(scene.travel_phase, "landing");
    EXPECT_EQ(scene.landing_target, 0);
    EXPECT_FALSE(scene.landing_returning);
    EXPECT_TRUE(c.in_transit);
    fly(8.0);
    EXPECT_EQ(scene.travel_phase, "");
    EXPECT_FALSE(c.mission_active);
    EXPECT_EQ(c.worlds->current, 0);
}

TEST_F(MainVoyage, AFleetAboveTooFewFreePadsHoldsUntilAPadIsFree) {
    main& scene = start();
    // The third sector world, which no rival holds: the player's own colony with two pads.
    in_orbit("orbit", 2);
    campaign& c = *scene.campaign;
    colony_model& world = *c.worlds->find(2)->model;
    world.add_building("habitat", {30, 30}, true, 1);
    // The world comes with a pad of its own; one more makes two.
    world.add_building("launch_pad", {44, 30}, true, 1);
    c.convoy_flights = Array{};
    for (const std::int64_t id : {7, 8}) {
        c.convoy_flights.push_back(Dict{{"id", id}, {"type", "warship"}, {"hp", 60.0},
                                        {"max_hp", 90.0}, {"pilot", -1},
                                        {"passengers", Array{}}, {"fuel", 20.0},
                                        {"pad_id", -1}});
    }
    ASSERT_EQ(landing_ops::fleet_size(c), 3);
    ASSERT_TRUE(c.worlds->landing->needs_platform(c, 2));
    ASSERT_EQ(c.worlds->landing->free_pads(c, 2).size(), 2U);
    c.sector_state.planet(2).set("guards_left", 0);
    scene.arena.finished = true;
    scene.arena.enemies.clear();

    scene._land_requested();
    EXPECT_EQ(scene.landing_picker.usable(), nullptr);
    EXPECT_EQ(scene.travel_phase, "holding");
    EXPECT_TRUE(c.in_transit);
    for (int i = 0; i < 100; ++i)
        frame(0.2);
    EXPECT_EQ(scene.travel_phase, "holding");
    EXPECT_DOUBLE_EQ(scene.travel_bar->value(), 0.0);
    EXPECT_NE(banner_text().find("120 m"), std::string::npos);

    // A third pad: the descent begins at the next step and lasts six seconds.
    world.add_building("launch_pad", {48, 30}, true, 1);
    frame(0.2);
    EXPECT_EQ(scene.travel_phase, "landing");
    EXPECT_DOUBLE_EQ(scene.travel_total, 6.0);
}

TEST_F(MainVoyage, TheSpaceMapShowsOnlyWorldsWithPeopleOnTheGroundOrShips) {
    main& scene = start();
    campaign& c = *scene.campaign;
    colony_model& world = *c.worlds->ensure_world(c, 1).model;
    Dict person = world.add_person("worker", {20.0, 20.0});
    person.set("aboard", true);
    scene._navigate_world(1);
    EXPECT_EQ(c.worlds->current, -1);  // only people aboard a ship
    EXPECT_TRUE(scene.viewing_flight);
    person.set("aboard", false);
    scene._navigate_world(1);
    EXPECT_EQ(c.worlds->current, 1);
    EXPECT_FALSE(scene.viewing_flight);
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
    scene._navigate_world(-1);
    EXPECT_EQ(c.worlds->current, -1);
    scene._navigate_world(3);  // no record at all
    EXPECT_EQ(c.worlds->current, -1);
}

TEST_F(MainVoyage, LookingAtAnotherWorldFreezesTheFightAndTheMapPausesIt) {
    main& scene = start();
    in_orbit();
    campaign& c = *scene.campaign;
    ASSERT_TRUE(scene.playing);

    // The map pauses the fight and gives it back when it closes, unless a voyage began.
    scene._open_navigation();
    EXPECT_TRUE(shown(scene.space_navigation));
    EXPECT_FALSE(scene.playing);
    scene._open_navigation();  // the same key closes it
    EXPECT_FALSE(shown(scene.space_navigation));
    EXPECT_TRUE(scene.playing);
    scene._open_navigation();
    scene.travel_phase = "outbound";
    scene._close_navigation();
    EXPECT_FALSE(scene.playing);
    scene.travel_phase.clear();

    // Viewing home while the ship is in orbit leaves it there as an observed stranded ship.
    scene._navigate_world(-1);
    EXPECT_FALSE(c.mission_active);
    ASSERT_EQ(c.stranded_ships.size(), 1U);
    EXPECT_TRUE(get_bool(c.stranded_ships[0].as_dict(), "observation", false));
    EXPECT_FALSE(shown(scene.space_navigation));
    EXPECT_TRUE(scene.hangar.usable()->is_visible());
}

TEST_F(MainVoyage, TheHullCaptionRoundsUp) {
    main& scene = start();
    in_orbit();
    struct Case {
        double hull, max_hull;
        const char* caption;
        double ratio;
    };
    for (const Case& k : {Case{37.2, 100.0, "38 / 100", 0.372}, Case{-4.0, 100.0, "0 / 100", 0.0},
                          Case{0.5, 0.0, "1 / 0", 0.5}}) {
        SCOPED_TRACE(k.caption);
        scene.arena.hull = k.hull;
        scene.arena.max_hull = k.max_hull;
        scene._update_hull_bar();
        EXPECT_NE(scene.hud_view->hull_caption->text().find(k.caption), std::string::npos)
            << scene.hud_view->hull_caption->text();
        EXPECT_NEAR(scene.hud_view->hull_bar->ratio(), k.ratio, 1e-9);
    }
}

// The panel's way home: the planner flies "travel" to Mars, which never enters the arena but
// lands at once.
TEST_F(MainVoyage, TheFlightHomeToMarsEndsInALandingNotTheArena) {
    main& scene = start();
    campaign& c = *scene.campaign;
    scene._launch_order(0, "travel", Dict{}, false);
    fly(120.0, 0.2);
    ASSERT_TRUE(scene.playing);
    c.ship_fuel = 50.0;
    ASSERT_NE(scene.refuel_return_button, nullptr);
    scene.refuel_return_button->press();
    ASSERT_EQ(scene.travel_phase, "outbound") << c.colony().note;
    EXPECT_EQ(c.mission_target, -1);
    EXPECT_FALSE(shown(scene.flight_planner));
    for (double t = 0.0; t < 120.0 && scene.travel_phase == "outbound"; t += 0.2)
        frame(0.2);
    EXPECT_EQ(scene.travel_phase, "landing");
    EXPECT_EQ(scene.landing_target, -1);
    EXPECT_FALSE(scene.landing_returning);
    EXPECT_EQ(scene.world_view(), nullptr);
}

}  // namespace
}  // namespace vortana
