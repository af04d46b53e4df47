// The colony screen headless, as the room builds it: the network button rule, the two refresh
// clocks, price, notices, the language switch, the action column of each selection, and
// presses by caption in both languages.
#include "colony_screen/colony_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// What the tests compare of a button. The values are copied out, so they stay valid after a
// rebuild replaces the buttons they came from.
struct Action {
    std::string caption;  // the first line
    bool enabled;
};

// Walks the tree depth first and adds a button before its own children, so the result follows the
// order of the column. It appends to out without clearing it, and hidden buttons are collected
// too. A caption without a line break is taken whole, since find then gives npos.
void collect(const Node& node, std::vector<Action>& out) {
    for (Node* child : node.children()) {
        if (const auto* b = dynamic_cast<const Button*>(child))
            out.push_back({b->caption().substr(0, b->caption().find('\n')), !b->is_disabled()});
        collect(*child, out);
    }
}

// The home world of seed 81021 (centre at (20, 20), pad at (22, 25)), explored, with the
// screen built at 1280 by 720 on the test clock.
class ColonyUiTest : public ::testing::Test {
  protected:
    // The home world must exist before it can be looked up as world -1. The people are cleared so
    // that a test knows exactly who lives in the colony: those it adds itself. The screen gets its
    // size before initialize and layout, so the first layout already has an area to divide.
    ColonyUiTest() {
        c.worlds->ensure_home(c);
        fleet_ops::normalize(*c.worlds->find(-1));
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        m().people.clear();
        ui.set_rect({{0, 0}, {1280, 720}});
        ui.initialize(c);
        ui.layout();
    }
    // Tests that call english() change the locale, so it is set back to Turkish, the language most
    // expectations are written in. This body runs before the members are destroyed, while keep
    // still holds the translations.
    ~ColonyUiTest() override { set_locale("tr"); }
    colony_model& m() { return c.colony(); }
    colony_map& map() { return *ui.map_view; }
    std::int64_t person(std::string_view role, Vec2 at) {
        return get_int(m().add_person(role, at), "id", -1);
    }
    // Keeps the two selection fields in step: the single person is the first of the list, or -1
    // for an empty one. The selected building is left alone, and the action column does not change
    // until rebuild_actions is called.
    void select_people(std::vector<std::int64_t> ids) {
        map().selected_people = std::move(ids);
        map().selected_person = map().selected_people.empty() ? -1 : map().selected_people[0];
    }
    std::vector<Action> actions() {
        std::vector<Action> out;
        collect(*ui.actions, out);
        return out;
    }
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (const Action& a : actions()) out.push_back(a.caption);
        return out;
    }
    // Loads the English catalogue and makes it current, but does not tell the screen; a test that
    // needs the shown controls remade calls _language_changed itself. A failed ASSERT returns from
    // this helper only, so the calling test would go on in the old locale.
    void english() {
        std::string error;
        ASSERT_TRUE(load_catalogue_file("en", VORTANA_SOURCE_DIR "/assets/i18n/en.json", &error))
            << error;
        set_locale("en");
    }

    // Members are destroyed in reverse order, so the order matters: the screen goes first, then
    // the campaign it was initialized with, and the translations last.
    ScopedTranslations keep;
    campaign c{campaign::Options{81021, false, &test_clock()}};
    colony_ui ui{nullptr, test_clock()};
};

