/*
 * Drives the on-screen flight controls with touch and drag events pushed through the scene tree,
 * then reads the outcome from the OrbitArena the controls write to. The fixture's hooks tell the
 * controls whether play is active and count pauses and landings. A change of that flag reaches the
 * controls at the next tree step, so tests that flip it step the tree before they look. The beep
 * tests at the end need no scene: they check the generated samples and what reaches a counting
 * audio backend.
 */
#include "shell/mobile_flight_controls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "shell/orbit_beeps.hpp"
#include "shell/shell_fixture.hpp"
#include "support/counting_audio.hpp"

namespace vortana {
namespace {

constexpr Point SCREEN{1280.0F, 720.0F};

class TouchFlight : public test::ShellTest {
  protected:
    void SetUp() override {
        // The base set-up has to run first, since the controls are added to its tree. The step at
        // the end of this method gives the controls a first look at the active flag before a test
        // touches them.
        test::ShellTest::SetUp();
        controls = tree_->root().add_child(std::make_unique<mobile_flight_controls>());
        mobile_flight_controls::Hooks hooks;
        hooks.active = [this] { return active; };
        hooks.pause = [this] {
            ++pauses;
            active = false;  // the pause panel stops play
        };
        hooks.land = [this] { ++landings; };
        controls->initialize(arena, std::move(hooks), SCREEN);
        tree_->step(0.0);
    }
    Point center_of(const std::string& name) const {
        const auto* b = controls->get_node_as<Button>(name);
        EXPECT_NE(b, nullptr) << name;
        // ASSERT_NE cannot be used in a function that returns a value, so a missing button is
        // recorded as a failure and the origin is returned instead of reading through null.
        if (!b) return {};
        return {b->rect().left() + b->rect().size.x * 0.5F, b->rect().top() + b->rect().size.y * 0.5F};
    }
    // The pad's buttons are all named "Pad": the n-th one, by its place.
    Point pad(std::size_t n) const {
        const float col = static_cast<float>(n % 3), row = static_cast<float>(n / 3);
        // Three buttons to a row, centres 74 px apart, the first at (52, 580). pad(5) is column 2
        // of row 1, so it gives (200, 654).
        return {18.0F + 34.0F + col * 74.0F, SCREEN.y - 174.0F + 34.0F + row * 74.0F};
    }
    void touch(int finger, Point at, bool pressed = true, bool canceled = false) {
        tree_->push_input(
            TouchEvent{.finger = finger, .pressed = pressed, .position = at, .canceled = canceled});
    }
    // The two points are independent: the view turns by the relative movement, so a test may pass
    // a position that does not match it.
    void drag(int finger, Point at, Point by) {
        tree_->push_input(DragEvent{.finger = finger, .position = at, .relative = by});
    }

    OrbitArena arena;
    // Owned by the tree; this is only a view of the node.
    mobile_flight_controls* controls = nullptr;
    bool active = true;
    int pauses = 0, landings = 0;
};

TEST_F(TouchFlight, PadButtonsAddUpAndEveryWayOfLiftingAFingerLetsGo) {
    // "▲" and "▶" fly diagonally; "↖" and "↗" cancel out.
    touch(0, pad(1));
    touch(1, pad(5));
    EXPECT_EQ(arena.mobile_motion, (Vec3{1, 0, -1}));
    touch(2, pad(0));
    touch(3, pad(2));
    EXPECT_EQ(arena.mobile_motion, (Vec3{1, 0, -1}));

    // A finger that slid off its button still lets go where it lifts.
    touch(1, {640, 100}, false);
    // The release is matched by finger number, not by place: only what finger 1 added is taken
    // back, and the forward push of finger 0 stays.
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, -1}));
    // Fire and refuel are held from press to release; a cancelled release (focus lost) lets
    // go like a lifted finger.
    touch(4, center_of("Fire"));
    touch(5, center_of("Refuel"));
    EXPECT_TRUE(arena.mobile_fire);
    EXPECT_TRUE(arena.mobile_refuel);
    for (int finger : {0, 2, 3, 4, 5})
        touch(finger, {0, 0}, false, true);
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, 0}));
    EXPECT_FALSE(arena.mobile_fire);
    EXPECT_FALSE(arena.mobile_refuel);

    // Two fingers on fire: the gun stops only when the last one lifts.
    touch(0, center_of("Fire"));
    touch(1, center_of("Fire"));
    touch(0, {0, 0}, false);
    EXPECT_TRUE(arena.mobile_fire);
    touch(1, {0, 0}, false);
    EXPECT_FALSE(arena.mobile_fire);
}

