// Cross-team proxies: what one team's model shows of another on a shared planet, and the
// damage done to those mirrors passed back to the real entities.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign/fleet_ops.hpp"
#include "online/online_fixture.hpp"

namespace vortana {
namespace {

using test::by_key;
using test::model;
using test::reach;

// Team 1 lives on Aster (planet 0); team 0, and in three-team matches team 2, reach it too.
class Proxies : public ::testing::Test {
  protected:
    void start(int humans) {
        test::set_up(match, humans, 0);
        for (std::int64_t t = 0; t < humans; ++t)
            if (t != 1) reach(match, t, 0);
        match.sync_proxies();
    }
    colony_model& aster(std::int64_t t) { return model(match, t, 0); }
    Dict real(std::string_view role) { return test::first_of(aster(1).people, "role", role); }
    static std::string key(std::int64_t id, const char* kind) {
        return online_match::identity_key(1, 0, id, kind);
    }
    // The step's hits: proxies change in the viewer's model between the references and the
    // transfer.
    void step(const std::function<void()>& hits) {
        match.record_damage_refs();
        hits();
        match.transfer_damage();
    }
    online_match match{test::test_clock()};
};

TEST_F(Proxies, PeopleOnFootShowAsPassiveAttackersUntilTheyBoard) {
    start(2);
    EXPECT_EQ(online_match::identity_key(2, -1, 14, "b"), "2:-1:b:14");
    const Dict soldier = real("soldier");
    const std::int64_t id = get_int(soldier, "id", -1);
    Dict proxy = online_match::enemy_copy(aster(0), key(id, "p"));
    ASSERT_FALSE(proxy.empty());
    EXPECT_TRUE(get_bool(proxy, "net_passive", false));
    EXPECT_EQ(get_string(proxy, "weapon", ""), "laser");
    EXPECT_FALSE(get_bool(proxy, "civilian", true));
    EXPECT_EQ(get_int(proxy, "owner_id", -1), 1);
    EXPECT_EQ(get_int(proxy, "origin", -9), 0);
    EXPECT_EQ(get_int(proxy, "net_source", -1), id);
    const Dict worker = online_match::enemy_copy(
        aster(0), key(get_int(real("worker"), "id", -1), "p"));
    EXPECT_EQ(get_string(worker, "weapon", ""), "none");
    EXPECT_TRUE(get_bool(worker, "civilian", false));
    // Refreshed in place with the same uid; gone once the soldier boards.
    const std::int64_t uid = get_int(proxy, "uid", -1);
    Dict moved = soldier;
    moved.set("x", 40.0);
    match.sync_proxies();
    proxy = online_match::enemy_copy(aster(0), key(id, "p"));
    EXPECT_EQ(get_int(proxy, "uid", -2), uid);
    EXPECT_DOUBLE_EQ(get_float(proxy, "x", 0.0), 40.0);
    moved.set("aboard", true);
    match.sync_proxies();
    EXPECT_TRUE(online_match::enemy_copy(aster(0), key(id, "p")).empty());
    // Team 1's own model holds no proxies of team 0, who has nothing on Aster.
    EXPECT_TRUE(by_key(aster(1).attackers, "0:0:p:1").empty());
}

TEST_F(Proxies, BuildingsAreCopiedUnderTheViewersIdsAndBlockItsGround) {
    start(2);
    const Dict center = test::first_of(aster(1).buildings, "kind", "habitat");
    const std::string k = key(get_int(center, "id", -1), "b");
    const Dict proxy = by_key(aster(0).buildings, k);
    ASSERT_FALSE(proxy.empty());
    EXPECT_EQ(get_string(proxy, "owner", ""), "enemy");
    EXPECT_EQ(get_string(proxy, "net_owner_name", ""), "P1");
    EXPECT_EQ(get_int(proxy, "net_team", -1), 1);
    EXPECT_LT(get_int(proxy, "id", 0), aster(0).next_id);
    EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), get_float(center, "hp", -1.0));
    EXPECT_TRUE(aster(0).nav->blocked(cell_of(center)));
    // A building that is no longer its owner's own leaves the other models.
    Dict taken = center;
    taken.set("owner", "enemy");
    match.sync_proxies();
    EXPECT_TRUE(by_key(aster(0).buildings, k).empty());
    EXPECT_FALSE(aster(0).nav->blocked(cell_of(center)));
}