// A press is sent only when three things hold together: the button lies under the action column,
// its kind is none, and a network handler is set. In every other case its own callback runs. The
// two outcomes exclude each other, which is why both sent and ran are checked.
TEST_F(ColonyUiTest, NetworkRuleByAncestryAndKindAtPressTime) {
    std::vector<Dict> sent;
    const struct {
        bool in_actions;
        ActionKind kind;
        bool online;
        bool sends;
    } cases[] = {
        {true, ActionKind::none, true, true},
        {true, ActionKind::building_choice, true, false},
        {true, ActionKind::ship_build, true, false},
        {true, ActionKind::flight_planner, true, false},
        {false, ActionKind::none, true, false},
        {true, ActionKind::none, false, false},
        {false, ActionKind::none, false, false},
    };
    for (const auto& k : cases) {
        // The handler is cleared first, because one left from an earlier online case would make
        // the offline cases send.
        ui.network_action = nullptr;
        if (k.online) ui.network_action = [&](const Dict& d) { sent.push_back(d); };
        sent.clear();
        int ran = 0;
        Control& parent = k.in_actions ? static_cast<Control&>(*ui.actions) : *ui.toolbar;
        Button* b = ui.button(parent, "DENEME\nİKİ", [&] { ++ran; }, k.kind, "ship_hover");
        b->press();
        EXPECT_EQ(sent.size(), k.sends ? 1U : 0U) << k.in_actions << static_cast<int>(k.kind);
        EXPECT_EQ(ran, k.sends ? 0 : 1);
        if (k.sends) {
            // The message carries the op given to the factory and the full caption, second line
            // included, not just the first line that Action keeps.
            EXPECT_EQ(get_string(sent[0], "op", ""), "ship_hover");
            EXPECT_EQ(get_string(sent[0], "text", ""), "DENEME\nİKİ");
        }
        // The button is removed so that the shared column and toolbar go into the next case
        // unchanged; b must not be used after this.
        b->detach_and_free();
    }
    // The rule is read at press time: a button moved into the column is sent from then on.
    ui.network_action = [&](const Dict& d) { sent.push_back(d); };
    sent.clear();
    int ran = 0;
    Button* moved = ui.button(*ui.toolbar, "X", [&] { ++ran; });
    moved->reparent(*ui.actions);
    moved->press();
    EXPECT_EQ(sent.size(), 1U);
    EXPECT_EQ(ran, 0);
}

// Online, the upgrade button must leave the model as it is: the press goes out as its caption, the
// building keeps its level and no price appears. After the switch the same button is found under
// its translated caption.
TEST_F(ColonyUiTest, OnlineUpgradeIsSentInTheShownLanguage) {
    std::vector<Dict> sent;
    ui.network_action = [&](const Dict& d) { sent.push_back(d); };
    map().selected_building = get_int(m().building_at({20, 20}), "id", -1);
    ui.rebuild_actions();
    const std::int64_t level = get_int(m().building_at({20, 20}), "level", 1);
    ASSERT_NE(ui.find_action("BİNAYI GELİŞTİR"), nullptr);
    ui.find_action("BİNAYI GELİŞTİR")->press();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(get_string(sent[0], "text", ""), "BİNAYI GELİŞTİR");
    EXPECT_EQ(get_int(m().building_at({20, 20}), "level", 1), level);
    EXPECT_TRUE(c.cost_preview().empty());  // nothing ran locally
    english();
    ui._language_changed("en");
    ASSERT_NE(ui.find_action(tr("BİNAYI GELİŞTİR")), nullptr);
    // Guards the check before it: if tr gave back the Turkish text, finding that caption would
    // prove nothing about the switch.
    EXPECT_NE(tr("BİNAYI GELİŞTİR"), "BİNAYI GELİŞTİR");
}

// The clocks share the limit of 0.15 but compare differently. A step of 0.15 resets the ship clock
// and leaves the refresh clock at 0.15; a further 0.01 takes that one to 0.16 and resets it, while
// the ship clock, started again, stands at 0.01.
TEST_F(ColonyUiTest, TwoRefreshClocks) {
    ui.process(0.15);
    EXPECT_DOUBLE_EQ(ui.ship_action_clock, 0.0);  // reached 0.15
    EXPECT_DOUBLE_EQ(ui.refresh_clock, 0.15);     // must exceed it
    ui.process(0.01);
    EXPECT_DOUBLE_EQ(ui.refresh_clock, 0.0);
    EXPECT_DOUBLE_EQ(ui.ship_action_clock, 0.01);

    // Hidden, or without a campaign, the refresh changes nothing.
    const std::string before = ui.info->text();
    ui.set_visible(false);
    // The note is changed after the old text was read, so a refresh that ran while hidden would
    // show up as a different info line.
    m().note = "not";
    ui.process(1.0);
    EXPECT_DOUBLE_EQ(ui.ship_action_clock, 0.01);
    EXPECT_EQ(ui.info->text(), before);
    colony_ui bare{nullptr, test_clock()};
    bare.process(1.0);
    EXPECT_DOUBLE_EQ(bare.refresh_clock, 0.0);
}

