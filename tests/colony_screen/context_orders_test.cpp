// Context orders, placements and map commands of the colony map without art, as the room runs
// them: the target under the pointer, the mixed order's notes and reply, the own-building
// refusals, the rally point, the pending-placement rule and the room's replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The home world of seed 81021 (centre at (20, 20), pad at (22, 25) with the scout), every
// cell explored, scale 1, nobody on it; unit replies are recorded.
class ContextOrdersTest : public ::testing::Test {
  protected:
    // ensure_home comes first because the result of find(-1) is dereferenced unchecked. The map
    // needs its campaign and a size before the tests project cells or click on it.
    ContextOrdersTest() {
        c.worlds->ensure_home(c);
        fleet_ops::normalize(*c.worlds->find(-1));
        map.campaign = &c;
        map.set_rect({{0, 0}, {910, 600}});
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().people.clear();
        m().attackers.clear();
        // Each reply is stored as role and answer, such as "worker:accept", so a test can check
        // both who answered and how many times.
        m().unit_reply.connect(lifetime, [this](const std::string& role, const std::string& e) {
            replies.push_back(role + ":" + e);
        });
    }
    colony_model& m() { return c.colony(); }
    std::int64_t person(std::string_view role, Vec2 at) {
        return get_int(m().add_person(role, at), "id", -1);
    }
    // The map keeps the selected people twice, as a list and as a single id, and both must agree:
    // the first of the list, or -1 when it is empty. The ids are read back from the map because
    // the argument has been moved from.
    void select(std::vector<std::int64_t> ids) {
        map.selected_people = std::move(ids);
        map.selected_person = map.selected_people.empty() ? -1 : map.selected_people.front();
    }
    // Press and release at one point, so the map sees a click without any drag.
    void click(Point q, MouseButton b = MouseButton::left) {
        map.handle_input(MouseButtonEvent{.button = b, .pressed = true, .position = q});
        map.handle_input(MouseButtonEvent{.button = b, .pressed = false, .position = q});
    }
    // The raider is returned after it was added, and tests go on setting fields on it, so the Dict
    // must share its data with the entry in the model. It starts without a uid.
    Dict raider(Vec2 at) {
        Dict r{{"x", at.x}, {"y", at.y}, {"hp", 10.0}};
        m().attackers.push_back(r);
        return r;
    }
    Dict building(Cell cell) { return m().building_at(cell); }

    // The campaign is declared before the map that points to it, so it is built first and
    // destroyed last.
    campaign c{campaign::Options{81021, false, &test_clock()}};
    colony_map map;
    Lifetime lifetime;
    std::vector<std::string> replies;
};

TEST_F(ContextOrdersTest, TargetUnderThePointerFollowsThePriorityList) {
    const std::int64_t pad = get_int(building({22, 25}), "id", -1);
    const std::int64_t center = get_int(building({20, 20}), "id", -1);
    const Dict village = m().natives.villages.at(0).as_dict();
    Dict enemy_house = m().add_building("house", {60, 60});
    enemy_house.set("owner", "enemy");
    enemy_house.set("net_key", "t2:b7");
    const std::int64_t pilot = person("pilot", {40, 40});
    const std::int64_t worker = person("worker", {41, 40});
    const std::int64_t wounded = person("soldier", {70, 70});
    const std::int64_t nurse = person("nurse", {42, 40});
    const std::int64_t scout = get_int(fleet_ops::ship_on_pad(c, pad), "id", -1);
    ASSERT_GE(scout, 0);
    Dict r = raider({80, 30});
    r.set("net_key", "t3:u1");

    // The first fields set the scene: who is selected, whether the scout is, where the pointer is
    // and whether that cell is in fog. The last three are the expected target; id -1 and an empty
    // key mean it has none.
    struct Case {
        const char* what;
        std::vector<std::int64_t> people;
        bool ships;
        Point q;
        bool fog;
        std::string kind;
        std::int64_t id;
        std::string key;
    };
    // Raised by 10 from the point the map gives for the person, so that the pointer is on the
    // body.
    const Point soldier_body = map.person_screen(m().get_person(wounded)) - Point{0, 10};
    // Several cases share a pointer position and differ in the selection alone. The soldier is a
    // person to a nurse but ground to a worker, and the pad is a ship to a pilot but a building to
    // a worker or to a selected ship.
    const Case cases[] = {
        {"open ground", {worker}, false, map.project({50, 50}), false, "ground", -1, ""},
        {"own building", {worker}, false, map.project({20, 20}), false, "building", center, ""},
        {"enemy building keyed", {worker}, false, map.project({60, 60}), false, "building",
         get_int(enemy_house, "id", -1), "t2:b7"},
        {"enemy building in fog with ships", {}, true, map.project({60, 60}), true, "building",
         get_int(enemy_house, "id", -1), "t2:b7"},
        {"enemy building in fog without ships", {worker}, false, map.project({60, 60}), true,
         "ground", -1, ""},
        {"attacker", {worker}, false, map.project({80, 30}) - Point{0, 20}, false, "enemy", -1,
         "t3:u1"},
        {"patient of a nurse", {nurse}, false, soldier_body, false, "person", wounded, ""},
        {"no carer, the soldier is ground", {worker}, false, soldier_body, false, "ground", -1, ""},
        {"pad with parked ship, pilot", {pilot}, false, map.project({22, 25}), false, "ship",
         scout, ""},
        {"pad with parked ship, worker", {worker}, false, map.project({22, 25}), false,
         "building", pad, ""},
        {"pad with ships selected", {}, true, map.project({22, 25}), false, "building", pad, ""},
        {"village", {worker}, false, map.project(point_of(village)) - Point{0, 30}, false,
         "village", get_int(village, "id", -1), ""},
    };
    for (const Case& k : cases) {
        select(k.people);
        map.selected_ship_id = k.ships ? scout : -1;
        const Cell cell = map.cell_at(k.q);
        // Explored cells are stored row by row, so the index is y times the map size plus x. The
        // cell is set for this case and put back at the end of the loop, because later cases use
        // the same cells.
        m().explored[cell.y * colony_model::MAP_SIZE + cell.x] = k.fog ? 0 : 1;
        const Dict t = map.order_target(k.q);
        EXPECT_EQ(get_string(t, "kind", ""), k.kind) << k.what;
        // An attacker's id is handed out while the target is looked up, so it cannot be listed in
        // the table. For the others the default of -2 makes a missing id fail instead of passing
        // as the -1 of "no id".
        if (k.kind != "enemy") {
            EXPECT_EQ(get_int(t, "id", -2), k.id) << k.what;
        }
        EXPECT_EQ(get_string(t, "key", ""), k.key) << k.what;
        m().explored[cell.y * colony_model::MAP_SIZE + cell.x] = 1;
    }
    // The attacker got its uid from the model's counter.
    EXPECT_GE(get_int(r, "uid", -1), 0);
}