// Every synchronisation leaves a proxy as a fresh copy would: whatever the source changed,
// in place or not, and whatever the viewer's model changed on the proxy.
TEST_F(Proxies, EachSyncBringsEveryChangeOfTheSourceAndUndoesTheViewers) {
    start(2);
    Dict source = test::first_of(aster(1).buildings, "kind", "habitat");
    source.set("queue", Array{Dict{{"role", "worker"}, {"left", 3.0}}});
    source.set("level", 2);
    match.sync_proxies();
    const std::string k = key(get_int(source, "id", -1), "b");
    const Dict proxy = by_key(aster(0).buildings, k);
    ASSERT_FALSE(proxy.empty());
    const std::int64_t id = get_int(proxy, "id", -1);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"hit points", [&] { source.set("hp", 123.5); },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 123.5); }},
        {"position",
         [&] {
             source.set("x", 31);
             source.set("y", 32);
         },
         [&] {
             EXPECT_EQ(get_int(proxy, "x", 0), 31);
             EXPECT_EQ(get_int(proxy, "y", 0), 32);
         }},
        {"a whole number that became the same real", [&] { source.set("level", 2.0); },
         [&] { EXPECT_TRUE(proxy.get("level").is_float()); }},
        {"a nested list changed in place",
         [&] { get_array(source, "queue").at(0).as_dict().set("left", 1.5); },
         [&] {
             const Array queue = get_array(proxy, "queue");
             EXPECT_EQ(queue, get_array(source, "queue"));
             EXPECT_FALSE(queue.same(get_array(source, "queue")));
         }},
        {"a new field", [&] { source.set("lake_age", 4.0); },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "lake_age", 0.0), 4.0); }},
        {"a field the source lost stays", [&] { source.erase("lake_age"); },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "lake_age", 0.0), 4.0); }},
        {"the viewer's own changes",
         [&] {
             Dict mine = proxy;
             mine.set("hp", 1.0);
             mine.set("owner", "player");
             get_array(mine, "queue").clear();
         },
         [&] {
             EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), get_float(source, "hp", -1.0));
             EXPECT_EQ(get_string(proxy, "owner", ""), "enemy");
             EXPECT_EQ(get_array(proxy, "queue"), get_array(source, "queue"));
         }},
        {"the source row replaced by another",
         [&] {
             Dict other = source.duplicate_deep();
             other.set("hp", 77.0);
             for (Value& v : aster(1).buildings)
                 if (v.as_dict().same(source)) v = other;
             source = other;
         },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 77.0); }},
        {"rows of the viewer's own put ahead of it",
         [&] {
             for (std::int64_t i = 0; i < 6; ++i)
                 aster(0).buildings.insert(0, Dict{{"id", 900 + i}, {"kind", "road"}});
             source.set("hp", 50.0);
         },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 50.0); }},
        {"rows ahead of it removed",
         [&] {
             std::erase_if(aster(0).buildings.items(), [](const Value& v) {
                 return get_int(v.as_dict(), "id", 0) >= 900;
             });
             source.set("hp", 60.0);
         },
         [&] { EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 60.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        match.sync_proxies();
        EXPECT_TRUE(by_key(aster(0).buildings, k).same(proxy));
        EXPECT_EQ(get_int(proxy, "id", -1), id);
        c.check();
    }
    // Gone from the owner's model, gone from the viewer's at the next synchronisation.
    std::erase_if(aster(1).buildings.items(),
                  [&source](const Value& v) { return v.as_dict().same(source); });
    match.sync_proxies();
    EXPECT_TRUE(by_key(aster(0).buildings, k).empty());

    // People likewise: a wound, the viewer's own change, then death.
    Dict soldier = real("soldier");
    const std::string pk = key(get_int(soldier, "id", -1), "p");
    soldier.set("hp", 42.0);
    online_match::enemy_copy(aster(0), pk).set("role", "worker");
    match.sync_proxies();
    const Dict person = online_match::enemy_copy(aster(0), pk);
    EXPECT_DOUBLE_EQ(get_float(person, "hp", 0.0), 42.0);
    EXPECT_EQ(get_string(person, "role", ""), "soldier");
    // Undone though the soldier has not changed since.
    Dict(person).set("x", -5.0);
    match.sync_proxies();
    EXPECT_DOUBLE_EQ(get_float(person, "x", 0.0), get_float(soldier, "x", 1.0));
    soldier.set("hp", 0.0);
    match.sync_proxies();
    EXPECT_TRUE(online_match::enemy_copy(aster(0), pk).empty());
}

