// The colony screen built as the client builds it (its views, no fakes), carrying out every
// context order through the rules the screen gives its map, and every caption of the action
// column pressed on the hidden screen leaving the same saved state as a direct call of its
// command, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_commands.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/ship_commands.hpp"
#include "colony_screen/cargo_panel.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "colony_screen/ship_action_buttons.hpp"
#include "core/json.hpp"
#include "core/translation.hpp"
#include "engine/widgets.hpp"
#include "simulation/air_support.hpp"
#include "simulation/colony_model.hpp"
#include "support/finish_walks.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;
using Ids = std::vector<std::int64_t>;
using C = colony_commands;
using S = ship_commands;

// direct_for() recognises a build button by these kinds. A kind offered by the column but absent
// here would match no rule and fail the test that presses it.
constexpr std::string_view BUILD_KINDS[] = {
    "water_plant", "oxygen_plant", "quarry",    "house",        "iron_mine",
    "farm",        "ranch",        "tech_center", "uranium_mine", "gold_mine",
    "fuel_depot",  "aa_tower",     "habitat",   "launch_pad"};

// People of the arranged colony, by role, with their ids.
struct Cast {
    // An id stays -1 when an arrangement does not create that person; arrange_sector() fills only
    // worker and elite.
    std::int64_t soldier = -1, worker = -1, nurse = -1, technician = -1, elite = -1;
};

// The home world of seed 81021 (centre at (20, 20), pad at (22, 25) with the seated scout 1),
// explored and stocked, with a soldier, a worker, a nurse, a technician and an elite west of the
// centre, a crewed cargo ship 5, a technology centre, a fuel depot and an enemy house.
Cast arrange_home(campaign& c) {
    // The home record must exist before find(-1) is dereferenced on the next line.
    c.worlds->ensure_home(c);
    fleet_ops::normalize(*c.worlds->find(-1));
    c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.food = 5000;
    colony_model& m = c.colony();
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    const auto add = [&](std::string_view role, Vec2 at) {
        return get_int(m.add_person(role, at), "id", -1);
    };
    // Braced initialisers run from left to right, so the people are created in the order of the
    // fields of Cast. Both orders have to be changed together, or ids land under the wrong role.
    Cast k{add("soldier", {12.0, 14.0}), add("worker", {12.0, 15.0}), add("nurse", {13.0, 15.0}),
           add("technician", {13.0, 16.0}), add("elite", {13.0, 14.0})};
    m.add_building("tech_center", {30, 30}).set("progress", 1.0);
    m.add_building("fuel_depot", {34, 30}).set("progress", 1.0);
    m.add_building("house", {40, 12}).set("owner", "enemy");
    m.add_building("house", {30, 16}).set("progress", 1.0);
    WorldRecord& home = *c.worlds->find(-1);
    home.ships.push_back(Dict{{"id", 5}, {"type", "cargo"}, {"fuel", 5.0}, {"hold", Dict{}}});
    // The cargo ship was pushed as a bare record after the first normalize, so the fleet is
    // normalized again before a pilot is assigned to it.
    fleet_ops::normalize(home);
    fleet_ops::assign_pilot(c, 5, add("pilot", {22.0, 24.0}));
    // Completes the walks still open after the assignment, so that a test starts from people at
    // rest.
    test::finish_walks(m);
    return k;
}

