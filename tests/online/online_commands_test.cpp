// Player commands applied on the room through each team's hidden colony screen: the selection
// checks against the team's own model, the bounds of every op, the language of captions and
// notes, and the answers of refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/translation.hpp"
#include "online/online_commands.hpp"
#include "online/online_fixture.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

using test::model;
using test::team;
using Ids = std::vector<std::int64_t>;

Array array_of(const Ids& ids) {
    Array a;
    for (const std::int64_t id : ids)
        a.push_back(id);
    return a;
}

// Builds the selection map that most commands here carry. The defaults of -1 and the empty ship
// list stand for nothing selected, so selection_of({}, {}, 7) selects building 7 alone, and the
// deposit is left unselected throughout.
Dict selection_of(const Ids& people, const Ids& ships = {}, std::int64_t building = -1,
                  std::int64_t village = -1) {
    return Dict{{"people", array_of(people)},
                {"ships", array_of(ships)},
                {"building", building},
                {"village", village},
                {"deposit", Array{-1, -1}}};
}

// Two humans at home (Mars for team 0), no bots, a nurse and a worker beside team 0's centre,
// stock to spend, and the catalogue loaded.
class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A failed assertion in SetUp keeps the test body from running. The Turkish texts serve as
        // the source strings and need no file here, while the English captions and notes checked
        // further down come from this catalogue.
        ASSERT_TRUE(
            load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
            << error;
        test::set_up(match, 2, 0);
        // The order matters: initialize binds the commands to the match and its flights, and the
        // hooks are emptied only afterwards. Until a test installs a hook of its own, an op that
        // needs one is refused.
        commands.initialize(match);
        // The tests below script the match's flight rules where they need them.
        commands.flights = {};
        campaign& c = team(match, 0);
        c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.food = 5000;
        colony_model& m = home();
        const Vec2 at = m.home_position();
        // The ids are given out by the model, so they are read back from the new person instead of
        // being assumed. The -1 fallback would show up as a person the team does not have.
        nurse = get_int(m.add_person("nurse", {at.x - 4.0, at.y - 3.0}), "id", -1);
        worker = get_int(m.add_person("worker", {at.x - 4.0, at.y - 2.0}), "id", -1);
    }
    colony_model& home() { return model(match, 0, -1); }
    // Fills in the fields the screen ops share, and the caller adds those of its own op. Planet -1
    // is team 0's home, so a command for another team has to overwrite it, as the English one
    // below does.
    Dict command(std::string_view op, const Dict& selection, std::string_view lang = "tr") {
        return Dict{{"op", op}, {"planet", -1}, {"lang", lang}, {"selection", selection}};
    }
    bool apply(const Dict& c, std::int64_t t = 0) { return commands.apply(t, c); }
    // Translates the generic refusal under a locale that lasts only until the return, so that a
    // test can ask for the English sentence without changing the language of the checks that
    // follow it.
    std::string refused(std::string_view locale = "tr") {
        ScopedLocale in(locale);
        return tr(online_commands::REFUSED_NOTE);
    }

    // Members are destroyed in reverse order, so this one outlives the locale, the match and the
    // commands. The match must stay declared above the commands, which are bound to it in SetUp
    // and have to go first.
    ScopedTranslations keep;
    ScopedLocale language{"tr"};
    online_match match{test::test_clock()};
    online_commands commands{test::test_clock()};
    std::int64_t nurse = -1, worker = -1;
};

// A left click on the open ground west of the colony selects nothing and is accepted.
Dict ground_click(Dict c) {
    // Writes the fields of a map op into the command it is given and hands it back. Tests call it
    // on a fresh command and then overwrite a single field, so a refusal can be put down to that
    // field.
    c.set("point", Array{6.0, 6.0});
    c.set("button", 1);
    c.set("placement", "");
    c.set("target", Dict{});
    return c;
}

// The limits are 128 people and 32 ships, both inclusive, so each is tried at the limit and one
// above it.
TEST_F(Commands, SelectionsUpToTheLimitsPass) {
    struct Case {
        std::size_t people, ships;
        bool ok;
    };
    for (const Case k : {Case{128, 0, true}, Case{0, 32, true}, Case{129, 0, false},
                         Case{0, 33, false}}) {
        SCOPED_TRACE(testing::Message() << k.people << " people, " << k.ships << " ships");
        // Parentheses matter here: Ids(128, nurse) is 128 copies of one id, while braces would
        // make a list of two ids. As the copies are all the same valid person, the limit counts
        // entries, not distinct people, and repeated ids are no reason for a refusal.
        const Dict c = ground_click(
            command("map", selection_of(Ids(k.people, nurse), Ids(k.ships, std::int64_t{1}))));
        EXPECT_EQ(apply(c), k.ok) << commands.last_note;
        if (!k.ok) {
            EXPECT_EQ(commands.last_note, refused());
        }
    }
}

