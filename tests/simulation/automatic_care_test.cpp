#include "simulation/automatic_care.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/nurse_dispatch.hpp"
#include "simulation/person_care.hpp"
#include "world_fixture.hpp"

namespace vortana {
namespace {

using test::OpenWorld;

const std::string DONE =
    "Otomatik görev tamamlandı; tedavi veya onarım bekleyen uygun hedef kalmadı.";

Dict standing(OpenWorld& w, std::string_view role, Vec2 at, double hp = -1.0) {
    Dict p = w.m->add_person(role, at);
    p.set("x", at.x);
    p.set("y", at.y);
    if (hp >= 0.0) p.set("hp", hp);
    return p;
}

std::int64_t id(const Dict& row) {
    return get_int(row, "id", -1);
}

void in_service(Dict& p, std::string_view role) {
    p.set("auto_service", role);
    p.set("auto_service_retry", Dict{});
    p.set("auto_service_wait", 0.0);
}

// A stand-in for the surface fleet's ship repair: it answers as told and records the calls.
struct ShipRepairs {
    static inline bool accept = true;
    static inline std::vector<std::int64_t> calls;
    static bool order(colony_model&, Dict& person, const Dict& ship) {
        calls.push_back(get_int(ship, "id", -1));
        if (!accept) return false;
        person.set("job", "repair");
        person.set("repair_type", "ship");
        person.set("repair_id", get_int(ship, "id", -1));
        return true;
    }
};

struct ShipWorld : OpenWorld {
    Dict pad, ship;
    ShipWorld() {
        pad = building("launch_pad", {40, 40});
        ship = Dict{{"id", 5}, {"type", "scout"}, {"hp", 40.0}, {"max_hp", 100.0},
                    {"pad_id", id(pad)}};
        m->service_ships = Array{ship};
        m->ship_repair = &ShipRepairs::order;
        ShipRepairs::accept = true;
        ShipRepairs::calls.clear();
    }
};

TEST(NurseDispatch, GreedyMatchingTakesTheNearestPairFirst) {
    OpenWorld w;
    Dict p = standing(w, "soldier", {30, 30}, 40);
    Dict q = standing(w, "soldier", {33, 30}, 40);
    Dict a = standing(w, "nurse", {31, 30});    // 1 from P, 2 from Q
    Dict b = standing(w, "nurse", {28.5, 30});  // 1.5 from P, 4.5 from Q
    in_service(a, "nurse");
    in_service(b, "nurse");
    nurse_dispatch::tick(*w.m, 0.0, true);
    EXPECT_EQ(get_int(a, "care_target", -1), id(p));
    EXPECT_EQ(get_int(b, "care_target", -1), id(q));
    EXPECT_EQ(get_string(a, "auto_service_state", ""), "working");
    EXPECT_TRUE(w.replies.empty());  // automatic orders say nothing

    // Caring nurses keep their patients while they walk or stand by them.
    const Array path = get_array(b, "path");
    nurse_dispatch::tick(*w.m, 0.0, true);
    EXPECT_EQ(get_int(b, "care_target", -1), id(q));
    EXPECT_TRUE(get_array(b, "path").same(path));
}

TEST(NurseDispatch, RunsAgainOnlyWhenSomethingChanges) {
    OpenWorld w;
    Dict p = standing(w, "soldier", {30, 30}, 40);
    Dict a = standing(w, "nurse", {31, 30});
    in_service(a, "nurse");
    nurse_dispatch::tick(*w.m, 0.0, true);
    ASSERT_EQ(get_string(a, "job", ""), "care");
    // Nothing changes and no nurse is idle: the clock only grows.
    for (int i = 0; i < 10; ++i)
        nurse_dispatch::tick(*w.m, 0.1);
    EXPECT_NEAR(w.m->nurse_dispatch_clock, 1.0, 1e-9);

    // An idle nurse while somebody is wounded: every half second.
    Dict c = standing(w, "nurse", {20, 20});
    in_service(c, "nurse");
    nurse_dispatch::tick(*w.m, 0.1);  // the signature changed: runs at once
    EXPECT_DOUBLE_EQ(w.m->nurse_dispatch_clock, 0.0);
    EXPECT_EQ(get_string(c, "auto_service_state", ""), "waiting");
    for (int i = 0; i < 4; ++i)
        nurse_dispatch::tick(*w.m, 0.1);
    EXPECT_NEAR(w.m->nurse_dispatch_clock, 0.4, 1e-9);
    nurse_dispatch::tick(*w.m, 0.1);
    EXPECT_DOUBLE_EQ(w.m->nurse_dispatch_clock, 0.0);

    // A new wounded person changes the signature.
    for (int i = 0; i < 2; ++i)
        nurse_dispatch::tick(*w.m, 0.1);
    standing(w, "worker", {21, 20}, 30);
    nurse_dispatch::tick(*w.m, 0.1);
    EXPECT_DOUBLE_EQ(w.m->nurse_dispatch_clock, 0.0);
    EXPECT_EQ(get_string(c, "job", ""), "care");
}

TEST(NurseDispatch, PatientsUnderAManualOrderAreLeftToTheirCarer) {
    OpenWorld w;
    Dict soldier = standing(w, "soldier", {30, 30}, 40);
    Dict manual = standing(w, "nurse", {35, 30});
    ASSERT_TRUE(person_care::order(*w.m, {id(manual)}, id(soldier)));
    Dict automatic = standing(w, "nurse", {31, 30});
    in_service(automatic, "nurse");
    nurse_dispatch::tick(*w.m, 0.0, true);
    EXPECT_EQ(get_string(automatic, "job", ""), "idle");
    EXPECT_EQ(get_string(automatic, "auto_service_state", ""), "waiting");
    EXPECT_EQ(get_int(manual, "care_target", -1), id(soldier));
    EXPECT_EQ(w.m->note, "Otomatik tedavi etkin; uygun yaralı ve açık yol bekleniyor.");
}

// The care passes pass over people they found needing nothing until the row changes.
TEST(AutomaticCare, CarePassesReadAChangedRowAgain) {
    // A nurse put on care by hand heals, and a flag set by hand is cleared.
    {
        OpenWorld w;
        Dict nurse = standing(w, "nurse", {40, 40});
        Dict patient = standing(w, "villager", {41, 40}, 50.0);
        w.m->tick(0.1);
        EXPECT_DOUBLE_EQ(get_float(patient, "hp", 0), 50.0);
        nurse.set("job", "care");
        nurse.set("care_target", id(patient));
        w.m->tick(0.1);
        EXPECT_DOUBLE_EQ(get_float(patient, "hp", 0), 50.0 + 0.5);
        Dict other = standing(w, "worker", {60, 60});
        w.m->tick(0.1);
        other.set("under_care", true);
        w.m->tick(0.1);
        EXPECT_FALSE(get_bool(other, "under_care", true));
    }
    // A nurse in service takes a person who is hurt after a step of nobody to treat.
    {
        OpenWorld w;
        Dict nurse = standing(w, "nurse", {40, 40});
        in_service(nurse, "nurse");
        Dict patient = standing(w, "villager", {43, 40});
        w.m->tick(0.1);
        EXPECT_NE(get_string(nurse, "job", ""), "care");
        patient.set("hp", 50.0);
        w.m->tick(0.1);
        EXPECT_EQ(get_string(nurse, "job", ""), "care");
        EXPECT_EQ(get_int(nurse, "care_target", -1), id(patient));
    }
    // A technician put in service after a step goes to the damaged building.
    {
        OpenWorld w;
        Dict house = w.building("house", {40, 40});
        house.set("hp", 100.0);
        Dict technician = standing(w, "technician", {44, 40});
        w.m->tick(0.1);
        EXPECT_EQ(get_string(technician, "job", ""), "idle");
        in_service(technician, "technician");
        w.m->tick(0.1);
        EXPECT_EQ(get_string(technician, "job", ""), "repair");
        EXPECT_EQ(get_int(technician, "repair_id", -1), id(house));
    }
}

TEST(AutomaticCare, EnableRefusesWhoCannotServe) {
    OpenWorld w;
    Dict dead = standing(w, "nurse", {20, 20}, 0);
    Dict aboard = standing(w, "nurse", {21, 20});
    aboard.set("aboard", true);
    Dict worker = standing(w, "worker", {22, 20});
    Dict no_hp = standing(w, "nurse", {23, 20});
    no_hp.erase("hp");
    EXPECT_FALSE(automatic_care::enable(*w.m, {id(dead), id(aboard), id(worker), id(no_hp)},
                                        "nurse"));
    EXPECT_EQ(w.m->note, "Yüzeyde uygun hemşire veya teknisyen seçin.");
    ASSERT_EQ(w.replies.size(), 1u);
    EXPECT_EQ(w.replies[0].second, "reject");
    EXPECT_FALSE(has(dead, "auto_service"));

    // A nurse with nobody to treat stands by and answers "select".
    Dict nurse = standing(w, "nurse", {24, 20});
    nurse.set("care_target", 77);
    EXPECT_TRUE(automatic_care::enable(*w.m, {id(nurse)}, "nurse"));
    EXPECT_EQ(get_string(nurse, "auto_service", ""), "nurse");
    EXPECT_FALSE(has(nurse, "care_target"));
    EXPECT_EQ(w.replies.back().second, "select");
    EXPECT_FALSE(colony_model::is_idle(nurse));
    // With a patient she goes at once and answers "accept".
    standing(w, "soldier", {28, 20}, 50);
    Dict second = standing(w, "nurse", {27, 21});
    EXPECT_TRUE(automatic_care::enable(*w.m, {id(second)}, "nurse"));
    EXPECT_EQ(w.replies.back().second, "accept");
}

TEST(AutomaticCare, TechnicianLeavesServiceWhenNothingIsLeft) {
    OpenWorld w;
    Dict tech = standing(w, "technician", {30, 30});
    tech.set("repair_type", "building");
    EXPECT_TRUE(automatic_care::enable(*w.m, {id(tech)}, "technician"));
    EXPECT_FALSE(has(tech, "auto_service"));
    EXPECT_EQ(w.m->note, DONE);
    EXPECT_EQ(w.replies.back().second, "accept");
    // Job and walk are left as they are by the cancel.
    Dict other = standing(w, "technician", {31, 30});
    other.set("job", "move");
    other.set("auto_service", "technician");
    automatic_care::cancel(other);
    EXPECT_EQ(get_string(other, "job", ""), "move");
    EXPECT_FALSE(has(other, "auto_service"));
}

TEST(AutomaticCare, DamagedCenterPreEmptsOtherWork) {
    OpenWorld w({60, 60});
    Dict mine = w.building("iron_mine", {30, 30});
    mine.set("hp", 100.0);
    Dict tech = standing(w, "technician", {32, 30});
    ASSERT_TRUE(automatic_care::enable(*w.m, {id(tech)}, "technician"));
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(mine));