TEST_F(ContextOrdersTest, MixedOrderNotesAndOneReply) {
    const Dict r = raider({60, 60});
    // The order names its enemy by uid, and a new raider has none until the model is asked for it.
    const std::int64_t uid = m().enemy_uid(const_cast<Dict&>(r));
    const Dict target{{"kind", "enemy"}, {"id", uid}};
    const std::int64_t w1 = person("worker", {50, 50});
    const std::int64_t w2 = person("worker", {51, 50});

    select({w1, w2});
    // The old text is there to be replaced: if the order left the note alone, the next check would
    // fail.
    m().note = "eski not";
    EXPECT_TRUE(map.apply_context_order(target, {60, 60}));
    EXPECT_EQ(m().note, trf("%d sivil hedefe doğru ilerliyor.", 2));
    // Two workers were sent but one reply is expected, as the order answers once and not once per
    // person.
    EXPECT_EQ(replies, (std::vector<std::string>{"worker:accept"}));
    EXPECT_TRUE(m().enemy_by_uid(uid).size() > 0);

    // Fighters and civilians: the attack's note first when it was ordered.
    const std::int64_t soldier = person("soldier", {52, 50});
    select({w1, soldier});
    replies.clear();
    EXPECT_TRUE(map.apply_context_order(target, {60, 60}));
    const std::string walking = trf("%d sivil hedefe doğru ilerliyor.", 1);
    // This has to stop the test. Without a line break find returns npos, and npos + 1 wraps to 0,
    // so the substr below would compare the whole note.
    ASSERT_NE(m().note.find('\n'), std::string::npos) << m().note;
    EXPECT_EQ(m().note.substr(m().note.find('\n') + 1), walking);
    EXPECT_EQ(replies, (std::vector<std::string>{"soldier:accept"}));

    // Nowhere to go: every cell within reach is solid.
    for (int y = 0; y < colony_model::MAP_SIZE; ++y)
        for (int x = 0; x < colony_model::MAP_SIZE; ++x) m().nav->set_blocked({x, y}, true);
    // With every cell blocked the same order that worked above has to return false, replace the
    // note and give a single rejection for both workers.
    select({w1, w2});
    replies.clear();
    m().note = "eski not";
    EXPECT_FALSE(map.apply_context_order(target, {60, 60}));
    EXPECT_EQ(m().note, tr("Hedefe ulaşılabilir yol bulunamadı."));
    EXPECT_EQ(replies, (std::vector<std::string>{"worker:reject"}));
}

