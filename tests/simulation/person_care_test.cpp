/*
 * Checks how carers are matched to patients, sent to them, rerouted and released. An order picks
 * the people who fit and gives them the care job, a care_target and a route; tick() then heals,
 * routes again or ends the care as time passes. The tests advance person_care::tick alone, so
 * nobody walks, and a test that needs a carer at a certain place writes the position itself.
 * Patients are held as Dict handles shared with the colony, so a change to hp, x or aboard is what
 * the next tick sees. The facing test works on bare Dicts without a world.
 */
#include "simulation/person_care.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_fixture.hpp"

namespace vortana {
namespace {

using test::OpenWorld;

// Creates the person first and sets hp afterwards. The handle returned is the colony's own person,
// so a test can move or board the patient later.
Dict wounded(OpenWorld& w, std::string_view role, Vec2 at, double hp) {
    Dict p = w.m->add_person(role, at);
    p.set("hp", hp);
    return p;
}

TEST(PersonCare, WhoFitsWhom) {
    struct Case {
        const char* name;
        const char* carer;
        const char* patient;
        const char* change;  // made to the carer unless it names the patient
        bool fits;
    };
    const Case cases[] = {
        {"nurse, soldier", "nurse", "soldier", "", true},
        {"nurse, native", "nurse", "native", "", true},
        {"nurse, nurse", "nurse", "nurse", "", true},
        {"nurse, robot", "nurse", "robot", "", false},
        {"technician, robot", "technician", "robot", "", true},
        {"technician, soldier", "technician", "soldier", "", false},
        {"carer aboard", "nurse", "soldier", "aboard", false},
        {"patient aboard", "nurse", "soldier", "patient aboard", false},
        {"dead carer", "nurse", "soldier", "dead", false},
        {"envoy", "nurse", "soldier", "diplomatic", false},
        {"looting", "nurse", "soldier", "looting", false},
    };
    // A new world for each case keeps the flags and people of one case out of the next.
    for (const Case& c : cases) {
        OpenWorld w;
        Dict carer = w.m->add_person(c.carer, {20, 20});
        Dict patient = w.m->add_person(c.patient, {22, 20});
        // Made a std::string because == on two const char pointers compares addresses, not text.
        const std::string change = c.change;
        if (change == "aboard" || change == "diplomatic" || change == "looting")
            carer.set(Key::runtime(change), true);
        if (change == "patient aboard") patient.set("aboard", true);
        if (change == "dead") carer.set("hp", 0.0);
        EXPECT_EQ(person_care::compatible(carer, patient), c.fits) << c.name;
    }
    OpenWorld w;
    const Dict nurse = w.m->add_person("nurse", {20, 20});
    // Two different nurses fit in the table above, so this refusal is about caring for oneself. An
    // empty Dict stands for nobody and is refused as well.
    EXPECT_FALSE(person_care::compatible(nurse, nurse));
    EXPECT_FALSE(person_care::compatible(nurse, Dict{}));
}

TEST(PersonCare, OrderRefusalsComeInOrder) {
    // Has to outlive cases, which keeps the pointer from fit.c_str().
    const std::string fit = "Robot için teknisyen, yaralı personel için hemşire görevlendirin.";
    struct Case {
        const char* name;
        const char* carer;
        double patient_hp;
        bool aboard;
        // False sends the order to id 999 instead of the patient's id, though the patient is still
        // created.
        bool exists;
        const char* note;
        // True where none of the chosen carers fits. The other refusals change the note and stay
        // silent.
        bool reject_reply;
    };
    const Case cases[] = {
        {"missing", "nurse", 50, false, false, "Tedavi edilecek kişi yüzeyde olmalı.", false},
        {"aboard", "nurse", 50, true, true, "Tedavi edilecek kişi yüzeyde olmalı.", false},
        {"dead", "nurse", 0, false, true, "Yaşamını yitiren personel tedavi edilemez.", false},
        {"nobody fits", "technician", 50, false, true, fit.c_str(), true},
        // The fit refusal comes before the full-health one.
        {"whole, nobody fits", "technician", 100, false, true, fit.c_str(), true},
        {"whole", "nurse", 100, false, true, "Bu kişi yaralı değil; enerji seviyesi tam.", false},
    };
    for (const Case& c : cases) {
        OpenWorld w;
        const std::int64_t carer = w.person(c.carer, {20, 20});
        Dict patient = wounded(w, "soldier", {24, 20}, c.patient_hp);
        patient.set("aboard", c.aboard);
        const std::int64_t id = c.exists ? get_int(patient, "id", -1) : 999;
        EXPECT_FALSE(person_care::order(*w.m, {carer}, id)) << c.name;
        EXPECT_EQ(w.m->note, c.note) << c.name;
        EXPECT_EQ(w.replies.size(), c.reject_reply ? 1u : 0u) << c.name;
        if (c.reject_reply) {
            EXPECT_EQ(w.replies[0].second, "reject") << c.name;
        }
        EXPECT_EQ(get_string(w.p(carer), "job", ""), "idle") << c.name;
    }
}

TEST(PersonCare, OnlyTheFittingCarerSetsOff) {
    OpenWorld w;
    const std::int64_t technician = w.person("technician", {20, 20});
    const std::int64_t nurse = w.person("nurse", {20, 22});
    // A leftover from an earlier repair. The temporary Dict shares the person's data, so the key
    // reaches the colony, and the care order has to remove it.
    Dict(w.p(nurse)).set("repair_type", "building");
    const Dict patient = wounded(w, "soldier", {25.4, 20.3}, 40);
    ASSERT_TRUE(person_care::order(*w.m, {technician, nurse}, get_int(patient, "id", -1)));
    EXPECT_EQ(w.m->note, "Personel yaralının yanına ilerliyor; bakım tamamlanınca boşa çıkacak.");
    ASSERT_EQ(w.replies.size(), 1u);
    // The reply comes from the nurse, who took the order, although the technician stands first in
    // the list.
    EXPECT_EQ(w.replies[0], (std::pair<std::string, std::string>{"nurse", "accept"}));
    const Dict n = w.p(nurse);
    EXPECT_EQ(get_string(n, "job", ""), "care");
    // The fallbacks differ, so two missing keys can't match. In the next check a missing target
    // would read 0 and fail, so the order has to leave -1 there.
    EXPECT_EQ(get_int(n, "care_target", -1), get_int(patient, "id", -2));
    EXPECT_EQ(get_int(n, "target", 0), -1);
    EXPECT_FALSE(has(n, "repair_type"));
    // Routed within 1.25 cells of the patient's rounded cell (25, 20).
    const Array path = get_array(n, "path");
    ASSERT_FALSE(path.empty());
    EXPECT_LE(distance(point_of_pair(path.back()), {25, 20}), 1.25);
    EXPECT_EQ(get_string(w.p(technician), "job", ""), "idle");
}

TEST(PersonCare, TwoNursesHealTenPerSecond) {
    OpenWorld w;
    Dict patient = wounded(w, "soldier", {30, 30}, 50);
    // The nurses are written into place one cell to each side of the patient, with job and target
    // set by hand, so healing starts without an order or a walk.
    for (Vec2 at : {Vec2{31, 30}, Vec2{29, 30}}) {
        Dict n = w.m->add_person("nurse", at);
        n.set("x", at.x);
        n.set("y", at.y);
        n.set("job", "care");
        n.set("care_target", get_int(patient, "id", -1));
    }
    // Ten ticks of 0.1 make one second, and two nurses at 5 hp per second each bring 50 to 60. The
    // check allows a tiny error because 0.1 has no exact binary form.
    for (int i = 0; i < 10; ++i)
        person_care::tick(*w.m, 0.1);
    EXPECT_NEAR(get_float(patient, "hp", 0), 60.0, 1e-9);
    EXPECT_TRUE(get_bool(patient, "under_care", false));
    // Healing stops at the maximum and care ends with it.
    for (int i = 0; i < 60; ++i)
        person_care::tick(*w.m, 0.1);
    // Six more seconds at 10 hp each would reach 120 without a limit. The maximum of 100 is
    // reached after about four of them.
    EXPECT_DOUBLE_EQ(get_float(patient, "hp", 0), 100.0);
    for (const Value& v : w.m->people) {
        const Dict p = v.as_dict();
        if (get_string_view(p, "role", "") == "nurse") {
            EXPECT_EQ(get_string(p, "job", ""), "idle");
            EXPECT_FALSE(has(p, "care_target"));
        }
    }
    // The fallback of true makes a missing key fail: the flag has to be set back to false, not
    // just removed.
    EXPECT_FALSE(get_bool(patient, "under_care", true));
}

TEST(PersonCare, CareEndsWhenThePatientBoards) {
    OpenWorld w;
    Dict patient = wounded(w, "soldier", {30, 30}, 50);
    const std::int64_t nurse = w.person("nurse", {24, 30});
    ASSERT_TRUE(person_care::order(*w.m, {nurse}, get_int(patient, "id", -1)));
    // The patient boards after the order went out. One short tick is enough to free the nurse and
    // drop the route, even though the nurse is still on the way.
    patient.set("aboard", true);
    person_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_string(w.p(nurse), "job", ""), "idle");
    EXPECT_TRUE(get_array(w.p(nurse), "path").empty());
}

TEST(PersonCare, StalledCarerIsRoutedAgainAtMostOncePerSecond) {
    OpenWorld w;
    Dict patient = wounded(w, "soldier", {40, 30}, 50);
    const std::int64_t nurse = w.person("nurse", {30, 30});
    ASSERT_TRUE(person_care::order(*w.m, {nurse}, get_int(patient, "id", -1)));
    Dict n = w.p(nurse);
    // Blocked: it never walks, so its path stays the one it got.
    const Array first = get_array(n, "path");
    // The loop runs 19 ticks, to about 1.9 s, which is just short of the two seconds after which a
    // carer that hasn't moved is routed again.
    double t = 0.0;
    while (t < 1.9) {
        person_care::tick(*w.m, 0.1);
        t += 0.1;
    }
    // same() asks for the very same array, so a new route counts as a change even if its points
    // equal the old ones.
    EXPECT_TRUE(get_array(n, "path").same(first));
    person_care::tick(*w.m, 0.2);  // 2 s without moving
    EXPECT_FALSE(get_array(n, "path").same(first));
    // A new route starts a pause of one second that has to pass before the next one.
    EXPECT_DOUBLE_EQ(get_float(n, "care_route_clock", 0), 1.0);

    // A patient that keeps running away: one new route a second, no more.
    int routes = 0;
    Array last = get_array(n, "path");
    for (int i = 0; i < 30; ++i) {
        // The patient jumps between x = 46 and x = 34 from tick to tick, so the nurse's route
        // keeps going out of date.
        patient.set("x", 40.0 + (i % 2 == 0 ? 6.0 : -6.0));
        person_care::tick(*w.m, 0.1);
        // The comma puts both steps under the if: last moves on with each change, so a route is
        // counted once.
        if (!get_array(n, "path").same(last)) ++routes, last = get_array(n, "path");
    }
    // Thirty ticks make 3 s, and the pause from the route above takes up the first second. New
    // routes fall near 1, 2 and 3 s, and rounding can push the third past the end.
    EXPECT_GE(routes, 2);
    EXPECT_LE(routes, 3);
}

TEST(PersonCare, UnreachablePatientReleasesTheCarer) {
    OpenWorld w;
    Dict patient = wounded(w, "soldier", {40, 30}, 50);
    const std::int64_t nurse = w.person("nurse", {30, 30});
    ASSERT_TRUE(person_care::order(*w.m, {nurse}, get_int(patient, "id", -1)));
    Dict n = w.p(nurse);
    // The order was given while a route still existed. Emptying the path makes the tick look for a
    // new one, and auto_service is set because the release is also expected to leave a retry
    // delay.
    n.set("auto_service", "nurse");
    n.set("path", Array{});
    // The carer now stands inside a house: no route starts there.
    const Dict house = w.building("house", {30, 34});
    n.set("x", get_float(house, "x", 0));
    n.set("y", get_float(house, "y", 0));
    person_care::tick(*w.m, 0.05);
    EXPECT_EQ(get_string(n, "job", ""), "idle");
    EXPECT_FALSE(has(n, "care_target"));
    EXPECT_EQ(w.m->note, "Yaralıya ulaşılabilir yol bulunamadı.");
    const std::string key = "person:" + std::to_string(get_int(patient, "id", -1));
    // The entry is keyed by patient, for example person:7 for id 7, and holds 2.0 right after the
    // release.
    EXPECT_DOUBLE_EQ(get_float(get_dict(n, "auto_service_retry"), Key::runtime(key), 0), 2.0);
}

TEST(PersonCare, FacingAtItsBoundaries) {
    struct Case {
        Vec2 d;
        // face follows the longer axis of d: 0 for +x, 1 for +y, 2 for -x, 3 for -y. face8 is the
        // screen angle in steps of 45 degrees, rounded and taken modulo 8. For d = (1, 0) the
        // screen direction is (1, 0.52), an angle of 27.5 degrees; 27.5 / 45 = 0.61 rounds to 1.
        int face, face8;
    };
    // The screen direction is (dx - dy, 0.52 (dx + dy)).
    const Case cases[] = {
        {{1, -1}, 3, 0},      // straight right on screen; |dx| = |dy| faces along y
        {{1, 1}, 1, 2},       // straight down
        {{-1, 1}, 1, 4},      // straight left: +180 degrees
        {{-1, -1}, 3, 6},     // straight up
        {{1, 0}, 0, 1},       // 27.5 degrees
        {{0, -1}, 3, 7},      // -27.5 degrees
        {{1, -0.12}, 0, 0},   // 22.2 degrees, just under the half step
        {{1, -0.10}, 0, 1},   // 23.1 degrees, just over it
        {{0.12, -1}, 3, 0},   // -22.2 degrees
        {{0.10, -1}, 3, 7},   // -23.1 degrees: -1 taken modulo 8
        {{-0.12, 1}, 1, 4},   // 157.8 degrees
        {{-0.10, 1}, 1, 3},   // 157.0 degrees
        {{-1, 0.12}, 2, 4},   // -157.8 degrees rounds away from zero to -4
        {{-1, 0.10}, 2, 5},   // -157.0 degrees: -3, that is 5
    };
    for (const Case& c : cases) {
        // Both start at -1, a value no case expects, so a face left unwritten shows up.
        Dict p{{"x", 10.0}, {"y", 10.0}, {"face", -1}, {"face8", -1}};
        person_care::face_target(p, Dict{{"x", 10.0 + c.d.x}, {"y", 10.0 + c.d.y}});
        EXPECT_EQ(get_int(p, "face", -9), c.face) << c.d.x << "," << c.d.y;
        EXPECT_EQ(get_int(p, "face8", -9), c.face8) << c.d.x << "," << c.d.y;
    }
    // An offset of 0.005 on each axis is too short to turn for. Its direction (1, 1) would give 1
    // and 2, as in the table, so keeping 3 and 5 shows that nothing was written.
    Dict p{{"x", 10.0}, {"y", 10.0}, {"face", 3}, {"face8", 5}};
    person_care::face_target(p, Dict{{"x", 10.005}, {"y", 10.005}});
    EXPECT_EQ(get_int(p, "face", -9), 3);
    EXPECT_EQ(get_int(p, "face8", -9), 5);
}

}  // namespace
}  // namespace vortana
