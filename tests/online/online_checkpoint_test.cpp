// The match checkpoint and its restore: a round trip through JSON text keeps own ids and the
// launch-pad proxies, other proxies are made anew; another version or a damaged record is
// refused whole; passengers whose ship link was lost are recovered.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/translation.hpp"
#include "online/online_checkpoint.hpp"
#include "online/online_fixture.hpp"

namespace vortana {
namespace {

using test::model;
using test::reach;
using test::team;

Value through_text(const Dict& checkpoint) {
    const JsonResult parsed = parse_json(to_json(checkpoint));
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.value;
}

Dict proxy_of_kind(const colony_model& m, std::string_view kind) {
    for (const Value& v : m.buildings) {
        const Dict b = v.as_dict();
        if (has(b, "net_key") && get_string_view(b, "kind", "") == kind) return b;
    }
    return Dict{};
}

std::vector<std::int64_t> ids_of(const Array& rows) {
    std::vector<std::int64_t> out;
    for (const Value& v : rows) {
        if (!has(v.as_dict(), "net_key")) out.push_back(get_int(v.as_dict(), "id", -1));
    }
    return out;
}

// Team 0 on Mars (-1), team 1 on Aster (0), the bot on Kora (1); team 0 has reached Aster.
class Checkpoints : public ::testing::Test {
  protected:
    void SetUp() override {
        match.room_id = "ROOM42";
        test::set_up(match, 2, 1);
        reach(match, 0, 0);
        match.sync_proxies();
        match.tick(0.05);
    }
    online_match match{test::test_clock()};
};

TEST_F(Checkpoints, ARoundTripKeepsOwnIdsAndPadProxiesAndRenewsOtherProxies) {
    team(match, 1).weapon = 4;
    match.players.at(2).raid = 33.0;
    match.stations[2].fuel = 7.5;
    match.flights.push_back(Dict{{"id", 5}, {"team", 1}, {"origin", 0}, {"target", 2},
                                 {"ship", Dict{{"id", 77}, {"type", "scout"}, {"passengers", Array{}}}},
                                 {"crew", Array{}}, {"remaining", 9.0}, {"total", 20.0},
                                 {"phase", "travel"}});
    match.next_flight = 6;
    const colony_model& before = model(match, 0, 0);
    const Dict pad = proxy_of_kind(before, "launch_pad");
    const Dict centre = proxy_of_kind(before, "habitat");
    ASSERT_FALSE(pad.empty());
    ASSERT_FALSE(centre.empty());
    const std::vector<std::int64_t> own_buildings = ids_of(model(match, 1, 0).buildings);
    const std::vector<std::int64_t> own_people = ids_of(model(match, 1, 0).people);
    const Array ships = team(match, 1).worlds->find(0)->ships.duplicate_deep();

    const MatchCheckpoint saved = match.checkpoint();
    EXPECT_EQ(get_string(saved, "version", ""), "0.21.0");
    const Dict saved_model =
        get_dict(get_dict(get_dict(get_dict(get_dict(saved, "players"), "0"), "records"), "0"), "model");
    for (const Value& b : get_array(saved_model, "buildings")) {
        if (has(b.as_dict(), "net_key")) {
            EXPECT_EQ(get_string(b.as_dict(), "kind", ""), "launch_pad");
        }
    }

    online_match restored{test::test_clock()};
    ASSERT_TRUE(restored.restore(through_text(saved)));
    EXPECT_EQ(restored.room_id, "ROOM42");
    EXPECT_DOUBLE_EQ(restored.elapsed, match.elapsed);
    EXPECT_EQ(restored.players.size(), 3u);
    EXPECT_EQ(restored.players.at(0).name, "P0");
    EXPECT_EQ(restored.players.at(1).account, 101);
    EXPECT_TRUE(restored.players.at(2).bot);
    EXPECT_DOUBLE_EQ(restored.players.at(2).raid, 33.0);
    EXPECT_EQ(team(restored, 1).weapon, 4);
    EXPECT_DOUBLE_EQ(restored.stations.at(2).fuel, 7.5);
    EXPECT_EQ(restored.next_flight, 6);
    ASSERT_EQ(restored.flights.size(), 1u);
    EXPECT_EQ(get_int(get_dict(restored.flights[0].as_dict(), "ship"), "id", -1), 77);

    EXPECT_EQ(ids_of(model(restored, 1, 0).buildings), own_buildings);
    EXPECT_EQ(ids_of(model(restored, 1, 0).people), own_people);
    EXPECT_EQ(ids_of(team(restored, 1).worlds->find(0)->ships), ids_of(ships));
    EXPECT_FALSE(ships.empty());
    const colony_model& after = model(restored, 0, 0);
    const Dict pad_after = test::by_key(after.buildings, get_string(pad, "net_key", ""));
    const Dict centre_after = test::by_key(after.buildings, get_string(centre, "net_key", ""));
    ASSERT_FALSE(pad_after.empty());
    ASSERT_FALSE(centre_after.empty()) << "proxies are made again after the restore";
    EXPECT_EQ(get_int(pad_after, "id", -1), get_int(pad, "id", -2));
    EXPECT_NE(get_int(centre_after, "id", -1), get_int(centre, "id", -1));
    // A restored match plays on.
    restored.tick(0.05);
    EXPECT_FALSE(restored.view(0, 0).empty());
}

TEST_F(Checkpoints, AnotherVersionOrADamagedRecordIsRefusedAndChangesNothing) {
    const MatchCheckpoint good = match.checkpoint();
    struct Case {
        const char* name;
        std::function<void(Dict&)> damage;
    };
    const auto entry = [](Dict& s) { return get_dict(get_dict(s, "players"), "1"); };
    const Case cases[] = {
        {"older version", [](Dict& s) { s.set("version", "0.20.0"); }},
        {"no version", [](Dict& s) { s.erase("version"); }},
        {"players a list", [](Dict& s) { s.set("players", Array{}); }},
        {"no players", [](Dict& s) { s.erase("players"); }},
        {"a team key not a seat", [](Dict& s) { get_dict(s, "players").set("x", Dict{}); }},
        {"a team beyond the seats", [&](Dict& s) { get_dict(s, "players").set("9", entry(s)); }},
        {"a team entry not a map", [](Dict& s) { get_dict(s, "players").set("1", 5); }},
        {"records a list", [&](Dict& s) { entry(s).set("records", Array{}); }},
        {"a seat without its home world", [&](Dict& s) { get_dict(entry(s), "records").erase("0"); }},
        {"a world not a map", [&](Dict& s) { get_dict(entry(s), "records").set("0", "x"); }},
        {"a world beyond the sector", [&](Dict& s) { get_dict(entry(s), "records").set("4", get_dict(get_dict(entry(s), "records"), "0")); }},
        {"a damaged model", [&](Dict& s) { get_dict(get_dict(entry(s), "records"), "0").set("model", Dict{{"buildings", 3}}); }},
        {"flights a map", [](Dict& s) { s.set("flights", Dict{}); }},
        {"a flight not a map", [](Dict& s) { s.set("flights", Array{1}); }},
        {"a station not a map", [](Dict& s) { get_dict(s, "stations").set("0", true); }},
        {"not a map at all", [](Dict& s) { s = Dict{}; }},
    };
    match.latest_note[1] = "kept";
    const std::string before = to_json(match.checkpoint());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Dict damaged = good.duplicate_deep();
        k.damage(damaged);
        EXPECT_FALSE(match.restore(through_text(damaged)));
        EXPECT_EQ(to_json(match.checkpoint()), before);
        EXPECT_EQ(match.latest_note[1], "kept");
    }
    EXPECT_FALSE(match.restore(Value("0.21.0")));