TEST_F(Commands, SelectionNamesOnlyWhatTheTeamHoldsAndKnows) {
    colony_model& m = home();
    // The Dict is a handle on the model's own row, so setting a key here changes the colony
    // itself. The same holds for the buildings returned by add_building below.
    Dict village = m.natives.villages.at(0).as_dict();
    village.set("discovered", false);
    const std::int64_t village_id = get_int(village, "id", -1);
    // An enemy house far out in the fog, and one in sight.
    Dict hidden = m.add_building("house", {120, 120});
    hidden.set("owner", "enemy");
    // Clears the whole map, so that the house at (120, 120) lies in the fog whatever was explored
    // at the start. Only the cell of the second house is opened again afterwards.
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{0});
    Dict seen = m.add_building("house", {26, 14});
    seen.set("owner", "enemy");
    // Cells are stored row by row, 128 to a row, as y * 128 + x. The house at (26, 14) therefore
    // stands on index 14 * 128 + 26 = 1818.
    m.explored[static_cast<std::size_t>(14) * 128 + 26] = 1;

    struct Case {
        const char* what;
        Dict selection;
        bool ok;
        const char* note;  // the source of the refusal's note; null: the generic one
    };
    // One bad id refuses the whole selection: {nurse, 99999} and {1, 77} each begin with a valid
    // id and still fail. Unknown and undiscovered villages get the same note, as do fogged and
    // missing buildings, so the answer does not tell the sender which of the two it was.
    const Case cases[] = {
        {"a person the team does not have", selection_of({nurse, 99999}), false,
         "Seçili personel artık burada değil. Birlikleri yeniden seçin."},
        {"a ship not on this world", selection_of({}, {1, 77}), false,
         "Seçili gemi artık bu gezegende değil. Gemiyi yeniden seçin."},
        {"an undiscovered village", selection_of({}, {}, -1, village_id), false,
         "Seçili köy burada bilinmiyor. Köyü yeniden seçin."},
        {"a forged village id", selection_of({}, {}, -1, 424242), false,
         "Seçili köy burada bilinmiyor. Köyü yeniden seçin."},
        {"an enemy building in the fog", selection_of({}, {}, get_int(hidden, "id", -1)), false,
         "Seçili bina burada bilinmiyor. Binayı yeniden seçin."},
        {"a building that does not exist", selection_of({}, {}, 31337), false,
         "Seçili bina burada bilinmiyor. Binayı yeniden seçin."},
        {"an enemy building in sight", selection_of({}, {}, get_int(seen, "id", -1)), true,
         nullptr},
        {"ids of the wrong type", Dict{{"people", Array{"7"}}}, false,
         "Seçili personel artık burada değil. Birlikleri yeniden seçin."},
        {"a selection that is not a map", Dict{}, true, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Dict c = ground_click(command("map", k.selection));
        // The table's field is a Dict and cannot hold a number, so this case is recognised by its
        // name and its selection replaced by 5. The command is accepted, as if nothing were
        // selected.
        if (std::string_view(k.what) == "a selection that is not a map") c.set("selection", 5);
        EXPECT_EQ(apply(c), k.ok) << commands.last_note;
        if (!k.ok) {
            EXPECT_EQ(commands.last_note, k.note ? tr(k.note) : refused());
        }
    }
    // Only the flag changes, through the same handle, and the id refused above now passes. That
    // ties the earlier refusal to the village being undiscovered and not to its id.
    village.set("discovered", true);
    EXPECT_TRUE(apply(ground_click(command("map", selection_of({}, {}, -1, village_id)))))
        << commands.last_note;
}