// A source building changed in place since the last synchronisation is judged again: whether
// it is still its owner's own and under which id.
TEST_F(Proxies, ASourceBuildingChangedInPlaceIsMirroredAsItNowStands) {
    start(2);
    Dict source = test::first_of(aster(1).buildings, "kind", "habitat");
    const std::int64_t id = get_int(source, "id", -1);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::int64_t shown;  // the id the proxy is under, -1 for none
    };
    const std::vector<Case> cases = {
        {"no longer its owner's", [&] { source.set("owner", "enemy"); }, -1},
        {"its owner's again", [&] { source.set("owner", "player"); }, id},
        {"an owner field that is no text counts as its owner's",
         [&] { source.set("owner", 3); }, id},
        {"a new id", [&] { source.set("id", 7777); }, 7777},
        {"the old id back", [&] { source.set("id", id); }, id},
        // A row with a key of its own is a stale proxy: its owner's model drops it too.
        {"itself a proxy", [&] { source.set("net_key", "7:0:b:1"); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        match.sync_proxies();
        for (const std::int64_t shown : {id, std::int64_t{7777}})
            EXPECT_EQ(by_key(aster(0).buildings, key(shown, "b")).empty(), shown != c.shown);
    }
}

// A synchronisation lists each owner's mirrored buildings once for all viewers; a viewer
// whose own synchronisation moved its list (here: many new proxies) is listed again when a
// later viewer mirrors it.
TEST_F(Proxies, AModelWhoseListTheSynchronisationMovedIsMirroredFromItsNewList) {
    start(3);
    match.sync_proxies();
    Dict center = test::first_of(aster(1).buildings, "kind", "habitat");
    center.set("hp", 321.0);
    std::vector<Cell> sites;
    for (int y = 2; y < 60 && sites.size() < 40; y += 3)
        for (int x = 2; x < 60 && sites.size() < 40; x += 3)
            if (!aster(0).nav->blocked({x, y})) sites.push_back({x, y});
    ASSERT_EQ(sites.size(), 40u);
    for (const Cell& c : sites)
        aster(0).add_building("house", c, true);
    match.sync_proxies();
    std::size_t mirrored = 0, own = 0;
    for (const Value& v : aster(1).buildings) {
        const Dict& b = v.as_dict();
        if (has(b, "net_key")) continue;
        ++own;
        const Dict proxy = by_key(aster(2).buildings, key(get_int(b, "id", -1), "b"));
        mirrored += proxy.empty() ? 0 : 1;
        EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), get_float(b, "hp", -1.0));
    }
    EXPECT_EQ(mirrored, own);
    EXPECT_DOUBLE_EQ(get_float(by_key(aster(2).buildings, key(get_int(center, "id", -1), "b")),
                               "hp", 0.0),
                     321.0);
}

