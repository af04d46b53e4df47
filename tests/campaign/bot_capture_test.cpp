/*
 * Brings down a faction's centre and checks what passes to the player: buildings, people, ships,
 * stock, flights and the ownership event. The faction keeps its records in its own model, and the
 * planet's world holds copies tied to them by "bot_source". Most tests build a Capture, change
 * records on either side and call fell(), which empties the copy's hit points and steps the
 * factions once. The second centre decides the outcome: with one the faction lives on with a part,
 * without one it is defeated. One test skips this path and hands a ship straight to
 * receive_player_ship.
 */
#include <gtest/gtest.h>

#include <memory>

#include "campaign/bot_colonies.hpp"
#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "faction_rows.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::first_of;
using test::id_of;
using test::mirror_of;
using test::test_clock;

// The faction of planet 0 on its world, with a second centre `offset` cells east of its own.
struct Capture {
    // bot and world are plain pointers obtained through this campaign, so they are good just as
    // long as it lives.
    std::unique_ptr<campaign> c;
    faction_colony* bot = nullptr;
    WorldRecord* world = nullptr;
    Dict first, second, near_second;

    // An offset of 0 leaves the faction with a single centre, so its fall is a whole capture. With
    // an offset, the second centre and a worker two cells south of it are added.
    explicit Capture(int offset = 0) {
        c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
        c->worlds->ensure_home(*c);
        c->bots.ensure(*c);
        bot = c->bots.find(0);
        world = c->worlds->find(0);
        first = first_of(m().buildings, "kind", "habitat");
        if (offset > 0) {
            const Cell at{bot->center.x + offset, bot->center.y};
            second = m().add_building("habitat", at);
            near_second = m().add_person("worker", to_point({at.x, at.y + 2}));
            // The second centre and its worker were added after ensure() had made the copies, so
            // they need another pass; without it mirror(second) would find nothing.
            bot_colonies::mirror(*bot, *world);
        }
    }
    colony_model& m() { return *bot->model; }
    colony_model& w() { return *world->model; }
    Dict mirror(const Dict& source) {
        return mirror_of(w().buildings, "bot_source", id_of(source));
    }
    // The first centre's copy is shot down and the faction steps.
    void fell() {
        // The Dict returned here is a handle on the world's record, so setting a key on the
        // temporary changes the building itself. The faction's own record is left alone: the tick
        // has to notice the damage through the copy.
        mirror(first).set("hp", 0.0);
        c->bots.tick(*c, 0.05);
    }
    Dict last_event() const { return c->ownership.last_event(); }
};

TEST(BotCapture, PartialCaptureTakesOnlyThePartNearestTheFallenCenter) {
    Capture k(24);
    k.bot->iron = 100.0;
    const Dict first_copy = k.mirror(k.first);
    const Dict second_copy = k.mirror(k.second);
    k.c->bots.flights.push_back(Dict{{"origin", 0}, {"phase", "outbound"}});
    k.fell();

    EXPECT_FALSE(k.bot->defeated);
    EXPECT_EQ(k.bot->faction_id, 1);
    EXPECT_FALSE(get_bool(k.c->sector_state.planet(0), "owned", false));
    // The flight started from planet 0, but that faction still stands, so the flight stays its
    // own.
    EXPECT_FALSE(k.c->bots.flights.at(0).as_dict().has("captured_by"));
    // The 100 iron set above is divided, 50 staying with the faction and 50 reaching the world's
    // stock, so none is lost or counted twice.
    EXPECT_DOUBLE_EQ(k.bot->iron, 50.0);
    EXPECT_DOUBLE_EQ(get_float(k.world->stock, "iron", 0.0), 50.0);

    const Dict taken = k.w().get_building(id_of(first_copy));
    EXPECT_EQ(get_string(taken, "owner", ""), "player");
    EXPECT_TRUE(get_bool(taken, "captured", false));
    EXPECT_FALSE(taken.has("bot_faction"));
    // The copy stood at 0 hit points when it fell, so the capture has to raise it to at least a
    // quarter of its maximum.
    EXPECT_GE(get_float(taken, "hp", 0.0), 0.25 * get_float(taken, "max_hp", 0.0));
    EXPECT_EQ(get_string(k.w().get_building(id_of(second_copy)), "owner", ""), "enemy");
    // The faction keeps what is nearer its living centre, the player gets the rest.
    EXPECT_FALSE(k.m().get_building(id_of(k.second)).empty());
    EXPECT_TRUE(k.m().get_building(id_of(k.first)).empty());
    EXPECT_FALSE(k.m().get_person(id_of(k.near_second)).empty());
    // The faction's centre cell moves to the surviving building, because the old cell now belongs
    // to the player.
    EXPECT_EQ(k.bot->center, cell_of(k.second));
    EXPECT_TRUE(k.bot->ships.empty());
    EXPECT_EQ(k.world->ships.size(), 1U);
}