// Most of this test calls the static check, which needs no room, no team and no selection. Only
// the last part goes through apply, to see what a refusal answers.
TEST_F(Commands, MapBoundsOfPointPlacementAndButton) {
    struct Case {
        const char* what;
        // The fields are plain Values so that the table can hold texts, nulls and numbers of the
        // wrong kind beside the valid ones.
        Value point;
        Value button;
        Value placement;
        bool valid;
    };
    // Both coordinates may run from -160 to 160 inclusive, and whole numbers count as well as
    // reals. Nothing is converted: the text "1" is no coordinate and no button, and button 1.5 is
    // refused instead of being cut down to 1.
    const Case cases[] = {
        {"the corner (160, -160)", Array{160.0, -160.0}, 1, "", true},
        {"whole cells of a ground order", Array{30, 31}, 2, "", true},
        {"beyond 160", Array{160.5, 0.0}, 1, "", false},
        {"beyond -160", Array{0.0, -161.0}, 1, "", false},
        {"not finite", Array{NAN, 0.0}, 1, "", false},
        {"infinite", Array{INFINITY, 0.0}, 1, "", false},
        {"a text coordinate", Array{"1", 0.0}, 1, "", false},
        {"one coordinate", Array{5.0}, 1, "", false},
        {"three coordinates", Array{5.0, 5.0, 5.0}, 1, "", false},
        {"no point", Value{}, 1, "", false},
        {"a building kind", Array{5.0, 5.0}, 1, "house", true},
        {"a scout shipyard the client never sends", Array{5.0, 5.0}, 1, "shipyard:scout", true},
        {"a platform shipyard", Array{5.0, 5.0}, 1, "shipyard:platform", true},
        {"an unknown shipyard", Array{5.0, 5.0}, 1, "shipyard:dreadnought", false},
        {"an unknown kind", Array{5.0, 5.0}, 1, "palace", false},
        {"a placement that is not text", Array{5.0, 5.0}, 1, 3, false},
        {"button 2", Array{5.0, 5.0}, 2, "", true},
        {"button 3", Array{5.0, 5.0}, 3, "", false},
        {"button 0", Array{5.0, 5.0}, 0, "", false},
        {"button 1.5", Array{5.0, 5.0}, 1.5, "", false},
        {"a text button", Array{5.0, 5.0}, "1", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Dict c{{"op", "map"}};
        // A null point stands for a command without the key, so the "no point" case tests a
        // missing field and not a field that holds null.
        if (!k.point.is_null()) c.set("point", k.point);
        c.set("button", k.button);
        c.set("placement", k.placement);
        EXPECT_EQ(online_commands::map_command_valid(c), k.valid);
    }
    // Through the room: a refused point answers with the generic sentence and the first
    // selected person's "reject".
    Dict c = ground_click(command("map", selection_of({nurse})));
    c.set("point", Array{161.0, 0.0});
    EXPECT_FALSE(apply(c));
    EXPECT_EQ(commands.last_note, refused());
    // The reply carries the role of the selected person, which is why this command selects the
    // nurse while the table above needed no selection.
    EXPECT_EQ(commands.last_reply, (Dict{{"role", "nurse"}, {"event", "reject"}}));
}

TEST_F(Commands, APlacementIsAcceptedOnlyWhenItIsPlaced) {
    colony_model& m = home();
    // With every cell explored, fog cannot be the reason why a site is turned down in the search
    // below.
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    const std::size_t before = m.buildings.size();
    const Cell home = round_to_cell(m.home_position());
    // The first free site of a water plant near the centre (a new colony's first building).
    Cell site{-1, -1};
    // Tries up to 25 by 25 cells around the centre, row by row. Both loops test site.x, so the
    // first valid site ends the inner and the outer one together, and a site still at -1 means
    // that none was found.
    for (int dy = -12; dy <= 12 && site.x < 0; ++dy)
        for (int dx = -12; dx <= 12 && site.x < 0; ++dx)
            if (m.valid_site("water_plant", {home.x + dx, home.y + dy}))
                site = {home.x + dx, home.y + dy};
    ASSERT_GE(site.x, 0);
    Dict c = ground_click(command("map", selection_of({worker})));
    c.set("placement", "water_plant");
    c.set("point", Array{site.x, site.y});
    EXPECT_TRUE(apply(c)) << commands.last_note;
    EXPECT_EQ(m.buildings.size(), before + 1);
    // A successful placement also clears the placement on the team's hidden screen, so the next
    // click there does not go on building.
    EXPECT_TRUE(commands.ui_for(0).map_view->placement().empty());
    // The same cell again is taken: the placement stays and the command is refused.
    EXPECT_FALSE(apply(c));
    // The count tells a real refusal from a second building that was placed but reported as
    // failed.
    EXPECT_EQ(m.buildings.size(), before + 1);
}

TEST_F(Commands, EachLanguageMatchesItsOwnCaptionsAndNotes) {
    // Team 1 speaks English, team 0 Turkish, one after the other on the same room.
    colony_model& other = model(match, 1, 0);
    const Vec2 at = other.home_position();
    const std::int64_t english_nurse =
        get_int(other.add_person("nurse", {at.x - 4.0, at.y - 3.0}), "id", -1);
    Dict en = command("button", selection_of({english_nurse}), "en");
    // Team 1's home is planet 0, so the default of -1 from command has to be replaced before its
    // nurse can be found.
    en.set("planet", 0);
    en.set("text", "Tüm hastaları dolaş");
    EXPECT_FALSE(commands.apply(1, en)) << "a Turkish caption is not an English button";
    EXPECT_EQ(commands.last_note, refused("en"));
    en.set("text", "Visit all patients");
    EXPECT_TRUE(commands.apply(1, en)) << commands.last_note;
    EXPECT_TRUE(has(other.get_person(english_nurse), "auto_service"));
    // The note of an accepted command is also left in the match under the sender's team, not only
    // in the commands object.
    EXPECT_EQ(match.latest_note[1], commands.last_note);

    Dict tr_command = command("button", selection_of({nurse}), "tr");
    tr_command.set("text", "Visit all patients");
    EXPECT_FALSE(apply(tr_command));
    EXPECT_EQ(commands.last_note, refused("tr"));
    tr_command.set("text", "Tüm hastaları dolaş");
    EXPECT_TRUE(apply(tr_command)) << commands.last_note;
    EXPECT_TRUE(has(home().get_person(nurse), "auto_service"));
    // A refused selection answers in the sender's language too, right after the other's.
    Dict gone = command("button", selection_of({english_nurse, 99999}), "en");
    gone.set("planet", 0);
    gone.set("text", "Visit all patients");
    EXPECT_FALSE(commands.apply(1, gone));
    // The expected text is written out in English instead of going through tr, so the check does
    // not depend on the locale in force when it runs.
    EXPECT_EQ(commands.last_note, "The selected staff are no longer here. Select the units again.");
    // A language the room does not speak is Turkish.
    tr_command.set("lang", "de");
    // The caption is a Turkish one, so the command can only pass if "de" is read as Turkish. An
    // unknown language is replaced, not refused.
    tr_command.set("text", "GÖREVİ BIRAK / BEKLE");
    EXPECT_TRUE(apply(tr_command)) << commands.last_note;
    EXPECT_EQ(locale(), "tr");
}

TEST_F(Commands, ButtonsRefusedForEnemyBuildingsAndMissingCaptions) {
    colony_model& m = home();
    // Everything is explored, so the enemy house is in sight and may be selected. The refusal of
    // the button below therefore comes from its owner and not from the fog.
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    Dict enemy = m.add_building("house", {30, 12});
    enemy.set("owner", "enemy");
    Dict own = m.add_building("house", {30, 18});
    own.set("progress", 1.0);

    Dict c = command("button", selection_of({}, {}, get_int(own, "id", -1)));
    c.set("text", "BOŞTAKİ UYGUN PERSONELİ ATA");
    EXPECT_TRUE(apply(c)) << commands.last_note;
    c.set("selection", selection_of({}, {}, get_int(enemy, "id", -1)));
    EXPECT_FALSE(apply(c));
    c.set("selection", selection_of({}, {}, get_int(own, "id", -1)));
    // The text differs from the accepted caption only by the space at its end, and captions are
    // not trimmed before they are compared.
    c.set("text", "BOŞTAKİ UYGUN PERSONELİ ATA ");
    EXPECT_FALSE(apply(c)) << "captions match byte for byte";
    EXPECT_EQ(commands.last_note, refused());
    c.set("text", 12);
    EXPECT_FALSE(apply(c));
}

TEST_F(Commands, CargoBounds) {
    campaign& c = team(match, 0);
    // Builds a fresh command on each call, so no field of one attempt reaches the next. Key and
    // amount are Values to let the bad cases below pass a number as the key or a text as the
    // amount.
    const auto cargo = [&](std::string_view mode, Value key, Value amount) {
        Dict k = command("cargo", selection_of({}, {1}));
        k.set("mode", mode);
        k.set("key", key);
        k.set("amount", amount);
        return apply(k);
    };
    EXPECT_TRUE(cargo("load", "iron", 2.0)) << commands.last_note;
    // Asks for more than 1.9 instead of exactly 2.0, which leaves room for rounding in the hold.
    EXPECT_GT(get_float(get_dict(fleet_ops::find_ship(c, 1), "hold"), "iron", 0.0), 1.9);
    EXPECT_TRUE(cargo("unload", "iron", 2.0)) << commands.last_note;

    // 160 passes the bounds, and the scout's hold refuses it with its own sentence.
    EXPECT_FALSE(cargo("load", "iron", 160.0));
    EXPECT_NE(commands.last_note, refused());
    EXPECT_FALSE(commands.last_note.empty());
    struct Bad {
        const char* what;
        const char* mode;
        Value key, amount;
    };
    // The amount must be above 0 and at most 160: 0.0 and 160.5 fail here, while 160.0 got as far
    // as the hold above. These refusals answer with the generic note, unlike the hold's own
    // sentence.
    for (const Bad& k : {Bad{"above 160", "load", "iron", 160.5},
                         Bad{"nothing", "load", "iron", 0.0},
                         Bad{"negative", "load", "iron", -1.0},
                         Bad{"not finite", "load", "iron", NAN},
                         Bad{"a text amount", "load", "iron", "5"},
                         Bad{"no resource", "load", "mithril", 1.0},
                         Bad{"a key that is not text", "load", 4, 1.0},
                         Bad{"an unknown mode", "steal", "iron", 1.0}}) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(cargo(k.mode, k.key, k.amount));
        EXPECT_EQ(commands.last_note, refused());
    }
}