// A person's proxy shows the fields the person has, and the defaults of those it lacks.
TEST_F(Proxies, APersonsProxyShowsItsFieldsOrTheirDefaults) {
    start(2);
    struct Case {
        const char* what;
        const char* role;
        std::function<void(Dict&)> change;
        std::function<void(const Dict&)> check;  // nullptr: no proxy
    };
    const std::vector<Case> cases = {
        {"no hit points: a hundred", "worker", [](Dict& p) { p.erase("hp"); },
         [](const Dict& proxy) { EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 100.0); }},
        {"no top: a robot's two hundred", "robot",
         [](Dict& p) {
             p.erase("max_hp");
             p.set("hp", 150.0);
         },
         [](const Dict& proxy) { EXPECT_DOUBLE_EQ(get_float(proxy, "max_hp", 0.0), 200.0); }},
        {"no top: at least the hit points", "worker",
         [](Dict& p) {
             p.erase("max_hp");
             p.set("hp", 130.0);
         },
         [](const Dict& proxy) { EXPECT_DOUBLE_EQ(get_float(proxy, "max_hp", 0.0), 130.0); }},
        {"whole-number fields", "soldier",
         [](Dict& p) {
             p.set("x", 12);
             p.set("hp", 40);
         },
         [](const Dict& proxy) {
             EXPECT_DOUBLE_EQ(get_float(proxy, "x", 0.0), 12.0);
             EXPECT_DOUBLE_EQ(get_float(proxy, "hp", 0.0), 40.0);
             EXPECT_EQ(get_string(proxy, "weapon", ""), "laser");
         }},
        {"no position, no walk", "worker",
         [](Dict& p) {
             p.erase("y");
             p.erase("walk");
         },
         [](const Dict& proxy) {
             EXPECT_DOUBLE_EQ(get_float(proxy, "y", 1.0), 0.0);
             EXPECT_TRUE(proxy.get("walk").is_null());
         }},
        {"at work", "worker", [](Dict& p) { p.set("job", "work"); },
         [](const Dict& proxy) { EXPECT_TRUE(get_bool(proxy, "working", false)); }},
        {"a job that is no text", "worker", [](Dict& p) { p.set("job", 1); },
         [](const Dict& proxy) { EXPECT_FALSE(get_bool(proxy, "working", true)); }},
        {"a role that is no text", "worker", [](Dict& p) { p.set("role", 2); },
         [](const Dict& proxy) {
             EXPECT_EQ(get_string(proxy, "role", "?"), "");
             EXPECT_TRUE(get_bool(proxy, "civilian", false));
         }},
        {"aboard as a number", "worker", [](Dict& p) { p.set("aboard", 1); }, nullptr},
        {"dead", "soldier", [](Dict& p) { p.set("hp", 0.0); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dict person = aster(1).add_person(c.role, {20.0, 20.0});
        c.change(person);
        match.sync_proxies();
        const Dict proxy =
            online_match::enemy_copy(aster(0), key(get_int(person, "id", -1), "p"));
        if (!c.check) {
            EXPECT_TRUE(proxy.empty());
            continue;
        }
        ASSERT_FALSE(proxy.empty());
        c.check(proxy);
    }
}

// What the viewer's model does to its proxy rows between synchronisations is taken as it
// stands: a row given another building's key is that building's second row, and the first
// building gets a proxy anew; a row given a key that names nothing goes.
TEST_F(Proxies, AProxyRowRekeyedInTheViewersModelCountsUnderItsNewKey) {
    start(2);
    const Dict habitat = test::first_of(aster(1).buildings, "kind", "habitat");
    Dict other;
    for (const Value& v : aster(1).buildings)
        if (!v.as_dict().same(habitat)) other = v.as_dict();
    const std::string a = key(get_int(habitat, "id", -1), "b");
    const std::string b = key(get_int(other, "id", -1), "b");
    const auto rows_with = [&](const std::string& k) {
        std::size_t n = 0;
        for (const Value& v : aster(0).buildings)
            n += get_string_view(v.as_dict(), "net_key", "") == k ? 1 : 0;
        return n;
    };
    // A synchronisation that changes nothing, so that the next finds the rows as it left them.
    match.sync_proxies();
    Dict rekeyed = by_key(aster(0).buildings, a);
    rekeyed.set("net_key", b);
    match.sync_proxies();
    EXPECT_EQ(rows_with(a), 1u);
    EXPECT_EQ(rows_with(b), 2u);
    EXPECT_DOUBLE_EQ(get_float(by_key(aster(0).buildings, a), "hp", 0.0),
                     get_float(habitat, "hp", -1.0));
    rekeyed.set("net_key", "no key");
    match.sync_proxies();
    EXPECT_EQ(rows_with(b), 1u);
    EXPECT_EQ(rows_with("no key"), 0u);
    EXPECT_EQ(rows_with(a), 1u);
}

// A new mirrored building blocks its cell in every viewer's model, and the new paths there
// move the viewer's own people off it; the later viewers mirror them where they now stand.
TEST_F(Proxies, PeopleMovedByAViewersNewPathsShowWhereTheyNowStand) {
    start(4);
    const Cell site = fleet_ops::find_pad_site(aster(1));
    Dict walker = aster(2).add_person("worker", to_point(site));
    walker.set("x", static_cast<double>(site.x));
    walker.set("y", static_cast<double>(site.y));
    match.sync_proxies();
    aster(1).add_building("house", site, true);
    match.sync_proxies();
    ASSERT_NE(point_of(walker), to_point(site));
    const Dict proxy = online_match::enemy_copy(
        aster(3), online_match::identity_key(2, 0, get_int(walker, "id", -1), "p"));
    EXPECT_EQ(point_of(proxy), point_of(walker));
}

TEST_F(Proxies, HitsOnAPersonReachTheRealOneWithAnAttackWarning) {
    start(2);
    const Dict soldier = real("soldier");
    const double hp = get_float(soldier, "hp", 0.0);
    aster(1).attack_warning = 0.0;
    step([&] {
        Dict proxy = online_match::enemy_copy(aster(0), key(get_int(soldier, "id", -1), "p"));
        proxy.set("hp", get_float(proxy, "hp", 0.0) - 30.0);
    });
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), hp - 30.0);
    EXPECT_EQ(get_int(soldier, "last_attacker_team", -1), 0);
    EXPECT_DOUBLE_EQ(aster(1).attack_warning, 6.0);
    EXPECT_TRUE(match.damage_refs.empty());
}