TEST(BotCapture, WholeCaptureTakesEverythingAndDefeatsTheFaction) {
    Capture k;
    k.bot->iron = 100.0;
    // Both head counts are taken before the fall, since the capture empties one side into the
    // other.
    const std::size_t people = k.m().people.size();
    const std::size_t before = k.w().people.size();
    // Two flights that differ just in origin: the one from planet 0 must be marked as captured,
    // the one from planet 1 must not.
    for (std::int64_t origin : {0, 1}) {
        k.c->bots.flights.push_back(Dict{{"origin", origin},
                                         {"target", -1},
                                         {"remaining", 30.0},
                                         {"ship", Dict{{"id", 90}, {"type", "cargo"}}},
                                         {"phase", "outbound"}});
    }
    k.fell();

    EXPECT_TRUE(k.bot->defeated);
    // Faction id 0 stands for the player, so a beaten faction ends with the player's id.
    EXPECT_EQ(k.bot->faction_id, 0);
    const Dict planet = k.c->sector_state.planet(0);
    EXPECT_TRUE(get_bool(planet, "owned", false));
    EXPECT_EQ(get_int(planet, "guards_left", -1), 0);
    EXPECT_EQ(get_int(k.c->bots.flights.at(0).as_dict(), "captured_by", -1), 0);
    EXPECT_FALSE(k.c->bots.flights.at(1).as_dict().has("captured_by"));
    EXPECT_TRUE(k.world->colonized);
    EXPECT_DOUBLE_EQ(get_float(k.world->stock, "iron", 0.0), 100.0);
    EXPECT_DOUBLE_EQ(k.bot->iron, 0.0);
    EXPECT_EQ(k.w().people.size(), before + people);
    for (const Value& v : k.w().buildings)
        EXPECT_FALSE(v.as_dict().has("bot_faction"));
    for (const Value& v : k.w().attackers)
        EXPECT_FALSE(v.as_dict().has("bot_faction"));
    EXPECT_TRUE(k.w().defense.transports.empty());
    EXPECT_FALSE(k.c->bots.victory());  // the factions of planets 1 and 3 stand

    // The scout and its pilot come over with ids of the player's own counters.
    const Dict ship = k.world->ships.at(k.world->ships.size() - 1).as_dict();
    EXPECT_EQ(get_string(ship, "type", ""), "scout");
    const Dict pilot = k.w().get_person(get_int(ship, "pilot", -1));
    EXPECT_EQ(get_int(pilot, "assigned_ship", -1), id_of(ship));
    EXPECT_TRUE(get_bool(pilot, "aboard", false));
    EXPECT_EQ(get_int(pilot, "team", -1), 0);
    EXPECT_FALSE(pilot.has("mirrored"));
    // The counter stands one past the scout's new id, which shows that the id was drawn from it
    // and cannot be given out again.
    EXPECT_EQ(k.c->worlds->next_ship_id, id_of(ship) + 1);
}

TEST(BotCapture, TheOwnershipEventOfEachCase) {
    struct Case {
        const char* name;
        int offset;  // a second centre that far east; 0 for none
        bool founded_by_player;
        const char* team_kind;
        const char* key_head;
        const char* kind;
    };
    // The distance of the surviving centre decides the first two rows: at 24 cells it counts as
    // the same colony and the event concerns a centre, at 40 cells it counts as another colony and
    // the event is a conquest. With no survivor, the founder and the kind of team choose between
    // the last three.
    for (const Case& k : {
             Case{"same colony remains", 24, false, "bot", "center:0:", "center_captured"},
             Case{"another colony remains", 40, false, "bot", "capture:0:", "bot_conquest"},
             Case{"the player's own colony", 0, true, "bot", "capture:0:", "colony_reclaimed"},
             Case{"a bot's colony", 0, false, "bot", "capture:0:", "bot_conquest"},
             Case{"a human team's colony", 0, false, "human", "capture:0:", "human_conquest"},
         }) {
        SCOPED_TRACE(k.name);
        Capture capture(k.offset);
        // The founder is written on the faction's own building, not on the copy, and must be there
        // before the fall.
        if (k.founded_by_player) capture.first.set("original_owner_id", 0);
        capture.c->ownership.teams.set("1", Dict{{"kind", k.team_kind}, {"home_planet", 0}});
        // The event names the world's copy, whose id differs in origin from the faction's building
        // id, so it is read before the capture.
        const std::int64_t entity = id_of(capture.mirror(capture.first));
        capture.fell();
        const Dict event = capture.last_event();
        EXPECT_EQ(get_string(event, "kind", ""), k.kind);
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test; the rest of the key is left open.
        EXPECT_EQ(get_string(event, "key", "").rfind(k.key_head, 0), 0U)
            << get_string(event, "key", "");
        EXPECT_EQ(get_int(event, "entity", -1), entity);
        EXPECT_EQ(get_int(event, "previous_owner", -1), 1);
    }
}