    Dict older = good.duplicate_deep();
    older.set("version", "0.20.0");
    online_match empty{test::test_clock()};
    EXPECT_FALSE(empty.restore(through_text(older)));
    EXPECT_TRUE(empty.players.empty());
}

TEST_F(Checkpoints, NumbersOfAnyTypeAndSizeAreReadWithinBounds) {
    Dict saved = match.checkpoint();
    Dict seat = get_dict(get_dict(saved, "players"), "1");
    seat.set("home", 0.0);
    seat.set("account", "101");
    seat.set("next_ship", 1e300);
    seat.set("current", -1e300);
    seat.set("levels", Dict{{"weapon", 3.0}, {"armor", 1e30}, {"engine", -5}, {"reactor", "x"}});
    seat.set("ai_state", Dict{{"raid", -4.0}, {"target_cursor", 1e40}, {"site_searches", 2}});
    saved.set("elapsed", 1e308);
    saved.set("winner", 1e19);
    saved.set("next_flight", -3.5);

    ASSERT_TRUE(match.restore(through_text(saved)));
    const MatchPlayer& p = match.players.at(1);
    const campaign& c = team(match, 1);
    EXPECT_EQ(p.home, 0);
    EXPECT_EQ(p.account, 0);
    EXPECT_EQ(c.weapon, 3);
    EXPECT_EQ(c.armor, 1000);
    EXPECT_EQ(c.engine, 0);
    EXPECT_EQ(c.worlds->next_ship_id, colony_model::MAX_RECORD_ID);
    EXPECT_EQ(c.worlds->current, 0) << "an unknown world in view falls back to the home";
    EXPECT_DOUBLE_EQ(p.raid, 0.0);
    EXPECT_EQ(p.raid_target_cursor, 1'000'000'000);
    EXPECT_TRUE(p.ai_context->site_searches.empty());
    EXPECT_EQ(match.winner, -1);
    EXPECT_EQ(match.next_flight, 1);
    EXPECT_LE(match.elapsed, 1e9);
    match.tick(0.05);
}

TEST_F(Checkpoints, OrphanPassengersAreRecoveredIntoTheirFlightOrSetDown) {
    colony_model& home = model(match, 0, -1);
    const auto passenger = [&](std::int64_t ship) {
        Dict p = home.add_person("worker", {20.3, 20.6});
        p.set("aboard", true);
        p.set("job", "passenger");
        p.set("board_ship", ship);
        p.set("path", Array{pair(30.0, 30.0)});
        return get_int(p, "id", -1);
    };
    const std::int64_t flying = passenger(60);
    const std::int64_t stranded = passenger(999);
    // A pilot aboard a lost ship stays as it is.
    Dict pilot = home.add_person("pilot", {20.0, 20.0});
    pilot.set("aboard", true);
    pilot.set("job", "passenger");
    pilot.set("board_ship", 999);
    match.flights.push_back(Dict{{"id", 3}, {"team", 0}, {"origin", -1}, {"target", 0},
                                 {"ship", Dict{{"id", 60.0}, {"type", "cargo"}, {"passengers", Array{5.0}}}},
                                 {"crew", Array{}}, {"remaining", 9.0}, {"total", 20.0},
                                 {"phase", "travel"}});

    online_match restored{test::test_clock()};
    ASSERT_TRUE(restored.restore(through_text(match.checkpoint())));
    const colony_model& m = model(restored, 0, -1);
    EXPECT_TRUE(m.get_person(flying).empty());
    const Dict flight = restored.flights[0].as_dict();
    ASSERT_EQ(get_array(flight, "crew").size(), 1u);
    EXPECT_EQ(get_int(get_array(flight, "crew")[0].as_dict(), "id", -1), flying);
    EXPECT_EQ(get_array(get_dict(flight, "ship"), "passengers"), (Array{5, flying}));

    const Dict down = m.get_person(stranded);
    ASSERT_FALSE(down.empty());
    EXPECT_FALSE(get_bool(down, "aboard", true));
    EXPECT_EQ(get_string(down, "job", ""), "idle");
    EXPECT_TRUE(get_array(down, "path").empty());
    EXPECT_EQ(get_int(down, "target", 0), -1);
    EXPECT_FALSE(has(down, "board_ship"));
    // Set down on a whole cell near where it stood.
    EXPECT_DOUBLE_EQ(get_float(down, "x", 0.5), std::round(get_float(down, "x", 0.5)));
    EXPECT_LE(distance(point_of(down), Vec2{20.3, 20.6}), 8.0);
    EXPECT_TRUE(get_bool(m.get_person(get_int(pilot, "id", -1)), "aboard", false));
    EXPECT_EQ(restored.latest_note[0],
              trf("Önceki kayıtta gemi bağlantısı kopan %d yolcu, bulundukları gezegende yüzeye "
                  "çıkarıldı.",
                  1));
    EXPECT_EQ(restored.latest_note.count(1), 0u);
}

}  // namespace
}  // namespace vortana