TEST_F(TouchFlight, ReleasingEverythingAtOnceLeavesNoFingerToUndoLater) {
    touch(0, pad(1));
    touch(1, center_of("Fire"));
    // Clearing the motion alone would not be enough. If finger 0 were still remembered, its
    // release below would take away (0, 0, -1) and leave the ship drifting at (0, 0, 1).
    controls->release_all();
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, 0}));
    EXPECT_FALSE(arena.mobile_fire);
    // The late release of a finger already let go subtracts nothing.
    touch(0, pad(1), false);
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, 0}));
}

TEST_F(TouchFlight, OnlyTheBandBetweenPadAndColumnSteersTheView) {
    struct Case {
        float x;
        bool steers;
    };
    // 35 % of 1280 is 448; the column begins 190 from the right edge, at 1090.
    for (const Case c : {Case{448.0F, false}, Case{449.0F, true}, Case{1089.0F, true},
                         Case{1090.0F, false}, Case{200.0F, false}}) {
        // Each case starts from a level view with no steering finger, so a pitch left by an
        // earlier case cannot pass for steering.
        controls->look_finger = -1;
        arena.pilot_rotation = {};
        arena.pitch = 0.0F;
        touch(0, {c.x, 300.0F});
        // Where the touch began decides, not where it goes: the case at 1089 is dragged to 1139,
        // past the band's edge, and still steers. Dragging up, a negative y, raises the pitch.
        drag(0, {c.x + 50.0F, 300.0F}, {50.0F, -25.0F});
        touch(0, {c.x + 50.0F, 300.0F}, false);
        EXPECT_EQ(arena.pitch != 0.0F, c.steers) << c.x;
        if (c.steers) {
            EXPECT_FLOAT_EQ(arena.pitch, 0.1F) << c.x;  // 25 px × 0.004
        }
    }
    // Dragged into the band afterwards, a touch that began outside it still does not steer.
    touch(0, {100.0F, 300.0F});
    drag(0, {700.0F, 300.0F}, {600.0F, 0.0F});
    EXPECT_EQ(controls->look_finger, -1);
    // The drag is purely horizontal, so pitch would not show it; a w of 1 means the rotation is
    // still the identity.
    EXPECT_FLOAT_EQ(arena.pilot_rotation.w, 1.0F);
}

TEST_F(TouchFlight, ASecondFingerTakesOverTheViewAndKeepsItWhenTheFirstLifts) {
    touch(0, {600.0F, 300.0F});
    touch(1, {800.0F, 300.0F});
    EXPECT_EQ(controls->look_finger, 1);
    // Finger 0 is still down but no longer steers, so its 40 px must not show. Later, finger 1
    // moves 40 px up and gives 40 × 0.004 = 0.16.
    drag(0, {650.0F, 300.0F}, {0.0F, 40.0F});
    EXPECT_FLOAT_EQ(arena.pitch, 0.0F);
    touch(0, {650.0F, 300.0F}, false);
    EXPECT_EQ(controls->look_finger, 1);
    drag(1, {800.0F, 260.0F}, {0.0F, -40.0F});
    EXPECT_FLOAT_EQ(arena.pitch, 0.16F);
    touch(1, {800.0F, 260.0F}, false);
    EXPECT_EQ(controls->look_finger, -1);
}