TEST_F(Commands, FlightsAndLandingsGoThroughTheMatchFlights) {
    struct Sent {
        Ids ids;
        std::int64_t target;
        Cell cell;
        bool choose;
    };
    std::vector<Sent> sent;
    // Records what the command passes on instead of starting a flight. The hook refers to locals
    // of this test, while the commands belong to the fixture and outlive them, so it may be called
    // only while the test body runs.
    commands.flights.dispatch = [&](std::int64_t t, const Ids& ids, std::int64_t target,
                                    Cell cell, bool choose) {
        sent.push_back({ids, target, cell, choose});
        match.latest_note[t] = "Uçuş başladı";
        return true;
    };
    // Planted so that a refusal which merely repeated the team's latest note would be noticed.
    match.latest_note[0] = "an earlier success";
    Dict f = command("flight", selection_of({}));
    f.set("target", 1);
    EXPECT_FALSE(apply(f));
    EXPECT_EQ(commands.last_note,
              tr("Uçuş başlatılamadı: 1 ile 20 arasında gemi ve geçerli bir hedef gezegen seçin."))
        << "a refusal of the arguments says so, never an earlier sentence";
    // One ship above the limit of 20. The same id is repeated, since the count alone is enough for
    // the refusal.
    f.set("selection", selection_of({}, Ids(21, std::int64_t{1})));
    EXPECT_FALSE(apply(f));
    f.set("selection", selection_of({}, {1}));
    f.set("target", 4);
    EXPECT_FALSE(apply(f));
    // None of the three refusals, no ship, 21 ships and target 4, got as far as the hook.
    EXPECT_TRUE(sent.empty());

    f.set("target", 1);
    f.set("choose_on_arrival", true);
    EXPECT_TRUE(apply(f));
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].ids, Ids{1});
    // The command named no cell, so the default one is filled in before the dispatch.
    EXPECT_EQ(sent[0].cell, online_commands::DEFAULT_FLIGHT_CELL);
    EXPECT_TRUE(sent[0].choose);
    // The hook wrote this sentence to the match's latest note, and an accepted flight takes its
    // own note from there.
    EXPECT_EQ(commands.last_note, "Uçuş başladı");

    // No fleet waits for a landing choice: the "already handled" sentence, in the locale the
    // room had, which this op does not change.
    ScopedLocale english("en");
    Dict land{{"op", "land_fleet"}, {"planet", -1}, {"lang", "tr"}, {"group", 3}, {"x", 20},
              {"y", 22}};
    EXPECT_FALSE(apply(land));
    EXPECT_EQ(commands.last_note,
              tr("Bu filonun iniş seçimi zaten işlenmiş veya filo artık yörüngede beklemiyor."));
    EXPECT_EQ(locale(), "en");
    Cell chosen{-1, -1};
    // The cell is stored before the group is compared, so the check below sees the x and y of the
    // command as they arrived, 20 and 22.
    commands.flights.choose_arrival = [&](std::int64_t, std::int64_t group, Cell cell) {
        chosen = cell;
        return group == 3;
    };
    EXPECT_TRUE(apply(land));
    EXPECT_EQ(chosen, (Cell{20, 22}));
}