TEST_F(Proxies, TwoTeamsHitOneCenterAndTheLaterSeatIsTheAttacker) {
    start(3);
    Dict center = test::first_of(aster(1).buildings, "kind", "habitat");
    const double hp = get_float(center, "hp", 0.0);
    const std::string k = key(get_int(center, "id", -1), "b");
    step([&] {
        for (const std::int64_t viewer : {0, 2}) {
            Dict proxy = by_key(aster(viewer).buildings, k);
            proxy.set("hp", get_float(proxy, "hp", 0.0) - 10.0);
        }
    });
    EXPECT_DOUBLE_EQ(get_float(center, "hp", 0.0), hp - 20.0);
    EXPECT_EQ(get_int(center, "last_attacker_team", -1), 2);
}

// Each step's damage counts from the hit points and charge its proxies had when that step
// began, however little a synchronisation between the steps rewrote.
TEST_F(Proxies, HitsOverSeveralStepsEachCountFromTheirOwnStepsStart) {
    start(2);
    colony_model& m = aster(1);
    const Dict soldier = real("soldier");
    const Dict center = test::first_of(m.buildings, "kind", "habitat");
    Dict tower = m.add_building("aa_tower", fleet_ops::find_pad_site(m));
    tower.set("aa_charge", 60.0);
    const double soldier_hp = get_float(soldier, "hp", 0.0);
    const double center_hp = get_float(center, "hp", 0.0);
    const auto lower = [](Dict row, const char* field, double by) {
        row.set(Key::runtime(field), get_float(row, Key::runtime(field), 0.0) - by);
    };
    for (int i = 0; i < 3; ++i) {
        match.sync_proxies();
        step([&] {
            lower(online_match::enemy_copy(aster(0), key(get_int(soldier, "id", -1), "p")), "hp",
                  10.0);
            lower(by_key(aster(0).buildings, key(get_int(center, "id", -1), "b")), "hp", 10.0);
            lower(by_key(aster(0).buildings, key(get_int(tower, "id", -1), "b")), "aa_charge",
                  5.0);
        });
    }
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), soldier_hp - 30.0);
    EXPECT_DOUBLE_EQ(get_float(center, "hp", 0.0), center_hp - 30.0);
    EXPECT_DOUBLE_EQ(get_float(tower, "aa_charge", 0.0), 45.0);
}