// Sector world 1 (one finished pad, village 1) with the crewed cargo ship 7 as active ship.
Cast arrange_sector(campaign& c) {
    c.worlds->ensure_home(c);
    fleet_ops::normalize(*c.worlds->find(-1));
    // Home is committed while it is still the bound world; after bind, c.colony() gives the model
    // of world 1, and everything below is placed there.
    c.worlds->commit(c);
    c.worlds->bind(c, 1);
    WorldRecord& world = *c.worlds->find(1);
    world.ships.push_back(Dict{{"id", 7}, {"type", "cargo"}, {"fuel", 5.0}, {"hold", Dict{}}});
    fleet_ops::normalize(world);
    colony_model& m = c.colony();
    std::fill(m.explored.begin(), m.explored.end(), std::uint8_t{1});
    const Dict ship = fleet_ops::find_ship(c, 7);
    // The crew is set by hand instead of through assign_pilot(): the pilot stands at the ship's
    // pad, names the ship in assigned_ship and is marked aboard, and the ship names the pilot.
    // Both references have to agree.
    Dict pilot = m.add_person("pilot", point_of(m.get_building(get_int(ship, "pad_id", -1))));
    pilot.set("assigned_ship", 7);
    pilot.set("job", "pilot");
    pilot.set("aboard", true);
    fleet_ops::find_ship(c, 7).set("pilot", get_int(pilot, "id", -1));
    c.worlds->select_ship(c, 7);
    c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.food = 5000;
    fleet_ops::find_ship(c, 7).set("fuel", 40.0);
    Cast k;
    k.worker = get_int(m.add_person("worker", {14.0, 14.0}), "id", -1);
    k.elite = get_int(m.add_person("elite", {14.0, 15.0}), "id", -1);
    return k;
}

// A colony screen as the client makes it: the views of the shown campaign, initialised at
// 1280 by 720 and laid out twice.
struct Screen {
    // The seed is fixed, so two screens with the same arrangement start from equal campaigns. The
    // comparison of saved states further down rests on this.
    std::shared_ptr<campaign> c =
        std::make_shared<campaign>(campaign::Options{81021, false, &test_clock()});
    Cast cast;
    colony_ui ui{nullptr, test_clock()};

    explicit Screen(const std::function<Cast(campaign&)>& arrange = arrange_home) {
        cast = arrange(*c);
        // The views are made after the arrangement has run, because an arrangement may bind
        // another world, as arrange_sector() does.
        ui.views = colony_views(c);
        ui.set_rect({{0, 0}, {1280, 720}});
        ui.initialize(*c);
        ui.layout();
        ui.layout();
    }
    colony_model& m() { return c->colony(); }
    colony_map& map() { return *ui.map_view; }
    Dict person(std::int64_t id) { return m().get_person(id); }
    // Keeps the lists and the single ids of the map in step: the first entry becomes the single
    // selection, and an empty list gives -1. Selecting {1, 5} as ships makes ship 1 the single
    // one. The selected building, village and deposit are left alone, so callers set those
    // themselves.
    void select(Ids people, Ids ships = {}) {
        map().selected_people = std::move(people);
        map().selected_person = map().selected_people.empty() ? -1 : map().selected_people[0];
        map().selected_ship_ids = std::move(ships);
        map().selected_ship_id = map().selected_ship_ids.empty() ? -1 : map().selected_ship_ids[0];
    }
    std::int64_t building(Cell at) { return get_int(m().building_at(at), "id", -1); }
    std::int64_t village() { return get_int(m().natives.villages.at(0).as_dict(), "id", -1); }
    // The uid comes from the model's own id counter, so it cannot repeat an id already drawn from
    // it. The caller reads it back from the returned record to name the target of an order.
    Dict aircraft(Vec2 at) {
        Dict a{{"uid", m().next_id++}, {"origin", 2},   {"type", "cargo"}, {"phase", "descent"},
               {"x", at.x},            {"y", at.y},     {"hp", 1000.0},    {"max_hp", 1000.0},
               {"elapsed", 0.0},       {"lift", 1.0},   {"height_m", 140.0}};
        m().defense.transports.push_back(a);
        return a;
    }
    bool order(std::string_view kind, std::int64_t id, Cell cell) {
        return map().apply_context_order(Dict{{"kind", kind}, {"id", id}}, cell);
    }
};

// ---- Context orders through the screen's own rules ----