// Amounts are cut, not rounded, so 2.9 uranium reads as 2. An empty cost gives an empty text, and
// the separator stands only between the parts.
TEST_F(ColonyUiTest, PriceInWords) {
    const struct {
        Dict cost;
        std::string text;
    } cases[] = {
        {Dict{}, ""},
        {Dict{{"uranium", 2.9}}, "2 uranyum"},
        {Dict{{"iron", 35}, {"uranium", 4}, {"water", 5}, {"oxygen", 5}},
         "35 demir · 4 uranyum · 5 su · 5 oksijen"},
    };
    for (const auto& k : cases) EXPECT_EQ(colony_ui::price(k.cost), k.text);
}

// Precedence of the info line: a live notice hides the note, and a cost preview cuts the note to
// its first line. Steps of 0.01 are enough to see each change, so the text does not wait for the
// 0.15 refresh clock.
TEST_F(ColonyUiTest, InfoLineNoticeAndCostPreview) {
    m().note = "Birinci satır\nikinci satır";
    ui.process(0.01);
    EXPECT_EQ(ui.info->text(), "Birinci satır\nikinci satır");
    c.cost_preview() = Dict{{"iron", 10}};
    ui.process(0.01);
    EXPECT_EQ(ui.info->text(), "Birinci satır");

    ui.show_notice("Uyarı");
    ui.process(0.01);
    EXPECT_EQ(ui.info->text(), "Uyarı");
    // A notice ages by the injected clock, not by the time given to process; the steps so far add
    // up to a few hundredths of a second.
    test_clock().advance_seconds(10.5);
    ui.process(0.01);
    EXPECT_EQ(ui.info->text(), "Birinci satır");

    // Any button of the factory ends a live notice at once.
    ui.show_notice("Uyarı", false);
    // The cast is unchecked, so the toolbar's first child has to stay a Button. No process call
    // follows, because the press itself must clear the notice.
    static_cast<Button*>(ui.toolbar->child(0))->press();
    EXPECT_TRUE(ui.local_notice.empty());
}

// The three forms of the text: none, a single research with its name and remaining seconds, and a
// bare count for several. Seconds are rounded up, so 72.2 is shown as 73s.
TEST_F(ColonyUiTest, ResearchTextOfTheResourceLine) {
    c.research_queue = Array{};
    ui.process(0.01);
    // The resource line is found by position, as the second child of the layout column. A control
    // inserted before it, like the banner in the language test, would shift it and make this cast
    // wrong.
    const auto line = [&] {
        return static_cast<Label*>(ui.layout_column->child(1))->text();
    };
    EXPECT_NE(line().find("Araştırma: Yok"), std::string::npos) << line();
    c.research_queue.push_back(Dict{{"key", "weapon"}, {"remaining", 72.2}});
    ui.process(0.01);
    EXPECT_NE(line().find("Araştırma: " + campaign::tech_name("weapon") + ": 73s"),
              std::string::npos);
    c.research_queue.push_back(Dict{{"key", "armor"}, {"remaining", 10.0}});
    c.research_queue.push_back(Dict{{"key", "engine"}, {"remaining", 10.0}});
    ui.process(0.01);
    EXPECT_NE(line().find("Araştırma: 3 araştırma"), std::string::npos);
}