// A hit counts from the hit points the proxy showed when the step began, also when the
// person was last wounded at home rather than through a proxy.
TEST_F(Proxies, AHitAfterAWoundAtHomeCountsFromTheWoundedHitPoints) {
    start(2);
    Dict soldier = real("soldier");
    const double hp = get_float(soldier, "hp", 0.0);
    const std::string k = key(get_int(soldier, "id", -1), "p");
    step([] {});
    for (int i = 1; i <= 2; ++i) {
        soldier.set("hp", get_float(soldier, "hp", 0.0) - 20.0);
        match.sync_proxies();
        step([&] {
            Dict proxy = online_match::enemy_copy(aster(0), k);
            proxy.set("hp", get_float(proxy, "hp", 0.0) - 10.0);
        });
        EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), hp - 30.0 * i);
    }
}

TEST_F(Proxies, ADownedCargoShipsHoldGoesToTheShooter) {
    start(2);
    WorldRecord& owner = *match.players.at(1).campaign->worlds->find(0);
    colony_model& m = aster(1);
    const Dict passenger = real("worker");
    Dict person = passenger;
    person.set("aboard", true);
    const Dict pad = m.add_building("launch_pad", fleet_ops::find_pad_site(m));
    owner.ships.push_back(Dict{{"id", 7},
                               {"type", "cargo"},
                               {"hp", 160.0},
                               {"max_hp", 160.0},
                               {"pad_id", get_int(pad, "id", -1)},
                               {"passengers", Array{get_int(passenger, "id", -1)}},
                               {"hold", Dict{{"iron", 20.0}}}});
    match.sync_proxies();
    WorldRecord& shooter = *match.players.at(0).campaign->worlds->find(0);
    const double iron = get_float(shooter.stock, "iron", 0.0);
    step([&] { by_key(aster(0).defense.transports, key(7, "s")).set("hp", 0.0); });
    EXPECT_DOUBLE_EQ(get_float(shooter.stock, "iron", 0.0), iron + 20.0);
    EXPECT_TRUE(find_ship(owner.ships, 7).empty());
    // The survivor is set down in its own team's model.
    const Dict survivor = m.get_person(get_int(passenger, "id", -1));
    ASSERT_FALSE(survivor.empty());
    EXPECT_FALSE(get_bool(survivor, "aboard", true));
    match.sync_proxies();
    EXPECT_TRUE(by_key(aster(0).defense.transports, key(7, "s")).empty());
}

TEST_F(Proxies, ATowerProxyFiresWithTheRealTowersCharge) {
    start(2);
    colony_model& m = aster(1);
    Dict tower = m.add_building("aa_tower", fleet_ops::find_pad_site(m));
    tower.set("aa_charge", 60.0);
    match.sync_proxies();
    const double hp = get_float(tower, "hp", 0.0);
    step([&] {
        Dict proxy = by_key(aster(0).buildings, key(get_int(tower, "id", -1), "b"));
        proxy.set("aa_charge", 55.0);
        proxy.set("aim_angle", 1.25);
        proxy.set("aim_pitch", 2.0);
    });
    EXPECT_DOUBLE_EQ(get_float(tower, "aa_charge", 0.0), 55.0);
    EXPECT_DOUBLE_EQ(get_float(tower, "aim_angle", 0.0), 1.25);
    EXPECT_DOUBLE_EQ(get_float(tower, "aim_pitch", 0.0), 2.0);
    EXPECT_DOUBLE_EQ(get_float(tower, "hp", 0.0), hp);
}

TEST_F(Proxies, ASortieStopsWaitingOnlyWhenItsTargetIsGone) {
    start(2);
    const Dict target = test::first_of(aster(1).buildings, "kind", "habitat");
    Dict on_target{{"ship", 1}, {"target_kind", "structure"},
                   {"target_key", key(get_int(target, "id", -1), "b")}};
    Dict unknown{{"ship", 2}, {"target_kind", "structure"}, {"target_key", "not-a-key"}};
    aster(0).air.missions.push_back(on_target);
    aster(0).air.missions.push_back(unknown);
    match.sync_proxies();
    EXPECT_FALSE(get_bool(on_target, "order_resolved", false));
    std::erase_if(aster(1).buildings.items(),
                  [&target](const Value& v) { return v.as_dict().same(target); });
    match.sync_proxies();
    EXPECT_TRUE(get_bool(on_target, "order_resolved", false));
    EXPECT_FALSE(get_bool(unknown, "order_resolved", false));
}

