/*
 * Tests the native villages: raid clocks, envoys, ground assaults, village stores, saved generator
 * state and the ship sortie. Most tests put a village, a person or a mission directly into the
 * state just before the event, call tick on the tribes, and read the outcome from the shared
 * Dicts. That tick alone does not walk people along their paths, so arrival is staged by setting a
 * position and emptying the path. Chance is controlled by choosing a generator state whose first
 * draws give the wanted answer.
 */
#include "simulation/native_tribes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/translation.hpp"
#include "world_fixture.hpp"

namespace vortana {
namespace {

using test::FakeContext;
using test::OpenWorld;

// An explored world with its two villages and the colony centre at (8, 8).
struct VillageWorld : OpenWorld {
    VillageWorld() : OpenWorld({8, 8}) {
        m->natives.setup(427);
        m->rebuild_paths();
    }
    native_tribes& natives() { return m->natives; }
    // The returned Dict shares its contents with the village, so a set on this temporary, as in
    // village(1).set(...), changes the village itself.
    Dict village(std::int64_t id) { return m->natives.get_village(id); }
    // Marks the one map cell under the village as visible, at index y * MAP_SIZE + x. The tribes
    // notice it in their next tick, so a discovery needs a tick before it takes effect.
    void discover(std::int64_t id) {
        const Cell at = cell_of(village(id));
        m->visible[static_cast<std::size_t>(at.y) * colony_model::MAP_SIZE +
                   static_cast<std::size_t>(at.x)] = 1;
    }
    void step(double seconds, double dt = 0.05) {
        // Adding 0.5 before the cut to an integer rounds to the nearest count: 30 s at 0.05 gives
        // 600 steps even if the quotient lands just under 600. The model itself is not ticked
        // here, so people and raiders stay where they are.
        const int steps = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < steps; ++i)
            natives().tick(dt, context);
    }
    // Raiders (not defenders) of one village on the map.
    int raiders(std::int64_t id, bool defending = false) const {
        int n = 0;
        for (const Value& v : m->attackers) {
            const Dict a = v.as_dict();
            n += get_int(a, "village", -1) == id && get_bool(a, "defending", false) == defending;
        }
        return n;
    }
    // An elite standing still at a point.
    std::int64_t elite_at(Vec2 at) {
        Dict p = m->add_person("elite", at);
        // The coordinates are written again after creation, so the elite stands at exactly this
        // point whatever spot add_person settled on.
        p.set("x", at.x);
        p.set("y", at.y);
        return get_int(p, "id", -1);
    }
};

// Generator states whose first two draws fall on the given sides of one half.
std::uint64_t state_for(bool first_below, bool second_below) {
    for (std::uint64_t i = 1;; ++i) {
        const std::uint64_t s = i * 0x9E3779B97F4A7C15ULL;  // spread over the high bits
        Pcg32 r;
        r.set_state(s);
        const bool a = r.randf() < 0.5;
        const bool b = r.randf() < 0.5;
        // The second draw matters only when the first is not below one half, because an accepted
        // offer has no second question to settle. So state_for(true, x) takes the first state
        // whose first draw is low, whatever x is, while state_for(false, x) also has to match the
        // second.
        if (a == first_below && (first_below || b == second_below)) return s;
    }
}

TEST(NativeTribes, RaidClocksRunOnlyForDiscoveredVillages) {
    VillageWorld w;
    std::map<std::int64_t, std::vector<double>> raids;
    int seen1 = 0, seen2 = 0;
    const double dt = 0.05;
    for (int i = 1; i <= static_cast<int>(620.0 / dt); ++i) {
        const double t = i * dt;
        if (i == static_cast<int>(100.0 / dt)) w.discover(2);
        w.natives().tick(dt, w.context);
        // A raid brings its three raiders in one tick and nothing removes them here, so each rise
        // of the count is one raid and its time is noted once.
        if (w.raiders(1) > seen1) raids[1].push_back(t), seen1 = w.raiders(1);
        if (w.raiders(2) > seen2) raids[2].push_back(t), seen2 = w.raiders(2);
    }
    // Village 1 is known from the start: grace 180 s and 60 s, then every 110 s.
    ASSERT_EQ(raids[1].size(), 4u);
    // 180 + 60 = 240, then 350, 460 and 570; the next would fall at 680, past the 620 s run. The
    // tolerance is one step plus rounding.
    EXPECT_NEAR(raids[1][0], 240.0, 0.06);
    EXPECT_NEAR(raids[1][1], 350.0, 0.06);
    EXPECT_NEAR(raids[1][2], 460.0, 0.06);
    EXPECT_NEAR(raids[1][3], 570.0, 0.06);
    // Village 2 counts only from its discovery at 100 s: 180 + 90 later.
    // The step that discovers it and the step that ends its grace both count: two steps early.
    ASSERT_EQ(raids[2].size(), 3u);
    // 100 + 180 + 90 = 370, with the same 110 s between raids as village 1.
    EXPECT_NEAR(raids[2][0], 370.0, 0.11);
    EXPECT_NEAR(raids[2][1], 480.0, 0.11);
    EXPECT_NEAR(raids[2][2], 590.0, 0.11);
    EXPECT_EQ(get_string(w.village(1), "status", ""), "hostile");
    EXPECT_EQ(w.m->note, "Yerli akıncılar sopa, taş ve sapanlarla koloniye yaklaşıyor!");

    // One raid: a club, a club and a sling one row below the anchor.
    std::vector<std::string> weapons;
    for (const Value& v : w.m->attackers) {
        const Dict a = v.as_dict();
        // The second condition skips the raiders of later raids once three have been collected.
        if (get_int(a, "village", -1) != 2 || weapons.size() == 3) continue;
        weapons.push_back(get_string(a, "weapon", ""));
        EXPECT_DOUBLE_EQ(get_float(a, "y", 0), 30.0);
        EXPECT_DOUBLE_EQ(get_float(a, "hp", 0), 18.0);
        EXPECT_EQ(get_string(a, "kind", ""), "native");
    }
    EXPECT_EQ(weapons, (std::vector<std::string>{"club", "club", "sling"}));

    VillageWorld hidden;
    hidden.step(400.0);
    EXPECT_EQ(hidden.raiders(2), 0);
    // After 400 s unseen the grace is still the full 180, so the clock has not started at all,
    // rather than merely holding back its raid.
    EXPECT_DOUBLE_EQ(get_float(hidden.village(2), "grace", 0), 180.0);
}

TEST(NativeTribes, AnEnvoyFreezesOnlyItsVillagesRaidClock) {
    VillageWorld w;
    w.discover(2);
    const std::int64_t envoy = w.elite_at({14, 8});
    Dict p = w.p(envoy);
    // The path that is never walked keeps the envoy on the way for the whole 30 s; an empty one
    // would count as having stopped, and the talks or a new route would follow.
    p.set("path", Array{Value(pair(15, 8))});  // still walking
    p.set("diplomatic", true);
    w.natives().diplomacy = Dict{{"village", 1}, {"person", envoy}, {"phase", "outbound"}};
    w.village(1).set("grace", 10.0);
    w.village(2).set("grace", 0.0);
    w.step(30.0);
    // Village 1 uses up its 10 s of grace, but its raid time stays at the full 60 for the other 20
    // s. Village 2, with no envoy, counts from 90 down to 60.
    EXPECT_DOUBLE_EQ(get_float(w.village(1), "grace", -1), 0.0);  // grace still counts
    EXPECT_DOUBLE_EQ(get_float(w.village(1), "raid", -1), 60.0);
    EXPECT_NEAR(get_float(w.village(2), "raid", -1), 60.0, 1e-6);
}

TEST(NativeTribes, SendEnvoyRefusals) {
    struct Case {
        const char* name;
        std::int64_t village;
        const char* role;
        const char* change;  // what is wrong with the elite or the world
    };
    const Case cases[] = {
        {"no such village", 7, "elite", ""},
        {"not an elite", 1, "worker", ""},
        {"aboard", 1, "elite", "aboard"},
        {"already an envoy", 1, "elite", "diplomatic"},
        {"envoy out elsewhere", 1, "elite", "mission"},
        {"offer used", 1, "elite", "offer_used"},
        {"joined", 1, "elite", "joined"},
        {"conquered", 1, "elite", "conquered"},
    };
    for (const Case& c : cases) {
        VillageWorld w;
        Dict p = w.m->add_person(c.role, {16, 9});
        const std::string change = c.change;
        // The text in change doubles as the field name here and as the status value further down,
        // so each row spoils a single condition.
        if (change == "aboard" || change == "diplomatic") p.set(Key::runtime(change), true);
        if (change == "mission")
            w.natives().diplomacy = Dict{{"village", 2}, {"person", 999}, {"phase", "outbound"}};
        if (change == "offer_used") w.village(1).set("offer_used", true);
        if (change == "joined" || change == "conquered") w.village(1).set("status", c.change);
        // A marker text shows that a refusal is silent: it must leave the note untouched, as well
        // as the offer and the save count.
        w.m->note = "before";
        EXPECT_FALSE(w.natives().send_envoy(w.context, c.village, get_int(p, "id", -1))) << c.name;
        EXPECT_EQ(w.m->note, "before") << c.name;
        EXPECT_FALSE(get_bool(w.village(1), "offer_used", false) && change != "offer_used")
            << c.name;
        EXPECT_EQ(w.context.saves, 0) << c.name;
    }
}

TEST(NativeTribes, OneOfferPerVillageAndOneEnvoyAtATime) {
    VillageWorld w;
    const std::int64_t first = w.elite_at({16, 9});
    const std::int64_t second = w.elite_at({16, 11});
    ASSERT_TRUE(w.natives().send_envoy(w.context, 1, first));
    EXPECT_EQ(w.m->note,
              "Elçi yola çıktı. Barış %50; ret halinde elçinin hayatta kalma şansı %50.");
    EXPECT_EQ(w.replies.back().second, "accept");
    EXPECT_TRUE(get_bool(w.p(first), "diplomatic", false));
    EXPECT_EQ(get_string(w.p(first), "job", ""), "envoy");
    EXPECT_FALSE(get_array(w.p(first), "path").empty());
    EXPECT_EQ(w.context.saves, 1);
    // The other village while this envoy is out; attacks anywhere too.
    EXPECT_FALSE(w.natives().send_envoy(w.context, 2, second));
    const std::int64_t soldier = w.person("soldier", {16, 12});
    EXPECT_FALSE(w.natives().attack(w.context, 2, {soldier}));

    // Sent home: the same village never takes a second offer.
    w.natives().diplomacy = Dict{};
    Dict(w.p(first)).set("diplomatic", false);
    EXPECT_FALSE(w.natives().send_envoy(w.context, 1, second));
    EXPECT_TRUE(w.natives().send_envoy(w.context, 2, second));
}

TEST(NativeTribes, PercentSignsOfTheEnvoyNoteStandAsWritten) {
    ScopedTranslations keep;
    Catalogue en;
    // The whole Turkish sentence is the key, so it must match the note character for character.
    // The percent signs stand before the digits in one language and after them in the other, and
    // neither may be taken for a placeholder.
    en.set("Elçi yola çıktı. Barış %50; ret halinde elçinin hayatta kalma şansı %50.",
           "The envoy has set out. Peace 50%; if refused, the envoy's chance of survival is 50%.");
    set_catalogue("en", en);
    set_locale("en");
    VillageWorld w;
    ASSERT_TRUE(w.natives().send_envoy(w.context, 1, w.elite_at({16, 9})));
    EXPECT_EQ(
        w.m->note,
        "The envoy has set out. Peace 50%; if refused, the envoy's chance of survival is 50%.");
}

TEST(NativeTribes, EnvoyOutcomesFollowTheTwoDraws) {
    struct Case {
        bool accept, survive;
        const char* result;
        const char* status;
    };
    const Case cases[] = {{true, true, "accepted", "joined"},
                          {false, true, "returned", "hostile"},
                          {false, false, "killed", "hostile"}};
    for (const Case& c : cases) {
        VillageWorld w;
        // Standing within reach of the anchor: the envoy talks at once.
        const std::int64_t envoy = w.elite_at({17, 8});
        Dict(w.p(envoy)).set("diplomatic", true);
        w.natives().diplomacy = Dict{{"village", 1}, {"person", envoy}, {"phase", "outbound"}};
        // A first draw below one half means peace; after a refusal, a second draw below one half
        // means death. That is why survival is passed negated: refused and killed needs
        // state_for(false, true).
        w.natives().rng.set_state(state_for(c.accept, !c.survive));
        const std::size_t people = w.m->people.size();
        w.natives().tick(0.05, w.context);
        EXPECT_EQ(get_string(w.village(1), "offer_result", ""), c.result);
        EXPECT_EQ(get_string(w.village(1), "status", ""), c.status);
        const Dict p = w.p(envoy);
        if (!c.survive) {
            EXPECT_TRUE(p.empty());
            EXPECT_TRUE(w.natives().diplomacy.empty());
            EXPECT_EQ(w.m->note,
                      "Barış reddedildi; elçi öldürüldü. Köye asker veya gemi gönderebilirsiniz.");
            continue;
        }
        EXPECT_FALSE(get_bool(p, "diplomatic", true));
        EXPECT_EQ(get_string(p, "job", ""), "move");
        EXPECT_EQ(get_string(w.natives().diplomacy, "phase", ""), "returning");
        // Peace brings the eight inhabitants of village 1 into the colony; an envoy sent back
        // brings nobody.
        EXPECT_EQ(w.m->people.size(), people + (c.accept ? 8u : 0u));
        if (!c.accept) {
            EXPECT_EQ(w.m->note, "Barış reddedildi; elçi sağ olarak geri gönderiliyor.");
        }
        // Home again: the mission ends.
        Dict(p).set("path", Array{});
        w.natives().tick(0.05, w.context);
        EXPECT_TRUE(w.natives().diplomacy.empty());
        EXPECT_EQ(get_string(w.p(envoy), "job", ""), "idle");
    }
}

TEST(NativeTribes, EnvoyStoppedFarOutIsRoutedAgainOrGivesUp) {
    // Anywhere within the route's reach counts as arrived, however far the stand point lay.
    VillageWorld w;
    // The village stands at (22, 8), so this is 5.5 cells away and still close enough to talk.
    const std::int64_t envoy = w.elite_at({16.5, 8});
    w.natives().diplomacy = Dict{{"village", 1}, {"person", envoy}, {"phase", "outbound"}};
    w.natives().tick(0.05, w.context);
    EXPECT_TRUE(has(w.village(1), "offer_result"));

    // Stopped short on the way: routed again.
    VillageWorld far;
    // Ten cells out with an empty path is too far to talk, so this tick must give a new path and
    // set the envoy's flag and job again.
    const std::int64_t walker = far.elite_at({12, 8});
    far.natives().diplomacy = Dict{{"village", 1}, {"person", walker}, {"phase", "outbound"}};
    far.natives().tick(0.05, far.context);
    EXPECT_FALSE(get_array(far.p(walker), "path").empty());
    EXPECT_TRUE(get_bool(far.p(walker), "diplomatic", false));
    EXPECT_EQ(get_string(far.p(walker), "job", ""), "envoy");

    // Stuck where no route starts: the mission ends and the offer can be made again.
    VillageWorld shut;
    const Dict house = shut.building("house", {14, 14});
    // The elite is placed at the middle of the house, from where no route can be found. Giving up
    // must also clear offer_used, or the village could never be asked again although no talks took
    // place.
    const std::int64_t stuck = shut.elite_at(point_of(house));
    Dict(shut.p(stuck)).set("diplomatic", true);
    shut.village(1).set("offer_used", true);
    shut.natives().diplomacy = Dict{{"village", 1}, {"person", stuck}, {"phase", "outbound"}};
    shut.natives().tick(0.05, shut.context);
    EXPECT_TRUE(shut.natives().diplomacy.empty());
    EXPECT_FALSE(get_bool(shut.p(stuck), "diplomatic", true));
    EXPECT_FALSE(get_bool(shut.village(1), "offer_used", true));
    // And the village's raid clock runs again.
    shut.village(1).set("grace", 0.0);
    shut.step(1.0);
    EXPECT_NEAR(get_float(shut.village(1), "raid", 0), 59.0, 1e-6);
}

TEST(NativeTribes, AnEnvoyWhoseStandPointLiesFarOutTalksFromThere) {
    // People stand on every free point within 4.5 cells of the village, so the envoy's route
    // ends farther out. Routing it again would find that same point, step after step.
    VillageWorld w;
    const Vec2 anchor = point_of(w.village(1));
    // Half-cell steps from -9 to 9 cover 4.5 cells each way; the distance test cuts the square to
    // a circle, and points that cannot be walked on are left out.
    for (int y = -9; y <= 9; ++y) {
        for (int x = -9; x <= 9; ++x) {
            const Vec2 at = anchor + Vec2{x * 0.5, y * 0.5};
            if (distance(at, anchor) > 4.5 || !w.m->walking->walkable(at)) continue;
            Dict p = w.m->add_person("worker", at);
            p.set("x", at.x);
            p.set("y", at.y);
        }
    }
    const std::int64_t envoy = w.elite_at({12, 8});
    ASSERT_TRUE(w.natives().send_envoy(w.context, 1, envoy));
    Dict p = w.p(envoy);
    const Vec2 stand = point_of_pair(get_array(p, "path").back(), {});
    // Guards the setup: if the route still ended within 4.5 cells, the envoy would talk in the
    // ordinary way and the rest would prove nothing.
    ASSERT_GT(distance(stand, anchor), 4.5);
    // Arrived.
    p.set("x", stand.x);
    p.set("y", stand.y);
    p.set("path", Array{});
    w.natives().tick(0.05, w.context);
    EXPECT_TRUE(has(w.village(1), "offer_result"));
}

TEST(NativeTribes, EnvoyReachingASettledVillageComesBackWithoutADraw) {
    VillageWorld w;
    const std::int64_t envoy = w.elite_at({17, 8});
    Dict(w.p(envoy)).set("diplomatic", true);
    w.natives().diplomacy = Dict{{"village", 1}, {"person", envoy}, {"phase", "outbound"}};
    w.village(1).set("status", "conquered");  // taken by ship fire meanwhile
    // An unchanged generator state proves that no draw was made, which the missing result alone
    // would not show.
    const std::uint64_t state = w.natives().rng.state();
    w.natives().tick(0.05, w.context);
    EXPECT_EQ(get_string(w.village(1), "status", ""), "conquered");
    EXPECT_FALSE(has(w.village(1), "offer_result"));
    EXPECT_EQ(w.natives().rng.state(), state);
    EXPECT_EQ(get_string(w.natives().diplomacy, "phase", ""), "returning");
    EXPECT_FALSE(get_bool(w.p(envoy), "diplomatic", true));
}

TEST(NativeTribes, EnvoyDrawIsReproducedAfterSaveAndRestore) {
    for (std::int64_t seed : {427, 1, 99}) {
        VillageWorld w;
        w.natives().setup(seed);
        w.m->rebuild_paths();
        // Moves the generator past its seeded state, so a restore that merely seeded it again
        // would continue with different draws and fail.
        w.natives().rng.randf();  // mid-sequence
        const std::int64_t envoy = w.elite_at({14, 9});
        ASSERT_TRUE(w.natives().send_envoy(w.context, 1, envoy));
        const std::string saved = to_json(w.m->data());
        const Dict state = w.natives().data();
        EXPECT_TRUE(state.get("rng_state").is_string());

        VillageWorld copy;
        ASSERT_TRUE(copy.m->restore(parse_json(saved).value));
        // Both worlds take the same steps, with the model ticked first so that the envoy walks,
        // for at most 400 steps or 20 s.
        for (VillageWorld* x : {&w, &copy}) {
            for (int i = 0; i < 400 && !has(x->village(1), "offer_result"); ++i) {
                x->m->tick(0.05);
                x->natives().tick(0.05, x->context);
            }
        }
        // Without this check two worlds that never reached the talks would compare equal, both
        // with an empty result.
        ASSERT_TRUE(has(w.village(1), "offer_result")) << seed;
        EXPECT_EQ(get_string(copy.village(1), "offer_result", ""),
                  get_string(w.village(1), "offer_result", ""))
            << seed;
        EXPECT_EQ(copy.natives().rng.state(), w.natives().rng.state()) << seed;
    }
}

TEST(NativeTribes, GeneratorStateSurvivesAsText) {
    native_tribes n;
    n.setup(5);
    // This is 18446744073709551611, too large for a signed 64-bit integer and not exactly
    // representable as a double, so it survives the trip through JSON only if it is written as
    // text.
    const std::uint64_t big = std::numeric_limits<std::uint64_t>::max() - 4;
    n.rng.set_state(big);
    native_tribes back;
    back.setup(5);
    back.restore(parse_json(to_json(n.data())).value);
    EXPECT_EQ(back.rng.state(), big);

    // Without a state the generator seeded from the world stays; a real is not trusted.
    for (const char* text : {R"({"villages": []})", R"({"rng_state": 1.5})"}) {
        native_tribes fresh;
        fresh.setup(5);
        const std::uint64_t seeded = fresh.rng.state();
        fresh.restore(parse_json(text).value);
        EXPECT_EQ(fresh.rng.state(), seeded) << text;
    }
}

TEST(NativeTribes, ConquestRaisesDefendersOnceAndPaysTheStoresOnce) {
    VillageWorld w;
    w.discover(2);
    // A tick of zero length lets the tribes register the discovery without moving a clock.
    w.natives().tick(0.0, w.context);
    Dict v = w.village(2);
    native_tribes::spawn_raid(*w.m, v);  // raiders already out
    ASSERT_EQ(w.raiders(2), 3);
    const std::int64_t soldier = w.person("soldier", {42, 29});
    const std::int64_t robot = w.person("robot", {43, 31});
    const std::int64_t far = w.person("soldier", {30, 29});
    v.set("assault", true);
    // 12345 belongs to nobody, and such an id must be passed over without harm.
    v.set("troops", Array{soldier, robot, far, 12345});
    w.natives().tick(1.0, w.context);
    EXPECT_EQ(w.raiders(2, true), 3);
    EXPECT_TRUE(get_bool(v, "defended", false));
    // 12 for the soldier and 24 for the robot; the one 16 cells away adds nothing.
    EXPECT_NEAR(get_float(v, "hp", 0), 160.0 - 36.0, 1e-9);
    w.natives().tick(1.0, w.context);
    EXPECT_EQ(w.raiders(2, true), 3);

    const int saves = w.context.saves;
    const std::size_t people = w.m->people.size();
    // Asked before the village falls, because the newcomers will occupy cells and change the
    // answer.
    const Cell first_cell = w.m->free_cell({44, 30});
    // 160 - 2 * 36 leaves 88 hit points, which last under 2.5 s more. The remaining steps run on
    // after the fall, so a second save or a second group of settlers would show.
    w.step(4.0, 0.1);
    EXPECT_EQ(get_string(v, "status", ""), "conquered");
    EXPECT_DOUBLE_EQ(get_float(v, "hp", -1), 0.0);
    EXPECT_EQ(w.context.saves, saves + 1);
    EXPECT_EQ(w.raiders(2) + w.raiders(2, true), 0);
    ASSERT_EQ(w.m->people.size(), people + 10);
    for (std::size_t i = 0; i < 10; ++i) {
        const Dict n = w.m->people[people + i].as_dict();
        EXPECT_EQ(get_string(n, "role", ""), "native");
        EXPECT_EQ(get_int(n, "origin_village", -1), 2);
        EXPECT_EQ(get_string(n, "gender", ""), i % 2 == 0 ? "male" : "female");
    }
    // The first one stands at the free cell from (x - 2, y + 1).
    EXPECT_EQ(cell_of(w.m->people[people].as_dict()), first_cell);
    EXPECT_EQ(w.m->note,
              "10 yerli koloniye katıldı. Maden, tarla ve hayvan çiftliklerinde çalışabilirler.");

    // The existing 1 of water must be added to, not replaced: ten inhabitants yield 60 water and
    // oxygen and 100 stone and food.
    Dict stock{{"water", 1.0}};
    EXPECT_TRUE(w.natives().claim_stores(stock));
    EXPECT_DOUBLE_EQ(get_float(stock, "water", 0), 61.0);
    EXPECT_DOUBLE_EQ(get_float(stock, "oxygen", 0), 60.0);
    EXPECT_DOUBLE_EQ(get_float(stock, "stone", 0), 100.0);
    EXPECT_DOUBLE_EQ(get_float(stock, "food", 0), 100.0);
    EXPECT_FALSE(w.natives().claim_stores(stock));
    EXPECT_DOUBLE_EQ(get_float(stock, "water", 0), 61.0);
    // A conquered village is final: no more raids or assaults.
    w.step(400.0, 1.0);
    EXPECT_EQ(w.raiders(2), 0);
}

// Both assaults have troops in reach, and five seconds would cost 5 * 12 = 60 and 5 * 24 = 120
// points, the second being the whole of village 1. The empty attacker list shows that no defenders
// were raised either.
TEST(NativeTribes, HiddenOrSettledVillagesTakeNoDamage) {
    VillageWorld w;  // village 2 is not discovered
    const std::int64_t soldier = w.person("soldier", {42, 29});
    w.village(2).set("assault", true);
    w.village(2).set("troops", Array{soldier});
    w.village(1).set("status", "joined");
    w.village(1).set("assault", true);
    w.village(1).set("troops", Array{w.person("robot", {20, 8})});
    w.step(5.0);
    EXPECT_DOUBLE_EQ(get_float(w.village(2), "hp", 0), 160.0);
    EXPECT_DOUBLE_EQ(get_float(w.village(1), "hp", 0), 120.0);
    EXPECT_TRUE(w.m->attackers.empty());
}

TEST(NativeTribes, AttackOrdersTroopsAgainstAVillage) {
    VillageWorld w;
    const std::int64_t worker = w.person("worker", {14, 12});
    EXPECT_FALSE(w.natives().attack(w.context, 1, {worker}));
    EXPECT_FALSE(w.natives().attack(w.context, 9, {worker}));
    const std::int64_t a = w.person("soldier", {14, 10});
    const std::int64_t b = w.person("robot", {14, 11});
    // The worker is left out of the troops without spoiling the order, and the others keep the
    // sequence in which they were given.
    ASSERT_TRUE(w.natives().attack(w.context, 1, {worker, a, b}));
    EXPECT_EQ(get_array(w.village(1), "troops"), (Array{a, b}));
    EXPECT_TRUE(get_bool(w.village(1), "assault", false));
    EXPECT_EQ(get_string(w.village(1), "status", ""), "hostile");
    EXPECT_EQ(w.m->note, "Askerler yerli köyüne ilerliyor. Merkez düşünce köy ele geçirilecek.");
    EXPECT_EQ(w.context.saves, 1);
    w.village(1).set("status", "joined");
    EXPECT_FALSE(w.natives().attack(w.context, 1, {a}));
}

TEST(NativeTribes, StoresKeepWhatIsThereAndFillWhatIsMissing) {
    struct Case {
        const char* name;
        Dict village;
        Dict loot;
    };
    // A missing store is filled with 6 water and oxygen or 10 stone and food per inhabitant,
    // taking eight inhabitants where none are given. A stored amount stays, even 0, and an unknown
    // entry such as gold is dropped. Once the stores are claimed, what is missing becomes 0.
    const Case cases[] = {
        {"fresh", Dict{{"population", 8}},
         Dict{{"water", 48.0}, {"oxygen", 48.0}, {"stone", 80.0}, {"food", 80.0}}},
        {"looted", Dict{{"population", 10}, {"loot", Dict{{"water", 0.0}, {"gold", 4.0}}}},
         Dict{{"water", 0.0}, {"oxygen", 60.0}, {"stone", 100.0}, {"food", 100.0}}},
        {"claimed", Dict{{"stores_claimed", true}, {"loot", Dict{{"food", 3.0}}}},
         Dict{{"water", 0.0}, {"oxygen", 0.0}, {"stone", 0.0}, {"food", 3.0}}},
        {"no population", Dict{},
         Dict{{"water", 48.0}, {"oxygen", 48.0}, {"stone", 80.0}, {"food", 80.0}}},
    };
    for (const Case& c : cases) {
        // normalize_stores writes into the Dict it gets, and a plain copy would share its contents
        // with the table.
        Dict v = c.village.duplicate_deep();
        native_tribes::normalize_stores(v);
        EXPECT_EQ(get_dict(v, "loot"), c.loot) << c.name;
    }
}

TEST(NativeTribes, StatusNames) {
    EXPECT_EQ(native_tribes::status_name("neutral"), "Tarafsız");
    EXPECT_EQ(native_tribes::status_name("hostile"), "Düşman");
    EXPECT_EQ(native_tribes::status_name("joined"), "Barışla katıldı");
    EXPECT_EQ(native_tribes::status_name("conquered"), "Ele geçirildi");
    EXPECT_EQ(native_tribes::status_name("odd"), "odd");
}

// A context that tracks one surface ship and the active ship's availability.
class SortieContext : public FakeContext {
  public:
    using FakeContext::FakeContext;
    Dict get_surface_ship(std::int64_t id) override {
        return get_int(ship, "id", -1) == id ? ship : Dict{};
    }
    bool has_ship_available() const override { return true; }
    bool ship_available() const override { return available; }
    void set_ship_available(bool value) override { available = value; }
    Dict ship{{"id", 1}, {"hp", 100.0}};
    // Starts false, as while the ship is out, so a true value at the end shows that the sortie
    // handed it back.
    bool available = false;
};

TEST(NativeTribes, SortieOfAnOldSaveFliesItsCourse) {
    VillageWorld w;
    SortieContext c(*w.m);
    Dict pilot = w.m->add_person("pilot", {10, 15});
    pilot.set("aboard", true);
    pilot.set("assigned_ship", 1);
    w.natives().sortie = Dict{{"ship_id", 1}, {"pilot", get_int(pilot, "id", -1)},
                              {"village", 1}, {"home_x", 10},
                              {"home_y", 13}, {"phase", "takeoff"},
                              {"time", 0.0},  {"duration", 4.0}};
    // The landing cell is worked out before the flight, from two rows below the home point (10,
    // 13), while the pilot is still aboard.
    const Cell landing = w.m->free_cell({10, 15});
    w.village(1).set("assault", true);  // the strike counts toward the assault
    w.village(1).set("hp", 1000.0);     // and the village outlasts it
    // Quarter seconds add up exactly.
    const auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 4.0); ++i)
            w.natives().tick(0.25, c);
    };
    // Takeoff lasts 6 s and each leg takes the stored duration of 4 s. Two seconds into the
    // outward leg the ship is halfway between (10, 13) and (22, 8), at (16, 10.5).
    run(6.0);
    EXPECT_EQ(get_string(w.natives().sortie, "phase", ""), "outbound");
    run(2.0);  // half way to the village at (22, 8)
    EXPECT_DOUBLE_EQ(get_float(w.natives().sortie, "x", 0), 16.0);
    EXPECT_DOUBLE_EQ(get_float(w.natives().sortie, "y", 0), 10.5);
    run(2.0);
    EXPECT_EQ(get_string(w.natives().sortie, "phase", ""), "attack");
    // One second of fire costs the village 18 points, and the ship keeps 2 cells from its centre.
    // The attack lasts 20 s in all, so it could take 360 of the 1000 points.
    run(1.0);
    EXPECT_NEAR(get_float(w.village(1), "hp", 0), 1000.0 - 18.0, 1e-9);
    EXPECT_NEAR(distance(point_of(w.natives().sortie), {22, 8}), 2.0, 1e-9);
    run(19.0);
    EXPECT_EQ(get_string(w.natives().sortie, "phase", ""), "returning");
    // The return takes 4 s: at 3.75 the sortie must still exist, and the last quarter second ends
    // it.
    run(3.75);
    EXPECT_FALSE(w.natives().sortie.empty());
    run(0.25);
    EXPECT_TRUE(w.natives().sortie.empty());
    EXPECT_TRUE(c.available);
    EXPECT_FALSE(get_bool(pilot, "aboard", true));
    EXPECT_EQ(get_string(pilot, "job", ""), "pilot");
    EXPECT_EQ(cell_of(pilot), landing);
}

TEST(NativeTribes, DownedSortieHandsTheShipBack) {
    VillageWorld w;
    SortieContext c(*w.m);
    // A ship without hit points ends the sortie in the next tick whatever the phase had left to
    // do, and the pilot is lost with it.
    c.ship.set("hp", 0.0);
    const std::int64_t pilot = w.person("pilot", {10, 15});
    w.natives().sortie =
        Dict{{"ship_id", 1}, {"pilot", pilot}, {"village", 1}, {"phase", "attack"}};
    w.natives().tick(0.1, c);
    EXPECT_TRUE(w.natives().sortie.empty());
    EXPECT_TRUE(w.p(pilot).empty());
    EXPECT_TRUE(c.available);
    EXPECT_EQ(w.m->note, "Hava desteği gemisi düşman gemisavarı tarafından vuruldu.");
}

}  // namespace
}  // namespace vortana