// Counted captions are grammatical English for one and for many; Turkish says the count only.
TEST_F(ColonyUiTest, CountedCaptionsSayOneAndManyInEnglish) {
    std::vector<std::int64_t> ids;
    // Three workers, one elite and two soldiers put both the plural and the singular form into one
    // caption.
    for (int i = 0; i < 3; ++i) ids.push_back(person("worker", {30.0 + i, 30}));
    ids.push_back(person("elite", {34, 30}));
    ids.push_back(person("soldier", {35, 30}));
    ids.push_back(person("soldier", {36, 30}));
    select_people(ids);
    EXPECT_EQ(ui.selection_caption(), "3 İşçi Seçili • 1 Elit insan Seçili • 2 Lazerli Asker Seçili");
    english();
    // No _language_changed is needed here: the caption is put together on each call in the current
    // locale.
    EXPECT_EQ(ui.selection_caption(),
              "3 Workers Selected • 1 Elite Selected • 2 Laser Soldiers Selected");
    select_people({ids[0]});
    EXPECT_EQ(ui.selection_caption(), "1 Worker Selected");

    const auto line = [&] {
        ui.process(0.01);
        return static_cast<Label*>(ui.layout_column->child(1))->text();
    };
    c.research_queue = Array{};
    for (const char* key : {"weapon", "armor"})
        c.research_queue.push_back(Dict{{"key", key}, {"remaining", 10.0}});
    EXPECT_NE(line().find("Research: 2 research tasks"), std::string::npos) << line();
}

// The map knows where the labour warning and a host's banner lie over it, in its own
// coordinates, so that its bars keep clear of them.
TEST_F(ColonyUiTest, TheMapKnowsWhatLiesOverIt) {
    // One person and no oxygen are enough to raise the warning.
    person("worker", {30, 30});
    c.oxygen = 0.0;
    ui.process(0.01);
    Control::layout_queued(ui);
    const auto* warning = ui.find_child_as<Label>("LaborWarning", true);
    ASSERT_TRUE(warning && warning->is_visible());
    // Control rectangles and the map's position share one coordinate space, so subtracting the
    // position gives map coordinates. With the map at (0, 90), a warning at (10, 100) would be
    // stored at (10, 10).
    const Point origin = map().position();
    const Rect local{warning->rect().position - origin, warning->rect().size};
    EXPECT_EQ(map().covered, std::vector<Rect>{local});

    ui.banner_height = 30.0F;
    // The layout is queued by hand after the height is set, and then run, so that covered is
    // worked out again with the banner in it.
    ui.queue_layout();
    Control::layout_queued(ui);
    // The origin read earlier is used again below, which holds only while the map has not moved.
    ASSERT_EQ(map().position(), origin);
    const Rect slot = ui.banner_slot();
    ASSERT_EQ(map().covered.size(), 2U);
    EXPECT_EQ(map().covered[0], (Rect{slot.position - origin, {slot.size.x, 30.0F}}));
    EXPECT_GE(map().covered[1].top(), map().covered[0].bottom());  // the warning below the banner

    c.oxygen = 500.0;
    ui.banner_height = 0.0F;
    // This step comes before the layout so that the warning is already gone when the covered areas
    // are collected again.
    ui.process(0.01);
    ui.queue_layout();
    Control::layout_queued(ui);
    EXPECT_TRUE(map().covered.empty());
}

// With nobody idle in the role, the selection stays empty and the note says why. A newly added
// worker counts as idle and is selected.
TEST_F(ColonyUiTest, IdleRoleWithoutIdlePeople) {
    ui.select_idle_role("nurse");
    EXPECT_TRUE(map().selection_ids().empty());
    EXPECT_EQ(m().note, "Bu türde boşta personel yok.");
    const std::int64_t w = person("worker", {40, 40});
    ui.select_idle_role("worker");
    EXPECT_EQ(map().selection_ids(), (std::vector<std::int64_t>{w}));
}

