/*
 * Drives a space_navigation panel inside a scene tree and checks the rows it builds from a
 * campaign, the events its buttons raise and the chart it holds. A test first shapes the campaign
 * (people, ships, stranded ships, mission flags), then calls initialize; one that changes the
 * campaign later calls refresh before it looks again. rows() flattens the panel's column into
 * comparable values, and the handlers connected in SetUp turn each event into a short text in
 * events_, so both can be compared with literals. The expected row texts are Turkish, under the
 * locale that the fixture sets.
 */
#include "colony_screen/space_navigation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

struct Row {
    std::string text;
    bool button = false;
    bool disabled = false;
    std::string tooltip;
    // Borrowed from the panel and null for a label. A refresh replaces the buttons, so look the
    // row up again afterwards instead of keeping this pointer.
    Button* node = nullptr;
    // Leaves node out, so that an expected row built by line() or action() can equal one read from
    // the live panel.
    friend bool operator==(const Row& a, const Row& b) {
        return a.text == b.text && a.button == b.button && a.disabled == b.disabled &&
               a.tooltip == b.tooltip;
    }
};

Row line(std::string text) {
    return {std::move(text), false, false, "", nullptr};
}
// The tooltip defaults to empty, so a row expected without one fails if the panel gives it one.
Row action(std::string text, bool disabled = false, std::string tooltip = "") {
    return {std::move(text), true, disabled, std::move(tooltip), nullptr};
}

// Expected on the rows of worlds with population 0, whether or not ships there keep the row
// enabled.
constexpr const char* NEED_PEOPLE =
    "Bu gezegenin görüntüsüne geçmek için orada nüfusunuz veya geminiz olmalı.";

class SpaceNavigation : public ::testing::Test {
  protected:
    void SetUp() override {
        // The home world is stored under index -1; empty_home() and the tests look it up there and
        // use the result directly.
        c_->worlds->ensure_home(*c_);
        // The tree owns the panel; panel_ only points at it.
        panel_ = &tree_.root().emplace_child<space_navigation>();
        panel_->world_requested.connect(
            [this](int i) { events_.push_back("world " + std::to_string(i)); });
        // Carries the world's index and the ship's own id, not its place in the list: a ship with
        // id 7 at home gives "ship -1 7".
        panel_->ship_requested.connect([this](int w, std::int64_t id) {
            events_.push_back("ship " + std::to_string(w) + " " + std::to_string(id));
        });
        panel_->remote_requested.connect(
            [this](int i) { events_.push_back("remote " + std::to_string(i)); });
        panel_->flight_requested.connect([this] { events_.push_back("flight"); });
        panel_->closed.connect([this] { events_.push_back("closed"); });
    }

    // Reads the column's direct children in order. A child that is neither a button nor a label is
    // passed over.
    std::vector<Row> rows() const {
        std::vector<Row> out;
        for (Node* n : panel_->column()->children()) {
            if (auto* b = dynamic_cast<Button*>(n)) {
                out.push_back({b->caption(), true, b->is_disabled(), b->tooltip(), b});
            } else if (auto* l = dynamic_cast<Label*>(n)) {
                out.push_back({l->text(), false, false, "", nullptr});
            }
        }
        return out;
    }
    // The row whose text starts with the prefix.
    Row row(std::string_view prefix) const {
        // The first match wins, so a prefix must be long enough to tell a world's row from its
        // ships' rows: "Mars • Nüfus" against "Mars • Kargo". The row is returned as a copy
        // because the vector from rows() ends with the loop.
        for (const Row& r : rows()) {
            if (r.text.starts_with(prefix)) return r;
        }
        ADD_FAILURE() << "no row " << prefix;
        return {};
    }
    // People live in the world's model but ships in its record, so both have to be cleared to
    // bring the home row to 0 and 0.
    void empty_home() {
        WorldRecord* home = c_->worlds->find(-1);
        home->model->people = Array{};
        home->ships = Array{};
    }

