/*
 * Runs the crew side of fleet operations against a throw-away campaign: seating and releasing
 * pilots, loading passengers, sending technicians, and the right-click command that picks between
 * them. Each test builds its own `Home`, edits the records of people and ships directly to reach a
 * state, calls into `fleet_ops`, and reads the outcome from those same records, from `note` and
 * from the reply events. An order gives a person a job and a path; `fleet_ops::tick` turns it into
 * boarding or repair once the path is empty and the person stands by the pad. The tests end a walk
 * through `arrive()` or by writing the path and position themselves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "support/finish_walks.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::finish_walks;
using test::test_clock;

using Ids = std::vector<std::int64_t>;

// A throw-away campaign whose home has its centre at (20, 20) and pad 2 at (22, 25) with the
// starting scout (ship 1) on it and pilot 20 seated in it; workers are 9 to 18.
struct Home {
    // Declared ahead of `c`, so it is built before the campaign and destroyed after it; the
    // callback that writes into it can never outlive it.
    std::vector<std::string> replies;
    campaign c{campaign::Options{81021, false, &test_clock()}};
    WorldRecord* home = nullptr;
    static constexpr Cell PAD{22, 25};

    // The order matters: the home world has to exist before `find(-1)` can return it, and
    // `normalize` completes its ships before a test reads them. The callback is connected last, so
    // events raised during the set-up are not recorded. It captures `this`, so a `Home` must stay
    // where it was built and must not be copied or moved.
    Home() {
        c.worlds->ensure_home(c);
        home = c.worlds->find(-1);
        fleet_ops::normalize(*home);
        m().unit_reply.connect(
            [this](const std::string&, const std::string& event) { replies.push_back(event); });
    }
    colony_model& m() { return c.colony(); }
    // Returns a handle onto the campaign's own record, not a copy: `h.ship(1).set(...)` changes
    // the ship itself, and a handle taken earlier shows what later calls wrote. `person` and
    // `pad_of` work the same way. A test that needs a detached record calls `duplicate()`.
    Dict ship(std::int64_t id) { return fleet_ops::find_ship(c, id); }
    Dict person(std::int64_t id) { return m().get_person(id); }
    std::int64_t add(std::string_view role, Vec2 at) {
        return get_int(m().add_person(role, at), "id", -1);
    }
    // A ship of that type on a pad of its own (the next site, (26, 24), for the first).
    Dict add_ship(std::int64_t id, std::string_view type) {
        // Only the bare minimum is written here; `normalize` fills in the rest, including the
        // `pad_id` that `pad_of` reads. A ship pushed without that call would have no pad to walk
        // to.
        home->ships.push_back(Dict{{"id", id}, {"type", type}, {"fuel", 5.0}, {"hold", Dict{}}});
        fleet_ops::normalize(*home);
        return ship(id);
    }
    Dict pad_of(const Dict& s) { return m().get_building(get_int(s, "pad_id", -1)); }
    void arrive() { finish_walks(m()); }
    // Hands over the recorded events and leaves the list empty, so the next check sees just what
    // happened since this call. A test that does not care about earlier events calls it and drops
    // the result.
    std::vector<std::string> take_replies() { return std::exchange(replies, {}); }
};

using Replies = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Pilots

TEST(FleetPilots, SurfaceLaunchReasonsInOrder) {
    // The checks run from an empty record to a missing pilot, a pilot not yet aboard, damage and
    // finally fuel. The first one that fails gives the text, and an empty string means the ship
    // may launch.
    Home h;
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, Dict{}),
              "Savunma için yüzeydeki bir gemiyi seçin.");
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, h.add_ship(5, "cargo")),
              "Gemi 5: pilot atanmadı. Önce bu gemiye pilot atayın.");

    Dict scout = h.ship(1);
    Dict pilot = h.person(20);
    EXPECT_TRUE(fleet_ops::pilot(h.c, scout).same(pilot));
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, scout), "");
    // Three faults are set at once, so the expected text proves which check comes first. Each
    // following step repairs one fault and uncovers the next.
    pilot.set("aboard", false);
    scout.set("hp", 0.0);
    scout.set("fuel", 0.0);
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, scout),
              "Pilot gemiye yürüyor; binmesini bekleyin.");
    pilot.set("aboard", true);
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, scout),
              "Gemi hasarlı; önce teknisyenle tamir edin.");
    scout.set("hp", 100.0);
    // The two values sit on either side of the limit: 1.9 is refused, while exactly 2.0 is enough,
    // so the comparison has to let equality through.
    scout.set("fuel", 1.9);
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, scout),
              "Gemi 1: mevcut yakıt 1.9; yüzey kalkışı için gereken 2.0. Yakıt ikmali yapın.");
    scout.set("fuel", 2.0);
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, scout), "");

    // Away on an envoy mission or assigned to another ship, the person is no pilot of this one.
    for (const char* change : {"diplomatic", "assigned_elsewhere", "not_a_pilot"}) {
        // A fresh home for every change, so one altered pilot record cannot hide the effect of the
        // next. The ship still names person 20 as its pilot in all three cases; it is the person's
        // own record that disqualifies them.
        Home w;
        Dict p = w.person(20);
        if (std::string(change) == "diplomatic") p.set("diplomatic", true);
        if (std::string(change) == "assigned_elsewhere") p.set("assigned_ship", 4);
        if (std::string(change) == "not_a_pilot") p.set("role", "worker");
        EXPECT_TRUE(fleet_ops::pilot(w.c, w.ship(1)).empty()) << change;
        EXPECT_EQ(fleet_ops::surface_launch_reason(w.c, w.ship(1)),
                  "Gemi 1: pilot atanmadı. Önce bu gemiye pilot atayın.")
            << change;
    }
}

// Covers the refusals in turn: no such ship, a person who cannot serve, no way to the pad, and no
// pad at all. The first and third also check for exactly one "reject" event.
TEST(FleetPilots, AssignPilotRefusalsInOrder) {
    Home h;
    colony_model& m = h.m();
    EXPECT_FALSE(fleet_ops::assign_pilot(h.c, 99, 20));
    EXPECT_EQ(m.note, "Görevlendirilecek gemi bulunamadı.");
    EXPECT_EQ(h.take_replies(), Replies{"reject"});

    const std::int64_t worker = 9;
    const std::int64_t dead = h.add("pilot", {24, 28});
    h.person(dead).set("hp", 0.0);
    const std::int64_t looting = h.add("pilot", {25, 28});
    h.person(looting).set("looting", true);
    const std::int64_t envoy = h.add("pilot", {26, 28});
    h.person(envoy).set("diplomatic", true);
    const std::int64_t no_hp = h.add("pilot", {27, 28});
    // A record without any `hp` key is refused like a dead pilot, so a missing value must not be
    // read as full health.
    h.person(no_hp).erase("hp");
    // The unknown id 999 shares the note of the unfit people; the caller cannot tell a missing
    // person from a busy one.
    for (const std::int64_t id : {worker, dead, looting, envoy, no_hp, std::int64_t{999}}) {
        EXPECT_FALSE(fleet_ops::assign_pilot(h.c, 1, id)) << id;
        EXPECT_EQ(m.note, "Bu pilot şu anda görevlendirilemiyor; başka görevde veya gemide.");
    }

    // A pilot inside the centre has nowhere to walk from; it stays as it was.
    const std::int64_t shut_in = h.add("pilot", {24, 29});
    Dict p = h.person(shut_in);
    // The position is overwritten after the pilot was added, since (20, 20) is the home's centre.
    // `aboard` is set as well, to show that a refused order does not take a pilot out of a seat:
    // the route has to be found before anything in the record changes.
    p.set("x", 20.0);
    p.set("y", 20.0);
    p.set("aboard", true);
    h.take_replies();
    EXPECT_FALSE(fleet_ops::assign_pilot(h.c, 1, shut_in));
    EXPECT_EQ(m.note, "Pilot gemiye ulaşamıyor; kalkış üssüne giden yol kapalı.");
    EXPECT_EQ(h.take_replies(), Replies{"reject"});
    EXPECT_TRUE(get_bool(p, "aboard", false));
    EXPECT_TRUE(point_of(p) == (Vec2{20.0, 20.0}));
    // The seat of ship 1 is untouched too: pilot 20 is not put out for a successor who cannot get
    // there.
    EXPECT_EQ(get_int(h.ship(1), "pilot", -1), 20);

    // A ship whose pad is gone and cannot be replaced.
    m.enemy_controlled = true;
    // Pad id 77 belongs to no building. The id is written after `add_ship`, because the
    // `normalize` in there would otherwise have a chance to deal with it.
    Dict lost = h.add_ship(5, "cargo");
    lost.set("pad_id", 77);
    EXPECT_FALSE(fleet_ops::assign_pilot(h.c, 5, h.add("pilot", {24, 30})));
    EXPECT_EQ(m.note, "Geminin kalkış üssü bulunamadı.");
}

// Follows a handover through to the launch permission. The seat changes hands at once, but the new
// pilot counts as aboard only when the path is empty and the position is close to the pad; the
// ticks below try each condition by itself.
TEST(FleetPilots, NewPilotTakesOverAndBoardsOnArrival) {
    Home h;
    colony_model& m = h.m();
    // Asked before the assignment, so that the old pilot who comes out there cannot influence the
    // answer.
    const Cell below = m.free_cell({Home::PAD.x, Home::PAD.y + 2});
    const std::int64_t fresh = h.add("pilot", {28, 28});
    ASSERT_TRUE(fleet_ops::assign_pilot(h.c, 1, fresh));
    EXPECT_EQ(m.note, "Pilot gemiye atandı; kalkıştan önce geminin yanına ulaşacak.");
    EXPECT_EQ(h.take_replies(), Replies{"accept"});
    EXPECT_EQ(get_int(h.ship(1), "pilot", -1), fresh);
    Dict p = h.person(fresh);
    EXPECT_EQ(get_int(p, "assigned_ship", -1), 1);
    EXPECT_EQ(get_string(p, "job", ""), "pilot");
    EXPECT_EQ(get_int(p, "target", 0), -1);
    // Kept for later: its last point is where the walk would have ended, and it stays available
    // here after the person's `path` is replaced by an empty one.
    const Array path = get_array(p, "path");
    ASSERT_FALSE(path.empty());
    EXPECT_LE(distance(point_of_pair(path.back()), to_point(Home::PAD)), 2.0);

    // The pilot who sat aboard comes out below the pad, idle and free.
    const Dict old = h.person(20);
    EXPECT_EQ(get_int(old, "assigned_ship", 0), -1);
    EXPECT_FALSE(get_bool(old, "aboard", true));
    EXPECT_EQ(get_string(old, "job", ""), "idle");
    EXPECT_TRUE(point_of(old) == to_point(below));
    EXPECT_TRUE(colony_model::is_idle(old));

    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, h.ship(1)),
              "Pilot gemiye yürüyor; binmesini bekleyin.");
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_FALSE(get_bool(p, "aboard", true));  // still walking
    const Vec2 end = point_of_pair(path.back());
    // Clears the path without moving the pilot, who still stands near (28, 28), over six cells
    // from the pad at (22, 25). An empty path alone must not count as having arrived.
    p.set("path", Array{});
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_FALSE(get_bool(p, "aboard", true));  // stopped short, far from the pad
    // Now both conditions hold, and the same step that refused twice takes the pilot aboard.
    p.set("x", end.x);
    p.set("y", end.y);
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_TRUE(get_bool(p, "aboard", false));
    EXPECT_EQ(fleet_ops::surface_launch_reason(h.c, h.ship(1)), "");

    // Moved to another ship, the pilot leaves the first one's seat.
    const Dict cargo = h.add_ship(5, "cargo");
    // The link is kept on both sides, `pilot` on the ship and `assigned_ship` on the person.
    // Moving the pilot must clear the old ship's side, or two ships would name the same person.
    ASSERT_TRUE(fleet_ops::assign_pilot(h.c, 5, fresh));
    EXPECT_EQ(get_int(h.ship(1), "pilot", 0), -1);
    EXPECT_EQ(get_int(cargo, "pilot", -1), fresh);
    EXPECT_FALSE(get_bool(p, "aboard", true));
    EXPECT_EQ(get_int(p, "assigned_ship", -1), 5);
}

// Covers choosing a pilot automatically: the ship is checked first, then whether its seat is
// taken, then the candidates. Those who are idle and alive are tried by their distance to the pad.
TEST(FleetPilots, AssignIdlePilot) {
    Home h;
    colony_model& m = h.m();
    EXPECT_FALSE(fleet_ops::assign_idle_pilot(h.c, 99));
    EXPECT_EQ(m.note, "Görevlendirilecek gemi bulunamadı.");
    h.take_replies();

    EXPECT_FALSE(fleet_ops::assign_idle_pilot(h.c, 1));
    EXPECT_EQ(m.note, "Bu gemiye zaten bir pilot atanmış.");
    // A seat already taken sets a note but raises no reply event, unlike the refusals that come
    // from `assign_pilot`.
    EXPECT_TRUE(h.take_replies().empty());

    const Dict cargo = h.add_ship(5, "cargo");
    const Vec2 pad = point_of(h.pad_of(cargo));
    EXPECT_FALSE(fleet_ops::assign_idle_pilot(h.c, 5));  // pilot 20 sits in the scout
    EXPECT_EQ(m.note,
              "BOŞTA PİLOT YOK. Koloni Merkezinde pilot yetiştirin veya başka bir geminin "
              "pilotunu indirin.");

    // Every candidate refused: the last refusal stands.
    Dict a = m.add_person("pilot", {30, 30});
    // Idle and alive, so a candidate, but standing in the centre with no route out. The note
    // therefore comes from the failed assignment and not from an empty list of candidates.
    a.set("x", 20.0);
    a.set("y", 20.0);
    EXPECT_FALSE(fleet_ops::assign_idle_pilot(h.c, 5));
    EXPECT_EQ(m.note, "Pilot gemiye ulaşamıyor; kalkış üssüne giden yol kapalı.");
    a.set("hp", 0.0);  // the dead are no candidates

    // The nearest idle pilot to the pad goes, whatever the list order.
    const std::int64_t far = h.add("pilot", pad + Vec2{8.0, 6.0});
    const std::int64_t busy = h.add("pilot", pad + Vec2{1.0, 3.0});
    h.person(busy).set("job", "work");
    const std::int64_t near = h.add("pilot", pad + Vec2{3.0, 3.0});
    ASSERT_TRUE(fleet_ops::assign_idle_pilot(h.c, 5));
    EXPECT_EQ(get_int(cargo, "pilot", -1), near);
    EXPECT_EQ(get_int(h.person(far), "assigned_ship", -1), -1);
    EXPECT_EQ(get_int(h.person(busy), "assigned_ship", -1), -1);
}

TEST(FleetPilots, ReleasePilot) {
    Home h;
    colony_model& m = h.m();
    // A marker text: finding it unchanged after a call proves that the call wrote no note. Other
    // tests here use it in the same way.
    m.note = "önceki";
    fleet_ops::release_pilot(h.c, 99);
    EXPECT_EQ(m.note, "önceki");

    const Cell below = m.free_cell({Home::PAD.x, Home::PAD.y + 2});
    fleet_ops::release_pilot(h.c, 1);
    EXPECT_EQ(m.note,
              "Pilot gemiden indirildi. İsterseniz seçip başka bir gemiye görevlendirebilirsiniz.");
    EXPECT_EQ(get_int(h.ship(1), "pilot", 0), -1);
    const Dict p = h.person(20);
    EXPECT_EQ(get_int(p, "assigned_ship", 0), -1);
    EXPECT_FALSE(get_bool(p, "aboard", true));
    EXPECT_EQ(get_string(p, "job", ""), "idle");
    EXPECT_TRUE(point_of(p) == to_point(below));

    m.note = "önceki";
    fleet_ops::release_pilot(h.c, 1);  // nobody left to release
    EXPECT_EQ(m.note, "önceki");
    // The starting scout without a pilot stays without one.
    fleet_ops::normalize(*h.home);
    // The value stays -1. `normalize` must tell a seat that was emptied on purpose from one that
    // was never filled, or a released pilot would be replaced on the next pass.
    EXPECT_EQ(get_int(h.ship(1), "pilot", 0), -1);
}

// ---------------------------------------------------------------------------------------------
// Passengers

TEST(FleetPassengers, BoardingSlotsAndWaiting) {
    Home h;
    colony_model& m = h.m();
    EXPECT_FALSE(fleet_ops::board(h.c, 99, {9}));
    EXPECT_EQ(m.note, "Binilecek gemi bulunamadı.");
    EXPECT_FALSE(fleet_ops::board(h.c, 1, {9}));
    EXPECT_EQ(m.note, "Bu gemi yolcu taşıyamaz.");
    h.take_replies();

    Dict cargo = h.add_ship(5, "cargo");
    // Makes ship 5 the active one, which is why boarding it also fills `planned_passengers` below.
    ASSERT_TRUE(h.c.worlds->select_ship(h.c, 5));
    const std::int64_t robot_a = h.add("robot", {30, 20});
    const std::int64_t robot_b = h.add("robot", {31, 20});
    Ids ids{9, 10, 11, 12, 13, 14, 15, 16, 17, robot_a, robot_b};
    // A robot takes two slots and anyone else one: nine workers and two robots make 9 + 2 × 2 =
    // 13. An id that belongs to nobody counts as one.
    EXPECT_EQ(fleet_ops::passenger_slots(h.c, ids), 13);
    EXPECT_EQ(fleet_ops::passenger_slots(h.c, {999}), 1);
    ASSERT_TRUE(fleet_ops::board(h.c, 5, ids));
    // The capacity is 10. The nine workers take nine slots, and the one left is too small for a
    // robot, so both robots wait. The order is accepted because somebody goes.
    EXPECT_EQ(m.note, "Biniş: 9 kişi gemiye ilerliyor • kapasite 9/10 • 2 kişi yerinde bekliyor.");
    EXPECT_EQ(h.take_replies(), Replies{"accept"});
    const Array passengers = get_array(cargo, "passengers");
    EXPECT_TRUE(passengers == (Array{9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_TRUE(h.c.planned_passengers == passengers);
    // Equal in content but not the same array: the plan is a copy, so a later change to one list
    // does not reach the other.
    EXPECT_FALSE(h.c.planned_passengers.same(passengers));
    const Vec2 pad = point_of(h.pad_of(cargo));
    for (std::int64_t id : {9, 17}) {
        const Dict p = h.person(id);
        EXPECT_EQ(get_string(p, "job", ""), "boarding");
        EXPECT_EQ(get_int(p, "board_ship", -1), 5);
        EXPECT_LE(distance(point_of_pair(get_array(p, "path").back()), pad), 2.0);
    }
    EXPECT_EQ(get_string(h.person(robot_a), "job", ""), "idle");

    // Already aboard, a pilot, aboard another ship, dead or away: each waits; a missing id and
    // the passengers already listed do not count.
    Dict other = h.person(18);
    other.set("aboard", true);
    other.set("board_ship", 8);
    const std::int64_t dead = h.add("worker", {30, 22});
    h.person(dead).set("hp", 0.0);
    const std::int64_t envoy = h.add("worker", {31, 22});
    h.person(envoy).set("diplomatic", true);
    EXPECT_FALSE(fleet_ops::board(h.c, 5, {9, 20, 18, dead, envoy, 999}));
    // Of the six ids, 9 is already listed and 999 does not exist, which leaves 20, 18, `dead` and
    // `envoy` as the four who wait. Nobody new sets off, so the order is rejected although the
    // ship still has a free slot.
    EXPECT_EQ(m.note, "Biniş: 0 kişi gemiye ilerliyor • kapasite 9/10 • 4 kişi yerinde bekliyor.");
    EXPECT_EQ(h.take_replies(), Replies{"reject"});

    // One slot left: a robot waits, a villager fits.
    ASSERT_TRUE(fleet_ops::board(h.c, 5, {robot_a, 3}));
    EXPECT_EQ(m.note, "Biniş: 1 kişi gemiye ilerliyor • kapasite 10/10 • 1 kişi yerinde bekliyor.");

    // Five robots fill a cargo ship exactly.
    Home r;
    r.add_ship(5, "cargo");
    Ids robots;
    // Six robots would need 12 slots; the first five use all 10 and the sixth waits.
    for (int i = 0; i < 6; ++i)
        robots.push_back(r.add("robot", {30.0 + i, 20.0}));
    ASSERT_TRUE(fleet_ops::board(r.c, 5, robots));
    EXPECT_EQ(r.m().note,
              "Biniş: 5 kişi gemiye ilerliyor • kapasite 10/10 • 1 kişi yerinde bekliyor.");
    EXPECT_TRUE(r.c.planned_passengers.empty());  // not the active ship
}

TEST(FleetPassengers, BoardOnArrivalAndLeaveBelowThePad) {
    Home h;
    colony_model& m = h.m();
    Dict cargo = h.add_ship(5, "cargo");
    ASSERT_TRUE(h.c.worlds->select_ship(h.c, 5));
    ASSERT_TRUE(fleet_ops::board(h.c, 5, {9, 10, 11}));
    // `get_array` returns the ship's own list, so this adds the unknown id to the real passengers.
    // Both the step and the unloading have to cope with it.
    get_array(cargo, "passengers").push_back(999);  // nobody: passed over

    h.arrive();
    // Written after `arrive()`, which would otherwise finish this walk as well. The person may
    // already be close to the pad; a path that is not empty is enough to hold back boarding.
    h.person(11).set("path", Array{Value(pair(30.0, 30.0))});  // still on its way
    fleet_ops::tick(*h.home, 0.1);
    for (std::int64_t id : {9, 10}) {
        const Dict p = h.person(id);
        EXPECT_TRUE(get_bool(p, "aboard", false));
        EXPECT_EQ(get_string(p, "job", ""), "passenger");
        EXPECT_EQ(get_int(p, "target", 0), -1);
    }
    EXPECT_FALSE(get_bool(h.person(11), "aboard", true));

    m.note = "önceki";
    fleet_ops::unload_passengers(h.c, 5);
    EXPECT_EQ(m.note, "önceki");
    EXPECT_TRUE(get_array(cargo, "passengers").empty());
    EXPECT_TRUE(h.c.planned_passengers.empty());
    const Vec2 below = point_of(h.pad_of(cargo)) + Vec2{0.0, 2.0};
    std::set<std::pair<double, double>> cells;
    // Person 11 never got aboard but is released with the others: unloading goes by the passenger
    // list, not by the `aboard` flag.
    for (std::int64_t id : {9, 10, 11}) {
        const Dict p = h.person(id);
        EXPECT_FALSE(get_bool(p, "aboard", true));
        EXPECT_EQ(get_string(p, "job", ""), "idle");
        EXPECT_EQ(get_int(p, "target", 0), -1);
        // The key is removed, not set to -1, so code may test for its presence.
        EXPECT_FALSE(has(p, "board_ship"));
        EXPECT_TRUE(get_array(p, "path").empty());
        EXPECT_LT(distance(point_of(p), below), 3.0);
        cells.emplace(get_float(p, "x", 0.0), get_float(p, "y", 0.0));
    }
    EXPECT_EQ(cells.size(), 3u);  // each on a free cell of its own
    // An unknown ship is ignored; the call just has to return.
    fleet_ops::unload_passengers(h.c, 99);
}

// ---------------------------------------------------------------------------------------------
// Repairs

TEST(FleetRepairs, TechniciansRepairTogetherUntilWhole) {
    Home h;
    colony_model& m = h.m();
    const std::int64_t t1 = h.add("technician", {26, 28});
    const std::int64_t t2 = h.add("technician", {27, 28});
    // The result is the number of technicians sent, so 0 is the refusal. The state of the ship is
    // judged before the people are.
    EXPECT_EQ(fleet_ops::repair_ship(h.c, 1, {t1}), 0);
    EXPECT_EQ(m.note, "Bu gemi tamir gerektirmiyor.");
    EXPECT_EQ(h.take_replies(), Replies{"reject"});

    Dict scout = h.ship(1);
    scout.set("hp", 50.0);
    m.note = "önceki";
    EXPECT_EQ(fleet_ops::repair_ship(h.c, 1, {9}), 0);  // no technician
    // With nobody suitable in the selection there is a "reject" event but no new note, unlike the
    // refusal for an undamaged ship.
    EXPECT_EQ(m.note, "önceki");
    EXPECT_EQ(h.take_replies(), Replies{"reject"});

    // The worker between the two technicians is skipped without spoiling the order, and the count
    // of 2 leaves him out.
    EXPECT_EQ(fleet_ops::repair_ship(h.c, 1, {t1, 9, t2}), 2);
    EXPECT_EQ(m.note, "Teknisyen gemi tamirine gidiyor.");
    EXPECT_EQ(h.take_replies(), Replies{"accept"});
    for (std::int64_t id : {t1, t2}) {
        const Dict p = h.person(id);
        EXPECT_EQ(get_string(p, "job", ""), "repair");
        EXPECT_EQ(get_string(p, "repair_type", ""), "ship");
        EXPECT_EQ(get_int(p, "repair_id", -1), 1);
    }
    fleet_ops::tick(*h.home, 1.0);
    EXPECT_DOUBLE_EQ(get_float(scout, "hp", 0.0), 50.0);  // still walking
    h.arrive();
    fleet_ops::tick(*h.home, 1.0);
    // Two technicians add 8 points in one second, which is 4 each; their work adds up.
    EXPECT_DOUBLE_EQ(get_float(scout, "hp", 0.0), 58.0);
    // Ten more seconds would bring 80 points and end at 138. The value stops at 100, and the same
    // step frees both technicians.
    fleet_ops::tick(*h.home, 10.0);
    EXPECT_DOUBLE_EQ(get_float(scout, "hp", 0.0), 100.0);
    for (std::int64_t id : {t1, t2}) {
        const Dict p = h.person(id);
        EXPECT_EQ(get_string(p, "job", ""), "idle");
        EXPECT_FALSE(has(p, "repair_type"));
    }

    // A ship that takes off on a sortie loses its technicians at the next step.
    scout.set("hp", 40.0);
    ASSERT_EQ(fleet_ops::repair_ship(h.c, 1, {t1}), 1);
    h.arrive();
    // The technician has arrived and would raise the 40 points in this step. The sortie has to be
    // noticed before any repair is applied, so the value stays exactly the same.
    scout.set("local_sortie", true);
    fleet_ops::tick(*h.home, 1.0);
    EXPECT_DOUBLE_EQ(get_float(scout, "hp", 0.0), 40.0);
    EXPECT_EQ(get_string(h.person(t1), "job", ""), "idle");
}

// One row for each single reason why a technician is not sent, with `none` as the control that
// proves the set-up itself would succeed. Every row starts from a new home and changes one thing.
TEST(FleetRepairs, AssignShipRepairRefusals) {
    enum class Change {
        none,
        not_technician,
        aboard,
        dead_technician,
        ship_dead,
        ship_whole,
        sortie,
        mission,
        pad_gone,
        pad_unfinished,
        pad_destroyed,
        walled_in,
    };
    const std::pair<Change, bool> rows[] = {
        {Change::none, true},           {Change::not_technician, false},
        {Change::aboard, false},        {Change::dead_technician, false},
        {Change::ship_dead, false},     {Change::ship_whole, false},
        {Change::sortie, false},        {Change::mission, false},
        {Change::pad_gone, false},      {Change::pad_unfinished, false},
        {Change::pad_destroyed, false}, {Change::walled_in, false},
    };
    for (const auto& [change, sent] : rows) {
        Home h;
        colony_model& m = h.m();
        Dict p = m.add_person("technician", {26, 28});
        // A detached copy, so the damage and the other changes never reach the ship in the
        // campaign. The call must judge the record it is handed: the control row is sent because
        // the copy has 50 points.
        Dict ship = h.ship(1).duplicate();
        ship.set("hp", 50.0);
        // This one is the real building, so the changes to its progress and health below are seen
        // when the ship's pad is looked up.
        Dict pad = h.pad_of(ship);
        switch (change) {
            case Change::none:
                break;
            case Change::not_technician:
                p.set("role", "worker");
                break;
            case Change::aboard:
                p.set("aboard", true);
                break;
            case Change::dead_technician:
                p.set("hp", 0.0);
                break;
            case Change::ship_dead:
                ship.set("hp", 0.0);
                break;
            case Change::ship_whole:
                ship.set("hp", 100.0);
                break;
            case Change::sortie:
                ship.set("local_sortie", true);
                break;
            case Change::mission:
                // The mission refers to the ship by its id, so the copy is matched as well, with
                // nothing changed in its own record.
                m.air.missions.push_back(Dict{{"ship", 1}});
                break;
            case Change::pad_gone:
                ship.set("pad_id", 77);
                break;
            case Change::pad_unfinished:
                pad.set("progress", 0.5);
                break;
            case Change::pad_destroyed:
                pad.set("hp", 0.0);
                break;
            case Change::walled_in:
                p.set("x", 20.0);
                p.set("y", 20.0);
                break;
        }
        m.note = "önceki";
        EXPECT_EQ(fleet_ops::assign_ship_repair(m, p, ship), sent) << static_cast<int>(change);
        EXPECT_EQ(get_string(p, "job", ""), sent ? "repair" : "idle") << static_cast<int>(change);
        // A refusal leaves the note alone. Callers such as `repair_ship` and
        // `assign_idle_technician` report in their own words.
        EXPECT_EQ(m.note, sent ? "Teknisyen gemi tamirine gidiyor." : "önceki");
    }
}

// Checks the ship first, then its damage, then who is free. Unlike `assign_idle_pilot`, which
// compares distances, this takes the first match in list order.
TEST(FleetRepairs, AssignIdleTechnician) {
    Home h;
    colony_model& m = h.m();
    EXPECT_FALSE(fleet_ops::assign_idle_technician(h.c, 99));
    EXPECT_EQ(m.note, "Gemi bulunamadı.");
    EXPECT_FALSE(fleet_ops::assign_idle_technician(h.c, 1));
    EXPECT_EQ(m.note, "Bu gemi hasar almamış.");
    h.ship(1).set("hp", 30.0);
    EXPECT_FALSE(fleet_ops::assign_idle_technician(h.c, 1));
    EXPECT_EQ(m.note, "BOŞTA TEKNİSYEN YOK.");

    // The first idle technician in the list goes, not the nearest.
    const std::int64_t busy = h.add("technician", {23, 27});
    h.person(busy).set("job", "work");
    // Standing at (34, 34), much farther from the pad at (22, 25) than the one added next at (24,
    // 28). `busy` comes even earlier in the list but already has a job.
    const std::int64_t first = h.add("technician", {34, 34});
    const std::int64_t nearer = h.add("technician", {24, 28});
    ASSERT_TRUE(fleet_ops::assign_idle_technician(h.c, 1));
    EXPECT_EQ(m.note, "Teknisyen gemi tamirine gidiyor.");
    EXPECT_EQ(get_string(h.person(first), "job", ""), "repair");
    EXPECT_EQ(get_string(h.person(nearer), "job", ""), "idle");
    EXPECT_EQ(get_string(h.person(busy), "job", ""), "work");
}

// A technician who has a repair job but neither a path nor a place by the ship gets a new route,
// at most once a second, so a blocked one does not cause a path search in every step. A change of
// pad skips the wait, and a failed search ends the job.
TEST(FleetRepairs, TechnicianKeptFromTheShipIsSentAgainAtMostOnceASecond) {
    Home h;
    colony_model& m = h.m();
    Dict scout = h.ship(1);
    scout.set("hp", 50.0);
    const std::int64_t t = h.add("technician", {30, 30});
    ASSERT_EQ(fleet_ops::repair_ship(h.c, 1, {t}), 1);
    Dict p = h.person(t);
    // Whatever stopped its walk, it stands away from the ship with nothing left to walk.
    const auto stop = [&] {
        p.set("path", Array{});
        m.note = "önceki";
    };
    int sends = 0;
    // The walk is stopped before every step, so a path found afterwards was given in that very
    // step. Ending at 2.5 s keeps the loop well clear of a fourth send at 3 s, where rounding of
    // the 0.1 steps could change the count.
    for (int i = 0; i < 25; ++i) {  // 2.5 s
        stop();
        fleet_ops::tick(*h.home, 0.1);
        if (!get_array(p, "path").empty()) ++sends;
        EXPECT_EQ(get_string(p, "job", ""), "repair");
    }
    EXPECT_EQ(sends, 3);  // at 0, after 1 s and after 2 s
    EXPECT_DOUBLE_EQ(get_float(scout, "hp", 0.0), 50.0);

    // Moved to another pad, the ship calls its technician at once.
    stop();
    fleet_ops::tick(*h.home, 0.1);
    stop();
    const Dict other = m.add_building("launch_pad", {26, 24});
    // Comes about half a second after the last send, so the one-second wait is still running. A
    // path in the next step can therefore come only from the change of pad.
    scout.set("pad_id", get_int(other, "id", -1));
    fleet_ops::tick(*h.home, 0.1);
    ASSERT_FALSE(get_array(p, "path").empty());
    EXPECT_LE(distance(point_of_pair(get_array(p, "path").back()), point_of(other)), 2.0);
    EXPECT_EQ(m.note, "Teknisyen gemi tamirine gidiyor.");

    // Without any way to the ship the repair ends.
    p.set("path", Array{});
    p.set("x", 20.0);
    p.set("y", 20.0);
    // Ends the wait by hand, so the next step searches for a route at once. Without this the
    // technician would just stand there and keep the job for this step.
    p.set("repair_retry", 0.0);
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_EQ(get_string(p, "job", ""), "idle");
    EXPECT_FALSE(has(p, "repair_type"));
}

// The step passes over people it found with no ship work while their rows stay as they were:
// a person given such work since, in place or as a new row at the same position, is seen.
TEST(FleetCrews, PeopleGivenShipWorkAfterAnIdleStepAreSeen) {
    Home h;
    // One cell beside the pad, close enough to board or repair without walking. Whether the two
    // people are served then depends on their jobs alone.
    const Vec2 at = to_point(Home::PAD) + Vec2{1.0, 0.0};
    Dict boarder = h.person(h.add("soldier", at));
    Dict fixer = h.person(h.add("technician", at));
    fleet_ops::tick(*h.home, 0.1);
    // The second step runs over rows that the first already found without ship work, so the edits
    // below hit people who are being passed over.
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_FALSE(get_bool(boarder, "aboard", false));

    // These edits go through the shared handles, so the rows keep their place in the list.
    // Remembering idle people by position alone would miss them.
    boarder.set("job", "boarding");
    fixer.set("job", "repair");
    fixer.set("repair_type", "ship");
    fixer.set("repair_id", 1);
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_TRUE(get_bool(boarder, "aboard", false));
    EXPECT_EQ(get_string(boarder, "job", ""), "passenger");
    // The scout is whole: the repair ends at once.
    EXPECT_FALSE(has(fixer, "repair_type"));
    EXPECT_EQ(get_string(fixer, "job", ""), "idle");

    // Another row in the place of one found idle.
    fleet_ops::tick(*h.home, 0.1);
    Array& people = h.m().people;
    const std::int64_t index = people.find(Value(fixer));
    ASSERT_GE(index, 0);
    Dict newcomer = fixer.duplicate();
    // The copy needs an id of its own, since `fixer` carries the old one. Taking it from the
    // world's counter keeps later additions unique.
    newcomer.set("id", h.m().next_id++);
    newcomer.set("job", "boarding");
    newcomer.set("path", Array{});
    people[static_cast<std::size_t>(index)] = Value(newcomer);
    fleet_ops::tick(*h.home, 0.1);
    EXPECT_TRUE(get_bool(newcomer, "aboard", false));
    // The old row is no longer in the list, so the step must not touch it.
    EXPECT_FALSE(get_bool(fixer, "aboard", false));
}

// ---------------------------------------------------------------------------------------------
// The right-click onto a ship

TEST(FleetCommand, RightClickDispatch) {
    {
        Home h;
        EXPECT_FALSE(fleet_ops::command(h.c, 1, {}));
        EXPECT_EQ(h.m().note, "Önce pilot, yolcu veya teknisyen seçin; sonra gemiye sağ tıklayın.");
    }
    {  // Two pilots: the last is assigned; the first stays as it was.
        Home h;
        const std::int64_t a = h.add("pilot", {28, 28});
        const std::int64_t b = h.add("pilot", {29, 28});
        // The note and the idle state of the first pilot show that the command does not try them
        // in turn: one is chosen, and nobody else gets an order.
        ASSERT_TRUE(fleet_ops::command(h.c, 1, {a, b}));
        EXPECT_EQ(get_int(h.ship(1), "pilot", -1), b);
        EXPECT_EQ(get_string(h.person(a), "job", ""), "idle");
        EXPECT_TRUE(get_array(h.person(a), "path").empty());
    }
    {  // A pilot with passengers onto a cargo ship: pilot first, then the others board.
        Home h;
        h.add_ship(5, "cargo");
        const std::int64_t pilot = h.add("pilot", {28, 28});
        // The pilot stands between the passengers in the selection, so the order of the ids does
        // not decide who does what. The note left at the end is the one from boarding, which runs
        // after the assignment.
        ASSERT_TRUE(fleet_ops::command(h.c, 5, {9, pilot, 10}));
        EXPECT_EQ(get_int(h.ship(5), "pilot", -1), pilot);
        EXPECT_EQ(h.m().note,
                  "Biniş: 2 kişi gemiye ilerliyor • kapasite 2/10 • 0 kişi yerinde bekliyor.");
        // Onto a scout the others are left alone.
        const std::int64_t second = h.add("pilot", {29, 28});
        ASSERT_TRUE(fleet_ops::command(h.c, 1, {11, second}));
        EXPECT_EQ(get_string(h.person(11), "job", ""), "idle");
        EXPECT_EQ(h.m().note, "Pilot gemiye atandı; kalkıştan önce geminin yanına ulaşacak.");
        // A refused pilot ends the command.
        h.person(second).set("looting", true);
        EXPECT_FALSE(fleet_ops::command(h.c, 5, {12, second}));
        EXPECT_EQ(get_string(h.person(12), "job", ""), "idle");
    }
    // Describes what a technician does, depending on the ship and the company. Repair wins on a
    // damaged ship, except when a passenger is selected along with the technician for a cargo
    // ship; then both board. On an undamaged cargo ship the technician is a passenger too.
    struct Row {
        std::string_view type;
        bool damaged;
        bool with_worker;
        std::string_view job;  // of the technician afterwards
    };
    const Row rows[] = {
        {"scout", true, false, "repair"},    {"scout", true, true, "repair"},
        {"cargo", true, false, "repair"},    {"cargo", true, true, "boarding"},
        {"cargo", false, false, "boarding"},
    };
    for (const Row& row : rows) {
        Home h;
        Dict ship = row.type == "cargo" ? h.add_ship(5, "cargo") : h.ship(1);
        const std::int64_t id = get_int(ship, "id", -1);
        if (row.damaged) ship.set("hp", 20.0);
        const std::int64_t tech = h.add("technician", {28, 28});
        Ids ids{tech};
        if (row.with_worker) ids.push_back(9);
        EXPECT_TRUE(fleet_ops::command(h.c, id, ids)) << row.type << row.damaged << row.with_worker;
        EXPECT_EQ(get_string(h.person(tech), "job", ""), row.job)
            << row.type << row.damaged << row.with_worker;
    }
    {  // Neither pilot nor technician onto a warship or scout: no passengers there.
        Home h;
        EXPECT_FALSE(fleet_ops::command(h.c, 1, {9, 10}));
        EXPECT_EQ(h.m().note, "Bu gemi yolcu taşıyamaz.");
        // With a technician alone in the selection, an unknown ship ends in the repair refusal and
        // its note, not in one about a missing ship.
        EXPECT_FALSE(fleet_ops::command(h.c, 99, {h.add("technician", {28, 28})}));
        EXPECT_EQ(h.m().note, "Bu gemi tamir gerektirmiyor.");
    }
}

}  // namespace
}  // namespace vortana
