/*
 * Gives a colony_model orders and checks the outcome from several sides: the return value, the
 * note, the reply events, the stock, the save count and the state of the people involved. Except
 * for the in-place placement test, the tests stand on OpenWorld, which owns the model, a fake
 * context that holds the stock, and a log fed by the model's unit_reply signal. Dict behaves as a
 * shared handle, so a key set on a person, building or raider held by a test is seen by the model.
 * No test ticks the model: jobs and routes are read as soon as the call returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "fake_context.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// An explored, empty world without villages, with a colony centre far from the action.
struct OpenWorld {
    // The model is declared before the context because members are built in declaration order and
    // the context's initialiser dereferences it.
    std::unique_ptr<colony_model> m = std::make_unique<colony_model>(test_clock());
    // The stock starts at 1000. The payment test reads iron 960 after one iron mine, so that mine
    // costs 40 iron.
    test::FakeContext context{*m, 1000.0};
    std::vector<std::pair<std::string, std::string>> replies;

    OpenWorld() {
        m->natives.villages = Array{};
        // Placement is refused on unexplored cells, so a world left dark would fail on that rule
        // before it reached the one under test.
        std::fill(m->explored.begin(), m->explored.end(), std::uint8_t{1});
        m->add_building("habitat", {110, 110});
        // The handler captures this, so an OpenWorld has to stay where it was built for as long as
        // the model can emit.
        m->unit_reply.connect([this](const std::string& role, const std::string& event) {
            replies.emplace_back(role, event);
        });
    }
    // Hands back the id because orders take ids; the person is looked up again with p() when its
    // state matters.
    std::int64_t person(std::string_view role, Vec2 at) {
        return get_int(m->add_person(role, at), "id", -1);
    }
    // The Dict refers to the model's own person, not to a snapshot, so set() on it edits the
    // colony.
    Dict p(std::int64_t id) const { return m->get_person(id); }
    // Writes straight into the model's list. An iron mine placed where there is no such deposit is
    // refused with the kind's placement hint.
    void deposit(std::string_view kind, Cell c) {
        m->deposits.push_back(Dict{{"kind", kind}, {"x", c.x}, {"y", c.y}});
    }
    // Twelve houses two cells apart on a square around a cell: their circles overlap, so
    // nothing inside can walk out.
    void wall_in(Cell c) {
        // The rows three cells above and below carry the corners, which makes eight houses.
        for (int d : {-3, -1, 1, 3}) {
            for (Cell offset : {Cell{d, -3}, Cell{d, 3}})
                m->add_building("house", {c.x + offset.x, c.y + offset.y});
        }
        // The side columns add the other four. Stopping at -1 and 1 leaves out the corners, which
        // the rows already hold, so no cell gets two houses.
        for (int d : {-1, 1}) {
            for (Cell offset : {Cell{-3, d}, Cell{3, d}})
                m->add_building("house", {c.x + offset.x, c.y + offset.y});
        }
    }
};

// The site is valid and the stock is large enough, so the sealed-in worker is the one reason left
// to refuse. The worker is given a move in progress to show that a refusal keeps even the keys an
// assignment would rewrite.
TEST(Orders, PlacementWhoseBuildersCannotReachChangesNothing) {
    OpenWorld w;
    w.deposit("iron_mine", {40, 40});
    w.wall_in({70, 70});
    const std::int64_t trapped = w.person("worker", {70, 70});
    // This is the live person despite its name: the keys set below are the ones read back once
    // place() has refused.
    Dict before = w.p(trapped);
    before.set("job", "move");
    before.set("path", Array{Value(pair(70.5, 70.0))});
    before.set("repair_type", "building");  // a key an assignment would remove
    // This has to be a real copy. A plain Dict would share the stock and compare equal to itself
    // whatever was taken.
    const Dict stock_before = w.context.stock.duplicate();
    const std::int64_t next = w.m->next_id;
    const std::size_t buildings = w.m->buildings.size();
    const std::string colony_before = to_json(w.m->data());

    EXPECT_FALSE(w.m->place(w.context, "iron_mine", {40, 40}, {trapped}));
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print both serialised colonies in full.
    EXPECT_TRUE(to_json(w.m->data()) == colony_before);
    EXPECT_EQ(w.m->note, "Seçilen ekip şantiyeye ulaşamıyor; kaynaklar harcanmadı.");
    EXPECT_TRUE(w.context.stock == stock_before);
    EXPECT_EQ(w.m->buildings.size(), buildings);
    EXPECT_TRUE(w.m->building_at({40, 40}).empty());
    const Dict after = w.p(trapped);
    EXPECT_EQ(get_string(after, "job", ""), "move");
    EXPECT_EQ(get_string(after, "repair_type", ""), "building");
    EXPECT_EQ(get_array(after, "path").size(), 1U);
    EXPECT_EQ(w.replies, (std::vector<std::pair<std::string, std::string>>{{"worker", "reject"}}));
    EXPECT_EQ(w.context.saves, 0);
    // Decided before anything changed: not even an id was spent.
    EXPECT_EQ(w.m->next_id, next);
    EXPECT_EQ(get_int(w.m->add_building("house", {90, 20}), "id", -1), next);
}

// The placement decided in place gives the copy's answer, and the placement itself then
// agrees with it (place() checks that in debug builds): a built-up town with people at work,
// walking, idle and standing where nobody can walk, a walled-in worker and a lake.
TEST(Orders, PlacementDecidedInPlaceAgreesWithTheCopy) {
    colony_model m(test_clock());
    m.setup(81021);
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    for (int i = 0; i < 36; ++i) {
        // Lays a 6 by 6 grid with a step of 7, from (30, 30) to (65, 65). Multiples of 3 are water
        // plants; of the rest, odd numbers are houses and even ones farms. So number 1 is the
        // house at (37, 30) and number 7 the house at (37, 37), and both are used by position
        // below.
        m.add_building(i % 3 == 0 ? "water_plant" : (i % 2 ? "house" : "farm"),
                       {30 + (i % 6) * 7, 30 + (i / 6) * 7}, true, 1 + i % 3);
    }
    std::vector<std::int64_t> workers;
    // Every fifth person is a soldier, which leaves 48 ids in workers. The indices used below go
    // up to 23.
    for (int i = 0; i < 60; ++i) {
        const Dict p =
            m.add_person(i % 5 ? "worker" : "soldier", {33.0 + i % 12 * 3, 31.0 + i / 12 * 7});
        if (i % 5) workers.push_back(get_int(p, "id", -1));
    }
    // The first ten workers are set walking and workers[10] is assigned to a house, so those at 20
    // to 23 have had no orders when the crews are formed.
    for (int i = 0; i < 10; ++i)
        m.move_silent(workers[static_cast<std::size_t>(i)], {40 + i, 70});
    m.add_building("quarry", {100, 100}, true);  // houses need one
    m.assign_silent(workers[10], get_int(m.building_at({37, 30}), "id", -1));
    const Dict inside = m.add_person("worker", {37.0, 37.0});  // on a house
    m.rebuild_lakes();
    m.rebuild_paths();
    // The empty crew leaves the choice of builder to the model; the last one is the person put on
    // a house.
    const std::vector<std::vector<std::int64_t>> crews = {
        {}, {workers[20]}, {workers[21], workers[22], workers[23]}, {get_int(inside, "id", -1)}};
    int in_place = 0;
    // Rows 29, 42, 55, 68 and columns 28, 41, 54, 67 give sixteen candidate sites. Each valid one
    // is tried with all four crews.
    for (int y = 29; y <= 70; y += 13) {
        for (int x = 28; x <= 70; x += 13) {
            if (!m.valid_site("house", {x, y})) continue;
            for (const auto& crew : crews) {
                // An empty optional means the in-place check gives no verdict, which is not the
                // same as false. Such a case is skipped below, and in_place counts the ones really
                // compared.
                const std::optional<bool> quick =
                    m.crew_reaches_site_in_place("house", {x, y}, crew);
                const bool copy = m.crew_reaches_site_on_copy("house", {x, y}, crew);
                if (!quick) continue;
                ++in_place;
                EXPECT_EQ(*quick, copy) << x << "," << y << " crew of " << crew.size();
                if (!*quick || crew.size() != 1) continue;
                // The order is carried out in a second model restored from a deep copy, so m stays
                // unchanged for the next site and crew. The stock of 100000 keeps the price from
                // being a reason to refuse.
                colony_model applied(test_clock());
                ASSERT_TRUE(applied.restore(m.data().duplicate_deep()));
                test::FakeContext applied_context{applied, 100000.0};
                EXPECT_TRUE(applied.place(applied_context, "house", {x, y}, crew)) << x << "," << y;
            }
        }
    }
    // Without this the test would pass even if the in-place check had declined every case.
    EXPECT_GT(in_place, 0);
}

TEST(Orders, PlacementWithAReachableCrewPaysAndSaves) {
    OpenWorld w;
    w.deposit("iron_mine", {40, 40});
    const std::int64_t builder = w.person("worker", {45, 45});
    ASSERT_TRUE(w.m->place(w.context, "iron_mine", {40, 40}, {builder}));
    const Dict site = w.m->building_at({40, 40});
    ASSERT_FALSE(site.empty());
    // The fallback of 1.0 makes a missing progress key fail instead of passing for a new site.
    EXPECT_DOUBLE_EQ(get_float(site, "progress", 1.0), 0.0);
    // The fallbacks differ, -1 and -2, so a missing target and a missing id can't pass as a match.
    EXPECT_EQ(get_int(w.p(builder), "target", -1), get_int(site, "id", -2));
    EXPECT_EQ(get_string(w.p(builder), "job", ""), "build");
    EXPECT_EQ(get_int(w.p(builder), "work_slot_revision", 0), 2);
    EXPECT_EQ(w.m->note, "Şantiye kuruldu; seçilen ekip ulaşınca inşaat yüzde 0–100 ilerler.");
    EXPECT_DOUBLE_EQ(w.context.resource("iron"), 960.0);
    EXPECT_EQ(w.context.saves, 1);
    EXPECT_EQ(w.replies, (std::vector<std::pair<std::string, std::string>>{{"worker", "accept"}}));
}

// With no crew named, the model settles on the first idle builder in list order and doesn't go on
// to the next when that one can't get there. The first world is refused although a free worker
// stands near the site. In the second, one builder is sent and the other keeps no target.
TEST(Orders, PlacementWithoutBuildersTakesOnlyTheFirstIdleBuilder) {
    OpenWorld w;
    w.deposit("iron_mine", {40, 40});
    w.wall_in({70, 70});
    w.person("worker", {70, 70});  // first in list order, and trapped
    const std::int64_t free_worker = w.person("worker", {45, 45});
    EXPECT_FALSE(w.m->place(w.context, "iron_mine", {40, 40}));
    EXPECT_EQ(get_int(w.p(free_worker), "target", -1), -1);
    EXPECT_TRUE(w.replies.empty());  // no builders chosen, no reply

    OpenWorld v;
    v.deposit("iron_mine", {40, 40});
    const std::int64_t first = v.person("worker", {45, 45});
    const std::int64_t second = v.person("worker", {46, 45});
    ASSERT_TRUE(v.m->place(v.context, "iron_mine", {40, 40}));
    EXPECT_NE(get_int(v.p(first), "target", -1), -1);
    EXPECT_EQ(get_int(v.p(second), "target", -1), -1);
}

TEST(Orders, PlacementRefusalsComeInOrderAndTakeNothing) {
    OpenWorld w;
    const std::int64_t worker = w.person("worker", {45, 45});
    // Unexplored cell.
    w.deposit("iron_mine", {40, 40});
    // Explored cells are stored row by row, 128 to a row, so (40, 40) is index 40 * 128 + 40 =
    // 5160.
    w.m->explored[40 * 128 + 40] = 0;
    EXPECT_FALSE(w.m->place(w.context, "iron_mine", {40, 40}, {worker}));
    EXPECT_EQ(w.m->note, "Önce bu araziyi keşfedin.");
    w.m->explored[40 * 128 + 40] = 1;
    // A mine off its deposit: the kind's placement hint.
    EXPECT_FALSE(w.m->place(w.context, "iron_mine", {30, 30}, {worker}));
    EXPECT_EQ(w.m->note, colony_model::placement_hint("iron_mine"));
    // Too poor: the shortage text, nothing taken.
    w.context.stock.set("iron", 5.0);
    EXPECT_FALSE(w.m->place(w.context, "iron_mine", {40, 40}, {worker}));
    EXPECT_NE(w.m->note.find("eksik"), std::string::npos);
    EXPECT_DOUBLE_EQ(w.context.resource("iron"), 5.0);
    // Iron is what runs short, but the other stock has to stay whole too: a price is taken in full
    // or not at all.
    EXPECT_DOUBLE_EQ(w.context.resource("stone"), 1000.0);
    // An unknown kind.
    EXPECT_FALSE(w.m->place(w.context, "castle", {40, 40}, {worker}));
    // Iron is still 5 here, yet the note is about the kind, so an unknown kind is refused before
    // the stock matters.
    EXPECT_EQ(w.m->note, "Geçersiz yapı türü.");
    EXPECT_EQ(w.context.saves, 0);
}

// The answer depends on who is sent, who owns the building and whether it is damaged. The same
// house is refused while whole and accepted once its hp is lowered.
TEST(Orders, AssignmentRulesInOrder) {
    OpenWorld w;
    Dict house = w.m->add_building("house", {30, 30});
    Dict enemy = w.m->add_building("iron_mine", {60, 30});
    enemy.set("owner", "enemy");
    const std::int64_t tech = w.person("technician", {33, 33});
    const std::int64_t worker = w.person("worker", {34, 33});
    const std::int64_t soldier = w.person("soldier", {57, 33});
    const std::int64_t villager = w.person("villager", {57, 34});
    const std::int64_t hid = get_int(house, "id", -1), eid = get_int(enemy, "id", -1);

    EXPECT_FALSE(w.m->assign(tech, hid));
    EXPECT_EQ(w.m->note, "Bu bina tamir gerektirmiyor.");
    // Written through the handle that add_building returned, so the model sees a damaged house and
    // the worker's order becomes a repair.
    house.set("hp", 120.0);
    EXPECT_TRUE(w.m->assign(worker, hid));
    EXPECT_EQ(get_string(w.p(worker), "job", ""), "repair");
    EXPECT_EQ(get_int(w.p(worker), "repair_id", -1), hid);
    EXPECT_EQ(w.m->note, "İşçi bina onarımına gidiyor. Üç işçi bir teknisyen hızında çalışır.");

    // The same enemy mine gives two answers: the soldier gets an attack on the structure, while
    // the villager is refused because repair can't win the building back.
    EXPECT_TRUE(w.m->assign(soldier, eid));
    EXPECT_EQ(get_string(w.p(soldier), "job", ""), "attack_structure");
    EXPECT_EQ(get_int(w.p(soldier), "structure_target", -1), eid);
    EXPECT_FALSE(w.m->assign(villager, eid));
    EXPECT_EQ(w.m->note, "Bu bina düşmana geçti; onarımla geri alınamaz.");

    EXPECT_FALSE(w.m->assign(12345, hid));  // missing person: note untouched
    EXPECT_EQ(w.m->note, "Bu bina düşmana geçti; onarımla geri alınamaz.");
    // One reply for each of the four orders given to an existing person: technician, worker,
    // soldier and villager.
    EXPECT_EQ(w.replies.size(), 4U);  // nobody answers for a missing person
    EXPECT_EQ(w.replies.front(), (std::pair<std::string, std::string>{"technician", "reject"}));
}

TEST(Orders, GroupOrderSendsEveryoneToADifferentCellWithOneReply) {
    OpenWorld w;
    const std::int64_t a = w.person("worker", {20, 20});
    const std::int64_t b = w.person("soldier", {21, 20});
    const std::int64_t c = w.person("villager", {22, 20});
    EXPECT_EQ(w.m->order_group({a, b, c}, {50, 50}), 3);
    std::set<std::pair<double, double>> ends;
    for (std::int64_t id : {a, b, c}) {
        const Array path = get_array(w.p(id), "path");
        ASSERT_FALSE(path.empty());
        const Vec2 end = point_of_pair(path.back());
        // The larger of the two axis distances is at most 1, so each route ends in the 3 by 3
        // block around (50, 50). The set then shows that the three ends differ.
        EXPECT_LE(std::max(std::abs(end.x - 50), std::abs(end.y - 50)), 1.0);
        ends.insert({end.x, end.y});
        EXPECT_EQ(get_string(w.p(id), "job", ""), "move");
    }
    EXPECT_EQ(ends.size(), 3U);
    EXPECT_EQ(w.m->note, "3 personel seçilen noktaya ilerliyor.");
    // One answer stands for the whole group, in the role of the worker, who is named first.
    EXPECT_EQ(w.replies, (std::vector<std::pair<std::string, std::string>>{{"worker", "accept"}}));
}

TEST(Orders, GroupOrderRefusals) {
    OpenWorld w;
    const std::int64_t a = w.person("worker", {20, 20});
    // An empty selection has nobody to answer, so the note changes but no reply is sent.
    EXPECT_EQ(w.m->order_group({}, {50, 50}), 0);
    EXPECT_EQ(w.m->note, "Önce hareket ettirilecek personeli seçin.");
    EXPECT_TRUE(w.replies.empty());
    EXPECT_EQ(w.m->order_group({a}, {110, 110}), 0);  // the centre's cell is blocked
    EXPECT_EQ(w.m->note, "Bu noktaya yürünebilir yol yok.");
    EXPECT_EQ(w.replies, (std::vector<std::pair<std::string, std::string>>{{"worker", "reject"}}));
}

// One person aboard a ship must not use up the slots of the rest of the group.
TEST(Orders, GroupOrderSkipsPeopleWhoCannotWalk) {
    OpenWorld w;
    const std::int64_t aboard = w.person("pilot", {20, 20});
    w.p(aboard).set("aboard", true);
    const std::int64_t a = w.person("worker", {21, 20});
    // The pilot is listed first, and the count of 1 covers the worker alone.
    EXPECT_EQ(w.m->order_group({aboard, a}, {50, 50}), 1);
    EXPECT_FALSE(get_array(w.p(a), "path").empty());
}

// An order has to leave the caller's value of suppress_replies behind. Both values are tried: with
// true, three orders stay silent; with false, one group order gives one reply.
TEST(Orders, CallersSuppressionIsHonouredAndPutBack) {
    OpenWorld w;
    w.deposit("iron_mine", {40, 40});
    const std::int64_t a = w.person("worker", {45, 45});
    w.m->suppress_replies = true;
    w.m->order_group({a}, {50, 50});
    w.m->move_person(a, {52, 52});
    w.m->place(w.context, "iron_mine", {40, 40}, {a});
    EXPECT_TRUE(w.replies.empty());
    EXPECT_TRUE(w.m->suppress_replies);
    w.m->suppress_replies = false;
    w.m->order_group({a}, {60, 60});
    EXPECT_FALSE(w.m->suppress_replies);
    EXPECT_EQ(w.replies.size(), 1U);
}

TEST(Orders, TroopsSpreadAroundTheirTarget) {
    OpenWorld w;
    Dict raider{{"x", 60.0}, {"y", 60.0}, {"hp", 18.0}, {"kind", "native"}};
    // The uid is the number by which order_attack finds the raider in the attackers list.
    const std::int64_t uid = w.m->enemy_uid(raider);
    w.m->attackers.push_back(raider);
    const std::int64_t s1 = w.person("soldier", {50, 50});
    const std::int64_t s2 = w.person("robot", {51, 50});
    const std::int64_t civ = w.person("worker", {52, 50});
    EXPECT_TRUE(w.m->order_attack({s1, s2, civ}, uid));
    EXPECT_EQ(w.m->note, "Askerler seçilen düşmana saldırıyor.");
    const Vec2 e1 = point_of_pair(get_array(w.p(s1), "path").back());
    const Vec2 e2 = point_of_pair(get_array(w.p(s2), "path").back());
    // The two ends must be apart, or both troops would stand on one spot, yet each has to lie
    // within 4.5 cells of the raider.
    EXPECT_GT(distance(e1, e2), 0.45);
    EXPECT_LE(distance(e1, {60, 60}), 4.5);
    EXPECT_LE(distance(e2, {60, 60}), 4.5);
    EXPECT_EQ(get_int(w.p(s1), "target_enemy", -1), uid);
    // A worker in a mixed selection is passed over without failing the order. Sent alone, as
    // below, it makes the order fail with a note.
    EXPECT_EQ(get_string(w.p(civ), "job", ""), "idle");

    EXPECT_FALSE(w.m->order_attack({civ}, uid));
    EXPECT_EQ(w.m->note, "Düşmana saldırmak için lazerli asker seçin.");
    // The raider shares its data with the entry in attackers, so this kills the listed enemy. An
    // order against a dead target returns false and leaves the note alone, which the marker text
    // makes visible.
    raider.set("hp", 0.0);
    w.m->note = "kept";
    EXPECT_FALSE(w.m->order_attack({s1}, uid));
    EXPECT_EQ(w.m->note, "kept");
}

TEST(Orders, StandNearRefusesAnUnreachableTarget) {
    OpenWorld w;
    w.wall_in({70, 70});
    const std::int64_t a = w.person("worker", {20, 20});
    Dict p = w.p(a);
    // The ring of houses cuts off the ground around (70, 70), so no standing place within 1.6 of
    // it can be reached from outside. The open ground at (30, 30) passes with the same radius.
    EXPECT_FALSE(w.m->stand_near(p, {70.0, 70.0}, 1.6));
    EXPECT_TRUE(get_array(p, "path").empty());
    EXPECT_TRUE(w.m->stand_near(p, {30.0, 30.0}, 1.6));
}

TEST(Orders, StepDownBesidePadBeforeWalking) {
    OpenWorld w;
    w.m->add_building("launch_pad", {30, 30});
    const std::int64_t pilot = w.person("pilot", {20, 20});
    Dict p = w.p(pilot);
    // Writing x and y directly puts the pilot on the pad, about 0.22 from its centre, and the
    // ASSERT confirms that nobody can walk there.
    p.set("x", 30.2);
    p.set("y", 30.1);
    ASSERT_FALSE(w.m->walking->walkable(point_of(p)));
    EXPECT_TRUE(w.m->route(p, {40.0, 40.0}));
    EXPECT_TRUE(w.m->walking->walkable(point_of(p)));
    // route() itself moved the pilot, before any walking: from about 0.22 to 1.5 from the pad's
    // centre.
    EXPECT_NEAR(distance(point_of(p), {30.0, 30.0}), 1.5, 1e-9);
}

TEST(Orders, FreeCellNeverStandsAPersonInsideABuilding) {
    OpenWorld w;
    // Fill everything within seven cells of (20, 20) with people.
    for (int y = 13; y <= 27; ++y) {
        for (int x = 13; x <= 27; ++x) {
            w.m->people.push_back(
                Dict{{"id", 10000 + y * 100 + x}, {"x", double(x)}, {"y", double(y)}});
        }
    }
    const Cell c = w.m->free_cell({20, 20});
    EXPECT_FALSE(w.m->nav->blocked(c));
    EXPECT_TRUE(w.m->walking->walkable(to_point(c)));
    // The block fills rings 0 to 7, so the nearest free cell lies on ring 8, measured by the
    // larger axis distance.
    EXPECT_EQ(std::max(std::abs(c.x - 20), std::abs(c.y - 20)), 8);
}

TEST(Orders, ReroutingAfterTheMapChanged) {
    OpenWorld w;
    const std::int64_t s = w.person("soldier", {20, 20});
    ASSERT_TRUE(w.m->move_person(s, {40, 20}));
    // Set after move_person, so the soldier holds both a route and an attack job when the map
    // changes.
    w.p(s).set("job", "attack");
    // A wall around the destination: the route closes.
    w.wall_in({40, 20});
    // No tick ran in between: adding the houses is enough to drop a route whose end is now cut
    // off, and to leave the note.
    EXPECT_TRUE(get_array(w.p(s), "path").empty());
    EXPECT_EQ(w.m->note,
              "Hedefe ulaşılamıyor: güzergâh kapandı; birlik için yeni bir yol veya hedef seçin.");
}

}  // namespace
}  // namespace vortana