TEST_F(Proxies, DamageIsStillPassedForARowTheViewerRemoved) {
    start(2);
    const Dict soldier = real("soldier");
    step([&] {
        const std::string k = key(get_int(soldier, "id", -1), "p");
        online_match::enemy_copy(aster(0), k).set("hp", 0.0);
        std::erase_if(aster(0).attackers.items(), [&k](const Value& v) {
            return get_string_view(v.as_dict(), "net_key", "") == k;
        });
    });
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 1.0), 0.0);
}

// A synchronisation between the references and the transfer (a capture's) leaves the rows
// the references took: a hit on a proxy it then removed is still passed.
TEST_F(Proxies, DamageIsStillPassedAcrossASynchronisationThatRemovedTheRow) {
    start(2);
    Dict soldier = real("soldier");
    const double hp = get_float(soldier, "hp", 0.0);
    const std::string k = key(get_int(soldier, "id", -1), "p");
    match.record_damage_refs();
    Dict proxy = online_match::enemy_copy(aster(0), k);
    proxy.set("hp", get_float(proxy, "hp", 0.0) - 30.0);
    soldier.set("aboard", true);
    match.sync_proxies();
    EXPECT_TRUE(online_match::enemy_copy(aster(0), k).empty());
    match.transfer_damage();
    EXPECT_DOUBLE_EQ(get_float(soldier, "hp", 0.0), hp - 30.0);
}

// A world that holds only other teams' mirrors has no enemy that moves, so its step leaves
// out the enemies' walk and the search for threats. In a second match the mirror-only world
// also holds an enemy standing idle (a civilian, which neither walks nor strikes), so every
// step there goes through the enemies; tick by tick, every model of both matches must agree
// but for that row.
TEST(ProxyOnlyWorlds, StepAsTheyWouldWithTheEnemiesWalked) {
    online_match plain{test::test_clock()}, walked{test::test_clock()};
    for (online_match* match : {&plain, &walked}) {
        test::set_up(*match, 2, 1);
        for (std::int64_t t = 0; t < 3; ++t) {
            for (std::int64_t planet : {-1, 0, 1})
                reach(*match, t, planet);
        }
        match->sync_proxies();
    }
    colony_model& mirrors = model(walked, 0, 0);
    ASSERT_TRUE(mirrors.people.empty());
    ASSERT_FALSE(mirrors.attackers.empty());
    const Dict idle{{"uid", 999999}, {"kind", "colonial"}, {"hp", 50.0}, {"civilian", true},
                    {"x", 20.0}, {"y", 20.0}};
    mirrors.attackers.push_back(idle);
    const auto without_idle = [&idle](const colony_model& m) {
        Dict d = m.data();
        Array rows;
        for (const Value& v : m.attackers)
            if (!v.as_dict().same(idle)) rows.push_back(v);
        d.set("attackers", rows);
        return d;
    };
    for (int i = 0; i < 3; ++i) {
        plain.tick(0.05);
        walked.tick(0.05);
        for (const auto& [t, player] : plain.players) {
            for (const auto& [planet, record] : player.campaign->worlds->records) {
                SCOPED_TRACE("team " + std::to_string(t) + " planet " + std::to_string(planet));
                const colony_model& mine = *record.model;
                const colony_model& other = model(walked, t, planet);
                EXPECT_TRUE(without_idle(mine) == without_idle(other));
                // What the snapshot leaves out: the step's beams, warning, note and ids.
                EXPECT_TRUE(mine.laser_lines == other.laser_lines);
                EXPECT_TRUE(mine.hostile_laser_lines == other.hostile_laser_lines);
                EXPECT_EQ(mine.attack_warning, other.attack_warning);
                EXPECT_EQ(mine.note, other.note);
                EXPECT_EQ(mine.next_id, other.next_id);
            }
        }
    }
    EXPECT_EQ(get_float(idle, "hp", 0.0), 50.0);
}

}  // namespace
}  // namespace vortana
