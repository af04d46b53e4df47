// The page probe of web QA builds: a browser test's request through the page-global variable
// answered once after the next frame, the menu's controls as a player sees them, and the points
// on a colony map where a click picks a worker or a free site.
#include "qa/page_probe.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "engine/control.hpp"
#include "core/json.hpp"
#include "services/browser_session.hpp"
#include "shell/main.hpp"
#include "shell/main_menu.hpp"
#include "shell/shell_fixture.hpp"
#include "simulation/colony_model.hpp"
#include "support/quiet_log.hpp"
#include "support/recording_page.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::RecordingPage;

// The reply the last script set, read back as the page reads it.
Dict reply_of(const std::string& script) {
    // The script is an assignment whose right side is a string literal holding JSON text. It is
    // therefore parsed twice: once to undo the literal's quoting, once to read the object inside.
    const std::string head = "window." + std::string(page_probe::REPLY) + " = ";
    EXPECT_EQ(script.rfind(head, 0), 0u) << script;
    // EXPECT does not end the function, and ASSERT cannot be used in one that returns a value.
    // Without this return, substr would throw on a script shorter than the head.
    if (script.rfind(head, 0) != 0) return {};
    // The extra 1 takes off the statement's closing character, which would make the literal
    // invalid JSON.
    const std::string literal = script.substr(head.size(), script.size() - head.size() - 1);
    const JsonResult text = parse_json(literal);
    EXPECT_TRUE(text.ok() && text.value.is_string()) << literal;
    const JsonResult reply = parse_json(text.value.as_string(""));
    EXPECT_TRUE(reply.ok() && reply.value.is_dict()) << literal;
    return reply.ok() && reply.value.is_dict() ? reply.value.as_dict() : Dict{};
}

class PageProbeTest : public test::ShellTest {
  protected:
    main& start() {
        LaunchOptions options;
        options.clock = &clock_;
        options.tags.add_list("web");
        options.browser = &page_;
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        // The probe has to be asked for: with qa_probe=0 install() returns null, and only the
        // second call puts one on the scene.
        EXPECT_EQ(page_probe::install(*scene_, page_, page_params::from_query("qa_probe=0")),
                  nullptr);
        EXPECT_NE(page_probe::install(*scene_, page_, page_params::from_query("qa_probe=1")),
                  nullptr);
        // A first frame of no length lays the controls out, so a test can look at the menu before
        // any time has passed.
        frame(0.0);
        return *scene_;
    }
    // One frame as the client runs it: the step, then the layout before drawing.
    void frame(double dt) {
        tree_->step(dt);
        Control::layout_queued(tree_->root());
    }
    // Asks, steps one frame and returns the reply; empty when none was given.
    Dict ask(const std::string& request) {
        page_.globals[std::string(page_probe::REQUEST)] = request;
        const std::size_t before = page_.scripts.size();
        frame(1.0 / 60.0);
        // Walks back from the newest script to the first one of this frame, since the scene may
        // set other scripts as well. The test and decrement in one keep the unsigned index from
        // wrapping at zero.
        for (std::size_t i = page_.scripts.size(); i-- > before;) {
            if (page_.scripts[i].find(page_probe::REPLY) != std::string::npos) {
                return reply_of(page_.scripts[i]);
            }
        }
        return {};
    }