TEST(BotCapture, ACrashSurvivingPilotNearTheFallenCenterJoinsThePlayer) {
    Capture k(24);
    const auto pilot = [](Cell at, std::int64_t uid) {
        return Dict{{"uid", uid},      {"role", "pilot"}, {"crash_survivor", true},
                    {"hp", 55.0},      {"origin", 0},     {"owner_id", 1},
                    {"x", at.x * 1.0}, {"y", at.y * 1.0}, {"gender", "female"}};
    };
    // This pilot stands 2 cells west and 3 south of the fallen centre, about 3.6 cells away. The
    // other stands 26 cells east, which is 2 cells beyond the second centre at 24, so the living
    // centre is nearer to him and he stays an attacker.
    const Cell near{k.bot->center.x - 2, k.bot->center.y + 3};
    k.w().attackers.push_back(pilot(near, 9001));
    k.w().attackers.push_back(pilot({k.bot->center.x + 26, k.bot->center.y}, 9002));
    k.fell();

    Dict joined;
    for (const Value& v : k.w().people) {
        const Dict p = v.as_dict();
        if (get_bool(p, "crash_survivor", false)) joined = p;
    }
    ASSERT_FALSE(joined.empty());
    EXPECT_DOUBLE_EQ(get_float(joined, "x", 0.0), near.x);
    EXPECT_DOUBLE_EQ(get_float(joined, "hp", 0.0), 55.0);
    // The pilot's record had no max_hp; joining fills in 100 while the 55 hit points he had are
    // kept.
    EXPECT_DOUBLE_EQ(get_float(joined, "max_hp", 0.0), 100.0);
    EXPECT_EQ(get_int(joined, "crash_crew_revision", 0), 1);
    EXPECT_EQ(get_string(joined, "gender", ""), "female");
    // The flags start at opposite values: one match clears near_gone, one match sets far_kept. An
    // empty list would therefore still fail the test.
    bool near_gone = true, far_kept = false;
    for (const Value& v : k.w().attackers) {
        near_gone = near_gone && get_int(v.as_dict(), "uid", 0) != 9001;
        far_kept = far_kept || get_int(v.as_dict(), "uid", 0) == 9002;
    }
    EXPECT_TRUE(near_gone);
    EXPECT_TRUE(far_kept);
}

TEST(BotCapture, CrewOfCapturedShipsNeverNamesAFactionShip) {
    Capture k;
    // A passenger of the scout, and one whose ship the faction no longer has.
    Dict scout = k.bot->ships.at(0).as_dict();
    Dict passenger = first_of(k.m().people, "role", "villager");
    passenger.set("aboard", true);
    passenger.set("board_ship", 1);
    passenger.set("assigned_ship", 1);
    scout.set("passengers", Array{id_of(passenger)});
    // Ship 7 is not among the faction's ships, so this person has nothing to be aboard of and must
    // be set down on capture.
    Dict stray = first_of(k.m().people, "role", "elite");
    stray.set("aboard", true);
    stray.set("assigned_ship", 7);
    // A player ship whose id the faction's scout shares.
    k.world->ships.push_back(Dict{{"id", 1}, {"type", "cargo"}, {"hp", 100.0}});
    k.fell();

    const Dict ship = k.world->ships.at(k.world->ships.size() - 1).as_dict();
    ASSERT_NE(id_of(ship), 1);
    ASSERT_EQ(get_array(ship, "passengers").size(), 1U);
    const Dict aboard = k.w().get_person(get_array(ship, "passengers").at(0).as_int(-1));
    EXPECT_EQ(get_int(aboard, "board_ship", -1), id_of(ship));
    EXPECT_EQ(get_int(aboard, "assigned_ship", -1), id_of(ship));
    int elites_aboard = 0;
    for (const Value& v : k.w().people) {
        const Dict p = v.as_dict();
        if (get_string_view(p, "role", "") == "elite" && get_bool(p, "aboard", false))
            ++elites_aboard;
    }
    EXPECT_EQ(elites_aboard, 0);
}

