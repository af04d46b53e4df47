/*
 * Follows orders for new people from training_reason and train, through the queues, to
 * step_training, which puts the finished person on the map. Each centre has a queue under its
 * colony id and each village one under its number; the default queue, training, becomes the queue
 * of the first centre bound to it. Arrays and Dicts are handles, so a queue fetched early in a
 * test shows later changes. The tests cover limits, housing, the order of refusals, speed, rally
 * points, pauses and saving.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "fake_context.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resource_costs.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The refusal of a level 1 centre, whose limit is five orders. It is compared word for word, as
// are the other notes here.
constexpr char QUEUE_FULL_5[] = "Personel kuyruğu dolu: 5/5. Koloni Merkezi'ni yükseltin.";
constexpr char HOUSING_FULL[] =
    "Konut dolu. Yeni Koloni Merkezi kurun veya mevcut merkezi yükseltin.";

// The corner start colony: centre 1 at (8, 8), launch pad at (10, 13), 21 people, housing 24.
struct Colony {
    // The context is built from *m, so m must stay declared first.
    std::unique_ptr<colony_model> m = std::make_unique<colony_model>(test_clock());
    test::FakeContext context{*m, 1000.0};
    std::vector<std::pair<std::string, std::string>> replies;

    Colony() {
        m->setup(81021);
        // The callback keeps a pointer to this Colony, so the object must not be moved or copied
        // while its model can still send replies.
        m->unit_reply.connect([this](const std::string& role, const std::string& event) {
            replies.emplace_back(role, event);
        });
    }
    // Looked up again on each call, and the Dict shares its data with the model's row:
    // center().set(...) changes the building itself.
    Dict center() const { return m->building_at({8, 8}); }
    std::int64_t center_id() const { return get_int(center(), "id", -1); }
    // New people are added at the back, so after a step this is the one that came out last. The
    // list must not be empty.
    Dict last_person() const { return m->people.back().as_dict(); }
    std::size_t count(std::string_view role) const {
        std::size_t n = 0;
        for (const Value& v : m->people)
            n += get_string_view(v.as_dict(), "role", "") == role ? 1 : 0;
        return n;
    }
    Dict village(std::int64_t id) const { return m->natives.get_village(id); }
    void ally(std::int64_t id) { village(id).set("status", "joined"); }
};

// Gives the live list, not a copy. A test can hold on to it and watch orders run down or leave.
Array queue_under(const colony_model& m, const std::string& key) {
    return m.center_training.get(Key::runtime(key)).as_array();
}

TEST(Training, QueueLimitFollowsTheCenterLevel) {
    Colony c;
    c.m->people = Array{};  // housing is not what this test is about
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c.m->train(c.context, "worker")) << i;
    EXPECT_EQ(c.m->note, "İşçi yetiştiriliyor.");
    // A real copy this time; a plain handle would change along with the stock and hide a charge
    // made by the refused order.
    const Dict stock = c.context.stock.duplicate();

    EXPECT_EQ(c.m->training_reason(c.context, "worker"), QUEUE_FULL_5);
    EXPECT_FALSE(c.m->train(c.context, "worker", -1, c.center_id()));
    EXPECT_EQ(c.m->note, QUEUE_FULL_5);
    EXPECT_EQ(c.m->training.size(), 5U);
    EXPECT_TRUE(c.context.stock == stock);

    // The limit is five orders per centre level, so level 2 allows ten and the same queue takes
    // five more.
    c.center().set("level", 2);
    EXPECT_EQ(c.m->training_limit(), 10);
    EXPECT_EQ(c.m->training_limit(c.center_id()), 10);
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(c.m->train(c.context, "worker", -1, c.center_id())) << i;
    EXPECT_EQ(c.m->training_reason(c.context, "worker", -1, c.center_id()),
              "Personel kuyruğu dolu: 10/10. Koloni Merkezi'ni yükseltin.");

    // Native queues have the same limit, taken from the centre given.
    c.ally(1);
    c.center().set("level", 1);
    // The centre's own queue still holds ten orders, yet five natives are accepted: the village's
    // queue is counted separately.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c.m->train(c.context, "native", 1)) << i;
    EXPECT_EQ(c.m->training_reason(c.context, "native", 1), QUEUE_FULL_5);
}

TEST(Training, HousingCountsQueuedOrdersButNotRobots) {
    Colony c;
    // Robots need technology level 4; without it the order below would be refused for that reason.
    c.m->shared_technology = 4;
    ASSERT_EQ(c.m->capacity(), 24);
    ASSERT_EQ(c.m->housed_population(), 21);
    // The 21 people plus three orders reach the 24 places, so housing is already full while
    // everyone is still in training.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c.m->train(c.context, i == 1 ? "nurse" : "worker")) << i;
    EXPECT_EQ(c.m->queued_population(), 3);
    for (const char* role : {"villager", "worker", "elite", "pilot", "soldier", "nurse"}) {
        EXPECT_EQ(c.m->training_reason(c.context, role), HOUSING_FULL) << role;
    }
    EXPECT_TRUE(c.m->train(c.context, "robot"));
    EXPECT_EQ(c.m->queued_population(), 3);

    // Once they are out, the 24 people fill the housing just the same; the robot adds nothing.
    c.m->step_training(12.0 * 3 + 30.0);
    EXPECT_TRUE(c.m->training.empty());
    EXPECT_EQ(c.m->people.size(), 25U);
    EXPECT_EQ(c.m->housed_population(), 24);
    EXPECT_EQ(c.m->training_reason(c.context, "worker"), HOUSING_FULL);
    EXPECT_EQ(c.m->training_reason(c.context, "robot"), "");
}

TEST(Training, TwoElitesComeOutOneAfterTheOther) {
    Colony c;
    // At speed 1.0 the seconds given to step_training are the same as the seconds taken off an
    // order.
    ASSERT_DOUBLE_EQ(c.m->queue_speed(c.m->training), 1.0);
    EXPECT_TRUE(c.m->train(c.context, "elite"));
    EXPECT_TRUE(c.m->train(c.context, "elite"));
    // Paid when the order is given, not when the person is ready: each elite costs 30 food, 15
    // iron and 8 water.
    EXPECT_DOUBLE_EQ(c.context.resource("food"), 1000.0 - 60.0);
    EXPECT_DOUBLE_EQ(c.context.resource("iron"), 1000.0 - 30.0);
    EXPECT_DOUBLE_EQ(c.context.resource("water"), 1000.0 - 16.0);

    c.m->step_training(19.5);
    EXPECT_EQ(c.count("elite"), 1U);  // the start colony's own
    EXPECT_DOUBLE_EQ(c.m->training_percent(0), 100.0 * 19.5 / 20.0);

    // The rest of the budget goes on to the second order in the same step.
    c.m->step_training(5.5);
    EXPECT_EQ(c.count("elite"), 2U);
    ASSERT_EQ(c.m->training.size(), 1U);
    EXPECT_DOUBLE_EQ(get_float(c.m->training.at(0).as_dict(), "remaining", 0.0), 15.0);
    EXPECT_EQ(c.m->note, "Elit insan hazır; haritada seçip görev verin.");

    const Dict elite = c.last_person();
    EXPECT_EQ(get_string(elite, "role", ""), "elite");
    EXPECT_EQ(get_string(elite, "home_colony", ""), get_string(c.center(), "colony_id", "?"));
    // People come out near the point two cells below their centre's anchor at (8, 8), on a cell
    // that is not blocked.
    EXPECT_LT(distance(point_of(elite), {8.0, 10.0}), 3.0);
    EXPECT_FALSE(c.m->nav->blocked(cell_of(elite)));

    c.m->step_training(14.9);
    EXPECT_EQ(c.count("elite"), 2U);
    c.m->step_training(0.1);
    EXPECT_EQ(c.count("elite"), 3U);
    EXPECT_TRUE(c.m->training.empty());
}

TEST(Training, QueueOfALostCenterPausesWhileOthersGoOn) {
    Colony c;
    const Dict second = c.m->add_building("habitat", {70, 70});
    const std::int64_t first_id = c.center_id();
    const std::int64_t second_id = get_int(second, "id", -1);
    EXPECT_TRUE(c.m->train(c.context, "worker", -1, first_id));
    EXPECT_TRUE(c.m->train(c.context, "pilot", -1, second_id));
    const std::string first_key = get_string(c.center(), "colony_id", "");
    const std::string second_key = get_string(second, "colony_id", "");
    ASSERT_NE(first_key, second_key);
    EXPECT_EQ(queue_under(*c.m, first_key).size(), 1U);
    EXPECT_EQ(queue_under(*c.m, second_key).size(), 1U);
    EXPECT_EQ(get_string(queue_under(*c.m, second_key).at(0).as_dict(), "home_colony", ""),
              second_key);

    // The order stays in the lost centre's queue with its full 12 s, while the other centre
    // finishes its pilot in the same step.
    c.center().set("owner", "enemy");
    c.m->step_training(12.0);
    EXPECT_EQ(c.count("pilot"), 2U);
    EXPECT_LT(distance(point_of(c.last_person()), {70.0, 72.0}), 3.0);
    EXPECT_EQ(get_string(c.last_person(), "home_colony", ""), second_key);
    // Held for the rest of the test; it empties by itself once the queue runs again.
    const Array paused = queue_under(*c.m, first_key);
    ASSERT_EQ(paused.size(), 1U);
    EXPECT_DOUBLE_EQ(get_float(paused.at(0).as_dict(), "remaining", 0.0), 12.0);

    // Back in own hands but wrecked, still paused; standing again, it goes on.
    c.center().set("owner", "player");
    c.center().set("hp", 0.0);
    c.m->step_training(12.0);
    EXPECT_EQ(paused.size(), 1U);
    c.center().set("hp", 500.0);
    c.m->step_training(12.0);
    EXPECT_TRUE(paused.empty());
    EXPECT_EQ(get_string(c.last_person(), "role", ""), "worker");
}

TEST(Training, RefusalsComeInTheirOrderAndSetThePreview) {
    Colony c;
    // A second context on the same model with nothing in stock, so that a refusal for the price
    // can be set against earlier ones.
    test::FakeContext poor(*c.m, 0.0);
    const auto reason = [&](std::string_view role, std::int64_t village = -1) {
        return c.m->training_reason(c.context, role, village);
    };

    // Two reasons apply at once here, and the missing technology is named before the enemy's
    // control.
    c.m->enemy_controlled = true;
    EXPECT_EQ(reason("robot"), "Robot Asker için Teknoloji Merkezi seviye 4 gerekiyor.");
    EXPECT_FALSE(c.m->train(c.context, "robot"));
    // The price preview is set even though the order was refused, while the stock stays as it was.
    EXPECT_TRUE(c.context.preview == (Dict{{"iron", 80}, {"uranium", 15}, {"gold", 25}}));
    EXPECT_EQ(c.m->note, "Robot Asker için Teknoloji Merkezi seviye 4 gerekiyor.");
    EXPECT_DOUBLE_EQ(c.context.resource("iron"), 1000.0);
    c.m->shared_technology = 4;
    EXPECT_EQ(reason("robot"), "Bu koloni düşmanın elinde; burada üretim ve inşaat yapılamaz.");
    EXPECT_EQ(reason("native", 1), reason("robot"));
    c.m->enemy_controlled = false;

    EXPECT_EQ(reason("native", 1),
              "Yerli yetiştirmek için önce bu köyle uzlaşın veya köyü ele geçirin.");
    // A village that does not exist, or none at all, gets the same answer as one that is not yet
    // allied.
    EXPECT_EQ(reason("native", 99), reason("native", 1));
    EXPECT_EQ(reason("native"), reason("native", 1));
    c.ally(1);
    EXPECT_EQ(reason("native", 1), "");

    // The centre is wrecked: invalid roles are named first, natives need no centre.
    c.center().set("hp", 0.0);
    EXPECT_EQ(reason("wizard"), "Geçersiz personel türü.");
    EXPECT_EQ(reason("worker"),
              "Bu Koloni Merkezi kaybedildi. Üretim için başka bir sağlam Koloni Merkezi "
              "gerekiyor.");
    EXPECT_EQ(reason("native", 1), "");
    // The hp is back but the building is unfinished, which has a text of its own, different from
    // that of a lost centre.
    c.center().set("hp", 1988.0);
    c.center().set("progress", 0.5);
    EXPECT_EQ(reason("worker"), "Personel yetiştirmek için tamamlanmış Koloni Merkezi gerekiyor.");
    c.center().set("progress", 1.0);
    c.village(1).set("status", "neutral");  // its housing would count otherwise

    // A full queue is named before full housing, housing before the price.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c.m->train(c.context, "robot"));
    for (int i = 0; i < 3; ++i)
        c.m->add_person("villager", {12.0, 12.0});
    EXPECT_EQ(c.m->training_reason(poor, "worker"), QUEUE_FULL_5);
    // With the queue empty again, the next reason in line shows: housing. Robots skip that one, so
    // for them the price is named.
    c.m->training.clear();
    EXPECT_EQ(c.m->training_reason(poor, "worker"), HOUSING_FULL);
    EXPECT_EQ(c.m->training_reason(poor, "robot"),
              resource_costs::missing(poor, colony_model::train_cost("robot")));
    EXPECT_FALSE(c.m->train(poor, "robot"));
    EXPECT_EQ(c.m->note, resource_costs::missing(poor, colony_model::train_cost("robot")));
    // If missing() returned nothing, the comparison above would hold with two empty texts; this
    // rules that out.
    EXPECT_NE(c.m->note, "");
    EXPECT_TRUE(poor.preview == (Dict{{"iron", 80}, {"uranium", 15}, {"gold", 25}}));
    EXPECT_TRUE(c.m->training.empty());
}

TEST(Training, FinishedPeopleWalkToTheRallyPoint) {
    Colony c;
    EXPECT_TRUE(c.m->set_rally(c.center(), {20, 20}));
    EXPECT_EQ(c.m->note,
              "Toplanma noktası belirlendi. Yeni personel üretildikten sonra buraya yürüyecek.");
    EXPECT_TRUE(get_array(c.center(), "rally_point") == (Array{20, 20}));

    EXPECT_TRUE(c.m->train(c.context, "worker"));
    // 12 s is the whole training time of a worker, who sets off in the same step.
    c.m->step_training(12.0);
    EXPECT_EQ(c.m->note, "İşçi hazır; toplanma noktasına ilerliyor.");
    const Dict walker = c.last_person();
    EXPECT_EQ(get_string(walker, "job", ""), "move");
    // The path may take any way round, so only its last point is compared with the rally point.
    EXPECT_EQ(point_of_pair(get_array(walker, "path").back()), (Vec2{20.0, 20.0}));
    EXPECT_EQ(c.replies, (std::vector<std::pair<std::string, std::string>>{{"worker", "accept"}}));

    // A rally point that became unreachable: the person stays by the centre.
    c.center().set("rally_point", Array{10, 13});  // the launch pad's anchor
    c.m->suppress_replies = true;
    EXPECT_TRUE(c.m->train(c.context, "pilot"));
    c.m->step_training(12.0);
    EXPECT_EQ(
        c.m->note,
        "Personel hazır fakat toplanma noktasına ulaşamıyor: Bu noktaya yürünebilir yol yok.");
    const Dict stayer = c.last_person();
    EXPECT_EQ(get_string(stayer, "role", ""), "pilot");
    EXPECT_EQ(get_string(stayer, "job", ""), "idle");
    EXPECT_LT(distance(point_of(stayer), {8.0, 10.0}), 3.0);
    // Still just the worker's reply; the pilot added none.
    EXPECT_EQ(c.replies.size(), 1U);
}

TEST(Training, RallyPointMustBeWalkableAndReachable) {
    Colony c;
    // Twelve houses around (60, 60): their circles close the inside off.
    for (int d : {-3, -1, 1, 3}) {
        c.m->add_building("house", {60 + d, 57});
        c.m->add_building("house", {60 + d, 63});
    }
    for (int d : {-1, 1}) {
        c.m->add_building("house", {57, 60 + d});
        c.m->add_building("house", {63, 60 + d});
    }
    // The middle itself can be walked on, so the last case below is refused for the lack of a path
    // and not for a blocked cell.
    ASSERT_TRUE(c.m->walking->walkable({60.0, 60.0}));
    struct Case {
        Cell cell;
        const char* note;
    };
    // The first cell is the centre's own anchor and the next two lie beyond the map's edges; these
    // share one text, while the closed-off cell gets another.
    const Case cases[] = {
        {{8, 8}, "Toplanma noktası yürünebilir ve harita sınırları içinde olmalı."},
        {{-1, 20}, "Toplanma noktası yürünebilir ve harita sınırları içinde olmalı."},
        {{20, 128}, "Toplanma noktası yürünebilir ve harita sınırları içinde olmalı."},
        {{60, 60}, "Toplanma noktasına ulaşılabilir yol yok."},
    };
    for (const Case& k : cases) {
        // Cleared each time, so that a note left by the case before cannot pass for this one.
        c.m->note.clear();
        EXPECT_FALSE(c.m->set_rally(c.center(), k.cell)) << k.cell.x << "," << k.cell.y;
        EXPECT_EQ(c.m->note, k.note) << k.cell.x << "," << k.cell.y;
    }
    EXPECT_FALSE(has(c.center(), "rally_point"));
    c.m->note = "as before";
    // Without a building the call fails quietly and leaves the note alone.
    EXPECT_FALSE(c.m->set_rally(Dict{}, {20, 20}));
    EXPECT_EQ(c.m->note, "as before");
}

TEST(Training, NativesGrowTheVillageButNotItsHousing) {
    Colony c;
    c.ally(1);
    Dict village = c.village(1);
    ASSERT_EQ(get_int(village, "population", 0), 8);
    EXPECT_TRUE(c.m->set_rally(village, {26, 16}));

    // A native costs 9 food and 4 oxygen. The order counts towards the queued population at once,
    // but the village's own number grows only when the native comes out.
    EXPECT_TRUE(c.m->train(c.context, "native", 1));
    EXPECT_EQ(c.m->note, "Yerli yetiştiriliyor.");
    EXPECT_DOUBLE_EQ(c.context.resource("food"), 1000.0 - 9.0);
    EXPECT_DOUBLE_EQ(c.context.resource("oxygen"), 1000.0 - 4.0);
    EXPECT_EQ(get_int(village, "housing_capacity", -1), 8);
    EXPECT_EQ(c.m->queued_population(), 1);
    // Native queues are keyed by the village number written as text.
    const Array queue = c.m->native_training.get("1").as_array();
    ASSERT_EQ(queue.size(), 1U);
    const Dict order = queue.at(0).as_dict();
    EXPECT_EQ(get_int(order, "village", -1), 1);
    // The order belongs to a village, so its centre is -1, though it still carries the village's
    // home_colony.
    EXPECT_EQ(get_int(order, "center", 0), -1);
    EXPECT_EQ(get_string(order, "home_colony", ""), get_string(village, "home_colony", "?"));
    EXPECT_TRUE(c.m->training.empty());

    // Natives need no colony centre, only room: without one their queue still runs.
    c.center().set("progress", 0.5);
    // With the centre unfinished, the capacity left is the village's 8. The people are cleared so
    // that the 21 already there do not use it up.
    c.m->people = Array{};
    EXPECT_EQ(c.m->capacity(), 8);
    EXPECT_TRUE(c.m->train(c.context, "native", 1));
    c.m->step_training(12.0);
    EXPECT_EQ(get_int(village, "population", 0), 9);
    // The population goes past the 8 places to 9 and then 10, but the capacity stays put: trained
    // natives must not create room for further ones.
    EXPECT_EQ(get_int(village, "housing_capacity", -1), 8);
    ASSERT_EQ(c.m->people.size(), 1U);
    const Dict native = c.last_person();
    EXPECT_EQ(get_string(native, "role", ""), "native");
    EXPECT_EQ(get_int(native, "origin_village", -1), 1);
    EXPECT_EQ(c.m->note, "Yerli hazır; toplanma noktasına ilerliyor.");
    EXPECT_EQ(point_of_pair(get_array(native, "path").back()), (Vec2{26.0, 16.0}));

    c.m->step_training(12.0);
    EXPECT_EQ(get_int(village, "population", 0), 10);
    EXPECT_EQ(get_int(village, "housing_capacity", -1), 8);
    EXPECT_TRUE(queue.empty());
}

TEST(Training, QueueSpeedFollowsTheTechnologyOfTheOrdersColony) {
    Colony c;
    const Dict second = c.m->add_building("habitat", {70, 70});
    // Level 2 gives the first centre's queue a speed of 1.4. The second centre has no technology
    // building of its own and stays at 1.0.
    c.m->add_building("tech_center", {14, 4}, true, 2);  // homed at the first centre
    EXPECT_TRUE(c.m->train(c.context, "worker", -1, c.center_id()));
    EXPECT_TRUE(c.m->train(c.context, "worker", -1, get_int(second, "id", -1)));
    const Array near = queue_under(*c.m, get_string(c.center(), "colony_id", ""));
    const Array far = queue_under(*c.m, get_string(second, "colony_id", ""));
    EXPECT_DOUBLE_EQ(c.m->queue_speed(near), 1.4);
    EXPECT_DOUBLE_EQ(c.m->queue_speed(far), 1.0);
    // An empty queue has no order to tell its colony, so the general production speed is used. An
    // order without a home_colony gets 1.4 as well.
    EXPECT_DOUBLE_EQ(c.m->queue_speed(Array{}), c.m->production_speed());
    EXPECT_DOUBLE_EQ(c.m->queue_speed(Array{Dict{{"role", "worker"}}}), 1.4);

    // The near queue gets 10 * 1.4 = 14 s of work, enough for a worker's 12; the far one gets 10
    // and has 2 left.
    c.m->step_training(10.0);
    EXPECT_TRUE(near.empty());
    ASSERT_EQ(far.size(), 1U);
    EXPECT_DOUBLE_EQ(get_float(far.at(0).as_dict(), "remaining", 0.0), 2.0);
}

TEST(Training, PercentOfTheDefaultQueue) {
    colony_model m(test_clock());
    // The percentage is the part of the duration already done: 5 of 20 left is 75. A missing
    // duration comes from the role, 20 for an elite and 12 for a worker. Values outside the range
    // are held at 0 and 100, and an order without remaining counts as just begun.
    m.training = Array{
        Dict{{"role", "elite"}, {"remaining", 5.0}, {"duration", 20.0}},
        Dict{{"role", "elite"}, {"remaining", 5.0}},
        Dict{{"role", "worker"}, {"remaining", 3.0}},
        Dict{{"role", "worker"}, {"remaining", 30.0}, {"duration", 12.0}},
        Dict{{"role", "worker"}, {"remaining", -4.0}, {"duration", 12.0}},
        Dict{{"role", "worker"}},
    };
    const double expected[] = {75.0, 75.0, 75.0, 0.0, 100.0, 0.0};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_DOUBLE_EQ(m.training_percent(i), expected[i]) << i;
    // One past the last of the six orders: no error, just 0.
    EXPECT_DOUBLE_EQ(m.training_percent(6), 0.0);
}

// Reading a queue (the refusal reasons, the queue views) gives what queue_for would give and
// leaves the model as it was: no queue made, no centre bound, no colony id stamped.
TEST(Training, FindingAQueueMakesAndBindsNothing) {
    Colony c;
    c.ally(1);
    c.m->people = Array{};
    Dict second = c.m->add_building("habitat", {70, 70});
    second.set("progress", 1.0);
    const std::int64_t second_id = get_int(second, "id", -1);
    // Put in directly, since train() would bind the queue to a centre first.
    c.m->training.push_back(Dict{{"role", "worker"}, {"remaining", 4.0}});
    // Before any binding, whichever centre is asked for first adopts the default queue.
    const struct {
        const char* name;
        std::int64_t village;
        std::int64_t center;
        std::size_t unbound;  // the length queue_for answers first
        std::size_t bound;    // and after the first centre was bound
    } cases[] = {
        {"the first centre", -1, -1, 1, 1},
        {"the centre named", -1, c.center_id(), 1, 1},
        {"a village without a queue", 1, -1, 0, 0},
        {"a second centre", -1, second_id, 1, 0},
    };
    for (const auto& k : cases) {
        // The saved model is compared before and after, so a queue, binding or colony id made by a
        // mere read would show up.
        const std::string before = to_json(c.m->data());
        EXPECT_EQ(c.m->find_queue(k.village, k.center).size(), k.unbound) << k.name;
        EXPECT_EQ(c.m->training_reason(c.context, k.village >= 0 ? "native" : "worker", k.village,
                                       k.center),
                  "")
            << k.name;
        EXPECT_EQ(to_json(c.m->data()), before) << k.name;
    }
    // Once queue_for has made and bound them, both read the very same lists.
    for (const auto& k : cases) {
        const Array live = c.m->queue_for(k.village, k.center);
        EXPECT_EQ(live.size(), k.bound) << k.name;
        EXPECT_TRUE(c.m->find_queue(k.village, k.center).same(live)) << k.name;
    }
    // A full queue read without being made is refused like a made one.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(c.m->train(c.context, "worker"));
    EXPECT_EQ(c.m->training_reason(c.context, "worker"), QUEUE_FULL_5);
}

TEST(Training, DefaultQueueStaysTheBoundCentersQueue) {
    Colony c;
    ASSERT_TRUE(c.m->training_center.empty());
    // An order given before any centre was bound is adopted by the first binding.
    c.m->training.push_back(
        Dict{{"role", "worker"}, {"remaining", 4.0}, {"duration", 12.0}, {"center", -1}});
    // A handle to the list as it is before binding. Adoption must keep this very list, not move
    // its orders to a new one.
    const Array before = c.m->training;
    // Asking for the default queue is what binds it: it takes the first centre's colony id and
    // appears under that key in center_training.
    const Array bound = c.m->queue_for();
    const std::string key = get_string(c.center(), "colony_id", "");
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(c.m->training_center, key);
    EXPECT_TRUE(bound.same(before));
    EXPECT_TRUE(c.m->training.same(queue_under(*c.m, key)));
    EXPECT_TRUE(c.m->queue_for(-1, c.center_id()).same(c.m->training));

    EXPECT_TRUE(c.m->train(c.context, "pilot"));
    EXPECT_EQ(before.size(), 2U);
    // 4 s finish the worker and the last second goes to the pilot, who has 11 of 12 left, about
    // 8.3 percent.
    c.m->step_training(5.0);
    EXPECT_EQ(before.size(), 1U);
    EXPECT_DOUBLE_EQ(c.m->training_percent(0), 100.0 * 1.0 / 12.0);

    // A second centre gets its own queue; the default one stays bound to the first.
    const Dict second = c.m->add_building("habitat", {70, 70});
    EXPECT_TRUE(c.m->train(c.context, "worker", -1, get_int(second, "id", -1)));
    EXPECT_TRUE(c.m->training.same(before));
    EXPECT_EQ(c.m->center_training.size(), 2U);

    const JsonResult saved = parse_json(to_json(c.m->data()));
    ASSERT_TRUE(saved.ok()) << saved.error;
    colony_model back(test_clock());
    ASSERT_TRUE(back.restore(saved.value));
    EXPECT_EQ(back.training_center, key);
    // In the saved text the default queue and the one under the key cannot share a list, so
    // restore has to join them again. Otherwise an order added to one would be missing from the
    // other.
    EXPECT_TRUE(back.training.same(queue_under(back, key)));
    EXPECT_EQ(back.training.size(), 1U);
    test::FakeContext back_context(back, 1000.0);
    EXPECT_TRUE(back.train(back_context, "nurse"));
    EXPECT_TRUE(back.queue_for().same(back.training));
    EXPECT_EQ(queue_under(back, key).size(), 2U);
    // The restored pilot had 11 s left, so this step finishes exactly that order and leaves the
    // nurse waiting.
    back.step_training(11.0);
    EXPECT_EQ(back.training.size(), 1U);
    EXPECT_EQ(get_string(back.training.at(0).as_dict(), "role", ""), "nurse");
}

TEST(Training, DefaultQueueWaitsWithoutAnyCenter) {
    colony_model m(test_clock());
    // No villages and no setup: the model has neither a centre nor anyone else who could train
    // people.
    m.natives.villages = Array{};
    m.training.push_back(Dict{{"role", "worker"}, {"remaining", 12.0}, {"duration", 12.0}});
    // More than the 12 s the order needs, yet nothing is taken off and no centre is bound.
    m.step_training(30.0);
    EXPECT_TRUE(m.training_center.empty());
    EXPECT_EQ(m.training.size(), 1U);
    EXPECT_TRUE(m.people.empty());

    // The first centre finishes the order that was waiting for one.
    m.add_building("habitat", {40, 40});
    // Exactly the full training time, which is enough only if the earlier 30 s left the order
    // whole and the new centre adopts it at once.
    m.step_training(12.0);
    EXPECT_TRUE(m.training.empty());
    ASSERT_EQ(m.people.size(), 1U);
    EXPECT_LT(distance(point_of(m.people.at(0).as_dict()), {40.0, 42.0}), 3.0);
}

}  // namespace
}  // namespace vortana
