/*
 * Exercises the campaign from outside: keyed fields and payments, read-only queries, saving and
 * loading, and the spread of technology to soldiers and ships. The tests build their campaigns
 * from one fixed seed and a test clock, so two of them start alike and can be compared as JSON
 * text. The save tests share a temporary folder and follow one path: set save_path and, where it
 * matters, account_id, call load_progress or save_progress, then check last_error, the members and
 * the files on disk. Campaigns built without storage still answer and load, but leave the disk
 * untouched. World changes go through the worlds object, where the world in view is committed
 * before another is bound.
 */
#include "campaign/campaign.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/sector.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "simulation/resources.hpp"
#include "support/temp_folder.hpp"
#include "support/test_clock.hpp"

namespace fs = std::filesystem;

namespace vortana {
namespace {

using test::test_clock;

// Passing false gives a campaign whose saves report success without touching the disk, which suits
// tests that need no file. With the default, a test must set save_path before it loads or saves,
// or the campaign works on the default save path.
std::unique_ptr<campaign> seeded(bool storage = true) {
    return std::make_unique<campaign>(campaign::Options{81021, storage, &test_clock()});
}

// Gives the save tests a folder of their own, so file names, leftovers and directory counts belong
// to the running test.
class SaveFile : public test::TempFolderTest {
  protected:
    // The default name matters to the damaged-save test, which spells out the names derived from
    // it, such as koloni.json.bad.
    std::string path(const std::string& name = "koloni.json") const { return at(name); }
    // A campaign reading `save` (a JSON object written as text) from its save path.
    std::unique_ptr<campaign> loaded(const Dict& save, std::int64_t account = 0) {
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(write_file_atomic(path(), to_json(save)));
        auto c = seeded();
        // Path and account have to be in place before the load, which reads the file at the path
        // and compares the save's account with this one. Tests that expect a refusal pass a
        // non-zero account.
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
        // 7.0 is a whole number, so it survives both in real-valued stocks such as iron and in
        // integer levels such as teleportation.
        ASSERT_TRUE(c->set_field(key, 7.0)) << key;
        EXPECT_EQ(c->field(key), 7.0) << key;
    }
    // Reading the members directly shows that the keys reach them; set_field and field agreeing
    // with each other wouldn't prove that.
    EXPECT_EQ(c->iron, 7.0);
    EXPECT_EQ(c->teleportation, 7);
    // ship_fuel is a real member of the campaign but not a keyed one, so setting it by key is
    // refused just like an unknown name.
    EXPECT_FALSE(c->set_field("ship_fuel", 1.0));
    EXPECT_FALSE(c->field("nonsense").has_value());
}

TEST(Campaign, PaymentIsAllOrNothing) {
    auto c = seeded(false);
    // The starting 240 iron covers the 10 asked for, but the gold doesn't cover 1. The whole price
    // is refused, iron stays at 240, and the refused price remains in cost_preview for display.
    const Dict too_much{{"iron", 10.0}, {"gold", 1.0}};
    EXPECT_FALSE(c->pay(too_much));
    EXPECT_DOUBLE_EQ(c->iron, 240.0);
    EXPECT_TRUE(c->cost_preview() == too_much);
    // A price equal to the stock can be paid: stone goes from 240 to exactly 0. Success also
    // clears the preview left by the refusal above.
    EXPECT_TRUE(c->pay(Dict{{"iron", 40.0}, {"stone", 240.0}}));
    EXPECT_DOUBLE_EQ(c->iron, 200.0);
    EXPECT_DOUBLE_EQ(c->stone, 0.0);
    EXPECT_TRUE(c->cost_preview().empty());
    EXPECT_TRUE(c->can_pay(Dict{}));
}

TEST(Campaign, Queries) {
    auto c = seeded(false);
    // The year turns at exactly 60 elapsed: 59.9 still reads 2011, 60.0 reads 2012.
    c->sector_state.elapsed = 59.9;
    EXPECT_EQ(c->year(), 2011);
    c->sector_state.elapsed = 60.0;
    EXPECT_EQ(c->year(), 2012);
    // Fuel capacity depends on both ship type and engine level, so both are set before each
    // reading.
    c->ship_type = "cargo";
    c->engine = 3;
    EXPECT_DOUBLE_EQ(c->ship_capacity(), 24.0);
    c->ship_type = "scout";
    c->engine = 1;
    EXPECT_DOUBLE_EQ(c->ship_capacity(), 10.0);
    EXPECT_DOUBLE_EQ(c->energy(), 1.0);
    // Without uranium the energy falls to a floor of 0.2 instead of zero.
    c->uranium = 0.0;
    EXPECT_DOUBLE_EQ(c->energy(), 0.2);
    EXPECT_EQ(campaign::tech_name("engine"), "Motor / menzil");
    // Index -1 is the home world, and it reports no orbit station even though world 0 does at the
    // start.
    EXPECT_FALSE(c->has_orbit_station(-1));
    EXPECT_TRUE(c->has_orbit_station(0));
    EXPECT_FALSE(c->has_orbit_station(2));
}

// Quotes, reasons and views read the campaign as const: the whole state as it would be saved
// stays byte-identical, on a fresh campaign (no world record, no pilot seated yet) and on a
// played one whose world in view holds a ship row no normalisation has seen.
TEST(CampaignQueries, LeaveTheWholeStateAsItIs) {
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "played" : "fresh");
        auto c = seeded(false);
        if (played) {
            // The step has to come first: it creates the home world's record, which the next line
            // fetches with at(-1) and which a fresh campaign lacks.
            c->produce(0.05);
            // The row carries just four fields. A query that filled in a missing one, such as a
            // pad or hull, would alter the stored state and be caught.
            c->worlds->records.at(-1).ships.push_back(
                Dict{{"id", 9}, {"type", "cargo"}, {"fuel", 0.0}, {"hold", Dict{}}});
        }
        const campaign& view = *c;
        // Looked up through the const view, ahead of the snapshot. find_active is the read-only
        // lookup; fleet_ops::active may seat a pilot and would change the state.
        const Dict ship = fleet_ops::find_active(view);
        struct Query {
            const char* name;
            // Each query folds its answers into one string, so calls with different result types
            // fit one table. The text itself isn't checked, just the state after the call.
            std::function<std::string()> run;
        };
        const Query queries[] = {
            {"quotes",
             [&] {
                 std::string out;
                 for (const char* mode :
                      {"explore", "attack", "supply", "rescue", "travel", "orbit", "refuel"}) {
                     // Targets start at -1, the home world, so quotes for the place the ship
                     // already stands on are covered too.
                     for (std::int64_t target = -1; target < 4; ++target)
                         out += to_json(view.sector_state.quote(view, target, mode));
                 }
                 return out;
             }},
            {"departure reason", [&] { return sector::departure_reason(view); }},
            {"research reasons",
             [&] {
                 std::string out;
                 for (std::string_view key : campaign::TECH)
                     out += view.upgrade_reason(key) + view.upgrade_reason(key, 5);
                 return out + view.research_staff_reason(2);
             }},
            {"fleet lookups",
             [&] {
                 // A ship without a pad_id falls back to pad -1, so the lookup is also run with a
                 // pad that may not exist.
                 return to_json(fleet_ops::find_ship(view, 9)) +
                        to_json(fleet_ops::ship_on_pad(view, get_int(ship, "pad_id", -1))) +
                        to_json(fleet_ops::pilot(view, ship)) +
                        fleet_ops::surface_launch_reason(view, ship) +
                        fleet_ops::requirements(view, "cargo");
             }},
            {"alerts",
             [&] {
                 return view.labor_alert_text() + view.support_alert_text() +
                        to_json(view.life_support_alerts()) +
                        std::to_string(view.population_at_home()) +
                        std::to_string(view.attacked_worlds().size());
             }},
            {"ship and flight",
             [&] {
                 return view.fuel_warning(4.0) + std::to_string(view.ship_capacity()) +
                        std::to_string(view.year()) + to_json(view.worlds->flight_state(view)) +
                        std::to_string(view.worlds->can_switch(view, 1));
             }},
        };
        // Taken once, before the first query. If one query changes the state, the later ones fail
        // as well, so the first name reported is the one to look at.
        const std::string before = to_json(view.stored_state());
        for (const Query& q : queries) {
            q.run();
            // Comparing inside EXPECT_TRUE keeps a failure down to the query's name instead of
            // printing two complete states.
            EXPECT_TRUE(to_json(view.stored_state()) == before) << q.name;
        }
    }
}

