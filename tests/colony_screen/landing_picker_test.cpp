/*
 * Runs the landing picker over a real campaign and sector world and checks the chosen cell, status
 * text, buttons, signals and drawing that result. PickerScene builds the campaign, and a test then
 * adds buildings and ships, and perhaps StandInRules, before it calls open, because the picker
 * shows a separate copy of the world. Input goes through the scene tree or straight to the
 * picker's methods. The results come back through the picker's own fields and through the signal
 * records kept in the scene. Tests without StandInRules run against the campaign's real landing
 * rules.
 */
#include "colony_screen/landing_picker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/recording_canvas.hpp"
#include "engine/scene_tree.hpp"
#include "simulation/air_defense.hpp"
#include "simulation/colony_model.hpp"
#include "support/temp_folder.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

constexpr Cell FIRST_PAD{10, 13};  // the pad every new sector world starts with
constexpr std::int64_t TARGET = 1;

// Sorts by x and then by y, which gives std::set the strict order it needs. The rules only ask
// whether a cell is contained, so this order has no say in which free cell a search finds first.
struct CellOrder {
    bool operator()(Cell a, Cell b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

// Landing rules that answer from a fixed set of free cells, for the picker's own searches.
class StandInRules final : public landing_ops {
  public:
    // Absolute map cells, not offsets; the tests add the clicked cell or the centre before they
    // insert. An empty set makes every cell unavailable, pads included.
    std::set<Cell, CellOrder> free;
    bool platform = false;
    bool accept = true;
    // Every call to plan in order, refused ones too, so an empty list proves that the picker never
    // got as far as asking.
    std::vector<Cell> planned;

    bool available(const campaign&, std::int64_t, Cell cell) const override {
        return free.contains(cell);
    }
    bool needs_platform(const campaign&, std::int64_t) const override { return platform; }
    // Does not look at the free set: the answer is the accept flag alone. A refusal leaves its
    // reason in the note of the world's model, the place from which the picker takes its status
    // text after a refused plan.
    bool plan(campaign& c, std::int64_t index, Cell cell) override {
        planned.push_back(cell);
        if (!accept) c.worlds->ensure_world(c, index).model->note = "stand-in refusal";
        return accept;
    }
};

// Sector world 1 seen from orbit by the active ship alone; the picker over a 1280 by 720
// screen once `open` is called.
struct PickerScene {
    // Declared before the tree, so it is destroyed after it: the picker, a child of the tree's
    // root, is gone before the campaign it was initialized with.
    campaign c{campaign::Options{81021, false, &test_clock()}};
    WorldRecord* world = nullptr;
    SceneTree tree;
    // Owned by the tree and null until open has run. The helpers below that read the map, label or
    // buttons dereference it unchecked.
    landing_picker* picker = nullptr;
    // Owned by the campaign's worlds once stand_in has run; this is only a view of it, and null in
    // tests that keep the real rules.
    StandInRules* rules = nullptr;
    std::vector<Cell> confirmed;
    int cancelled = 0;
    int managed = 0;

    PickerScene() {
        c.worlds->ensure_home(c);
        world = &c.worlds->ensure_world(c, TARGET);
        c.mission_active = true;
        c.current_location = TARGET;
    }
    colony_model& m() { return *world->model; }
    // Replaces the campaign's landing rules. The raw pointer is taken before the move, since the
    // unique_ptr is empty afterwards. Call it before open, so that the first status line and the
    // destination rows are already worked out under these rules.
    StandInRules& stand_in() {
        auto owned = std::make_unique<StandInRules>();
        rules = owned.get();
        c.worlds->landing = std::move(owned);
        return *rules;
    }
    // A finished habitat of the player's own. Under the real rules it turns the world into one
    // that accepts landings on pads only.
    void settle() { m().add_building("habitat", {30, 30}, true); }
    // The Dict is used as a handle on the stored building: the owner set here, and the hp or
    // progress a test sets on the returned value, have to show up in the model.
    Dict enemy(std::string_view kind, Cell cell) {
        Dict b = m().add_building(kind, cell, true);
        b.set("owner", "enemy");
        return b;
    }
    // The size comes first and layout follows initialize, so the map has its place before a test
    // turns cells into screen points. The signals are connected last; the counters hold only what
    // is emitted after the setup.
    landing_picker& open() {
        picker = &tree.root().emplace_child<landing_picker>();
        picker->set_rect({{0, 0}, {1280, 720}});
        picker->initialize(c, TARGET);
        picker->layout();
        picker->confirmed.connect([this](Cell cell) { confirmed.push_back(cell); });
        picker->cancelled.connect([this] { ++cancelled; });
        picker->manage_platforms.connect([this] { ++managed; });
        return *picker;
    }
    // The map point of a cell, in the map's own pixels and on the screen.
    Point local(Cell cell) const { return picker->map->project(to_point(cell)); }
    // Adding the map's position is enough because the picker's own rectangle starts at the
    // screen's origin.
    Point screen(Cell cell) const { return local(cell) + picker->map->position(); }
    void press(Point at) { tree.push_input(MouseButtonEvent{.pressed = true, .position = at}); }
    // A left press on the cell, brought to the middle of the view first (nudged by some
    // pixels).
    void click(Cell cell, Point nudge = {}) {
        // The camera moves first, and only then is the cell projected. A point worked out before
        // the centring would belong to the old view and hit another cell.
        picker->map->center_on(to_point(cell));
        press(screen(cell) + nudge);
    }
    std::string status() const { return picker->label->text(); }
    bool confirm_enabled() const { return !picker->confirm_button->is_disabled(); }
    // Returns the first row whose caption starts with the prefix, or null when there is none. The
    // prefix lets a test name a pad by its coordinates and leave out the state that follows them.
    Button* destination(std::string_view prefix) const {
        for (Button* b : picker->destination_buttons()) {
            if (b->caption().starts_with(prefix)) return b;
        }
        return nullptr;
    }

    // The bound is exclusive: a building at exactly the given reach does not rule the cell out.
    // Native villages are kept apart from the buildings and need their own pass.
    bool far_from_buildings(Cell cell, double reach) {
        for (const Value& v : m().buildings) {
            const Dict* b = v.dict_ptr();
            if (b && distance(point_of(*b), to_point(cell)) < reach) return false;
        }
        for (const Value& v : m().natives.villages) {
            const Dict* b = v.dict_ptr();
            if (b && distance(point_of(*b), to_point(cell)) < reach) return false;
        }
        return true;
    }
    // A cell of that terrain (any ore for "ore") away from buildings and villages; for
    // "desert" the whole square of radius 2 around it is desert too.
    Cell find(std::string_view terrain) {
        // Scans row by row from (12, 12) to (115, 115) and returns the first match, so the same
        // world gives the same cell every time. Buildings placed before the call can move the
        // result.
        for (int y = 12; y < 116; ++y) {
            for (int x = 12; x < 116; ++x) {
                const Cell cell{x, y};
                // A lake lies beside its water plant.
                if (!far_from_buildings(cell, terrain == "water" ? 3.5 : 7.0)) continue;
                const std::string here = m().terrain(cell);
                if (terrain == "ore") {
                    if (here == "iron" || here == "stone" || here == "gold" || here == "uranium")
                        return cell;
                    // "ore" is not a terrain name of its own, so a cell that is no ore must not go
                    // on to the plain name comparison below.
                    continue;
                }
                if (here != terrain) continue;
                // Stays true for any other terrain, since the loop below runs for desert alone.
                // For desert it checks 25 cells, from (-2, -2) to (2, 2), so that each cell a
                // click may fall back to is desert as well.
                bool open = true;
                for (int dx = -2; dx <= 2 && open && terrain == "desert"; ++dx) {
                    for (int dy = -2; dy <= 2 && open; ++dy)
                        open = m().terrain({x + dx, y + dy}) == "desert";
                }
                if (open) return cell;
            }
        }
        // A fatal assertion cannot be used in a function that returns a value. The test is marked
        // as failed but carries on with a default cell, so later failures in the same test may
        // only follow from this one.
        ADD_FAILURE() << "no " << terrain << " cell";
        return {};
    }
};

Cell offset(Cell at, int dx, int dy) {
    return {at.x + dx, at.y + dy};
}

TEST(LandingPickerPreview, IsAnInertFullyExploredCopyOfTheTarget) {
    PickerScene s;
    s.world->ships.push_back(Dict{{"id", 7}, {"type", "scout"}, {"pad_id", -1}});
    const std::vector<std::uint8_t> explored = s.m().explored;
    // The world must still have unexplored cells. Otherwise the check for a fully explored preview
    // would also pass on a plain copy.
    ASSERT_NE(std::count(explored.begin(), explored.end(), 0), 0);
    const std::size_t buildings = s.m().buildings.size();
    landing_picker& p = s.open();

    campaign& proxy = *p.preview_proxy;
    EXPECT_FALSE(proxy.storage());
    EXPECT_FALSE(proxy.ship_available());
    EXPECT_EQ(p.map->campaign, &proxy);
    EXPECT_EQ(proxy.worlds->current, TARGET);
    const WorldRecord& view = *proxy.worlds->find(TARGET);
    ASSERT_NE(view.model, nullptr);
    // The preview's record and its campaign point at one model, so the map and the rules see the
    // same state, while the next check keeps that model apart from the real one.
    EXPECT_EQ(view.model, proxy.colony_model_ptr);
    EXPECT_NE(view.model, s.world->model);
    EXPECT_EQ(view.model->buildings.size(), buildings);
    EXPECT_EQ(std::count(view.model->explored.begin(), view.model->explored.end(), 0), 0);
    EXPECT_EQ(view.ships.size(), 1U);

    // Nothing done to the preview reaches the world.
    view.model->buildings.at(0).as_dict().set("hp", 1.0);
    view.model->add_building("house", {60, 60}, true);
    view.ships.at(0).as_dict().set("type", "cargo");
    EXPECT_EQ(s.m().buildings.size(), buildings);
    // The write of 1.0 above went to a building inside the copied list. A copy that duplicated the
    // list but shared its entries would show up here, even though the building counts still agree.
    EXPECT_GT(get_float(s.m().buildings.at(0).as_dict(), "hp", 0.0), 1.0);
    EXPECT_EQ(get_string(s.world->ships.at(0).as_dict(), "type", ""), "scout");
    EXPECT_EQ(s.m().explored, explored);
    // The preview map's own controls stay out of sight and out of the way.
    for (Node* child : p.map->children()) {
        if (auto* control = dynamic_cast<Control*>(child)) {
            EXPECT_FALSE(control->is_visible());
            EXPECT_EQ(control->mouse_filter(), MouseFilter::ignore);
        }
    }
    // With the map and its controls ignoring the mouse, presses are left to the picker, which
    // turns them into choices itself.
    EXPECT_EQ(p.map->mouse_filter(), MouseFilter::ignore);
    EXPECT_FALSE(p.map->show_help);
}

class LandingPickerStorage : public test::TempFolderTest {
  protected:
    void TearDown() override {
        // The override is process-wide state. Clearing it here, and not at the end of the test
        // body, also covers a test that stopped at a failed ASSERT.
        set_install_dir_override(std::nullopt);
        TempFolderTest::TearDown();
    }
};

// The preview's campaign has the default save path, the player's own save: it must never
// write there, whatever the picker and its map do.
TEST_F(LandingPickerStorage, ThePreviewNeverWritesAFile) {
    // Set before the scene exists, so that a write during the campaign's construction would land
    // in the watched folder too.
    set_install_dir_override(root_.string());
    {
        // The inner block destroys the scene before the folder is checked, so a write from a
        // destructor is caught as well.
        PickerScene s;
        s.enemy("aa_tower", {60, 60});
        landing_picker& p = s.open();
        // Shows that the preview really holds the player's path. With some other path, an empty
        // folder would prove little.
        EXPECT_EQ(p.preview_proxy->save_path, campaign::default_save_path());
        s.click(FIRST_PAD);
        s.click({64, 64});
        p.focus_destination({64, 64});
        p.confirm();
        RecordingCanvas canvas;
        Control::draw_tree(canvas, s.tree.root());
        // What the map and the rules of a world in view would do now and then.
        EXPECT_TRUE(p.preview_proxy->save_progress());
        p.preview_proxy->load_progress();
        p.set_submitting(true);
        p.set_submitting(false);
    }
    EXPECT_TRUE(std::filesystem::is_empty(root_));
}

// Each ring is walked with dx outermost, both offsets counting up from the negative side. With (1,
// 1) and (-1, -1) free, dx = -1 comes first and wins. At radius 2, (-2, 2) beats (2, -2) for the
// same reason, although its dy is larger. A free clicked cell is taken without a search. When
// nothing is found the clicked cell stays chosen but is marked invalid.
TEST(LandingPickerClick, BlockedDesertIsSearchedRadiusOneThenTwo) {
    struct Case {
        const char* name;
        std::string_view terrain;
        std::vector<Cell> free;  // offsets from the clicked cell
        bool platform;
        bool valid;
        Cell chosen;  // offset from the clicked cell
    };
    const Case cases[] = {
        {"(-1, -1) before (1, 1)", "desert", {{1, 1}, {-1, -1}}, false, true, {-1, -1}},
        {"radius 1 before radius 2", "desert", {{-2, -2}, {1, 1}}, false, true, {1, 1}},
        {"dx outermost at radius 2", "desert", {{2, -2}, {-2, 2}}, false, true, {-2, 2}},
        {"the clicked cell itself", "desert", {{0, 0}, {-1, -1}}, false, true, {0, 0}},
        {"nothing within 2", "desert", {{3, 0}, {0, -3}}, false, false, {0, 0}},
        {"water is not searched", "water", {{-1, -1}, {1, 1}}, false, false, {0, 0}},
        {"ore is not searched", "ore", {{-1, -1}, {1, 1}}, false, false, {0, 0}},
        {"a platform world is not searched", "desert", {{-1, -1}}, true, false, {0, 0}},
    };
    for (const Case& k : cases) {
        PickerScene s;
        if (k.terrain == "water") {
            // The lake comes from the water plant and appears only once the lakes are rebuilt, so
            // both calls must precede the search for a water cell.
            s.m().add_building("water_plant", {90, 90}, true);
            s.m().rebuild_lakes();
        }
        StandInRules& rules = s.stand_in();
        rules.platform = k.platform;
        // The free cells depend on this result, so the cell is found first and the offsets of the
        // case are added to it afterwards.
        const Cell at = s.find(k.terrain);
        for (const Cell d : k.free)
            rules.free.insert(offset(at, d.x, d.y));
        landing_picker& p = s.open();
        s.click(at);

        EXPECT_EQ(p.chosen, offset(at, k.chosen.x, k.chosen.y)) << k.name;
        EXPECT_EQ(p.chosen_valid, k.valid) << k.name;
        EXPECT_EQ(s.confirm_enabled(), k.valid) << k.name;
        EXPECT_TRUE(s.confirmed.empty()) << k.name;
        // Even a valid choice of open ground is only marked: planning and the confirmed signal
        // wait for the button.
        EXPECT_TRUE(rules.planned.empty()) << k.name;
        // The tower count goes in twice, once ahead of the format values and once as the last %d.
        // The platform text appears only for an invalid choice on a platform world; other invalid
        // choices share the general refusal.
        const std::string expected =
            k.valid ? trn("İniş (%d, %d) • Düşman menzilinde %d kule", 0, p.chosen.x, p.chosen.y, 0)
            : k.platform ? tr("İniş için boş bir kalkış iniş platformu seçin.")
                         : tr("Bu alan inişe uygun değil; boş zemin seçin.");
        EXPECT_EQ(s.status(), expected) << k.name;
    }
}

TEST(LandingPickerClick, TheStatusLineCountsTheEnemyTowersInRange) {
    PickerScene s;
    const Cell at = s.find("desert");
    s.enemy("aa_tower", offset(at, 12, 0));                       // at the edge of range
    s.enemy("aa_tower", offset(at, 0, -9));                       // inside
    s.enemy("aa_tower", offset(at, 13, 0));                       // beyond
    s.m().add_building("aa_tower", offset(at, 3, 3), true);       // the player's own
    s.enemy("aa_tower", offset(at, -5, 0)).set("progress", 0.5);  // unfinished
    s.stand_in().free.insert(at);
    s.open();
    // click_at takes a point in the map's own pixels, so this skips the input route and needs no
    // centring. Of the five towers only those 12 and 9 cells away count: the range includes its
    // edge, and own or unfinished towers are left out.
    s.picker->click_at(s.local(at));
    EXPECT_EQ(s.status(), trn("İniş (%d, %d) • Düşman menzilinde %d kule", 2, at.x, at.y, 2));
}

// The world's own rules: a settled world takes pads only.
TEST(LandingPickerClick, AFreePadLandsAtOnceOnAPlatformWorld) {
    PickerScene s;
    s.settle();
    landing_picker& p = s.open();
    ASSERT_EQ(s.status(), tr("KOLONİYE İNİŞ • Boş bir platform seçin."));

    const Cell ground = s.find("desert");
    s.click(ground);
    EXPECT_EQ(p.chosen, ground);
    EXPECT_FALSE(p.chosen_valid);
    EXPECT_FALSE(s.confirm_enabled());
    EXPECT_EQ(s.status(), tr("İniş için boş bir kalkış iniş platformu seçin."));
    EXPECT_TRUE(s.confirmed.empty());

    // A click a little off the pad's centre still hits the pad.
    s.click(FIRST_PAD, {3.0F, -2.0F});
    EXPECT_EQ(s.confirmed, std::vector<Cell>{FIRST_PAD});
    // Starts on a cell outside the map, so the check below can only pass if site_of has filled in
    // the planned site. No button was pressed: for a pad, the click itself plans and confirms.
    Cell site{-1, -1};
    ASSERT_TRUE(landing_ops::site_of(s.c, s.c.active_ship_id, site));
    EXPECT_EQ(site, FIRST_PAD);
}

// Two ships over a world with one free pad: the pad is a valid cell, yet the plan refuses.
TEST(LandingPickerConfirm, ARefusedPlanKeepsTheButtonAndShowsTheWorldsNote) {
    PickerScene s;
    s.settle();
    // The escort needs a place to land as well. The pad is free, so it counts as a valid choice,
    // but one pad cannot take two ships and the plan as a whole is refused.
    s.c.convoy_flights = Array{Dict{{"id", 3}, {"type", "scout"}, {"hp", 60.0}}};
    landing_picker& p = s.open();
    s.click(FIRST_PAD);
    EXPECT_TRUE(s.confirmed.empty());
    EXPECT_TRUE(p.chosen_valid);
    EXPECT_TRUE(s.confirm_enabled());
    EXPECT_EQ(s.status(), trn("İniş (%d, %d) • Düşman menzilinde %d kule", 0, 10, 13, 0));

    // press has to return true, which shows that the button still reacts after the refused click
    // and really runs the plan again.
    ASSERT_TRUE(p.confirm_button->press());
    EXPECT_TRUE(s.confirmed.empty());
    EXPECT_TRUE(s.confirm_enabled());
    EXPECT_FALSE(s.m().note.empty());
    EXPECT_EQ(s.status(), s.m().note);
    // A refused plan must not leave a half-made reservation behind.
    EXPECT_TRUE(s.c.landing_sites.empty());

    // With the escort gone the same press lands.
    s.c.convoy_flights = Array{};
    // The convoy was emptied after the picker opened, so this press succeeds only if the plan
    // reads the real campaign and not a state kept from the opening.
    ASSERT_TRUE(p.confirm_button->press());
    EXPECT_EQ(s.confirmed, std::vector<Cell>{FIRST_PAD});
}

TEST(LandingPickerConfirm, OpenGroundLandsOnlyFromTheButton) {
    PickerScene s;
    StandInRules& rules = s.stand_in();
    const Cell at = s.find("desert");
    rules.free.insert(at);
    landing_picker& p = s.open();
    s.click(at);
    // The counterpart to a pad: here the click leads to neither a plan nor a signal, and one press
    // of the button then gives exactly one of each.
    EXPECT_TRUE(rules.planned.empty());
    EXPECT_TRUE(s.confirmed.empty());
    ASSERT_TRUE(p.confirm_button->press());
    EXPECT_EQ(rules.planned, std::vector<Cell>{at});
    EXPECT_EQ(s.confirmed, std::vector<Cell>{at});
}

// Square rings are searched from radius 4 out to 21, where the radius is the larger of |dx| and
// |dy|. (-3, 2) lies on ring 3 and is passed over. (0, 4) and (-4, 4) share ring 4, and dx = -4 is
// reached first. In the second case dx = 3 is visited before dx = 4, so (3, -4) wins. (21, -21) is
// still inside, (22, 0) is not.
TEST(LandingPickerFocus, ChoosesTheFirstFreeCellFourToTwentyOneCellsOut) {
    struct Case {
        const char* name;
        std::vector<Cell> free;  // offsets from the centre
        bool found;
        Cell chosen;
    };
    const Case cases[] = {
        {"nearer cells are passed over, dx outermost",
         {{1, 1}, {-3, 2}, {0, 4}, {-4, 4}},
         true,
         {-4, 4}},
        {"the ring's own order", {{4, -1}, {3, -4}}, true, {3, -4}},
        {"the outer edge counts", {{21, -21}, {22, 0}}, true, {21, -21}},
        {"nothing in the band", {{2, 2}, {22, 0}, {-3, 3}}, false, {0, 0}},
    };
    for (const Case& k : cases) {
        PickerScene s;
        StandInRules& rules = s.stand_in();
        const Cell center{64, 64};
        for (const Cell d : k.free)
            rules.free.insert(offset(center, d.x, d.y));
        landing_picker& p = s.open();
        p.focus_destination(center);

        // The camera centres on the requested place, not on the landing cell found near it, and
        // does so even when no cell is found.
        const Point middle = p.map->size() * 0.5F;
        EXPECT_NEAR(s.local(center).x, middle.x, 0.5) << k.name;
        EXPECT_NEAR(s.local(center).y, middle.y, 0.5) << k.name;
        // A failed focus clears the choice to NO_CELL, unlike a failed click, which keeps the
        // clicked cell as an invalid choice.
        EXPECT_EQ(p.chosen,
                  k.found ? offset(center, k.chosen.x, k.chosen.y) : landing_picker::NO_CELL)
            << k.name;
        EXPECT_EQ(p.chosen_valid, k.found) << k.name;
        EXPECT_EQ(s.confirm_enabled(), k.found) << k.name;
        EXPECT_EQ(s.status(), k.found ? tr("Seçilen bölgeye yakın iniş noktası işaretlendi. "
                                           "Haritadan başka bir yer de seçebilirsiniz.")
                                      : tr("Bu bölgede uygun boş iniş yeri yok."))
            << k.name;
        EXPECT_TRUE(rules.planned.empty()) << k.name;
    }
}

TEST(LandingPickerDestinations, AnOpenWorldOffersPadsColoniesAndVillages) {
    PickerScene s;
    s.m().add_building("launch_pad", {40, 100}, true);
    s.enemy("habitat", {90, 40});
    s.enemy("habitat", {100, 100}).set("hp", 0.0);  // a ruin offers nothing
    s.m().add_building("habitat", {70, 20}, true);
    // Rules under which this world takes open ground though a colony of the player's stands.
    StandInRules& rules = s.stand_in();
    // (95, 40) lies 5 cells from the enemy habitat at (90, 40), inside the focus band, while the
    // pad is far outside it. The second pad at (40, 100) is missing from the set, so its row must
    // be disabled.
    rules.free = {FIRST_PAD, {95, 40}};
    landing_picker& p = s.open();

    std::vector<std::string> captions;
    // Marking disabled rows in the text lets one comparison cover the order, the captions and the
    // enabled state of the whole list.
    for (Button* b : p.destination_buttons())
        captions.push_back(b->caption() + (b->is_disabled() ? " [off]" : ""));
    std::vector<std::string> expected = {
        trf("Platform (%d, %d) • %s", 10, 13, tr("BOŞ")),
        trf("Platform (%d, %d) • %s", 40, 100, tr("DOLU / AYRILMIŞ / HASARLI")) + " [off]",
        tr("BOT KOLONİSİ YAKININA İN"),
        tr("KENDİ KOLONİM YAKININA İN"),
    };
    // Without a village the loop below would add nothing and the village rows would go unchecked.
    ASSERT_FALSE(s.m().natives.villages.empty());
    for (const Value& v : s.m().natives.villages)
        expected.push_back(trf("YERLİ KÖYÜ %d YAKININA İN", get_int(v.as_dict(), "id", -1)));
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(s.status(), tr("İNİŞ YERİ SEÇİN • Kırmızı alanlar düşman gemisavar menzilidir."));

    // The enemy colony's row focuses near it; the free pad's row lands on it at once.
    ASSERT_TRUE(s.destination(tr("BOT KOLONİSİ YAKININA İN"))->press());
    EXPECT_EQ(p.chosen, (Cell{95, 40}));
    EXPECT_TRUE(s.confirmed.empty());
    ASSERT_TRUE(s.destination("Platform (10, 13)")->press());
    EXPECT_EQ(s.confirmed, std::vector<Cell>{FIRST_PAD});
}

TEST(LandingPickerDestinations, APlatformWorldWithoutAFreePadOffersOnlyManagement) {
    PickerScene s;
    s.settle();
    const Dict pad = s.m().building_at(FIRST_PAD);
    // The parked ship takes the pad through its pad_id, which must be the id of the pad building
    // and not its cell. It is added before open so that the list already shows the pad as taken.
    s.world->ships.push_back(
        Dict{{"id", 9}, {"type", "scout"}, {"fuel", 0.0}, {"pad_id", get_int(pad, "id", -1)}});
    landing_picker& p = s.open();
    std::vector<std::string> captions;
    for (Button* b : p.destination_buttons())
        captions.push_back(b->caption());
    // The player's habitat and the native villages get no rows here, because open ground near them
    // cannot be landed on.
    EXPECT_EQ(captions, (std::vector<std::string>{
                            trf("Platform (%d, %d) • %s", 10, 13, tr("DOLU / AYRILMIŞ / HASARLI")),
                            tr("PLATFORMLARI YÖNET / GEMİ KALDIR")}));
    EXPECT_EQ(s.status(), tr("Boş platform yok. Bir gemiyi havalandırın veya yeni platform "
                             "kurun; filonuz yörüngede bekler."));
    ASSERT_TRUE(s.destination(tr("PLATFORMLARI YÖNET"))->press());
    EXPECT_EQ(s.managed, 1);
    ASSERT_TRUE(p.cancel_button->press());
    EXPECT_EQ(s.cancelled, 1);
}

TEST(LandingPickerSubmitting, IgnoresEveryInputAndGivesTheButtonsBack) {
    PickerScene s;
    StandInRules& rules = s.stand_in();
    const Cell at = s.find("desert");
    // The other two cells are free so that a click or a pad row would change the choice if it got
    // through. With only the chosen cell free, those inputs would prove less.
    rules.free = {at, offset(at, 0, 6), FIRST_PAD};
    // A second pad that is taken: its row starts disabled.
    s.m().add_building("launch_pad", {40, 100}, true);
    landing_picker& p = s.open();
    p.click_at(s.local(at));
    ASSERT_TRUE(p.chosen_valid);
    p.set_submitting(true);
    p.set_submitting(true);  // a second call keeps the states from before the first
    EXPECT_EQ(s.status(), tr("İniş emri sunucuya gönderiliyor…"));

    struct Input {
        const char* name;
        std::function<void()> act;
    };
    // Real presses stand beside direct calls such as confirm and choose_pad. Disabled buttons
    // alone would not stop the direct calls, so the picker has to turn them away itself.
    const Input inputs[] = {
        {"map click", [&] { s.click(offset(at, 0, 6)); }},
        {"preview tap", [&] { p.map->preview_tap(s.local(FIRST_PAD)); }},
        {"pad row", [&] { s.destination("Platform (10, 13)")->press(); }},
        {"colony row",
         [&] {
             p.focus_destination({64, 64});
         }},
        {"choose pad", [&] { p.choose_pad(FIRST_PAD); }},
        {"confirm", [&] { p.confirm_button->press(); }},
        {"confirm action", [&] { p.confirm(); }},
        {"cancel", [&] { p.cancel_button->press(); }},
    };
    // The state is checked after each input, not once at the end, so a failure names the input
    // that got through.
    for (const Input& input : inputs) {
        input.act();
        EXPECT_EQ(p.chosen, at) << input.name;
        EXPECT_TRUE(p.chosen_valid) << input.name;
        EXPECT_TRUE(s.confirmed.empty()) << input.name;
        EXPECT_EQ(s.cancelled, 0) << input.name;
        EXPECT_TRUE(rules.planned.empty()) << input.name;
    }
    for (Button* b : p.destination_buttons())
        EXPECT_TRUE(b->is_disabled()) << b->caption();
    EXPECT_TRUE(p.cancel_button->is_disabled());
    EXPECT_FALSE(s.confirm_enabled());

    p.set_submitting(false);
    // Rows return to the state they had before submitting. Enabling them all would offer the taken
    // pad at (40, 100).
    EXPECT_FALSE(s.destination("Platform (10, 13)")->is_disabled());
    EXPECT_TRUE(s.destination("Platform (40, 100)")->is_disabled());
    EXPECT_FALSE(p.cancel_button->is_disabled());
    EXPECT_TRUE(s.confirm_enabled());
    // The holder writes the room's refusal; the next click works again.
    p.label->set_text("refused");
    // The cell 6 below the first choice was ignored while submitting; choosing it now shows that
    // the block is really lifted.
    s.click(offset(at, 0, 6));
    EXPECT_EQ(p.chosen, offset(at, 0, 6));
}

TEST(LandingPickerSubmitting, TheConfirmButtonFollowsTheChoiceAfterwards) {
    PickerScene s;
    s.stand_in();
    landing_picker& p = s.open();
    // With nothing chosen the button was disabled before this pair of calls, and ending the
    // submission must not enable it.
    p.set_submitting(true);
    p.set_submitting(false);
    EXPECT_FALSE(s.confirm_enabled());  // nothing chosen
}

TEST(LandingPickerZones, TowerRangesAreProjectedEllipsesThatFollowTheCamera) {
    PickerScene s;
    const Cell tower{60, 60};
    s.enemy("aa_tower", tower);
    s.m().add_building("aa_tower", {30, 90}, true);  // the player's own: no zone
    StandInRules& rules = s.stand_in();
    rules.free.insert({64, 66});
    landing_picker& p = s.open();
    // The single free cell (64, 66) is 4 cells below this centre, on the innermost ring of the
    // focus search, so it becomes the choice.
    p.focus_destination({64, 62});
    ASSERT_TRUE(p.chosen_valid);

    // The second pass moves and magnifies the view, so a zone kept in old screen coordinates would
    // no longer match.
    for (const Point pan : {Point{0, 0}, Point{-140, 55}}) {
        p.map->pan += pan;
        p.map->zoom = pan.x == 0 ? 1.0 : 1.6;
        RecordingCanvas canvas;
        p.draw_zones(canvas);
        const auto fills = canvas.of(CanvasOp::polygon);
        const auto edges = canvas.of(CanvasOp::polyline);
        ASSERT_EQ(fills.size(), 1U);
        ASSERT_EQ(edges.size(), 1U);
        EXPECT_EQ(fills[0]->points.size(), 64U);
        // The outline repeats its first point to close the curve, hence one point more than the
        // fill.
        ASSERT_EQ(edges[0]->points.size(), 65U);
        EXPECT_EQ(fills[0]->colors.at(0), (Color{1.0F, 0.1F, 0.05F, 0.12F}));
        EXPECT_EQ(edges[0]->colors.at(0), (Color{1.0F, 0.3F, 0.15F, 1.0F}));
        EXPECT_FLOAT_EQ(edges[0]->width, 2.0F);
        // Checks the four quarter points and the closing one. For the tower at (60, 60), i = 0
        // gives the map point (72, 60) and i = 16 gives (60, 72), both 12 cells away, the same
        // range the status line counts with. The points are projected after the circle is formed,
        // which is what makes it an ellipse on screen.
        for (int i = 0; i <= 64; i += 16) {
            const double a = i * 2.0 * std::numbers::pi / 64.0;
            const Point want =
                p.map->project({tower.x + 12.0 * std::cos(a), tower.y + 12.0 * std::sin(a)}) +
                p.map->position();
            EXPECT_NEAR(edges[0]->points[static_cast<std::size_t>(i)].x, want.x, 0.01);
            EXPECT_NEAR(edges[0]->points[static_cast<std::size_t>(i)].y, want.y, 0.01);
        }
        EXPECT_EQ(edges[0]->points.front(), edges[0]->points.back());
        // The chosen cell's ring.
        const auto rings = canvas.of(CanvasOp::arc);
        ASSERT_EQ(rings.size(), 1U);
        const Point at = s.screen({64, 66});
        EXPECT_NEAR(rings[0]->center.x, at.x, 0.01);
        EXPECT_NEAR(rings[0]->center.y, at.y, 0.01);
        EXPECT_FLOAT_EQ(rings[0]->radius, 24.0F);
        EXPECT_EQ(rings[0]->point_count, 33);
        EXPECT_FLOAT_EQ(rings[0]->width, 3.0F);
        EXPECT_EQ(rings[0]->color, (Color{0.3F, 1.0F, 1.0F, 1.0F}));
    }

    // An unusable choice is ringed in red.
    p.click_at(s.local({100, 20}));
    ASSERT_FALSE(p.chosen_valid);
    RecordingCanvas canvas;
    p.draw_zones(canvas);
    ASSERT_EQ(canvas.of(CanvasOp::arc).size(), 1U);
    EXPECT_EQ(canvas.of(CanvasOp::arc)[0]->color, (Color{1.0F, 0.2F, 0.1F, 1.0F}));
}

TEST(LandingPickerInput, ATapOnATouchScreenIsAClick) {
    PickerScene s;
    StandInRules& rules = s.stand_in();
    const Cell at{64, 64};
    rules.free.insert(at);
    // The steps of open are repeated by hand because touch_build is set before initialize. The
    // signals stay unconnected, so confirmed and the counters record nothing in this test.
    s.picker = &s.tree.root().emplace_child<landing_picker>();
    s.picker->touch_build = true;
    s.picker->set_rect({{0, 0}, {1280, 720}});
    s.picker->initialize(s.c, TARGET);
    s.picker->layout();
    s.picker->map->center_on(to_point(at));
    // The tap is a press and a release of the same finger at one point, with no movement that
    // could make it a drag.
    s.tree.push_input(TouchEvent{.finger = 0, .pressed = true, .position = s.screen(at)});
    s.tree.push_input(TouchEvent{.finger = 0, .pressed = false, .position = s.screen(at)});
    EXPECT_EQ(s.picker->chosen, at);
    EXPECT_TRUE(s.picker->chosen_valid);
}

TEST(LandingPickerInput, ThePickerTakesTheMouseAndMovesOnlyThePreview) {
    PickerScene s;
    StandInRules& rules = s.stand_in();
    landing_picker& p = s.open();
    const double zoom = p.map->zoom;
    const Point pan = p.map->pan;
    // The preview map ignores the mouse, so the zoom can change only if the picker takes the wheel
    // and passes it on.
    s.tree.push_input(MouseWheelEvent{.position = {640, 360}, .delta = {0, 1}});
    EXPECT_GT(p.map->zoom, zoom);
    s.tree.push_input(MouseButtonEvent{.button = MouseButton::right, .position = {640, 360}});
    // The drag needs the right button in the motion's mask as well as the press before it.
    s.tree.push_input(MouseMotionEvent{.position = {660, 370},
                                       .relative = {20, 10},
                                       .button_mask = mouse_button_bit(MouseButton::right)});
    EXPECT_NE(p.map->pan, pan);
    // Arrow keys do not pan the preview, and a click on the list is not a map click.
    const Point moved = p.map->pan;
    s.tree.push_input(KeyEvent{.key = KeyCode::left});
    // Half a second of frames gives a held arrow key time to move the camera, if anything were
    // listening to it.
    s.tree.step(0.5);
    EXPECT_EQ(p.map->pan, moved);
    // No cell is free under these rules, so the pad's row is disabled too. NO_CELL shows that the
    // press did not fall through the list to the map behind it.
    s.press(s.destination("Platform (10, 13)")->rect().position + Point{20, 10});
    EXPECT_EQ(p.chosen, landing_picker::NO_CELL);
    EXPECT_TRUE(rules.planned.empty());
}

}  // namespace
}  // namespace vortana
