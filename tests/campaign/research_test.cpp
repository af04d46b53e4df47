/*
 * Checks technology research: prices and required levels, the wording and order of refusals, the
 * countdown of a running task, and what happens to it when its centre loses staff or is lost. Lab
 * gives a campaign with plenty of resources, and its helpers add technology centres with elites
 * already at work. A test starts a task with upgrade(), advances it with research_step() and reads
 * the queue entry, whose "remaining" and "center" fields carry the task's state between calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

struct Lab {
    std::unique_ptr<campaign> c =
        std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
    Lab() {
        c->worlds->ensure_home(*c);
        // Enough of the four priced resources that a refusal comes from a missing centre, staff or
        // level and not from the price.
        c->iron = c->uranium = c->water = c->oxygen = 1000.0;
    }
    colony_model& m() { return c->colony(); }
    // A finished technology centre with `elites` people at work beside it.
    Dict center(Cell at, std::int64_t level, int elites) {
        Dict b = m().add_building("tech_center", at, true, level);
        for (int i = 0; i < elites; ++i)
            add_elite(b, i);
        return b;
    }
    // Puts an elite into the state that counts as working: beside the centre, with it as target,
    // the job "work" and no path left to walk. Slot 0 stands 0.4 above the centre's row, slot 1
    // level with it. Leaving steps in the path would make the elite count as still on the way.
    Dict add_elite(const Dict& b, int slot) {
        Dict p = m().add_person("elite", {0, 0});
        const Vec2 at = point_of(b) + Vec2{1.2, -0.4 + 0.4 * slot};
        p.set("x", at.x);
        p.set("y", at.y);
        p.set("target", get_int(b, "id", -1));
        p.set("job", "work");
        p.set("path", Array{});
        return p;
    }
    std::int64_t id(const Dict& b) const { return get_int(b, "id", -1); }
};

TEST(Research, LevelsAndPrices) {
    Lab lab;
    EXPECT_TRUE(lab.c->cost("weapon") ==
                (Dict{{"iron", 60.0}, {"uranium", 7.0}, {"water", 5.0}, {"oxygen", 5.0}}));
    EXPECT_EQ(lab.c->research_required_level("reactor"), 2);
    lab.c->reactor = 3;
    // The required centre level follows the level already reached, so the reactor asks for more
    // once it stands at 3.
    EXPECT_EQ(lab.c->research_required_level("reactor"), 3);
    EXPECT_EQ(lab.c->research_required_level("teleportation"), 7);
    EXPECT_EQ(lab.c->research_required_level("weapon"), 1);
}

TEST(Research, WeaponResearchTakesItsTimeAndRaisesTheLevel) {
    Lab lab;
    const Dict b = lab.center({60, 60}, 1, 1);
    ASSERT_TRUE(lab.c->upgrade("weapon")) << lab.m().note;
    // The price of 60 iron is taken when the task starts, not when it ends.
    EXPECT_DOUBLE_EQ(lab.c->iron, 940.0);
    ASSERT_EQ(lab.c->research_queue.size(), 1U);
    const Dict task = lab.c->research_queue.at(0).as_dict();
    EXPECT_DOUBLE_EQ(get_float(task, "duration", 0), 120.0);
    EXPECT_EQ(get_int(task, "center", -2), lab.id(b));
    // After 119 of the 120 seconds the level must still be 1; the next step completes it.
    for (int i = 0; i < 119; ++i)
        lab.c->research_step(1.0);
    EXPECT_EQ(lab.c->weapon, 1);
    lab.c->research_step(1.0);
    EXPECT_EQ(lab.c->weapon, 2);
    EXPECT_TRUE(lab.c->research_queue.empty());
    EXPECT_EQ(lab.m().note, "Araştırma tamamlandı: Silah seviye 2");
}

TEST(Research, RefusalsInOrder) {
    Lab lab;
    EXPECT_EQ(lab.c->upgrade_reason("lasers"), "Geçersiz teknoloji.");
    EXPECT_EQ(lab.c->upgrade_reason("weapon"),
              "Bu araştırma için Teknoloji Merkezi seviye 1 gerekiyor. Mevcut seviye: 0.");
    // A centre needs as many working elites as its level, so level 2 with one elite is refused as
    // 1/2.
    const Dict b = lab.center({60, 60}, 2, 1);
    EXPECT_EQ(lab.c->upgrade_reason("weapon", lab.id(b)),
              "Teknoloji Merkezi seviye 2: 1/2 Elit İnsan çalışıyor. 1 Elit İnsan daha "
              "görevlendirin; eksik elit "
              "insanları tamamlayınız.");
    EXPECT_EQ(lab.c->upgrade_reason("weapon"), lab.c->research_staff_reason(1));
    lab.add_elite(b, 1);
    EXPECT_EQ(lab.c->upgrade_reason("weapon"), "");
    ASSERT_TRUE(lab.c->upgrade("weapon"));
    EXPECT_EQ(lab.c->upgrade_reason("weapon"),
              "Başlatılmış Silah geliştirmesinin tamamlanmasını bekleyin.");
    EXPECT_EQ(
        lab.c->upgrade_reason("armor", lab.id(b)),
        "Bu Teknoloji Merkezinde Silah araştırması sürüyor. Farklı bir Teknoloji Merkezi seçin.");
    EXPECT_EQ(lab.c->upgrade_reason("armor"),
              "Bu kolonide araştırma için boş bir Teknoloji Merkezi gerekiyor.");
    // A building that is no technology centre is refused, even when its id is passed explicitly.
    const Dict habitat = lab.m().building_at(round_to_cell(lab.m().home_position()));
    ASSERT_FALSE(habitat.empty());
    EXPECT_EQ(lab.c->upgrade_reason("armor", lab.id(habitat)),
              "Bu kolonide Teknoloji Merkezi seviye 1 gerekiyor.");
    // The first centre is busy with weapons, so armor needs this second, staffed one. It stays
    // free for the shortage check at the end.
    const Dict second = lab.center({80, 60}, 1, 1);
    EXPECT_EQ(lab.c->upgrade_reason("armor"), "");  // two technologies on two centres
    lab.c->teleportation = 1;
    EXPECT_EQ(lab.c->upgrade_reason("teleportation"), "Işınlanma zaten geliştirildi.");
    // With a free centre at hand the missing iron is what refuses; the failed upgrade must leave
    // the queue at its one task.
    lab.c->iron = 0.0;
    EXPECT_NE(lab.c->upgrade_reason("armor").find("eksik"), std::string::npos);
    EXPECT_FALSE(lab.c->upgrade("armor"));
    EXPECT_EQ(lab.c->research_queue.size(), 1U);
    (void)second;
}

TEST(Research, PausesWhileItsCenterIsShortOfStaff) {
    Lab lab;
    const Dict b = lab.center({60, 60}, 1, 1);
    ASSERT_TRUE(lab.c->upgrade("armor"));
    // The elite was the last person added, so it is at the back of the list. The dictionary is
    // shared with the model, and changes to its path count at once.
    Dict elite = lab.m().get_person(get_int(lab.m().people.back().as_dict(), "id", -1));
    elite.set("path", Array{Value(pair(70.0, 70.0))});  // walked off
    // The 50 seconds are lost, not saved up: remaining stays at 120, and after the elite is back
    // the same step brings it to 70.
    lab.c->research_step(50.0);
    EXPECT_DOUBLE_EQ(get_float(lab.c->research_queue.at(0).as_dict(), "remaining", 0), 120.0);
    elite.set("path", Array{});
    lab.c->research_step(50.0);
    EXPECT_DOUBLE_EQ(get_float(lab.c->research_queue.at(0).as_dict(), "remaining", 0), 70.0);
    (void)b;
}

// A centre that is destroyed or captured does not lock its technology for good: the task moves
// to another own centre of its world.
TEST(Research, TaskOfALostCenterMovesOn) {
    Lab lab;
    Dict first = lab.center({60, 60}, 1, 1);
    ASSERT_TRUE(lab.c->upgrade("engine"));
    Dict second = lab.center({80, 60}, 1, 1);
    first.set("owner", "enemy");
    // The question also acts: finding the old centre in enemy hands, it rewrites the task's
    // "center" to the second one.
    EXPECT_TRUE(lab.c->research_can_continue(lab.c->research_queue.at(0).as_dict()));
    EXPECT_EQ(get_int(lab.c->research_queue.at(0).as_dict(), "center", -1), lab.id(second));
    // Compares by identity, so exactly this building goes, whatever the others contain.
    std::erase_if(lab.m().buildings.items(),
                  [&](const Value& v) { return v.dict_ptr()->same(second); });
    EXPECT_FALSE(lab.c->research_can_continue(lab.c->research_queue.at(0).as_dict()));
    EXPECT_EQ(get_int(lab.c->research_queue.at(0).as_dict(), "center", 0),
              -1);  // waits for a new centre
    // The waiting task with center -1 is picked up by the next research_can_continue() call once a
    // staffed centre stands.
    const Dict third = lab.center({40, 80}, 1, 1);
    EXPECT_TRUE(lab.c->research_can_continue(lab.c->research_queue.at(0).as_dict()));
    EXPECT_EQ(get_int(lab.c->research_queue.at(0).as_dict(), "center", -1), lab.id(third));
}

TEST(Research, TasksOfOtherWorldsCountDownAndTellTheWorldInView) {
    Lab lab;
    lab.center({60, 60}, 1, 1);
    ASSERT_TRUE(lab.c->upgrade("weapon"));
    // The home world is written back before another comes into view, so its centre and staff are
    // on record when the task is stepped from world 2.
    lab.c->worlds->commit(*lab.c);
    lab.c->worlds->bind(*lab.c, 2);
    // One step longer than the 120 seconds completes the task, and the message goes to the colony
    // in view.
    lab.c->research_step(200.0);
    EXPECT_EQ(lab.c->weapon, 2);
    EXPECT_EQ(lab.c->colony().note, "Araştırma tamamlandı: Silah seviye 2");
}

}  // namespace
}  // namespace vortana