TEST_F(Commands, AFlightCommandReachesTheMatchsOwnFlights) {
    // A second commands object whose hooks are left as initialize set them, since the fixture's
    // own were emptied. This shows that the real wiring ends in a flight of the match.
    online_commands real;
    real.initialize(match);
    team(match, 0).ship_fuel = 50.0;
    Dict f = command("flight", selection_of({}, {1}));
    f.set("target", 0);
    const bool sent = real.apply(0, f);
    EXPECT_FALSE(real.last_note.empty());
    EXPECT_TRUE(sent) << real.last_note;
    EXPECT_EQ(match.flights.size(), 1U);
    Dict land{{"op", "land_fleet"}, {"planet", -1}, {"lang", "tr"}, {"group", 99}, {"x", 20},
              {"y", 22}};
    EXPECT_FALSE(real.apply(0, land)) << "no fleet of that group waits";
}

TEST_F(Commands, HoverAndOrbitalRefuel) {
    EXPECT_FALSE(apply(command("ship_hover", selection_of({}))));
    EXPECT_EQ(commands.last_note, tr("Önce kaldırılacak gemiyi seçin."));
    EXPECT_TRUE(apply(command("ship_hover", selection_of({}, {1})))) << commands.last_note;
    EXPECT_FALSE(home().air.mission_of(1).empty());

    // Refused because no refuel hook is installed yet. The same command passes below once there is
    // one, with the selected ships handed on unchanged.
    EXPECT_FALSE(apply(command("orbit_refuel", selection_of({}, {1}))));
    Ids refuelled;
    commands.flights.refuel_orbit = [&](std::int64_t, const Ids& ids) {
        refuelled = ids;
        return true;
    };
    EXPECT_TRUE(apply(command("orbit_refuel", selection_of({}, {1}))));
    EXPECT_EQ(refuelled, Ids{1});
}