TEST_F(TouchFlight, MenuPausesAndHidingClearsWhatWasHeld) {
    touch(0, center_of("Fire"));
    touch(1, center_of("Refuel"));
    touch(2, pad(3));
    touch(3, center_of("Land"));
    // Landing is requested on the press itself; finger 3 has not lifted.
    EXPECT_EQ(landings, 1);
    touch(4, center_of("Menu"));
    EXPECT_EQ(pauses, 1);
    // The pause hook only clears the flag. The controls hide and let go of what was held when the
    // tree steps.
    tree_->step(0.0);
    EXPECT_FALSE(controls->is_visible());
    EXPECT_FALSE(arena.mobile_fire);
    EXPECT_FALSE(arena.mobile_refuel);
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, 0}));
    // Hidden, the controls take no touch at all; the fingers lifting later change nothing.
    touch(5, center_of("Fire"));
    EXPECT_FALSE(arena.mobile_fire);
    active = true;
    tree_->step(0.0);
    // Finger 2 went down before the pause. Its release comes when the controls are active again
    // and must not subtract a push that hiding already cleared.
    touch(2, pad(3), false);
    EXPECT_EQ(arena.mobile_motion, (Vec3{0, 0, 0}));
}

TEST_F(TouchFlight, TheColumnStaysClearOfTheScreenEdges) {
    for (const char* name : {"Fire", "Land", "Refuel", "Menu"}) {
        const auto* b = controls->get_node_as<Button>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_LE(b->rect().bottom(), SCREEN.y - 4.0F) << name;
        EXPECT_LE(b->rect().right(), SCREEN.x - 4.0F) << name;
    }
}

TEST_F(TouchFlight, TheCaptionsFollowTheLanguage) {
    EXPECT_EQ(controls->get_node_as<Button>("Fire")->caption(), "ATEŞ");
    localization_->set_language("en");
    // The captions are refreshed by this call after the language changes; the Turkish caption
    // checked first shows that they really changed.
    controls->retranslate();
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"Fire", "FIRE"}, {"Land", "LAND"}, {"Refuel", "REFUEL"}, {"Menu", "MENU"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(controls->get_node_as<Button>(name)->caption(), caption) << name;
}

TEST(OrbitBeeps, EachBeepIsAFallingToneUnderAFadeWithinItsPeak) {
    struct Case {
        const char* name;
        std::size_t samples;
    };
    // "hit": 0.15 × 22050 = 3307.5, rounded down.
    for (const Case c : {Case{"hit", 3307}, Case{"boom", 6615}, Case{"pickup", 3528},
                         Case{"warning", 4851}}) {
        const std::vector<std::int16_t> s = orbit_beeps::samples(c.name);
        ASSERT_EQ(s.size(), c.samples) << c.name;
        // The samples are widened to int before abs(), as the lowest 16-bit value has no positive
        // twin in 16 bits.
        int peak = 0;
        for (std::int16_t v : s)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LE(peak, 6000) << c.name;
        // The lower bound keeps a silent or nearly silent buffer from passing.
        EXPECT_GT(peak, 4000) << c.name;
        EXPECT_EQ(s.front(), 0) << c.name;
        // The fade: the last tenth is far quieter than the loudest.
        int tail = 0;
        // Integer arithmetic sets the start: for "hit", 3307 × 9 / 10 is 2976.
        for (std::size_t i = s.size() * 9 / 10; i < s.size(); ++i)
            tail = std::max(tail, std::abs(static_cast<int>(s[i])));
        EXPECT_LT(tail, 650) << c.name;
    }
    EXPECT_TRUE(orbit_beeps::samples("siren").empty());
}

TEST(OrbitBeeps, OneVoiceSoANewBeepCutsTheLastOff) {
    test::CountingBackend backend;
    orbit_beeps beeps(backend);
    EXPECT_TRUE(beeps.beep("hit"));
    EXPECT_TRUE(beeps.beep("boom"));
    // An unknown name is refused without starting a sound or stopping the current one: the backend
    // still counts two starts, and "boom" is still playing.
    EXPECT_FALSE(beeps.beep("siren"));
    ASSERT_EQ(backend.starts.size(), 2U);
    EXPECT_EQ(backend.starts[0].frames, 3307U);
    EXPECT_EQ(backend.starts[1].frames, 6615U);
    EXPECT_DOUBLE_EQ(backend.starts[1].volume_db, 0.0);
    EXPECT_TRUE(beeps.voice().playing());
    // The first beep's voice was stopped: one sound at a time.
    EXPECT_EQ(backend.voice_count(), 1U);
}

}  // namespace
}  // namespace vortana