TEST_F(ContextOrdersTest, OwnBuildingRefusalsAndTheRallyPoint) {
    const std::int64_t house = get_int(m().add_building("house", {40, 40}), "id", -1);
    const Dict own{{"kind", "building"}, {"id", house}};
    const std::int64_t soldier = person("soldier", {45, 45});
    select({soldier});
    EXPECT_FALSE(map.apply_context_order(own, {40, 40}));
    EXPECT_EQ(m().note, tr("BU BİNA SİZE AİT SALDIRAMAZSINIZ"));

    select({});
    // The people were deselected just before, so this refusal is the one for a ship alone. The
    // note is cleared as well, or the soldier's identical message would satisfy the check.
    map.selected_ship_id = get_int(fleet_ops::ship_on_pad(c, get_int(building({22, 25}), "id", -1)),
                                   "id", -1);
    m().note.clear();
    EXPECT_FALSE(map.apply_context_order(own, {40, 40}));
    EXPECT_EQ(m().note, tr("BU BİNA SİZE AİT SALDIRAMAZSINIZ"));
    map.selected_ship_id = -1;

    // A captured building answers its former key with the same refusal.
    Dict captured = m().get_building(house);
    // The former key stays on the building after the capture. A target that still names it by that
    // key must be recognised as the player's own.
    captured.set("previous_enemy_key", "t1:b3");
    select({soldier});
    m().note.clear();
    EXPECT_FALSE(map.apply_context_order(Dict{{"kind", "building"}, {"id", 5}, {"key", "t1:b3"}},
                                         {40, 40}));
    EXPECT_EQ(m().note, tr("BU BİNA SİZE AİT SALDIRAMAZSINIZ"));

    // Nothing selected but the own centre: the rally point moves, whatever the target.
    select({});
    map.selected_building = get_int(building({20, 20}), "id", -1);
    // The target is the house, but with just the centre selected it is ignored and the cell (30,
    // 31) counts. Once the centre is deselected too, nobody can take an order, and the note asks
    // for a selection.
    EXPECT_TRUE(map.apply_context_order(own, {30, 31}));
    map.selected_building = -1;
    EXPECT_FALSE(map.apply_context_order(Dict{{"kind", "ground"}, {"id", -1}}, {30, 31}));
    EXPECT_EQ(m().note, tr("Önce hareket ettirilecek personeli veya gemiyi seçin."));
}

TEST_F(ContextOrdersTest, OnlineClicksKeepOnePlacementCommandInFlight) {
    std::vector<Dict> sent;
    map.network_action = [&](const Dict& command) {
        sent.push_back(command);
        // The client stores what it sends, numbered from 1.
        map.pending_orders[static_cast<std::int64_t>(sent.size())] =
            Dict{{"placement", get_string(command, "placement", "")},
                 {"revision", map.placement_revision()}};
    };
    const std::int64_t worker = person("worker", {40, 40});
    select({worker});
    click(map.project({50, 50}), MouseButton::right);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(get_int(sent[0], "button", 0), 2);
    EXPECT_EQ(get_string(get_dict(sent[0], "target"), "kind", ""), "ground");
    // The move order is taken as answered, so that the placement part starts with nothing pending.
    // The numbers go on counting, so the first house command is number 2.
    map.pending_orders.clear();

    map.set_placement("house");
    click(map.project({50, 50}));
    // Nothing is sent for this click, so the count stays at two: the move and the first house.
    click(map.project({52, 50}));  // the first one's result is still out
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(get_string(sent[1], "placement", ""), "house");
    EXPECT_TRUE(get_dict(sent[1], "target").empty());
    EXPECT_TRUE(map.placement_order_pending());

    // A refusal ends the wait but keeps the house selected, so the next click sends command 3
    // without choosing it again.
    map.finish_placement_order(2, false);  // refused: try another cell
    EXPECT_EQ(map.placement(), "house");
    click(map.project({52, 50}));
    ASSERT_EQ(sent.size(), 3U);
    // Command 3 was sent for the house. Its success must not clear the farm chosen since, whereas
    // command 4 was sent under the farm and does clear it.
    map.set_placement("farm");  // switched before the result came
    map.finish_placement_order(3, true);
    EXPECT_EQ(map.placement(), "farm");
    click(map.project({54, 50}));
    ASSERT_EQ(sent.size(), 4U);
    map.finish_placement_order(4, true);
    EXPECT_EQ(map.placement(), "");
    EXPECT_TRUE(map.pending_orders.empty());
}