TEST_F(ColonyUiTest, LanguageSwitchKeepsStateAndForeignControls) {
    const std::int64_t w = person("worker", {40, 40});
    // Selection, camera and placement are all given values of their own, so that a switch which
    // reset any of them would be noticed. The revision is read after the placement is set: the
    // switch has to carry the placement over without counting it as a new one.
    select_people({w});
    map().selected_building = get_int(m().building_at({20, 20}), "id", -1);
    map().pan = {33, -12};
    map().zoom = 1.7;
    map().set_placement("house");
    const std::int64_t revision = map().placement_revision();
    ui.show_context();
    // The online client's banner and toolbar control, held by raw pointers.
    Label* banner = ui.layout_column->insert_child(1, std::make_unique<Label>("Banner", "!"));
    Button* extra = ui.toolbar->add_child(std::make_unique<Button>("Extra", "ODA"));
    english();
    ui._language_changed("en");

    EXPECT_EQ(banner->parent(), ui.layout_column);
    EXPECT_EQ(banner->index(), 1);
    EXPECT_EQ(extra->parent(), ui.toolbar);
    EXPECT_EQ(map().selection_ids(), (std::vector<std::int64_t>{w}));
    EXPECT_EQ(map().selected_building, get_int(m().building_at({20, 20}), "id", -1));
    EXPECT_EQ(map().pan, (Point{33, -12}));
    EXPECT_DOUBLE_EQ(map().zoom, 1.7);
    EXPECT_EQ(map().placement(), "house");
    EXPECT_EQ(map().placement_revision(), revision);
    // The note is not carried over like the rest; it is replaced by the model's next step.
    EXPECT_EQ(m().note, m().next_step());
    bool english_toolbar = false;
    for (Node* n : ui.toolbar->children())
        if (auto* b = dynamic_cast<Button*>(n)) english_toolbar |= b->caption() == "SAVE AND QUIT";
    EXPECT_TRUE(english_toolbar);
    banner->set_text("still here");  // a dangling pointer would fail under the sanitizers
}