    Dict near_center = w.building("habitat", {40, 30});
    Dict far_center = w.m->get_building(1);  // the fixture's centre at (60, 60)
    near_center.set("hp", 500.0);
    far_center.set("hp", 500.0);
    // Another technician already at the near centre does not keep this one away.
    Dict other = standing(w, "technician", {41, 32});
    other.set("job", "repair");
    other.set("repair_type", "building");
    other.set("repair_id", id(near_center));
    automatic_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_string(tech, "job", ""), "repair");
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(near_center));
    EXPECT_EQ(get_string(tech, "auto_service_state", ""), "working");
}

TEST(AutomaticCare, UnreachableCenterDoesNotStallTheOthers) {
    OpenWorld w({60, 60});
    Dict center = w.m->get_building(1);
    center.set("hp", 500.0);
    Dict house = w.building("house", {30, 30});
    house.set("hp", 100.0);
    Dict tech = standing(w, "technician", {32, 30});
    in_service(tech, "technician");
    // The centre just failed for this technician: it serves the house meanwhile.
    automatic_care::hold_off(tech, "building:" + std::to_string(id(center)));
    automatic_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(house));
    automatic_care::tick(*w.m, 1.0);
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(house));
    // The house is whole: the centre waits out its retry time, then comes first again.
    house.set("hp", 200.0);
    w.m->repair_step(0.0);
    ASSERT_EQ(get_string(tech, "job", ""), "idle");
    automatic_care::tick(*w.m, 1.0);
    EXPECT_EQ(get_string(tech, "auto_service_state", ""), "waiting");
    EXPECT_TRUE(has(tech, "auto_service"));
    automatic_care::tick(*w.m, 1.0);
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(center));
}