// Reading ahead of the first step, a quote is the one the step's normalisation would give.
TEST(CampaignQueries, FreshCampaignQuotesAsAfterItsFirstStep) {
    auto fresh = seeded(false);
    auto stepped = seeded(false);
    fleet_ops::active(*stepped);  // the first command's lookup seats the pilot
    EXPECT_EQ(sector::departure_reason(*fresh), "");
    for (const char* mode : {"explore", "attack", "travel", "orbit"}) {
        for (std::int64_t target = -1; target < 4; ++target) {
            // Each campaign quotes from its own sector state. The mode and target in the message
            // tell which of the twenty combinations differ.
            EXPECT_EQ(to_json(fresh->sector_state.quote(*fresh, target, mode)),
                      to_json(stepped->sector_state.quote(*stepped, target, mode)))
                << mode << " " << target;
        }
    }
    // Quoting must not have created world records as a side effect; otherwise the fresh campaign
    // would have stopped being fresh partway through the loop.
    EXPECT_TRUE(fresh->worlds->records.empty());
}

TEST(Campaign, SameSeedSameHomeWorld) {
    // Two separate objects with the same seed: deposits and home position must come from the seed
    // and not from shared or time-based state.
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
    // A load makes the factions of a campaign that has none; this one has them already.
    c->bots.ensure(*c);
    ASSERT_TRUE(c->save_progress());
    EXPECT_TRUE(c->last_error.empty());
    // The save is written to a .tmp file first and then renamed over the target, so none may
    // remain after a success.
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

// Every stored field set away from its start value comes back from the file: the test names
// each key of the save, and each field of each world record, whose value was lost. A key
// that a new field adds to the save fails here too until the setup gives it a value.
TEST_F(SaveFile, EveryFieldSurvivesSaveAndLoad) {
    auto c = seeded();
    c->save_path = path();
    // The loading campaign below gets the same account, since a load with a different non-zero
    // account is refused.
    c->account_id = 7;

    // World 1 in view, with every field of its record set.
    c->worlds->commit(*c);
    // The fields are filled in on the record first and the world is bound afterwards, which brings
    // these values into view. World 1 is used because its record starts out untouched by play.
    WorldRecord& world = c->worlds->ensure_world(*c, 1);
    world.stock = make_stock(3.5);
    world.ships.push_back(
        Dict{{"id", 9}, {"type", "warship"}, {"fuel", 4.0}, {"hold", Dict{{"stone", 2.0}}}});
    world.colonized = true;
    world.selected_ship = 9;
    world.ship_jobs.push_back(Dict{
        {"id", 11}, {"type", "scout"}, {"pad_id", 2}, {"duration", 35.0}, {"remaining", 20.0}});
    c->worlds->bind(*c, 1);
    // 12 lies above ship 9 and job 11, so the counter doesn't clash with an id already handed out.
    c->worlds->next_ship_id = 12;
    c->worlds->loot_task = Dict{{"ids", Array{3}}, {"ship", 9}};

    // The campaign's own fields; the facility mirrors follow world 1's colony and the shared
    // technology.
    double amount = 11.5;
    for (std::string_view r : RESOURCES)
        c->set_field(r, amount += 10.0);
    c->weapon = 3;
    c->armor = 2;
    c->engine = 3;
    c->reactor = 2;
    c->teleportation = 1;
    c->victories = 5;
    c->technology_knowledge = 4;
    c->ship_available_flag = false;
    c->reserve_ships = 2;
    c->active_ship_id = 7;
    c->ship_type = "cargo";
    c->ship_fuel = 12.0;
    c->ship_hull = 80.0;
    c->ship_max_hull = 150.0;
    c->ship_pad_id = 44;
    c->cargo = Dict{{"iron", 3.0}};
    c->held_salvage = 2;
    c->held_victories = 1;
    c->planned_passengers = Array{4, 5};
    c->mission_active = true;
    c->mission_target = 2;
    c->current_location = 1;
    c->mission_mode = "supply";
    c->mission_salvage = 3;
    c->mission_hull = 70.0;
    c->mission_won = true;
    c->return_cost = 6.5;
    c->flight_origin = 1;
    c->flight_pilot = 20;
    c->flight_passengers = Array{21};
    c->flight_equipment =
        Dict{{"base_max_hp", 160.0}, {"equipment_armor_level", 2}, {"weapon_multiplier", 1.5}};
    c->flight_defense_left = 12.5;
    c->mission_drift = true;
    c->convoy_flights = Array{Dict{{"id", 8}, {"type", "scout"}, {"fuel", 1.0}}};
    c->landing_sites = Dict{{"8", Dict{{"x", 10.0}, {"y", 12.0}}}};
    c->transit_snapshot = Dict{{"phase", "cruise"}, {"left", 14.0}};
    c->stranded_ships = Array{Dict{{"location", 3}, {"pilot", 22}, {"fuel", 1.0}}};
    c->research_queue = Array{Dict{{"key", "armor"}, {"remaining", 30.0}, {"center", -1}}};
    c->sector_state.elapsed = 130.0;
    c->sector_state.planet(2).set("scouted", true);
    c->ownership.restore(Dict{{"events", Array{Dict{{"key", "native:0:1"}}}}});
    c->bots.restore(Dict{{"factions", Array{Dict{{"planet", 0}}}}});
    c->bots.ensure(*c);
    // These calls derive state from the fields set above, so they run after them and before the
    // save. Run earlier, they would work from old levels, and the loaded campaign could differ for
    // that reason alone.
    c->share_technology();
    c->sync_levels();
    c->evaluate_colonies();
    ASSERT_TRUE(c->save_progress());

    auto back = seeded();
    back->save_path = path();
    back->account_id = 7;
    back->load_progress();
    ASSERT_TRUE(back->last_error.empty()) << back->last_error;

    const Dict saved = c->stored_state();
    const Dict loaded = back->stored_state();
    // The start values to compare with; a fresh campaign without storage is enough, as nothing is
    // written here.
    const Dict fresh = seeded(false)->stored_state();
    // Never read back: the schema is fixed and the defeat flag is recomputed at every load.
    const std::set<std::string> not_read = {"schema", "game_over"};
    for (const auto& [key, value] : saved) {
        SCOPED_TRACE(key);
        if (!not_read.contains(key)) {
            // Checks the setup rather than the load: a field still at its start value would look
            // restored even if the load dropped it.
            EXPECT_NE(to_json(value), to_json(fresh.get(Key::runtime(key))));
        }
        // The worlds block is compared piece by piece below, so a failure names the world and
        // field instead of showing the whole block.
        if (key == "worlds") continue;
        EXPECT_EQ(to_json(value), to_json(loaded.get(Key::runtime(key))));
    }
    // The loop walks the saved keys, so a key present just in the loaded state would slip through
    // without this count.
    EXPECT_EQ(saved.size(), loaded.size());

    const Dict worlds = saved.get("worlds").as_dict();
    const Dict worlds_back = loaded.get("worlds").as_dict();
    for (const auto& [key, value] : worlds) {
        if (key != "records") {
            EXPECT_EQ(to_json(value), to_json(worlds_back.get(Key::runtime(key)))) << key;
        }
    }
    // Start values for the fields of a world record. Fields of a record that aren't listed here
    // are still compared after the load, but not checked for having been changed by the setup.
    const Dict fresh_record{{"stock", make_stock(0.0)},
                            {"ships", Array{}},
                            {"colonized", false},
                            {"selected_ship", -1},
                            {"ship_jobs", Array{}}};
    for (const auto& [index, block] : get_dict(worlds, "records")) {
        const Dict record = block.as_dict();
        // World indexes are JSON object keys and therefore text, which is why the record is looked
        // up by "1" and not by the number.
        const Dict record_back = get_dict(get_dict(worlds_back, "records"), Key::runtime(index));
        for (const auto& [field, value] : record) {
            SCOPED_TRACE("world " + index + " " + field);
            // Just world 1 had its record filled in by hand, so the other records may rightly hold
            // start values.
            if (index == "1" && fresh_record.has(Key::runtime(field))) {
                EXPECT_NE(to_json(value), to_json(fresh_record.get(Key::runtime(field))));
            }
            EXPECT_EQ(to_json(value), to_json(record_back.get(Key::runtime(field))));
        }
    }
}

TEST_F(SaveFile, LoadClampsAndDefaults) {
    // Numbers out of range are pulled to the nearest limit: engine 0 becomes 1, victories 500
    // becomes 99, iron -5 becomes 0. Weapon 2.7 is cut to 2, and text in place of a number leaves
    // stone at its starting 240.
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
    // The fuel limit follows the loaded engine: the same 30 becomes 10 at engine 1 and 14 at
    // engine 2. The engine level must therefore be known before the fuel is clamped.
    auto d = loaded(Dict{{"engine", 2}, {"ship_fuel", 30.0}});
    EXPECT_DOUBLE_EQ(d->ship_fuel, 14.0);
}

TEST_F(SaveFile, SaveWithoutColonyGetsItsTechnologyCenter) {
    auto c = loaded(Dict{{"tech_center", 3}, {"quarry", 2}});
    // The save holds levels but no colony, so the load has to place the building itself: a
    // finished one (progress 1.0) at the saved level 3.
    const Dict center = c->colony().building_at({9, 4});
    ASSERT_FALSE(center.empty());
    EXPECT_EQ(get_int(center, "level", 0), 3);
    EXPECT_DOUBLE_EQ(get_float(center, "progress", 0), 1.0);
    int elites = 0;
    for (const Value& v : c->colony().people) {
        const Dict p = v.as_dict();
        if (get_string_view(p, "role", "") != "elite") continue;
        ++elites;
        // The two defaults differ on purpose of the check: if both fields were missing, -1 and -2
        // would still not compare equal.
        EXPECT_EQ(get_int(p, "target", -1), get_int(center, "id", -2));
    }
    // Without this, a colony with no elites would pass, because the loop would have checked
    // nothing.
    EXPECT_GT(elites, 0);
}

TEST_F(SaveFile, FlightWithoutVoyageOrWorldsBecomesAStrandedShip) {
    // The save claims a flight to world 2 but has no voyage data to resume it. The load ends the
    // mission and parks the ship at the target, so the ship isn't lost.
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
    // Account 7 is refused both a save of account 8 and one that names no account at all.
    for (const Dict& save : {Dict{{"account_id", 8}, {"iron", 1.0}}, Dict{{"iron", 1.0}}}) {
        auto c = loaded(save, 7);
        EXPECT_EQ(c->last_error, "Bu kayıt başka bir hesaba ait; açılmadı.");
        // Still the starting stock, not the file's 1.0: a refused save must not be applied even in
        // part.
        EXPECT_DOUBLE_EQ(c->iron, 240.0);
        const std::optional<std::string> before = read_file(path());
        // The refusal outlasts the load: saving to the same path fails and leaves the bytes as
        // they were, until save_path changes.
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
    // Three kinds of damage: JSON cut off before its end, valid JSON that isn't an object, and a
    // proper object whose colony has an empty list of people and can't be used.
    for (const std::string& text : {std::string("{\"iron\": 3"), std::string("[1, 2]"),
                                    to_json(Dict{{"colony", Dict{{"people", Array{}}}}})}) {
        ASSERT_TRUE(write_file_atomic(path(), text));
        auto c = seeded();
        c->save_path = path();
        c->load_progress();
        EXPECT_FALSE(c->last_error.empty()) << text;
        EXPECT_DOUBLE_EQ(c->iron, 240.0);
        // The damaged text is moved, not copied. The path is then free, so the save that follows
        // succeeds without touching the kept file.
        EXPECT_EQ(read_file(path() + ".bad"), text);
        EXPECT_FALSE(fs::exists(path()));
        ASSERT_TRUE(c->save_progress());
        EXPECT_EQ(read_file(path() + ".bad"), text);
        // Frees the name for the next round, which would otherwise find .bad taken and move its
        // file to .bad.2.
        fs::remove(path() + ".bad");
    }
    // A second damaged save is kept beside the first, and the note names the file.
    for (const char* kept : {"koloni.json.bad", "koloni.json.bad.2", "koloni.json.bad.3"}) {
        // Unquoted and unclosed, so it can't be parsed. Each text ends in the name it should be
        // stored under, which tells the kept files apart.
        const std::string text = std::string("{\"damaged\": ") + kept;
        ASSERT_TRUE(write_file_atomic(path(), text));
        auto c = seeded();
        c->save_path = path();
        c->load_progress();
        EXPECT_EQ(c->last_error, "Kayıt dosyası okunamadı; yeni oyun açıldı. Bozuk kayıt " +
                                     std::string(kept) + " adıyla saklandı.");
        EXPECT_EQ(read_file(path(kept)), text);
    }
    // The first file still has its own text after two more damaged saves, so later ones didn't
    // replace it.
    EXPECT_TRUE(read_file(path("koloni.json.bad")).value_or("").ends_with("koloni.json.bad"));
    // A missing file is an ordinary new game and leaves no error.
    auto missing = seeded();
    missing->save_path = path("none.json");
    missing->load_progress();
    EXPECT_TRUE(missing->last_error.empty());
}

// A throw-away campaign reads a save but leaves every file as it is: no save written, no
// damaged save moved aside, no stale temporary file cleared.
TEST_F(SaveFile, ACampaignWithoutStorageChangesNoFile) {
    const std::string damaged = "{\"iron\": 3";
    ASSERT_TRUE(write_file_atomic(path(), damaged));
    ASSERT_TRUE(write_file_atomic(path() + ".tmp", "half"));
    auto c = seeded(false);
    c->save_path = path();
    c->load_progress();
    EXPECT_FALSE(c->last_error.empty());
    // Success here means there was nothing to do; callers needn't treat a campaign without storage
    // as a failed save.
    EXPECT_TRUE(c->save_progress());
    c->iron = 7.0;
    EXPECT_TRUE(c->save_progress());
    EXPECT_EQ(read_file(path()), damaged);
    EXPECT_EQ(read_file(path() + ".tmp"), "half");
    EXPECT_FALSE(fs::exists(path() + ".bad"));
    // Counts the whole folder, so a file under an unexpected name is noticed too. The two entries
    // are the damaged save and its .tmp.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);

    fs::remove(path());
    auto fresh = seeded(false);
    // The parent folder doesn't exist, and a campaign without storage must not create that either.
    fresh->save_path = path("sub/never.json");
    EXPECT_TRUE(fresh->save_progress());
    EXPECT_FALSE(fs::exists(path("sub")));
}

TEST_F(SaveFile, FailedWritesKeepTheOldSave) {
    auto c = seeded();
    c->save_path = path();
    ASSERT_TRUE(c->save_progress());
    const std::optional<std::string> before = read_file(path());
    // A directory in the place of the temporary file makes the first stage of the save fail,
    // before the old save is touched.
    fs::create_directory(path() + ".tmp");
    EXPECT_FALSE(c->save_progress());
    EXPECT_EQ(c->last_error,
              "Kayıt yazılamadı. Oyun klasörünün yazılabilir olduğunu kontrol edin.");
    EXPECT_EQ(read_file(path()), before);
    fs::remove(path() + ".tmp");

    c->save_path = path("folder");
    fs::create_directories(path("folder") + "/inside");  // the rename over it fails
    EXPECT_FALSE(c->save_progress());
    // A different message from the one above: the temporary file could be written, and just
    // replacing the target failed.
    EXPECT_EQ(c->last_error, "Kayıt dosyası güncellenemedi.");
    c->save_path = path();
    EXPECT_TRUE(c->save_progress());
    // A success clears the error of the earlier failure, so old messages don't linger.
    EXPECT_TRUE(c->last_error.empty());
}

// A process killed inside a save leaves save + ".tmp" behind; the next load or save removes it,
// also when that save is refused or there is no save yet.
TEST_F(SaveFile, TemporaryFileOfAKilledSaveIsRemoved) {
    // One campaign with no save yet, and one whose load was refused because the file belongs to
    // account 8 while it runs as 7.
    auto fresh = seeded();
    fresh->save_path = path("fresh.json");
    auto refused = loaded(Dict{{"account_id", 8}}, 7);
    for (campaign* c : {fresh.get(), refused.get()}) {
        const std::string tmp = c->save_path + ".tmp";
        ASSERT_TRUE(write_file_atomic(tmp, "{\"iron\": 9"));
        c->load_progress();
        EXPECT_FALSE(fs::exists(tmp));
        ASSERT_TRUE(write_file_atomic(tmp, "{\"iron\": 9"));
        // Just the fresh campaign may save. The refused one returns false, yet it must still clear
        // the leftover file.
        EXPECT_EQ(c->save_progress(), c == fresh.get());
        EXPECT_FALSE(fs::exists(tmp));
    }
    EXPECT_EQ(read_file(path()), to_json(Dict{{"account_id", 8}}));
}

// Ship ids, counts and the ship counter from a save are counted on: wild ids are replaced and
// counts held in range, never incremented or summed past the largest integer.
TEST_F(SaveFile, WildShipIdsAreReplaced) {
    constexpr std::int64_t HUGE = std::numeric_limits<std::int64_t>::max();
    // The stranded ship is half a time unit from home and has no usable id. Its counts sit at the
    // integer limits, so adding to them unclamped would overflow.
    auto c = loaded(Dict{{"worlds", Dict{{"next_ship_id", HUGE}}},
                         {"victories", 2},
                         {"stranded_ships", Array{Dict{{"location", 1},
                                                       {"returning", 0.5},
                                                       {"ship_id", HUGE},
                                                       {"won", true},
                                                       {"held_victories", HUGE},
                                                       {"held_salvage", -HUGE},
                                                       {"origin", -1}}}}});
    ASSERT_TRUE(c->last_error.empty()) << c->last_error;
    EXPECT_EQ(c->worlds->next_ship_id, colony_model::MAX_RECORD_ID);
    // One unit is more than the remaining 0.5, so the ship arrives home, takes the clamped counter
    // as its id and moves the counter up by one.
    c->tick_stranded(1.0);
    EXPECT_FALSE(find_ship(c->worlds->find(-1)->ships, colony_model::MAX_RECORD_ID).empty());
    EXPECT_EQ(c->worlds->next_ship_id, colony_model::MAX_RECORD_ID + 1);
    // 2 loaded victories, 1 for the won flight, and the held count after it was clamped to
    // MAX_RECORD_ID.
    EXPECT_EQ(c->victories, 2 + 1 + colony_model::MAX_RECORD_ID);
}

TEST_F(SaveFile, ThrowAwayCampaignNeverWrites) {
    auto c = seeded(false);
    c->save_path = path();
    EXPECT_TRUE(c->save_progress());
    EXPECT_FALSE(fs::exists(path()));
    // Built directly because the campaign above has had its path changed; this one shows the path
    // a campaign starts with.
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
    // The Dict refers to the row kept in world 2's colony and isn't a copy, so the checks below
    // read what apply_technology wrote there.
    Dict soldier = c->colony().add_person("soldier", {20, 20});
    c->worlds->commit(*c);
    c->worlds->bind(*c, -1);
    c->armor = 3;
    c->weapon = 2;
    c->convoy_flights.push_back(Dict{{"id", 9}, {"type", "warship"}});
    c->apply_technology();
    // World 2 is no longer in view here, so its colony has to be reached through its record.
    EXPECT_EQ(c->worlds->find(2)->model->armor_level, 3);
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0), 130.0);
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0), 1.1);
    const Dict escort = c->convoy_flights.at(0).as_dict();
    // Armor 3 multiplies health by 1.3: the warship's 140 becomes 182, and the soldier above reads
    // 130.
    EXPECT_DOUBLE_EQ(get_float(escort, "max_hp", 0), 140.0 * 1.3);
    // same() tests identity, not equal content. The colony and the home record must go on sharing
    // one ship list, or a change through one would be missed by the other.
    EXPECT_TRUE(c->colony().service_ships.same(c->worlds->find(-1)->ships));

    c->mission_active = true;
    // The hull keeps its share of the maximum: 50 of 100 is half, and half of the new 130 is 65.
    c->mission_hull = 50.0;
    c->ship_max_hull = 100.0;
    c->apply_technology();
    EXPECT_DOUBLE_EQ(c->ship_max_hull, 130.0);
    EXPECT_DOUBLE_EQ(c->mission_hull, 65.0);
    EXPECT_EQ(get_int(c->flight_equipment, "equipment_armor_level", 0), 3);
}

// A soldier the levels left as it was is equipped again once it or the levels change.
TEST(Campaign, TechnologyReachesASoldierChangedSinceOrNewLevels) {
    auto c = seeded(false);
    Dict soldier = c->colony().add_person("soldier", {20, 20});
    c->weapon = 2;
    c->apply_technology();
    // The second call finds the soldier and the levels unchanged, which sets up the case where the
    // work may be skipped. The erase that follows must still be noticed.
    c->apply_technology();
    soldier.erase("weapon_multiplier");
    c->apply_technology();
    EXPECT_DOUBLE_EQ(get_float(soldier, "weapon_multiplier", 0), 1.1);
    c->apply_technology();
    // Now the soldier is unchanged and just the level moves, the other reason to equip it again.
    c->armor = 3;
    c->apply_technology();
    EXPECT_DOUBLE_EQ(get_float(soldier, "max_hp", 0), 130.0);
}

}  // namespace
}  // namespace vortana