// Pins the exact content and order of the column for each kind of selection. An enemy building
// offers only the attack, even with a worker selected, while an own centre lists its own buttons
// first and the worker's builds after them.
TEST_F(ColonyUiTest, ActionColumnOfEachSelection) {
    const std::int64_t worker = person("worker", {40, 40});
    const std::int64_t villager = person("villager", {41, 40});
    const std::int64_t elite = person("elite", {42, 40});
    const std::int64_t nurse = person("nurse", {43, 40});
    Dict enemy = m().add_building("house", {60, 60});
    // A Dict shares its contents with the model, so setting the owner here changes the building
    // itself. The level and progress set further down work the same way.
    enemy.set("owner", "enemy");
    const std::int64_t center = get_int(m().building_at({20, 20}), "id", -1);
    const std::int64_t tech = get_int(m().add_building("tech_center", {70, 40}), "id", -1);
    const std::int64_t site = get_int(m().add_building("launch_pad", {80, 40}, false), "id", -1);
    const std::int64_t pad = get_int(m().building_at({22, 25}), "id", -1);
    const auto name = [](std::string_view kind) { return colony_model::name_of(kind); };
    const std::vector<std::string> worker_kinds = {
        name("water_plant"), name("oxygen_plant"), name("quarry"), name("house"),
        name("iron_mine"), name("tech_center"), name("uranium_mine"), name("gold_mine"),
        name("fuel_depot"), name("aa_tower"), name("habitat"), name("launch_pad")};
    // The first list is taken by value, so calls can be nested without changing training or
    // worker_kinds.
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A finished centre's training buttons, one per role in order.
    std::vector<std::string> training;
    for (const auto& role : colony_model::ROLES())
        training.push_back(colony_model::role_name(role.kind) + " YETİŞTİR");
    const struct {
        const char* what;
        std::vector<std::int64_t> people;
        std::int64_t building;
        std::vector<std::string> captions;
    } cases[] = {
        {"enemy building with a worker",
         {worker},
         get_int(enemy, "id", -1),
         {"SEÇİLİ BİRLİKLERLE BİNAYA SALDIR"}},
        {"villager alone", {villager}, -1, {"GÖREVİ BIRAK / BEKLE", name("farm"), name("ranch")}},
        {"elite alone", {elite}, -1, {"GÖREVİ BIRAK / BEKLE", name("tech_center")}},
        {"nurse", {nurse}, -1, {"Tüm hastaları dolaş", "GÖREVİ BIRAK / BEKLE"}},
        {"finished centre",
         {},
         center,
         with(with({"BOŞTAKİ UYGUN PERSONELİ ATA", "BİNAYI GELİŞTİR"}, training),
              {"KARGO GEMİSİ ÜRET", "SAVAŞ GEMİSİ ÜRET", "BOŞ KALKIŞ İNİŞ PLATFORMU ÜRET"})},
        {"finished pad", {}, pad, {}},
        {"unfinished pad", {}, site, {"BOŞTAKİ UYGUN PERSONELİ ATA", "BİNAYI GELİŞTİR"}},
        {"centre with a worker",
         {worker},
         center,
         with(with(with({"BOŞTAKİ UYGUN PERSONELİ ATA", "BİNAYI GELİŞTİR"}, training),
                   {"KARGO GEMİSİ ÜRET", "SAVAŞ GEMİSİ ÜRET", "BOŞ KALKIŞ İNİŞ PLATFORMU ÜRET"}),
              worker_kinds)},
    };
    for (const auto& k : cases) {
        // Both selections are set for each case, with -1 for no building, because they would
        // otherwise last from one case to the next. Writing these fields does not refresh the
        // column, hence the rebuild.
        select_people(k.people);
        map().selected_building = k.building;
        ui.rebuild_actions();
        EXPECT_EQ(captions(), k.captions) << k.what;
    }

    // The technology centre: sharing needs teleportation; one button per technology.
    select_people({});
    map().selected_building = tech;
    c.teleportation = 0;
    ui.rebuild_actions();
    std::vector<Action> got = actions();
    const auto share = std::find_if(got.begin(), got.end(), [](const Action& a) {
        return a.caption == "ENVANTERDEKİ MALZEMELERİ KOLONİLERE DAĞIT";
    });
    ASSERT_NE(share, got.end());
    EXPECT_FALSE(share->enabled);
    EXPECT_EQ(got.back().caption, campaign::tech_name("teleportation") + " Sv.0");
    c.teleportation = 1;
    ui.rebuild_actions();
    EXPECT_NE(ui.find_action("ENVANTERDEKİ MALZEMELERİ KOLONİLERE DAĞIT"), nullptr);

    // The defence tower: disabled below technology level 3, whatever else its tooltip says.
    select_people({worker});
    map().selected_building = -1;
    // The two levels lie on either side of the limit. The expectation asks the model for its
    // highest technology centre, so it also holds if the home world has another one.
    for (const std::int64_t level : {2, 3}) {
        Dict t = m().get_building(tech);
        t.set("level", level);
        t.set("progress", 1.0);
        ui.rebuild_actions();
        got = actions();
        const auto tower = std::find_if(got.begin(), got.end(),
                                        [&](const Action& a) { return a.caption == name("aa_tower"); });
        ASSERT_NE(tower, got.end());
        EXPECT_EQ(tower->enabled, m().max_level("tech_center") >= 3) << level;
    }
}