TEST_F(Commands, ARightClickOnAReservedPadIsRefused) {
    colony_model& m = home();
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    Dict pad = m.add_building("launch_pad", {30, 25});
    pad.set("progress", 1.0);
    // Answers for this one pad on the home world only, so the refusal below also shows that the
    // planet and the building id reach the hook correctly.
    commands.flights.pad_reserved = [&](std::int64_t, std::int64_t planet, std::int64_t id) {
        return planet == -1 && id == get_int(pad, "id", -1);
    };
    Dict c = command("map", selection_of({}, {1}));
    c.set("point", Array{30.0, 25.0});
    c.set("button", 2);
    c.set("placement", "");
    c.set("target", Dict{{"kind", "building"}, {"id", get_int(pad, "id", -1)}});
    EXPECT_FALSE(apply(c));
    EXPECT_EQ(commands.last_note, tr("Bu platform başka bir geminin inişine ayrılmış."));
    // Without the hook no pad counts as reserved. The unchanged command now passes, so the
    // reservation was the only thing in its way.
    commands.flights.pad_reserved = nullptr;
    EXPECT_TRUE(apply(c)) << commands.last_note;
    // A target that is gone leaves its own sentence.
    c.set("target", Dict{{"kind", "village"}, {"id", 9999}});
    EXPECT_FALSE(apply(c));
    EXPECT_FALSE(commands.last_note.empty());
}

TEST_F(Commands, RefusedForTeamsOutOfPlay) {
    const Dict c = ground_click(command("map", selection_of({})));
    EXPECT_TRUE(apply(c));
    EXPECT_FALSE(apply(c, 7)) << "no such team";
    match.latest_note[0] = "kept";
    Dict far = c;
    far.set("planet", 2);
    EXPECT_FALSE(apply(far)) << "a world the team has no record of";
    // This refusal leaves the commands' own note empty and does not touch the team's latest note
    // in the match, so the sentence planted above is still there.
    EXPECT_TRUE(commands.last_note.empty());
    EXPECT_EQ(match.latest_note[0], "kept");
    match.players.at(0).defeated = true;
    EXPECT_FALSE(apply(c));
    match.players.at(0).defeated = false;
    match.winner = 1;
    EXPECT_FALSE(apply(c));
    EXPECT_FALSE(apply(Dict{{"op", "teleport"}, {"planet", -1}}));
}

}  // namespace
}  // namespace vortana