TEST_F(ContextOrdersTest, ReplayedPlacementReportsWhetherSomethingWasBuilt) {
    // Plenty of everything, so that a refusal cannot come from the cost.
    c.iron = c.stone = c.water = c.oxygen = 1000;
    const std::int64_t worker = person("worker", {40, 40});
    // Builds a command like the ones the map sends for a left click, with the point in map cells
    // and not in screen pixels.
    const auto command = [](Vec2 at, const char* placement) {
        Array point;
        point.push_back(at.x);
        point.push_back(at.y);
        return Dict{{"op", "map"}, {"point", point}, {"button", 1}, {"placement", placement}};
    };
    const std::size_t before = m().buildings.size();
    select({worker});
    // The view is zoomed and shifted on purpose: the commands carry map points, so they must reach
    // the same cells whatever the local view is.
    map.zoom = 2.0;
    map.pan = {-300, 120};
    // On the centre's cell the click cancels the placement and selects the centre.
    EXPECT_FALSE(map.replay_command(command({20, 20}, "house")));
    EXPECT_EQ(m().buildings.size(), before);
    EXPECT_EQ(map.placement(), "");
    EXPECT_EQ(map.selected_building, get_int(building({20, 20}), "id", -1));

    // The replay above selected the centre, so the worker has to be selected again. The search
    // then steps right from (44, 40) to the first valid site and gives up at x = 120, where a
    // missing site would show as a failed replay.
    select({worker});
    Cell site{44, 40};
    while (!m().valid_site("water_plant", site) && site.x < 120) ++site.x;
    EXPECT_TRUE(map.replay_command(command(to_point(site), "water_plant"))) << m().note;
    EXPECT_EQ(m().buildings.size(), before + 1);
    EXPECT_EQ(map.selected_building, get_int(building(site), "id", -2));

    // Refused before anything runs: a point out of range, an unknown placement, a button.
    EXPECT_FALSE(map.replay_command(command({400, 40}, "house")));
    EXPECT_FALSE(map.replay_command(command({50, 40}, "castle")));
    Dict middle = command({50, 40}, "");
    middle.set("button", 3);
    EXPECT_FALSE(map.replay_command(middle));
    // Three refused commands later the count is still one above the start, so none of them placed
    // a building.
    EXPECT_EQ(m().buildings.size(), before + 1);
}

TEST_F(ContextOrdersTest, ShipsAndPeopleOnOpenGroundShareOneNote) {
    const std::int64_t pad = get_int(building({22, 25}), "id", -1);
    map.selected_ship_id = get_int(fleet_ops::ship_on_pad(c, pad), "id", -1);
    std::vector<Cell> flown;
    // Takes the place of the air support's rule: it records the cell, writes its own note and
    // returns how many ships it was given, which counts as a successful order.
    map.rules.ships_move = [&](const Ids& ships, Cell cell) {
        flown.push_back(cell);
        m().note = "Gemiler yola çıktı.";
        return static_cast<std::int64_t>(ships.size());
    };
    const std::int64_t worker = person("worker", {40, 40});
    select({worker});
    EXPECT_TRUE(map.apply_context_order(Dict{{"kind", "ground"}, {"id", -1}}, {45, 44}));
    EXPECT_EQ(flown, (std::vector<Cell>{{45, 44}}));
    // The people's part follows the first line break. Were there none, this would be the whole
    // note and the next check would fail; the check for empty text catches a break with nothing
    // after it.
    const std::string people_note = m().note.substr(m().note.find('\n') + 1);
    EXPECT_EQ(m().note, "Gemiler yola çıktı.\n" + people_note);
    EXPECT_FALSE(people_note.empty());

    // Without the air support's rule, ships alone are refused.
    map.rules.ships_move = nullptr;
    // The worker is deselected too, otherwise the people could still accept the order and hide the
    // refusal.
    select({});
    EXPECT_FALSE(map.apply_context_order(Dict{{"kind", "ground"}, {"id", -1}}, {45, 44}));
}

TEST_F(ContextOrdersTest, ShipyardPlacementRightClickOnAPadStartsTheBuild) {
    c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.fuel = 5000;
    Dict tech = m().add_building("tech_center", {70, 40});
    tech.set("level", 3);
    const std::int64_t pad = get_int(m().add_building("launch_pad", {60, 30}), "id", -1);
    // The build needs a free pad, so this makes sure that the new one has no ship on it.
    ASSERT_TRUE(fleet_ops::ship_on_pad(c, pad).empty());
    Array point;
    point.push_back(60.0);
    point.push_back(30.0);
    // Button 2 is the right button. The placement names the mode and the ship kind, separated by a
    // colon.
    const Dict command{{"op", "map"}, {"point", point}, {"button", 2},
                       {"placement", "shipyard:cargo"}};
    const bool started = map.replay_command(command);
    // The result and the placement must agree: a started build clears the placement, a refused one
    // leaves it. The note is printed to tell why a build was refused.
    EXPECT_EQ(started, map.placement().empty()) << m().note;
    EXPECT_TRUE(started) << m().note;

    // A right click under a building placement cancels it and places nothing.
    Dict house = command.duplicate();
    house.set("placement", "house");
    EXPECT_FALSE(map.replay_command(house));
    EXPECT_EQ(map.placement(), "");
}

}  // namespace
}  // namespace vortana