TEST(ScreenOrders, EveryContextOrderReachesItsRule) {
    struct Case {
        const char* what;
        // Arranges the order and gives it; true when it was accepted.
        std::function<bool(Screen&)> order;
        std::function<void(Screen&)> after;
    };
    // The ship id is captured by value because the returned check runs long after this call has
    // ended.
    const auto sortie = [](std::int64_t ship) {
        return [ship](Screen& s) { EXPECT_FALSE(s.m().air.mission_of(ship).empty()); };
    };
    const Case cases[] = {
        {"a nurse to a wounded soldier",
         [](Screen& s) {
             s.person(s.cast.soldier).set("hp", 10.0);
             s.select({s.cast.nurse});
             return s.order("person", s.cast.soldier, {12, 14});
         },
         [](Screen& s) {
             EXPECT_EQ(get_int(s.person(s.cast.nurse), "care_target", -1), s.cast.soldier);
         }},
        {"ships and a worker to open ground",
         [](Screen& s) {
             s.select({s.cast.worker}, {1});
             return s.order("ground", -1, {30, 36});
         },
         [](Screen& s) {
             EXPECT_FALSE(s.m().air.mission_of(1).empty());
             // rfind with position 0 can only match at the start, so a result of 0 means the note
             // begins with this text. The ships' line comes first and counts one ship; the line
             // break after it shows that the worker was ordered too.
             EXPECT_EQ(s.m().note.rfind("1 gemi seçilen noktaya ilerliyor", 0), 0U) << s.m().note;
             EXPECT_NE(s.m().note.find('\n'), std::string::npos) << "the people's line follows";
         }},
        {"ships against an aircraft",
         [](Screen& s) {
             const Dict a = s.aircraft({30.0, 36.0});
             s.select({}, {1});
             return s.order("aircraft", get_int(a, "uid", -1), {30, 36});
         },
         sortie(1)},
        {"ships against an attacker",
         [](Screen& s) {
             Dict raider{{"x", 30.0}, {"y", 36.0}, {"hp", 10.0}};
             s.m().attackers.push_back(raider);
             s.select({}, {1});
             // The raider is built without an id, so the order uses the one that enemy_uid() gives
             // for it, asked after it has joined the attackers.
             return s.order("enemy", s.m().enemy_uid(raider), {30, 36});
         },
         sortie(1)},
        {"ships against an enemy building",
         [](Screen& s) {
             s.select({}, {1});
             return s.order("building", s.building({40, 12}), {40, 12});
         },
         sortie(1)},
        {"ships against a village",
         [](Screen& s) {
             s.select({}, {1});
             // The village is named by its id; the cell is a fixed {0, 0} and is not looked up
             // from the village.
             return s.order("village", s.village(), {0, 0});
         },
         sortie(1)},
        {"a ship to a free pad",
         [](Screen& s) {
             // The home pad already has the scout, so a second, finished pad is added to have a
             // free one to fly to.
             s.m().add_building("launch_pad", {30, 25}).set("progress", 1.0);
             s.select({}, {1});
             return s.order("building", s.building({30, 25}), {30, 25});
         },
         sortie(1)},
        {"soldiers fire at a low aircraft",
         [](Screen& s) {
             const Dict a = s.aircraft({14.0, 16.0});
             s.select({s.cast.soldier});
             return s.order("aircraft", get_int(a, "uid", -1), {14, 16});
         },
         [](Screen& s) {
             EXPECT_EQ(get_string(s.person(s.cast.soldier), "job", ""), "attack_air");
         }},
        {"soldiers attack a village",
         [](Screen& s) {
             s.select({s.cast.soldier});
             return s.order("village", s.village(), {0, 0});
         },
         [](Screen& s) {
             EXPECT_EQ(get_string(s.m().natives.villages.at(0).as_dict(), "status", ""),
                       "hostile");
         }},
        {"an elite goes to a village as envoy",
         [](Screen& s) {
             s.select({s.cast.elite});
             return s.order("village", s.village(), {0, 0});
         },
         [](Screen& s) { EXPECT_FALSE(s.m().natives.diplomacy.empty()); }},
        {"an order ends the nurse's automatic service",
         [](Screen& s) {
             s.select({s.cast.nurse});
             // The column is built from the selection, so it must be rebuilt after select() before
             // a caption can be pressed. The service is switched on and checked first; otherwise
             // its absence after the ground order would prove nothing.
             s.ui.rebuild_actions();
             EXPECT_TRUE(s.ui.press_action("Tüm hastaları dolaş"));
             EXPECT_TRUE(has(s.person(s.cast.nurse), "auto_service"));
             return s.order("ground", -1, {16, 16});
         },
         [](Screen& s) { EXPECT_FALSE(has(s.person(s.cast.nurse), "auto_service")); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets its own screen, so a sortie or a hostile village from one case cannot
        // affect the next. The follow-up check runs even when the order was refused.
        Screen s;
        EXPECT_TRUE(k.order(s)) << s.m().note;
        k.after(s);
    }
}

TEST(ScreenOrders, TheVillageButtonsAndTheServiceButtonCarryOut) {
    {
        Screen s;
        s.select({s.cast.elite});
        s.map().selected_village = s.village();
        s.ui.rebuild_actions();
        EXPECT_TRUE(s.ui.press_action("SEÇİLİ ELİTİ ELÇİ GÖNDER"));
        EXPECT_FALSE(s.m().natives.diplomacy.empty()) << s.m().note;
    }
    {
        Screen s;
        // With nobody selected, the support has to be flown by the campaign's active ship, and the
        // mission is looked up under that id.
        s.select({});
        s.map().selected_village = s.village();
        s.ui.rebuild_actions();
        EXPECT_TRUE(s.ui.press_action("GEMİYLE HAVA DESTEĞİ • 2 YAKIT"));
        EXPECT_FALSE(s.m().air.mission_of(s.c->active_ship_id).empty()) << s.m().note;
    }
    {
        Screen s(arrange_sector);
        s.map().selected_village = 1;
        s.ui.rebuild_actions();
        EXPECT_TRUE(s.ui.press_action("KÖYDEN GANİMET TOPLA"));
        EXPECT_FALSE(s.c->worlds->loot_task.empty()) << s.m().note;
    }
    {
        Screen s;
        s.select({s.cast.nurse, s.cast.technician});
        s.ui.rebuild_actions();
        EXPECT_TRUE(s.ui.press_action("Tüm hastaları dolaş"));
        EXPECT_TRUE(has(s.person(s.cast.nurse), "auto_service"));
        // Rebuilt again because the first press changed what the nurse is doing, and the next
        // caption is pressed on a column that reflects it.
        s.ui.rebuild_actions();
        EXPECT_TRUE(s.ui.press_action("GÖREVİ BIRAK / BEKLE"));
        EXPECT_FALSE(has(s.person(s.cast.nurse), "auto_service"));
    }
}

// ---- Presses by caption against direct calls ----

// One selection of the column: how to arrange the campaign and what to select.
struct Selection {
    const char* what;
    std::function<Cast(campaign&)> arrange;
    std::function<void(Screen&)> select;
    // The room refuses every press while another team's building is selected.
    bool refused = false;
};

// The command behind a caption, called with what the screen's selection names; null when the
// caption has none (it only moves the screen's selection, opens the planner or raises a screen
// event), so its press must leave the saved state as it was.
using Direct = std::function<void(Screen&)>;

// A caption without a line break comes back whole, since find() then gives npos and substr() takes
// everything.
std::string first_line(const std::string& caption) { return caption.substr(0, caption.find('\n')); }

// The direct call for a caption of the current locale; `known` false when no rule matches.
Direct direct_for(const std::string& caption, Screen& s, bool& known) {
    // Set at once so that each matching rule can simply return. A null result then has two
    // meanings: with known true the button runs no campaign command, with known false no rule
    // matched and the caller fails.
    known = true;
    colony_map& map = s.map();
    // The selection is copied into the returned calls now, because the column is rebuilt between
    // this lookup and the call.
    const Ids people = map.selection_ids();
    const std::int64_t building = map.selected_building;
    const std::int64_t village = map.selected_village;
    const std::int64_t ship = map.selected_ship_id;
    // Compares the whole caption with the translated source text, so the rules work in the locale
    // that is set when this runs.
    const auto is = [&](const char* source) { return caption == tr(source); };
    if (is("BOŞTAKİ UYGUN PERSONELİ ATA"))
        return [building](Screen& x) { C::assign_idle(*x.c, building); };
    if (is("BİNAYI GELİŞTİR"))
        return [building](Screen& x) { C::upgrade_building(*x.c, building); };
    if (is("SEÇİLİ BİRLİKLERLE BİNAYA SALDIR"))
        return [people, building](Screen& x) { C::attack_building(*x.c, people, building); };
    if (is("ENVANTERDEKİ MALZEMELERİ KOLONİLERE DAĞIT"))
        return [](Screen& x) { C::distribute_stocks(*x.c); };
    // Only the start of the first line is compared, since the text after the level mark varies
    // with the state of the research.
    for (const std::string_view key : campaign::TECH)
        if (first_line(caption).starts_with(campaign::tech_name(key) + " Sv."))
            return [key, building](Screen& x) { C::research(*x.c, key, building); };
    // Native training names the village and passes -1 for the building; the role loop below does
    // the reverse. It is tried first so that a selected village decides.
    if (village >= 0 && caption == ship_action_buttons::training_caption("native"))
        return [village](Screen& x) { C::train(*x.c, "native", village, -1); };
    for (const colony_model::NamedKind& role : colony_model::ROLES())
        if (caption == ship_action_buttons::training_caption(role.kind))
            return [r = std::string(role.kind), building](Screen& x) {
                C::train(*x.c, r, -1, building);
            };
    for (const auto& [source, kind] : {std::pair{"KARGO GEMİSİ ÜRET", "cargo"},
                                       std::pair{"SAVAŞ GEMİSİ ÜRET", "warship"},
                                       std::pair{"BOŞ KALKIŞ İNİŞ PLATFORMU ÜRET", "platform"}})
        if (is(source)) return [kind](Screen& x) { C::choose_shipyard(*x.c, kind); };
    // The line break belongs to the match: without it, a building whose name begins with another
    // building's name could be taken for that one.
    for (const std::string_view kind : BUILD_KINDS)
        if (caption.starts_with(colony_model::name_of(kind) + "\n"))
            return [kind, people](Screen& x) { C::choose_build(*x.c, kind, people); };
    // The test for NO_CELL comes first, so the deposit is looked up only when one is selected. The
    // caption holds the deposit's kind in capitals and therefore has to be composed again here.
    if (map.selected_deposit != colony_map::NO_CELL &&
        caption == trf("BURAYA %s KUR",
                       plain_upper(colony_model::name_of(get_string_view(
                           s.m().deposit_at(map.selected_deposit), "kind", "")))))
        return [at = map.selected_deposit, people](Screen& x) {
            C::construct_deposit(*x.c, at, people);
        };
    if (is("Tüm hastaları dolaş"))
        return [people](Screen& x) { C::enable_service(*x.c, people, "nurse"); };
    if (is("Tüm tamiratları yap"))
        return [people](Screen& x) { C::enable_service(*x.c, people, "technician"); };
    if (is("GÖREVİ BIRAK / BEKLE"))
        return [people](Screen& x) { C::stand_down(*x.c, people); };
    if (is("KÖYDEN GANİMET TOPLA"))
        return [village](Screen& x) { C::loot_village(*x.c, village); };
    // The envoy is worked out when this call is built, not when it runs, so it matches the
    // selection that the caption was read from.
    if (is("SEÇİLİ ELİTİ ELÇİ GÖNDER"))
        return [village, envoy = map.selected_envoy()](Screen& x) {
            C::send_envoy(*x.c, village, envoy);
        };
    if (is("SEÇİLİ ASKERLERLE KÖYE SALDIR"))
        return [village, people](Screen& x) { C::attack_village(*x.c, village, people); };
    if (is("GEMİYLE HAVA DESTEĞİ • 2 YAKIT"))
        return [village](Screen& x) { C::village_air_support(*x.c, village); };
    // Returning home, unloading, refuelling and founding a colony take only the campaign, whereas
    // passengers, pilots and technicians are handled for the ship selected on the map.
    if (is("ANA KOLONİYE DÖN")) return [](Screen& x) { S::return_home(*x.c); };
    if (is("KARGOYU / GANİMETİ ENVANTERE BOŞALT")) return [](Screen& x) { S::unload(*x.c); };
    if (is("YOLCULARI İNDİR"))
        return [ship](Screen& x) { S::unload_passengers(*x.c, ship); };
    if (is("BU GEMİYE PİLOT ATA")) return [ship](Screen& x) { S::assign_pilot(*x.c, ship); };
    if (is("TEKNİSYEN ATA")) return [ship](Screen& x) { S::assign_technician(*x.c, ship); };
    if (is("PİLOTU GEMİDEN İNDİR")) return [ship](Screen& x) { S::release_pilot(*x.c, ship); };
    if (is("GEMİYE YAKIT İKMALİ")) return [](Screen& x) { S::refuel(*x.c); };
    if (is(air_support::HOVER_CAPTION)) {
        // Hovering takes the whole ship selection; when that list is empty, the single selected
        // ship stands in for it.
        Ids ships = map.selected_ship_ids;
        if (ships.empty()) ships.push_back(ship);
        return [ships](Screen& x) { S::hover(*x.c, ships); };
    }
    if (is("SEÇİLENLERİ YOLCU YAP (10)"))
        return [people](Screen& x) { S::board(*x.c, people); };
    if (is("BU GEZEGENDE KOLONİ KUR")) return [](Screen& x) { S::found_colony(*x.c); };
    // Screen-only buttons: the planner, the village list and the stranded ships.
    const auto list_entry = [&](const char* source) {
        // These captions carry numbers that differ from entry to entry, so only the part up to and
        // including '#' is compared. "Yerli köyü #%d • %s" becomes "Yerli köyü #". A translation
        // has to keep the '#' for this to work.
        const std::string format = tr(source);
        return caption.starts_with(format.substr(0, format.find('#') + 1));
    };
    if (is("UÇUŞ HARİTASI") || list_entry("Yerli köyü #%d • %s") ||
        list_entry("UZAK GEMİ #%d • %s\nYakıt %.1f • %s\nEle geçirilme: %d sn"))
        return nullptr;
    known = false;
    return nullptr;
}

// The enabled captions of the action column, depth first, the cargo panel's left out.
void enabled_captions(const Node& node, std::vector<std::string>& out) {
    for (Node* child : node.children()) {
        // Skips the cargo panel together with everything below it, as the recursion at the end of
        // the loop is not reached for it.
        if (dynamic_cast<const cargo_panel*>(child)) continue;
        if (const auto* b = dynamic_cast<const Button*>(child); b && !b->is_disabled())
            out.push_back(b->caption());
        enabled_captions(*child, out);
    }
}

// The stored state is compared as JSON text, so one comparison covers every saved field and a
// difference can be printed as an excerpt.
std::string saved(Screen& s) { return to_json(Value(s.c->stored_state())); }

// Equal saved states, or where they part.
::testing::AssertionResult same_state(const std::string& a, const std::string& b) {
    if (a == b) return ::testing::AssertionSuccess();
    // When one text is the start of the other, mismatch stops at the shorter end, which is still a
    // valid position for both substr() calls.
    const auto at = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    // Shows 240 characters with the difference in the middle: a difference at 500 prints from 380,
    // one at 50 prints from the beginning.
    const std::size_t from = at < 120 ? 0 : at - 120;
    return ::testing::AssertionFailure()
           << "pressed: …" << a.substr(from, 240) << "\ncalled:  …" << b.substr(from, 240);
}

void press_against_direct(const Selection& sel) {
    SCOPED_TRACE(std::string(sel.what) + " in " + locale());
    std::vector<std::string> captions;
    {
        // A separate screen only supplies the list of captions. Nothing is pressed on it, so each
        // caption is found in the untouched state.
        Screen probe(sel.arrange);
        sel.select(probe);
        probe.ui.rebuild_actions();
        enabled_captions(*probe.ui.actions, captions);
    }
    // With no captions the loop below would check nothing and pass.
    ASSERT_FALSE(captions.empty());
    for (const std::string& caption : captions) {
        SCOPED_TRACE(caption);
        // Two new screens for each caption, arranged and selected alike, so that the press and the
        // direct call are the only difference between them and no earlier caption leaves a trace.
        Screen pressed(sel.arrange);
        Screen called(sel.arrange);
        for (Screen* s : {&pressed, &called}) {
            sel.select(*s);
            s->ui.rebuild_actions();
            // Clears notes left by the arrangement, so the comparison at the end sees only what
            // the press or the call wrote.
            s->m().note.clear();
        }
        bool known = false;
        const Direct direct = direct_for(caption, called, known);
        ASSERT_TRUE(known) << "no command for this caption";
        if (sel.refused) {
            // A refused press has no direct call to match, so the state before the press is the
            // reference, and the press itself must report false.
            const std::string before = saved(pressed);
            EXPECT_FALSE(pressed.ui.press_action(caption));
            EXPECT_TRUE(same_state(saved(pressed), before));
            continue;
        }
        EXPECT_TRUE(pressed.ui.press_action(caption));
        // The room restores the selection, which rebuilds the column, before a direct call.
        called.ui.rebuild_actions();
        // For a screen-only caption nothing is called here, so the comparison requires that the
        // press left the saved state alone.
        if (direct) direct(called);
        EXPECT_TRUE(same_state(saved(pressed), saved(called)));
        EXPECT_EQ(pressed.m().note, called.m().note);
    }
}

// The home colony with research of teleportation done, a stranded ship, the cargo ship 5
// carrying iron and the worker as passenger, and the first village joined.
Cast arrange_developed(campaign& c) {
    // Builds on arrange_home(), so the same people, buildings and ship ids are available to the
    // selections that use it.
    Cast k = arrange_home(c);
    c.teleportation = 1;
    c.stranded_ships.push_back(Dict{{"location", 1}, {"fuel", 2.0}, {"capture_left", 30.0}});
    fleet_ops::find_ship(c, 5).set("hold", Dict{{"iron", 10.0}});
    fleet_ops::board(c, 5, {k.worker});
    // The worker has to finish walking to the ship before the selections are made; they treat the
    // ship as loaded.
    test::finish_walks(c.colony());
    c.colony().natives.villages.at(0).as_dict().set("status", "joined");
    return k;
}

// Every selection whose column the test presses through.
const std::vector<Selection>& selections() {
    const auto none = [](Screen& s) { s.select({}); };
    const auto building = [](Cell at) {
        // The building is looked up by its cell on the screen being tested, so no id is written
        // into the table. The cell is captured by value because the returned function outlives
        // this call.
        return [at](Screen& s) {
            s.select({});
            s.map().selected_building = s.building(at);
        };
    };
    // Built once and handed out by reference; the std::function members hold copies of the local
    // helpers, so those need not outlive the first call.
    static const std::vector<Selection> selections = {
        {"nothing selected", arrange_home, none},
        {"the colony centre", arrange_home, building({20, 20})},
        {"the technology centre", arrange_home, building({30, 30})},
        {"the fuel depot", arrange_home, building({34, 30})},
        {"an enemy house, with a soldier", arrange_home,
         [](Screen& s) {
             s.select({s.cast.soldier});
             s.map().selected_building = s.building({40, 12});
         },
         true},
        {"people of every kind", arrange_home,
         [](Screen& s) {
             s.select({s.cast.nurse, s.cast.technician, s.cast.worker, s.cast.soldier});
         }},
        {"a village with an elite and a soldier", arrange_home,
         [](Screen& s) {
             s.select({s.cast.elite, s.cast.soldier});
             s.map().selected_village = s.village();
         }},
        {"a deposit", arrange_home,
         [](Screen& s) {
             s.select({});
             s.map().selected_deposit = cell_of(s.m().deposits.at(0).as_dict());
         }},
        {"the scout", arrange_home, [](Screen& s) { s.select({}, {1}); }},
        {"the cargo ship with a worker", arrange_home,
         [](Screen& s) { s.select({s.cast.worker}, {5}); }},
        {"both ships", arrange_home, [](Screen& s) { s.select({}, {1, 5}); }},
        {"the loaded cargo ship", arrange_developed, [](Screen& s) { s.select({}, {5}); }},
        {"the cargo ship without its pilot", arrange_home,
         [](Screen& s) {
             // The pilot leaves during selection, after the screen was initialised, and this
             // happens on both compared screens alike.
             fleet_ops::release_pilot(*s.c, 5);
             s.select({}, {5});
         }},
        {"the technology centre able to share", arrange_developed, building({30, 30})},
        {"a joined village", arrange_developed,
         [](Screen& s) {
             s.select({});
             s.map().selected_village = s.village();
         }},
        {"nothing selected, a ship stranded", arrange_developed, none},
        {"the cargo ship on a sector world", arrange_sector,
         [](Screen& s) { s.select({s.cast.worker}, {7}); }},
        {"the cargo ship on a sector world with a founder", arrange_sector,
         [](Screen& s) { s.select({s.cast.worker, s.cast.elite}, {7}); }},
        {"a village of a sector world", arrange_sector,
         [](Screen& s) {
             s.select({});
             s.map().selected_village = 1;
         }},
    };
    return selections;
}

// One selection in one language per case, so that the cases run side by side.
class PressedAndCalled
    : public ::testing::TestWithParam<std::tuple<const char*, std::size_t>> {
  protected:
    void SetUp() override {
        const std::string_view language = std::get<0>(GetParam());
        // Turkish is the language of the source texts, so only English needs its catalogue, and it
        // is loaded before the locale is switched. A failed load is fatal in SetUp, so the test
        // body does not run on untranslated captions.
        if (language == "en") {
            std::string error;
            ASSERT_TRUE(
                load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
                << error;
        }
        set_locale(language);
    }
    void TearDown() override { set_locale("tr"); }
    // As a member it exists before SetUp loads a catalogue and is destroyed after TearDown has set
    // the locale back to Turkish.
    ScopedTranslations keep;
};

TEST_P(PressedAndCalled, EveryCaptionOfTheColumnLeavesTheSameSavedState) {
    press_against_direct(selections().at(std::get<1>(GetParam())));
}

// The range excludes its end, so the 19 selections give indexes 0 to 18, and two languages make 38
// cases. A selection added to the table is picked up here without further change.
INSTANTIATE_TEST_SUITE_P(BothLanguages, PressedAndCalled,
                         ::testing::Combine(::testing::Values("tr", "en"),
                                            ::testing::Range(std::size_t{0},
                                                             selections().size())));

}  // namespace
}  // namespace vortana