TEST_F(ColonyUiTest, VillageDepositAndTheListsOfAnEmptySelection) {
    Dict village = m().natives.villages.at(0).as_dict();
    village.set("discovered", true);
    // The village is selected by its id, while a deposit further down is selected by its cell.
    map().selected_village = get_int(village, "id", -1);
    ui.rebuild_actions();
    EXPECT_EQ(captions(), (std::vector<std::string>{"SEÇİLİ ELİTİ ELÇİ GÖNDER",
                                                    "SEÇİLİ ASKERLERLE KÖYE SALDIR",
                                                    "GEMİYLE HAVA DESTEĞİ • 2 YAKIT"}));
    // Once the offer is used, the envoy button is gone from the column rather than disabled.
    village.set("offer_used", true);
    ui.rebuild_actions();
    EXPECT_EQ(ui.find_action("SEÇİLİ ELİTİ ELÇİ GÖNDER"), nullptr);
    map().selected_village = -1;

    // The iron mine's name is upper-cased with two plain I, never the Turkish dotted capital.
    Dict deposit;
    // There is no break, so the last iron deposit wins; which one it is does not matter to the
    // test.
    for (const Value& v : m().deposits)
        if (get_string_view(v.as_dict(), "kind", "") == "iron_mine") deposit = v.as_dict();
    ASSERT_FALSE(deposit.empty());
    map().selected_deposit = cell_of(deposit);
    ui.rebuild_actions();
    EXPECT_EQ(captions(), (std::vector<std::string>{"BURAYA DEMIR MADENI KUR"}));
    // Nobody is selected, so the press only asks for a worker. The deposit has to stay selected,
    // so that the player can pick one and press again.
    ui.find_action("BURAYA DEMIR MADENI KUR")->press();
    EXPECT_EQ(m().note, "İnşaat için bir işçi seçin.");
    EXPECT_EQ(map().selected_deposit, cell_of(deposit));
    map().selected_deposit = colony_map::NO_CELL;

    // Stranded ships keep their positions: the number is the position plus 1.
    for (int i = 0; i < 3; ++i)
        c.stranded_ships.push_back(Dict{{"location", 1}, {"fuel", 2.5}, {"capture_left", 40.7},
                                        {"recovered", i == 0}, {"captured", i == 2}});
    std::vector<std::int64_t> asked;
    // Declared after asked and so destroyed before it, which keeps the connection from outliving
    // the vector its callback fills.
    Lifetime life;
    ui.remote_requested.connect(life, [&](std::int64_t i) { asked.push_back(i); });
    ui.rebuild_actions();
    const std::vector<std::string> got = captions();
    ASSERT_EQ(got.size(), 3U);  // the village, then two ships
    EXPECT_EQ(got[1], "UZAK GEMİ #2 • " + colony_ui::world_name(1));
    // The lookup is given the caption with all its lines. The capture time is cut, 40.7 to 40,
    // unlike the research time, which is rounded up.
    Button* second = ui.find_action("UZAK GEMİ #3 • " + colony_ui::world_name(1) +
                                    "\nYakıt 2.5 • Ele geçirildi\nEle geçirilme: 40 sn");
    ASSERT_NE(second, nullptr);
    second->press();
    // The signal carries the position in stranded_ships, counted from 0, so ship #3 asks for 2.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{2}));
}

TEST_F(ColonyUiTest, PressesByCaptionMatchALocalPressInBothLanguages) {
    const std::int64_t id = get_int(m().building_at({20, 20}), "id", -1);
    // Plenty of everything, so that no press fails for want of resources. The second campaign gets
    // the same amounts, which makes the iron left over comparable.
    c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = 5000;
    map().selected_building = id;
    EXPECT_TRUE(ui.press_action("BİNAYI GELİŞTİR"));
    // A real copy, since a plain Dict would go on sharing the campaign's preview.
    const Dict preview = c.cost_preview().duplicate();
    const double iron_after = c.iron;
    EXPECT_FALSE(preview.empty());

    // The same press in English, on a second campaign in the same state.
    campaign other{campaign::Options{81021, false, &test_clock()}};
    other.worlds->ensure_home(other);
    other.iron = other.stone = other.water = other.oxygen = other.uranium = other.gold = 5000;
    colony_ui room{nullptr, test_clock()};
    room.initialize(other);
    // The id from the first campaign is valid here because both worlds are made from the same
    // seed.
    room.map_view->selected_building = id;
    english();
    // Captions are matched in the language current at the press, so the Turkish one no longer
    // finds its button, though this screen was built before the switch.
    EXPECT_FALSE(room.press_action("BİNAYI GELİŞTİR"));
    EXPECT_TRUE(room.press_action(tr("BİNAYI GELİŞTİR")));
    EXPECT_EQ(other.iron, iron_after);

    // Refused while an enemy building is selected, and for a caption that is not there.
    Dict enemy = other.colony().add_building("house", {60, 60});
    enemy.set("owner", "enemy");
    room.map_view->selected_building = get_int(enemy, "id", -1);
    EXPECT_FALSE(room.press_action(tr("SEÇİLİ BİRLİKLERLE BİNAYA SALDIR")));
    // The player's own building is selected again, so that the next refusal comes from the unknown
    // caption and not from the enemy rule.
    room.map_view->selected_building = id;
    EXPECT_FALSE(room.press_action("NO SUCH BUTTON"));
}

}  // namespace
}  // namespace vortana