    // Declared first, so it is built before the campaign and the tree and destroyed after them.
    ScopedLocale turkish_{"tr"};
    std::shared_ptr<campaign> c_ =
        std::make_shared<campaign>(campaign::Options{7719, false, &test_clock()});
    SceneTree tree_;
    space_navigation* panel_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(SpaceNavigation, ListsEveryWorldInOrderWithItsEnabledStateAndTooltip) {
    empty_home();
    colony_model& kora = *c_->worlds->ensure_world(*c_, 1).model;
    // Drops whatever people the new world starts with, so that the count comes only from the three
    // added below.
    kora.people = Array{};
    // Of these three, the second is aboard and the third has 0 hp, so Kora's row reads "Nüfus 1".
    kora.add_person("worker", {10, 10});
    kora.add_person("worker", {11, 10}).set("aboard", true);
    kora.add_person("soldier", {12, 10}).set("hp", 0.0);
    c_->worlds->ensure_world(*c_, 2).model->people = Array{};
    c_->worlds->find(2)->ships.push_back(Dict{{"id", 31}, {"type", "warship"}});
    c_->worlds->find(2)->ships.push_back(Dict{{"id", 32}, {"type", "scout"}});
    panel_->initialize(c_);

    const std::vector<Row> expected = {
        line("UZAY HARİTASI • KOLONİLER VE GEMİLER"),
        action("HARİTAYI KAPAT"),
        line("Nüfusunuz veya geminiz bulunan yere anında geçebilirsiniz. Bu işlem gemiyi taşımaz "
             "ve yakıt harcamaz."),
        // Mars is always enabled; a world never reached counts 0 and 0 and is disabled.
        action("Mars • Nüfus 0 • Gemi 0 • GÖRÜNTÜYE GEÇ", false, NEED_PEOPLE),
        action("Aster • Nüfus 0 • Gemi 0 • GÖRÜNTÜYE GEÇ", true, NEED_PEOPLE),
        // Only the living people on the surface count.
        action("Kora • Nüfus 1 • Gemi 0 • GÖRÜNTÜYE GEÇ"),
        // Ships alone enable the row, which still explains the population rule.
        action("Vesper • Nüfus 0 • Gemi 2 • GÖRÜNTÜYE GEÇ", false, NEED_PEOPLE),
        action("Vesper • Savaş Gemisi • GEMİYİ GÖSTER"),
        action("Vesper • Küçük Gemi • GEMİYİ GÖSTER"),
        action("Nerion • Nüfus 0 • Gemi 0 • GÖRÜNTÜYE GEÇ", true, NEED_PEOPLE),
    };
    std::vector<Row> got = rows();
    ASSERT_GE(got.size(), 4U);
    ASSERT_NE(panel_->chart(), nullptr);
    // The whole list is compared, so an extra, missing or misplaced row fails too.
    EXPECT_EQ(got, expected);
}

TEST_F(SpaceNavigation, RowsRaiseTheirEvents) {
    c_->worlds->find(-1)->ships = Array{Dict{{"id", 7}, {"type", "cargo"}}};
    // Only mission_active is set here, and the stranded ship's button can still be pressed. The
    // next test sets in_transit as well, which disables such buttons.
    c_->mission_active = true;
    c_->stranded_ships = Array{Dict{{"location", 3}}};
    panel_->initialize(c_);
    ASSERT_EQ(row("Mars • Kargo Gemisi • GEMİYİ GÖSTER").text,
              "Mars • Kargo Gemisi • GEMİYİ GÖSTER");
    // The closing button comes last because it hides the panel.
    for (const char* prefix : {"Mars • Nüfus", "Mars • Kargo", "UÇUŞTAKİ GEMİYİ GÖSTER",
                               "Nerion • UZAYDAKİ GEMİYİ GÖSTER", "HARİTAYI KAPAT"}) {
        ASSERT_TRUE(row(prefix).node->press()) << prefix;
    }
    // The stranded ship lies at location 3, which gives the name Nerion, but its event carries 0,
    // its index in stranded_ships.
    EXPECT_EQ(events_,
              (std::vector<std::string>{"world -1", "ship -1 7", "flight", "remote 0", "closed"}));
    EXPECT_FALSE(panel_->is_visible());
}

// The recovered entry gets no row, while the captured and the returning ones get disabled rows.
// Hidden entries still count in the index: Mars is the third stranded row shown but raises "remote
// 3".
TEST_F(SpaceNavigation, StrandedShipsListedUnlessRecoveredAndDisabledWhileUnavailable) {
    c_->stranded_ships = Array{
        Dict{{"location", 0}, {"recovered", true}},
        Dict{{"location", 1}, {"captured", true}},
        Dict{{"location", 2}, {"returning", 12.0}},
        Dict{{"location", -1}},
    };
    panel_->initialize(c_);
    EXPECT_TRUE(row("Kora • UZAYDAKİ").disabled);
    EXPECT_TRUE(row("Vesper • UZAYDAKİ").disabled);
    EXPECT_FALSE(row("Mars • UZAYDAKİ").disabled);
    // row() reports a failure when nothing matches, so a row's absence is checked by hand.
    for (const Row& r : rows())
        EXPECT_FALSE(r.text.starts_with("Aster • UZAYDAKİ"));
    ASSERT_TRUE(row("Mars • UZAYDAKİ").node->press());
    EXPECT_EQ(events_, std::vector<std::string>{"remote 3"});  // its place in the campaign's list

    // During a flight in transit every stranded ship waits.
    c_->mission_active = c_->in_transit = true;
    panel_->refresh();
    EXPECT_TRUE(row("Mars • UZAYDAKİ").disabled);
    EXPECT_EQ(row("Uçuş sürüyor").text, "Uçuş sürüyor; kolonilerinizi yönetebilirsiniz.");
}

TEST_F(SpaceNavigation, ChartFollowsTheFlightAndItsClicksRequestAnyWorld) {
    c_->mission_active = true;
    // During a mission the chart marks the ship's current location, here 2, instead of the world
    // in view.
    c_->current_location = 2;
    panel_->initialize(c_);
    sector_chart* chart = panel_->chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->selected, 2);
    EXPECT_GE(chart->minimum_size().y, 180.0F);
    // The tree is not stepped in this test, so the chart is given its size by hand before place()
    // is asked for points to click.
    chart->set_rect({{0, 0}, {500, 200}});
    // Aster's row is disabled, but the chart still asks for it, and for Mars.
    ASSERT_TRUE(row("Aster • Nüfus").disabled);
    chart->click(chart->place(0));
    chart->click(chart->place(-1));
    EXPECT_EQ(events_, (std::vector<std::string>{"world 0", "world -1"}));

    // Without a mission the chart marks the world in view; each refresh makes a new chart.
    c_->mission_active = false;
    panel_->refresh();
    // Asked for again, because the pointer taken above belongs to the chart that the refresh
    // replaced.
    EXPECT_NE(panel_->chart(), nullptr);
    EXPECT_EQ(panel_->chart()->selected, -1);
}

TEST_F(SpaceNavigation, RefreshReplacesEveryRowAndNamesComeFromTheSector) {
    panel_->initialize(c_);
    const std::size_t count = rows().size();
    panel_->refresh();
    tree_.step(0.016);  // the old list goes at the sweep
    EXPECT_EQ(rows().size(), count);
    // A single child left under the parent shows that the old column was really removed and not
    // just hidden behind the new one.
    EXPECT_EQ(panel_->column()->parent()->child_count(), 1U);
    EXPECT_EQ(space_navigation::name_for(-1), "Mars");
    // An index below -1 also gets the home world's name.
    EXPECT_EQ(space_navigation::name_for(-7), "Mars");
    EXPECT_EQ(space_navigation::name_for(0), "Aster");
    set_locale("en");
    EXPECT_EQ(space_navigation::name_for(3), sector::short_name(3));
}

}  // namespace
}  // namespace vortana
