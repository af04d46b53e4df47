#include "campaign/campaign.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "support/temp_folder.hpp"
#include "support/test_clock.hpp"

namespace fs = std::filesystem;

namespace vortana {
namespace {

using test::test_clock;

std::unique_ptr<campaign> seeded(bool storage = true) {
    return std::make_unique<campaign>(campaign::Options{81021, storage, &test_clock()});
}

class SaveFile : public test::TempFolderTest {
  protected:
    std::string path(const std::string& name = "koloni.json") const { return at(name); }
    // A campaign reading `save` (a JSON object written as text) from its save path.
    std::unique_ptr<campaign> loaded(const Dict& save, std::int64_t account = 0) {
        EXPECT_TRUE(write_file_atomic(path(), to_json(save)));
        auto c = seeded();
        c->save_path = path();
        c->account_id = account;
        c->load_progress();
        return c;
    }
};

TEST(Campaign, EveryKeyedFieldReadsAndWritesItsMember) {
    auto c = seeded(false);
    for (std::string_view key :
         {"iron",         "uranium",       "stone",     "water",        "oxygen", "food",
          "fuel",         "gold",          "iron_mine", "uranium_mine", "quarry", "water_plant",
          "oxygen_plant", "tech_center",   "habitat",   "weapon",       "armor",  "engine",
          "reactor",      "teleportation", "victories"}) {
        ASSERT_TRUE(campaign::is_field(key)) << key;
        ASSERT_TRUE(c->set_field(key, 7.0)) << key;
        EXPECT_EQ(c->field(key), 7.0) << key;
    }
    EXPECT_EQ(c->iron, 7.0);
    EXPECT_EQ(c->teleportation, 7);
    EXPECT_FALSE(c->set_field("ship_fuel", 1.0));
    EXPECT_FALSE(c->field("nonsense").has_value());
}

TEST(Campaign, PaymentIsAllOrNothing) {
    auto c = seeded(false);
    const Dict too_much{{"iron", 10.0}, {"gold", 1.0}};
    EXPECT_FALSE(c->pay(too_much));
    EXPECT_DOUBLE_EQ(c->iron, 240.0);
    EXPECT_TRUE(c->cost_preview() == too_much);
    EXPECT_TRUE(c->pay(Dict{{"iron", 40.0}, {"stone", 240.0}}));
    EXPECT_DOUBLE_EQ(c->iron, 200.0);
    EXPECT_DOUBLE_EQ(c->stone, 0.0);
    EXPECT_TRUE(c->cost_preview().empty());
    EXPECT_TRUE(c->can_pay(Dict{}));
}

TEST(Campaign, Queries) {
    auto c = seeded(false);
    c->sector_state.elapsed = 59.9;
    EXPECT_EQ(c->year(), 2011);
    c->sector_state.elapsed = 60.0;
    EXPECT_EQ(c->year(), 2012);
    c->ship_type = "cargo";
    c->engine = 3;
    EXPECT_DOUBLE_EQ(c->ship_capacity(), 24.0);
    c->ship_type = "scout";
    c->engine = 1;
    EXPECT_DOUBLE_EQ(c->ship_capacity(), 10.0);
    EXPECT_DOUBLE_EQ(c->energy(), 1.0);
    c->uranium = 0.0;
    EXPECT_DOUBLE_EQ(c->energy(), 0.2);
    EXPECT_EQ(campaign::tech_name("engine"), "Motor / menzil");
    EXPECT_FALSE(c->has_orbit_station(-1));
    EXPECT_TRUE(c->has_orbit_station(0));
    EXPECT_FALSE(c->has_orbit_station(2));
}

TEST(Campaign, SameSeedSameHomeWorld) {
    auto a = seeded(false), b = seeded(false);
    EXPECT_EQ(a->colony().world_seed, 81021);
    EXPECT_EQ(to_json(a->colony().deposits), to_json(b->colony().deposits));
    EXPECT_EQ(a->colony().home_position(), b->colony().home_position());
}

TEST_F(SaveFile, SaveAndLoadKeepTheCampaign) {
    auto c = seeded();
    c->save_path = path();
    c->iron = 123.5;
    c->weapon = 3;
    c->victories = 4;
    c->ship_fuel = 7.0;
    c->research_queue.push_back(Dict{{"key", "armor"}, {"remaining", 30.0}});
    c->stranded_ships.push_back(Dict{{"location", 2}, {"pilot", 5}, {"fuel", 1.0}});
    c->colony().add_building("house", {60, 60});
    c->colony().update_vision();
    ASSERT_TRUE(c->save_progress());
    EXPECT_TRUE(c->last_error.empty());
    EXPECT_FALSE(fs::exists(path() + ".tmp"));

    auto back = seeded();
    back->save_path = path();
    back->load_progress();
    EXPECT_TRUE(back->last_error.empty());
    EXPECT_DOUBLE_EQ(back->iron, 123.5);
    EXPECT_EQ(back->weapon, 3);
    EXPECT_EQ(back->victories, 4);
    EXPECT_DOUBLE_EQ(back->ship_fuel, 7.0);
    EXPECT_EQ(back->research_queue.size(), 1U);
    EXPECT_EQ(back->stranded_ships.size(), 1U);
    EXPECT_FALSE(back->colony().building_at({60, 60}).empty());
    c->sync_levels();  // loading resets the facility mirrors from the colony
    EXPECT_TRUE(to_json(back->save_data()) == to_json(c->save_data()));
}

TEST_F(SaveFile, LoadClampsAndDefaults) {
    auto c = loaded(Dict{{"engine", 0},
                         {"victories", 500},
                         {"iron", -5},
                         {"stone", "lots"},
                         {"ship_fuel", 30.0},
                         {"reactor", -3.0},
                         {"weapon", 2.7}});
    EXPECT_EQ(c->engine, 1);
    EXPECT_EQ(c->victories, 99);
    EXPECT_DOUBLE_EQ(c->iron, 0.0);
    EXPECT_DOUBLE_EQ(c->stone, 240.0);
    EXPECT_EQ(c->reactor, 0);
    EXPECT_EQ(c->weapon, 2);
    EXPECT_DOUBLE_EQ(c->ship_fuel, 10.0);
    auto d = loaded(Dict{{"engine", 2}, {"ship_fuel", 30.0}});
    EXPECT_DOUBLE_EQ(d->ship_fuel, 14.0);
}

TEST_F(SaveFile, SaveWithoutColonyGetsItsTechnologyCentre) {
    auto c = loaded(Dict{{"tech_center", 3}, {"quarry", 2}});
    const Dict centre = c->colony().building_at({9, 4});
    ASSERT_FALSE(centre.empty());
    EXPECT_EQ(get_int(centre, "level", 0), 3);
    EXPECT_DOUBLE_EQ(get_float(centre, "progress", 0), 1.0);
    int elites = 0;
    for (const Value& v : c->colony().people) {
        const Dict p = v.as_dict();
        if (get_string_view(p, "role", "") != "elite") continue;
        ++elites;
        EXPECT_EQ(get_int(p, "target", -1), get_int(centre, "id", -2));
    }
    EXPECT_GT(elites, 0);
}

TEST_F(SaveFile, FlightWithoutVoyageOrWorldsBecomesAStrandedShip) {
    auto c =
        loaded(Dict{{"mission_active", true}, {"mission_target", 2}, {"stranded_ships", Array{}}});
    EXPECT_FALSE(c->mission_active);
    ASSERT_EQ(c->stranded_ships.size(), 1U);
    EXPECT_EQ(get_int(c->stranded_ships.at(0).as_dict(), "location", -1), 2);
    EXPECT_EQ(c->colony().note,
              "Uçuş kaydı korundu. Gemi ve pilot uzakta bekliyor; filo listesinden dönüp "
              "yönetebilirsiniz.");
}

TEST_F(SaveFile, AnotherAccountsSaveIsRefusedAndNeverWrittenOver) {
    for (const Dict& save : {Dict{{"account_id", 8}, {"iron", 1.0}}, Dict{{"iron", 1.0}}}) {
        auto c = loaded(save, 7);
        EXPECT_EQ(c->last_error, "Bu kayıt başka bir hesaba ait; açılmadı.");
        EXPECT_DOUBLE_EQ(c->iron, 240.0);
        const std::optional<std::string> before = read_file(path());
        EXPECT_FALSE(c->save_progress());
        EXPECT_EQ(read_file(path()), before);
        c->save_path = path("own.json");  // a new path may be written again
        EXPECT_TRUE(c->save_progress());
    }
    auto own = loaded(Dict{{"account_id", 7}, {"iron", 1.0}}, 7);
    EXPECT_DOUBLE_EQ(own->iron, 1.0);
    auto anyone = loaded(Dict{{"account_id", 8}, {"iron", 2.0}}, 0);  // no account loads any save
    EXPECT_DOUBLE_EQ(anyone->iron, 2.0);
}

TEST_F(SaveFile, UnreadableSaveIsMovedAsideNotWrittenOver) {
    for (const std::string& text : {std::string("{\"iron\": 3"), std::string("[1, 2]"),
                                    to_json(Dict{{"colony", Dict{{"people", Array{}}}}})}) {
        ASSERT_TRUE(write_file_atomic(path(), text));
        auto c = seeded();
        c->save_path = path();
        c->load_progress();
        EXPECT_FALSE(c->last_error.empty()) << text;
        EXPECT_DOUBLE_EQ(c->iron, 240.0);
        EXPECT_EQ(read_file(path() + ".bad"), text);
        EXPECT_FALSE(fs::exists(path()));
        ASSERT_TRUE(c->save_progress());
        EXPECT_EQ(read_file(path() + ".bad"), text);
        fs::remove(path() + ".bad");
    }
    auto missing = seeded();
    missing->save_path = path("none.json");
    missing->load_progress();
    EXPECT_TRUE(missing->last_error.empty());
}

TEST_F(SaveFile, FailedWritesKeepTheOldSave) {
    auto c = seeded();
    c->save_path = path();
    ASSERT_TRUE(c->save_progress());
    const std::optional<std::string> before = read_file(path());
    fs::create_directory(path() + ".tmp");
    EXPECT_FALSE(c->save_progress());
    EXPECT_EQ(c->last_error,
              "Kayıt yazılamadı. Oyun klasörünün yazılabilir olduğunu kontrol edin.");
    EXPECT_EQ(read_file(path()), before);
    fs::remove(path() + ".tmp");

    c->save_path = path("folder");
    fs::create_directories(path("folder") + "/inside");  // the rename over it fails
    EXPECT_FALSE(c->save_progress());
    EXPECT_EQ(c->last_error, "Kayıt dosyası güncellenemedi.");
    c->save_path = path();
    EXPECT_TRUE(c->save_progress());
    EXPECT_TRUE(c->last_error.empty());
}

// A process killed inside a save leaves save + ".tmp" behind; the next load or save removes it,
// also when that save is refused or there is no save yet.
TEST_F(SaveFile, TemporaryFileOfAKilledSaveIsRemoved) {
    auto fresh = seeded();
    fresh->save_path = path("fresh.json");
    auto refused = loaded(Dict{{"account_id", 8}}, 7);
    for (campaign* c : {fresh.get(), refused.get()}) {
        const std::string tmp = c->save_path + ".tmp";
        ASSERT_TRUE(write_file_atomic(tmp, "{\"iron\": 9"));
        c->load_progress();
        EXPECT_FALSE(fs::exists(tmp));
        ASSERT_TRUE(write_file_atomic(tmp, "{\"iron\": 9"));
        EXPECT_EQ(c->save_progress(), c == fresh.get());
        EXPECT_FALSE(fs::exists(tmp));
    }
    EXPECT_EQ(read_file(path()), to_json(Dict{{"account_id", 8}}));
}

// Ship ids and the ship counter from a save are counted on: wild ones are replaced, never
// incremented past the largest integer.
TEST_F(SaveFile, WildShipIdsAreReplaced) {
    constexpr std::int64_t HUGE = std::numeric_limits<std::int64_t>::max();
    auto c = loaded(Dict{{"worlds", Dict{{"next_ship_id", HUGE}}},
                         {"stranded_ships", Array{Dict{{"location", 1},
                                                       {"returning", 0.5},
                                                       {"ship_id", HUGE},
                                                       {"origin", -1}}}}});
    ASSERT_TRUE(c->last_error.empty()) << c->last_error;
    EXPECT_EQ(c->worlds->next_ship_id, colony_model::MAX_RECORD_ID);
    c->tick_stranded(1.0);
    EXPECT_FALSE(find_ship(c->worlds->find(-1)->ships, colony_model::MAX_RECORD_ID).empty());
    EXPECT_EQ(c->worlds->next_ship_id, colony_model::MAX_RECORD_ID + 1);
}

TEST_F(SaveFile, ThrowAwayCampaignNeverWrites) {
    auto c = seeded(false);
    c->save_path = path();
    EXPECT_TRUE(c->save_progress());
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_EQ(campaign(campaign::Options{5, false, &test_clock()}).save_path,
              campaign::default_save_path());
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

TEST(Campaign, TechnologyReachesEveryWorldAndTheFlyingShip) {
    auto c = seeded(false);
    c->worlds->commit(*c);
    c->worlds->bind(*c, 2);
    Dict soldier = c->colony().add_person("soldier", {20, 20});
    c->worlds->commit(*c);
    c->worlds->bind(*c, -1);
    c->armor = 3;
    c->weapon = 2;
    c->convoy_flights.push_back(Dict{{"id", 9}, {"type", "warship"}});
    c->apply_technology();
    EXPECT_EQ(c->worlds->find(2)->model->armor_level, 3);
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0), 130.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0), 1.1);
    const Dict escort = c->convoy_flights.at(0).as_dict();
    EXPECT_DOUBLE_EQ(get_float(escort, "max_hp", 0), 140.0 * 1.3);
    EXPECT_TRUE(c->colony().service_ships.same(c->worlds->find(-1)->ships));

    c->mission_active = true;
    c->mission_hull = 50.0;
    c->ship_max_hull = 100.0;
    c->apply_technology();
    EXPECT_DOUBLE_EQ(c->ship_max_hull, 130.0);
    EXPECT_DOUBLE_EQ(c->mission_hull, 65.0);
    EXPECT_EQ(get_int(c->flight_equipment, "equipment_armor_level", 0), 3);
}

}  // namespace
}  // namespace vortana