    ManualClock clock_{1'000};
    RecordingPage page_;
    main* scene_ = nullptr;
    test::QuietLog quiet_;
};

TEST_F(PageProbeTest, AnswersEachRequestOnceWithTheMenuAsAPlayerSeesIt) {
    main& scene = start();
    EXPECT_TRUE(scene.menu_shown());

    const Dict state = ask(R"({"id": 7, "ask": "state"})");
    // The fallbacks in these checks are the opposite of what is expected, 0 for 7 and true for
    // false, so a key missing from the reply fails the test.
    EXPECT_EQ(get_int(state, "id", 0), 7);
    EXPECT_TRUE(get_bool(state, "menu", false));
    EXPECT_FALSE(get_bool(state, "signed_in", true));
    EXPECT_EQ(get_array(state, "screen"), (Array{1280.0, 720.0}));
    // Taking the request out of the page is what keeps the answer to one: left there, it would be
    // found again on the next frame.
    EXPECT_FALSE(page_.globals.contains(std::string(page_probe::REQUEST)));

    // Nothing asked, nothing answered.
    const std::size_t scripts = page_.scripts.size();
    tree_->step(1.0 / 60.0);
    for (std::size_t i = scripts; i < page_.scripts.size(); ++i)
        EXPECT_EQ(page_.scripts[i].find(page_probe::REPLY), std::string::npos);

    const Dict listed = ask(R"({"id": 8, "ask": "controls"})");
    bool name_field = false;
    bool secret_field = false;
    for (const Value& v : get_array(listed, "controls")) {
        const Dict& c = v.as_dict();
        const Array rect = get_array(c, "rect");
        ASSERT_EQ(rect.size(), 4u);
        EXPECT_GT(rect[2].as_float(0), 0.0) << to_json(c);
        if (get_string(c, "kind", "") == "field") {
            (get_bool(c, "secret", false) ? secret_field : name_field) = true;
            // A field is listed without its contents, the plain one as well as the secret one, so
            // typed text does not reach the page.
            EXPECT_FALSE(has(c, "text"));
        }
    }
    EXPECT_TRUE(name_field && secret_field) << to_json(listed);

    struct Bad {
        const char* request;
        const char* error;
    };
    for (const Bad& bad : {Bad{"not json", "not a JSON object"}, Bad{"[1]", "not a JSON object"},
                           Bad{R"({"id": 9, "ask": "click"})", "unknown ask"}}) {
        // A request that cannot be read still gets a reply, with an error in it, so the asking
        // page is not left waiting.
        EXPECT_EQ(get_string(ask(bad.request), "error", ""), bad.error) << bad.request;
    }
}

TEST(PageProbeColony, ItsPointsAreWhereAClickPicksTheWorkerOrTheSite) {
    campaign c{campaign::Options{81021, false, &test::test_clock()}};
    c.worlds->ensure_home(c);
    colony_map map;
    map.campaign = &c;
    // Away from the screen's corner: the points are the window's, not the map's own.
    const Point origin{120.0F, 60.0F};
    // The offset tells window points from map points. A worker reported at (320, 160) is at (200,
    // 100) on the map, and without the subtraction below the click would land elsewhere.
    map.set_rect({origin, {910.0F, 600.0F}});
    map.center_on(c.colony().home_position());

    const Dict seen = page_probe::colony(map);
    EXPECT_FALSE(get_array(seen, "buildings").empty());
    for (const Value& v : get_array(seen, "buildings"))
        EXPECT_NE(get_int(v.as_dict(), "id", 0), 0);
    const Array workers = get_array(seen, "workers");
    ASSERT_FALSE(workers.empty()) << to_json(seen);
    for (const Value& v : workers) {
        const Array at = get_array(v.as_dict(), "at");
        const Point local = Point{static_cast<float>(at[0].as_float(0)),
                                  static_cast<float>(at[1].as_float(0))} -
                            origin;
        // The fallbacks differ, -1 and 0, so a miss on the map cannot equal an id missing from the
        // reply.
        EXPECT_EQ(get_int(map.person_under_mouse(local), "id", -1), get_int(v.as_dict(), "id", 0));
    }
    const Dict site = get_dict(seen, "site");
    ASSERT_FALSE(site.empty()) << to_json(seen);
    const Array cell = get_array(site, "cell");
    const Cell expected{static_cast<int>(cell[0].as_int(0)), static_cast<int>(cell[1].as_int(0))};
    const Array at = get_array(site, "at");
    const Point local =
        Point{static_cast<float>(at[0].as_float(0)), static_cast<float>(at[1].as_float(0))} -
        origin;
    // The site is checked from both ends: its point leads back to its cell, and that cell is
    // explored and accepts the building.
    EXPECT_EQ(map.cell_at(local), expected);
    EXPECT_TRUE(c.colony().known(expected));
    EXPECT_TRUE(c.colony().valid_site(page_probe::SITE_KIND, expected));

    // Nothing explored: no site to offer.
    std::fill(c.colony().explored.begin(), c.colony().explored.end(), std::uint8_t{0});
    // With no site the key is left out altogether, so a reader tests for its presence and not for
    // an empty cell.
    EXPECT_FALSE(has(page_probe::colony(map), "site"));
}

}  // namespace
}  // namespace vortana