TEST(AutomaticCare, BuildingsComeBeforeShipsAndRobotsBeforeBuildings) {
    ShipWorld w;
    Dict tech = standing(w, "technician", {36, 40});
    ASSERT_TRUE(automatic_care::enable(*w.m, {id(tech)}, "technician"));
    EXPECT_EQ(get_string(tech, "repair_type", ""), "ship");
    EXPECT_EQ(ShipRepairs::calls, (std::vector<std::int64_t>{5}));

    // A damaged building takes the technician off the ship at once.
    Dict house = w.building("house", {30, 40});
    house.set("hp", 150.0);
    automatic_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_string(tech, "repair_type", ""), "building");
    EXPECT_EQ(get_int(tech, "repair_id", -1), id(house));

    // A damaged robot comes before the building for the next search.
    Dict robot = standing(w, "robot", {38, 44}, 120);
    Dict(tech).set("job", "idle");
    automatic_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_string(tech, "job", ""), "care");
    EXPECT_EQ(get_int(tech, "care_target", -1), id(robot));
}

TEST(AutomaticCare, FailedTargetsWaitTheirRetryTime) {
    ShipWorld w;
    ShipRepairs::accept = false;
    Dict tech = standing(w, "technician", {36, 40});
    ASSERT_TRUE(automatic_care::enable(*w.m, {id(tech)}, "technician"));
    EXPECT_EQ(get_string(tech, "auto_service_state", ""), "waiting");
    EXPECT_EQ(w.m->note, "Otomatik görev sürüyor; uygun hedef veya açık yol bekleniyor.");
    EXPECT_DOUBLE_EQ(get_float(tech, "auto_service_wait", 0), 0.5);
    // Skipped for 2 s while still counted: the technician stays in service.
    for (int i = 0; i < 19; ++i)
        automatic_care::tick(*w.m, 0.1);
    EXPECT_EQ(ShipRepairs::calls.size(), 1u);
    EXPECT_TRUE(has(tech, "auto_service"));
    // Tried again at the first search after its 2 s.
    for (int i = 0; i < 10; ++i)
        automatic_care::tick(*w.m, 0.1);
    EXPECT_EQ(ShipRepairs::calls.size(), 2u);

    // Ships on a sortie, flying a mission or without a finished pad are not damaged ships.
    Dict ship = w.ship;
    EXPECT_TRUE(automatic_care::damaged_ship(*w.m, ship));
    w.m->air.missions = Array{Dict{{"ship", 5}, {"phase", "hover"}}};
    EXPECT_FALSE(automatic_care::damaged_ship(*w.m, ship));
    w.m->air.missions = Array{};
    Dict(w.pad).set("progress", 0.5);
    EXPECT_FALSE(automatic_care::damaged_ship(*w.m, ship));
    Dict(w.pad).set("progress", 1.0);
    ship.set("local_sortie", true);
    EXPECT_FALSE(automatic_care::damaged_ship(*w.m, ship));
}

TEST(AutomaticCare, DamageTests) {
    struct Case {
        const char* name;
        Dict building;
        bool damaged;
    };
    const Case cases[] = {
        {"damaged", Dict{{"hp", 50.0}, {"max_hp", 200.0}, {"progress", 1.0}}, true},
        {"whole", Dict{{"hp", 200.0}, {"max_hp", 200.0}, {"progress", 1.0}}, false},
        {"destroyed", Dict{{"hp", 0.0}, {"max_hp", 200.0}, {"progress", 1.0}}, false},
        {"a site", Dict{{"hp", 50.0}, {"max_hp", 200.0}, {"progress", 0.5}}, false},
        {"enemy", Dict{{"hp", 50.0}, {"progress", 1.0}, {"owner", "enemy"}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automatic_care::damaged_building(c.building), c.damaged) << c.name;
}

}  // namespace
}  // namespace vortana
