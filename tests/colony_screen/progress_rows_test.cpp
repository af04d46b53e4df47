/*
 * Feeds research tasks and training orders straight into a campaign's queues and compares the
 * captions, bar values and visibility that two colony screen views make of them. A view reads the
 * queue through campaign_ref when it is refreshed, so a test sets that reference and the filters
 * first and refreshes after each change. The fixture holds the campaign, the Turkish locale and
 * the scene tree that the views hang in, and a second fixture adds the training view on top of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/research_progress.hpp"
#include "colony_screen/training_queue.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

class ProgressRows : public ::testing::Test {
  protected:
    void SetUp() override { c_->worlds->ensure_home(*c_); }

    std::int64_t center(colony_model& m, Cell at) {
        return get_int(m.add_building("tech_center", at, true, 1), "id", -1);
    }
    // The returned Dict shares its contents with the entry put in the queue: later tests erase or
    // set keys on it and expect the view to see the change. A planet of -99 leaves the key out,
    // which is not the same as -1, the home world.
    Dict task(std::string_view key, double remaining, std::int64_t planet, std::int64_t center) {
        Dict t{{"key", key},
               {"remaining", remaining},
               {"duration", 120.0},
               {"center", center},
               {"server_paused", false}};
        if (planet != -99) t.set("planet", planet);
        c_->research_queue.push_back(t);
        return t;
    }
    research_progress& add_research() {
        auto& view = tree_.root().emplace_child<research_progress>();
        return view;
    }
    static std::vector<std::string> captions(const research_progress& view) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < view.shown_rows(); ++i)
            out.push_back(view.rows()[i].label->text());
        return out;
    }
    std::string caption(std::string_view tech, int percent, int seconds) const {
        return format("ARAŞTIRILIYOR: %s • %d%% • %d sn kaldı", campaign::tech_name(tech), percent,
                      seconds);
    }

    // Members are built in this order and destroyed in reverse, so the locale is set before the
    // campaign exists and the tree goes first at the end.
    ScopedLocale turkish_{"tr"};
    std::shared_ptr<campaign> c_ =
        std::make_shared<campaign>(campaign::Options{5021, false, &test_clock()});
    SceneTree tree_;
};

TEST_F(ProgressRows, ResearchViewShowsOneRowPerTaskAndPrefixesTheWorld) {
    research_progress& view = add_research();
    view.campaign_ref = c_;
    view.refresh();
    EXPECT_FALSE(view.is_visible());  // nothing researched

    const std::int64_t home = center(c_->colony(), {60, 60});
    // 30.2 of 120 seconds left is 74.83 % done: the caption cuts this to 74 and rounds the seconds
    // up to 31, while the bar keeps the unrounded value.
    task("weapon", 30.2, -1, home);
    view.refresh();
    EXPECT_TRUE(view.is_visible());
    EXPECT_EQ(captions(view), std::vector<std::string>{caption("weapon", 74, 31)});
    EXPECT_DOUBLE_EQ(view.rows()[0].bar->value(), 100.0 * (1.0 - 30.2 / 120.0));

    colony_model& kora = *c_->worlds->ensure_world(*c_, 1).model;
    const std::int64_t far = center(kora, {40, 40});
    task("armor", 60.0, 1, far);
    view.refresh();
    // The first row gains its prefix only now, when a task on a second world stands beside it; its
    // own task has not changed.
    EXPECT_EQ(captions(view),
              (std::vector<std::string>{format("Mars #%d • %s", home, caption("weapon", 74, 31)),
                                        format("Kora #%d • %s", far, caption("armor", 50, 60))}));
}

TEST_F(ProgressRows, ResearchPercentIsClampedAndDurationHasItsDefault) {
    research_progress& view = add_research();
    view.campaign_ref = c_;
    const std::int64_t id = center(c_->colony(), {60, 60});
    view.center_id = id;  // one row each, no prefix
    struct Case {
        double remaining;
        bool has_duration;
        int percent, seconds;
    };
    c_->weapon = 2;  // 90 + 30 × 2 when the task has no duration
    // 500 of 120 seconds left would give a negative percentage and shows 0, with the seconds left
    // unclamped; -4 would pass 100 and shows 100 with 0 seconds. 75 of the default 150 gives 50.
    // With 0.4 left, 99.67 is cut to 99 and the seconds round up to 1, so an unfinished task never
    // reads as complete here.
    for (const Case k : {Case{500.0, true, 0, 500}, Case{-4.0, true, 100, 0},
                         Case{75.0, false, 50, 75}, Case{0.4, true, 99, 1}}) {
        c_->research_queue = Array{};
        Dict t = task("weapon", k.remaining, -99, id);
        if (!k.has_duration) t.erase("duration");
        view.refresh();
        EXPECT_EQ(captions(view), std::vector<std::string>{caption("weapon", k.percent, k.seconds)})
            << k.remaining;
    }
}

// The centre has no staff in all three cases, so a local check alone would report a pause each
// time. A stored false has to suppress the pause line, and only a missing key lets the local check
// decide.
TEST_F(ProgressRows, ServerPauseDecidesOverTheLocalCheck) {
    research_progress& view = add_research();
    view.campaign_ref = c_;
    const std::int64_t id = center(c_->colony(), {60, 60});  // nobody staffs it
    const std::string paused =
        "\n" + std::string("DURAKLATILDI: eksik elit insanları tamamlayınız.");
    struct Case {
        int server_paused;  // -1: absent
        bool shows_pause;
    };
    for (const Case k : {Case{0, false}, Case{1, true}, Case{-1, true}}) {
        c_->research_queue = Array{};
        Dict t = task("engine", 60.0, -1, id);
        if (k.server_paused < 0) {
            t.erase("server_paused");
        } else {
            t.set("server_paused", k.server_paused == 1);
        }
        view.refresh();
        ASSERT_EQ(view.shown_rows(), 1U);
        EXPECT_EQ(view.rows()[0].label->text().ends_with(paused), k.shows_pause) << k.server_paused;
    }
}

TEST_F(ProgressRows, ResearchRowsAreReusedAndHiddenNeverRemoved) {
    research_progress& view = add_research();
    view.campaign_ref = c_;
    const std::int64_t id = center(c_->colony(), {60, 60});
    for (const char* key : {"weapon", "armor", "engine"})
        task(key, 10.0, -1, id);
    view.refresh();
    ASSERT_EQ(view.rows().size(), 3U);
    // Kept to prove by address that the second row returns as the same label after being hidden,
    // not as a new one with equal text.
    const Label* second = view.rows()[1].label;
    const std::size_t children = view.child_count();

    c_->research_queue.resize(1);
    view.process(0.016);  // the view refreshes every frame
    EXPECT_EQ(view.rows().size(), 3U);
    EXPECT_EQ(view.shown_rows(), 1U);
    EXPECT_EQ(view.child_count(), children);
    EXPECT_FALSE(view.rows()[1].holder->is_visible());

    for (const char* key : {"armor", "engine"})
        task(key, 10.0, -1, id);
    view.process(0.016);
    EXPECT_EQ(view.rows()[1].label, second);
    EXPECT_EQ(view.shown_rows(), 3U);
}

TEST_F(ProgressRows, CenterViewShowsOnlyThatCentersTasksOnItsWorld) {
    research_progress& view = add_research();
    view.campaign_ref = c_;
    const std::int64_t a = center(c_->colony(), {60, 60});
    const std::int64_t b = center(c_->colony(), {70, 60});
    colony_model& kora = *c_->worlds->ensure_world(*c_, 1).model;
    const std::int64_t far = center(kora, {40, 40});
    task("weapon", 10.0, -1, a);
    task("armor", 10.0, -99, b);  // no planet: the world in view
    task("engine", 10.0, 1, far);

    struct Case {
        std::int64_t center, planet;
        const char* tech;
    };
    // Each filter must leave one row out of three, and 10 of 120 seconds left is 91.67 %, shown as
    // 91. Only the technology name tells the rows apart.
    for (const Case k : {Case{b, research_progress::WORLD_IN_VIEW, "armor"}, Case{a, -1, "weapon"},
                         Case{far, 1, "engine"}}) {
        view.center_id = k.center;
        view.planet_id = k.planet;
        view.refresh();
        EXPECT_EQ(captions(view), std::vector<std::string>{caption(k.tech, 91, 10)}) << k.tech;
    }
    view.center_id = far;
    view.planet_id = research_progress::WORLD_IN_VIEW;  // Kora's centre is not in view
    view.refresh();
    EXPECT_FALSE(view.is_visible());
}

class TrainingRows : public ProgressRows {
  protected:
    // Refreshes once before returning, so orders queued earlier show at once, while orders queued
    // later wait for another refresh() or enough process() time.
    training_queue& add_training() {
        auto& view = tree_.root().emplace_child<training_queue>();
        view.campaign_ref = c_;
        view.refresh();
        return view;
    }
    static Dict order(std::string_view role, double remaining) {
        return Dict{{"role", role}, {"remaining", remaining}, {"duration", 12.0}};
    }
};

TEST_F(TrainingRows, EmptyQueueHidesTheBar) {
    training_queue& view = add_training();
    EXPECT_EQ(view.title()->text(), "PERSONEL KUYRUĞU • BOŞ");
    EXPECT_FALSE(view.bar()->is_visible());
    EXPECT_EQ(view.waiting()->text(), "");
}

TEST_F(TrainingRows, HeadInTrainingAndWaitingRolesInOrderOfFirstAppearance) {
    colony_model& m = c_->colony();
    Array queue = m.queue_for();
    // The worker at the head has 3 of 12 seconds left, hence 75 %. The head is not counted as
    // waiting, so soldiers come first with 2 and the worker behind them counts 1. The percentage
    // ignores the queue speed, but the seconds shown are divided by it and rounded up.
    for (const Dict& o : {order("worker", 3.0), order("soldier", 12.0), order("soldier", 12.0),
                          order("worker", 12.0)}) {
        queue.push_back(o);
    }
    training_queue& view = add_training();
    const double speed = m.queue_speed(queue);
    ASSERT_GT(speed, 0.0);
    EXPECT_EQ(view.title()->text(),
              format("YETİŞTİRİLİYOR: %s • 75%% • %d sn kaldı", colony_model::role_name("worker"),
                     static_cast<std::int64_t>(std::ceil(3.0 / speed))));
    EXPECT_TRUE(view.bar()->is_visible());
    EXPECT_DOUBLE_EQ(view.bar()->value(), 75.0);
    EXPECT_EQ(view.waiting()->text(),
              format("2 %s sırada  •  1 %s sırada", colony_model::role_name("soldier"),
                     colony_model::role_name("worker")));

    // Only the head waiting: nobody behind it.
    queue.resize(1);
    view.refresh();
    EXPECT_EQ(view.waiting()->text(), "Bekleyen başka personel yok.");
}

TEST_F(TrainingRows, RefreshesTenTimesASecond) {
    training_queue& view = add_training();
    c_->colony().queue_for().push_back(order("worker", 6.0));
    // Half the interval must leave the old title standing although the queue has changed; the
    // second step reaches 0.1 seconds, refreshes and sets the clock back to zero.
    view.process(0.05);
    EXPECT_EQ(view.title()->text(), "PERSONEL KUYRUĞU • BOŞ");
    view.process(0.05);
    EXPECT_TRUE(view.title()->text().starts_with("YETİŞTİRİLİYOR: "));
    EXPECT_DOUBLE_EQ(view.clock, 0.0);
}

}  // namespace
}  // namespace vortana