TEST(BotCapture, ReceivedShipsWaitForAPadAndCrewWithoutOneLands) {
    auto c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
    c->worlds->ensure_home(*c);
    // One of the three crew has 0 hit points and is dropped, so two people arrive: the pilot and
    // the soldier with 70.
    const Dict enemy{{"type", "warship"},
                     {"hp", 80.0},
                     {"max_hp", 140.0},
                     {"x", 30.0},
                     {"y", 31.0},
                     {"hold", Dict{{"iron", 5.0}}},
                     {"crew", Array{Dict{{"role", "pilot"}, {"hp", 50.0}},
                                    Dict{{"role", "soldier"}, {"hp", 0.0}},
                                    Dict{{"role", "soldier"}, {"hp", 70.0}}}}};

    WorldRecord& with_pad = c->worlds->ensure_world(*c, 2);
    const std::size_t people = with_pad.model->people.size();
    bot_colonies::receive_player_ship(*c, 2, enemy);
    ASSERT_EQ(with_pad.ships.size(), 1U);
    const Dict ship = with_pad.ships.at(0).as_dict();
    EXPECT_EQ(get_string(ship, "type", ""), "warship");
    EXPECT_DOUBLE_EQ(get_float(ship, "hp", 0.0), 80.0);
    // The default of -1 tells a missing key from a tank that is really empty.
    EXPECT_DOUBLE_EQ(get_float(ship, "fuel", -1.0), 0.0);
    EXPECT_TRUE(get_bool(ship, "local_sortie", false));
    EXPECT_EQ(with_pad.model->people.size(), people + 2);
    const Dict pilot = with_pad.model->get_person(get_int(ship, "pilot", -1));
    EXPECT_EQ(get_string(pilot, "job", ""), "pilot");
    const Dict soldier = with_pad.model->get_person(get_array(ship, "passengers").at(0).as_int(-1));
    EXPECT_EQ(get_int(soldier, "board_ship", -1), id_of(ship));
    EXPECT_TRUE(get_bool(soldier, "aboard", false));
    const Dict mission = with_pad.model->air.missions.at(0).as_dict();
    EXPECT_EQ(get_string(mission, "phase", ""), "waiting_pad");
    // The mission starts where the enemy ship was, at x 30, not at the pad it waits for.
    EXPECT_DOUBLE_EQ(get_float(mission, "x", 0.0), 30.0);
    EXPECT_DOUBLE_EQ(get_float(mission, "height", 0.0), 65.0);

    WorldRecord& bare = c->worlds->ensure_world(*c, 1);
    // Removing each launch pad from this world forces the other branch, where the ship is not kept
    // and no mission starts.
    std::erase_if(bare.model->buildings.items(), [](const Value& v) {
        return get_string_view(v.as_dict(), "kind", "") == "launch_pad";
    });
    const std::size_t before = bare.model->people.size();
    bot_colonies::receive_player_ship(*c, 1, enemy);
    EXPECT_TRUE(bare.ships.empty());
    EXPECT_TRUE(bare.model->air.missions.empty());
    ASSERT_EQ(bare.model->people.size(), before + 2);
    // Newcomers are appended, so the entries from the old size onward are the two who landed.
    for (std::size_t i = before; i < bare.model->people.size(); ++i) {
        const Dict p = bare.model->people.at(i).as_dict();
        // The default of true makes a record without the key fail.
        EXPECT_FALSE(get_bool(p, "aboard", true));
        EXPECT_EQ(get_string(p, "job", ""), "idle");
    }
}

TEST(BotCapture, AWholeCaptureHandsOverOnlyTheFactionsOwnDeployedForces) {
    Capture k;
    colony_model& home = k.c->colony();
    const auto unit = [](std::int64_t uid, std::int64_t owner, const char* kind) {
        return Dict{{"uid", uid},        {"role", "soldier"}, {"kind", kind}, {"origin", 0},
                    {"owner_id", owner}, {"hp", 30.0},        {"x", 40.0},    {"y", 40.0}};
    };
    // Just the first unit fits both tests of ownership: the second has another owner, and the
    // third has the right owner but is a native.
    home.attackers = Array{unit(1, 1, "colonial"), unit(2, 5, "colonial"), unit(3, 1, "native")};
    // This aircraft belongs to the faction too, so it becomes a ship of the home world and its
    // pilot one of the colony's people.
    home.defense.transports.push_back(Dict{{"uid", 4},
                                           {"origin", 0},
                                           {"owner_id", 1},
                                           {"hp", 90.0},
                                           {"type", "cargo"},
                                           {"x", 20.0},
                                           {"y", 20.0},
                                           {"crew", Array{Dict{{"role", "pilot"}, {"hp", 9.0}}}}});
    const std::size_t people = home.people.size();
    const std::size_t ships = k.c->worlds->find(-1)->ships.size();
    // The centre falls on planet 0 while these forces are on the home world, so the capture has to
    // reach beyond the planet where it happens.
    k.fell();

    std::vector<std::int64_t> left;
    for (const Value& v : home.attackers)
        left.push_back(get_int(v.as_dict(), "uid", -1));
    EXPECT_EQ(left, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(home.people.size(), people + 2);  // the soldier and the transport's pilot
    EXPECT_TRUE(home.defense.transports.empty());
    EXPECT_EQ(k.c->worlds->find(-1)->ships.size(), ships + 1);
}

}  // namespace
}  // namespace vortana
