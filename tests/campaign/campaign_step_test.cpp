/*
 * Checks single rules of the campaign step and of the calls around it, such as defeat, theft by
 * raiders, supply alerts, sharing of stocks, orbital stations, stranded ships and villages. Each
 * test starts from fresh(), sets the state it needs straight on the campaign, then runs produce or
 * one method and reads the result back. Where normal production would blur a figure, a second
 * campaign named quiet takes the same steps without the cause, and the difference between the two
 * is checked.
 */
#include <gtest/gtest.h>

#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/json.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::test_clock;

// The seed and clock are the same on each call, so two results start out alike. The comparisons
// against a quiet campaign and the determinism test need that.
std::unique_ptr<campaign> fresh() {
    auto c = std::make_unique<campaign>(campaign::Options{81021, false, &test_clock()});
    c->worlds->ensure_home(*c);
    return c;
}

TEST(CampaignStep, DefeatStopsTheCampaign) {
    auto c = fresh();
    c->produce(0.05);
    EXPECT_FALSE(c->game_over);
    for (const Value& v : c->colony().buildings) {
        Dict b = v.as_dict();
        // The Dict shares its contents with the building, so this writes into the colony. All
        // centres have to fall, not just the first.
        if (is_center(b)) b.set("hp", 0.0);
    }
    // Defeat is noticed by a step, not at the moment the centres lose their hp.
    c->produce(0.05);
    EXPECT_TRUE(c->game_over);
    const std::string before = to_json(c->save_data());
    const double elapsed = c->sector_state.elapsed;
    // A far longer step than before must leave both the elapsed time and the whole save as they
    // were.
    c->produce(1.0);
    EXPECT_DOUBLE_EQ(c->sector_state.elapsed, elapsed);
    EXPECT_TRUE(to_json(c->save_data()) == before);
}

TEST(CampaignStep, RaidersAtTheCenterCellTakeIron) {
    struct Case {
        const char* kind;
        const char* weapon;
        Vec2 at;
        double per_second;
    };
    // The last two rows expect nothing to be taken: one raider carries a laser, and the other has
    // the club of the first row but stands at x 11, away from the centre.
    for (const Case k :
         {Case{"native", "club", {9.5, 8.5}, 0.3}, Case{"colonial", "none", {9.0, 9.9}, 2.0},
          Case{"colonial", "laser", {9.0, 8.0}, 0.0}, Case{"native", "club", {11.0, 8.0}, 0.0}}) {
        auto c = fresh();
        // The huge hp keeps the raider alive for the whole step, so defenders cannot cut the theft
        // short.
        c->colony().attackers.push_back(Dict{{"x", k.at.x},
                                             {"y", k.at.y},
                                             {"hp", 1e9},
                                             {"kind", k.kind},
                                             {"weapon", k.weapon},
                                             {"civilian", true}});
        const double before = c->iron;
        // Both campaigns get the same 100 iron, well above the largest loss of 2.0, so the stock
        // cannot run out during the step.
        c->iron = 100.0;
        c->produce(1.0);
        // The economy adds what the mines make; compare against a step without the raider.
        auto quiet = fresh();
        quiet->iron = 100.0;
        quiet->produce(1.0);
        // The mines' output is in both figures and cancels out. The step lasts one second, so the
        // difference is the loss per second.
        EXPECT_NEAR(quiet->iron - c->iron, k.per_second, 1e-6) << k.kind << " " << k.weapon;
        (void)before;
    }
}

TEST(CampaignStep, LifeSupportAlertThresholds) {
    auto c = fresh();
    // Stops the test if the head count differs, since the reserves below are judged for these 21
    // people.
    ASSERT_EQ(c->population_at_home(), 21);
    // 15.0 raises the alert and 15.1, further down, does not, so the limit itself still counts as
    // critical. Oxygen at 16 stays quiet until it is lowered to 7.
    c->water = 15.0;
    c->oxygen = 16.0;
    Array alerts = c->life_support_alerts();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(get_string(alerts.at(0).as_dict(), "resource", ""), "water");
    c->oxygen = 7.0;
    alerts = c->life_support_alerts();
    ASSERT_EQ(alerts.size(), 2U);
    EXPECT_EQ(c->support_alert_text(),
              "KRİTİK REZERV • SU (15.0) • Su Üretim Tesisi kurun veya kapasitesini "
              "artırın.\nKRİTİK REZERV • OKSİJEN "
              "(7.0) • Oksijen Üretim Tesisi kurun veya kapasitesini artırın.");
    c->water = 15.1;
    c->oxygen = 15.1;
    EXPECT_TRUE(c->life_support_alerts().empty());
    EXPECT_EQ(c->support_alert_text(), "");
}

TEST(CampaignStep, LabourAlertNeedsLabourers) {
    auto c = fresh();
    c->water = 0.0;
    c->food = 0.0;
    EXPECT_EQ(c->labor_alert_text(),
              "Su tükendi, personel yavaşladı. • Besin tükendi, personel yavaşladı.");
    // Water and food are still at zero here. With troops alone left there is nobody whose work
    // could slow down, so the text is empty.
    std::erase_if(c->colony().people.items(),
                  [](const Value& v) { return !is_troop(v.as_dict()); });
    EXPECT_EQ(c->labor_alert_text(), "");
}

TEST(CampaignStep, TeleportationSharesStocksAmongFinishedCenters) {
    auto c = fresh();
    EXPECT_FALSE(c->distribute_stocks());
    EXPECT_EQ(c->colony().note,
              "Önce Teknoloji Merkezi seviye 7 ve Işınlanma araştırması gerekli.");
    c->teleportation = 1;
    // A second habitat gives the stocks another centre to be shared with, so 300 iron becomes 150
    // for each.
    c->colony().add_building("habitat", {100, 100});
    c->iron = 300.0;
    ASSERT_TRUE(c->distribute_stocks());
    EXPECT_EQ(c->colony().note, "Işınlanma tamamlandı: malzemeler 2 koloniye eşit dağıtıldı.");
    int with_iron = 0;
    for (const auto& [key, account] : c->colony().colony_accounts) {
        const double iron = get_float(account.as_dict(), "iron", -1);
        // Other accounts may exist but must hold 0. The fallback of -1 makes an account without an
        // iron entry fail.
        EXPECT_TRUE(iron == 150.0 || iron == 0.0) << key << " " << iron;
        with_iron += iron == 150.0;
    }
    EXPECT_EQ(with_iron, 2);
    // The campaign's own figure is still the total of 300, so sharing neither adds nor loses iron.
    EXPECT_DOUBLE_EQ(c->iron, 300.0);
}

TEST(CampaignStep, OrbitalStationNeedsACargoShipInOrbitWithItsLoad) {
    auto c = fresh();
    EXPECT_FALSE(c->build_orbital_station(2));
    EXPECT_EQ(c->colony().note, "Yörünge üssü için önce gemiyle o gezegenin yörüngesine çıkın.");
    c->mission_active = true;
    c->current_location = 2;
    EXPECT_FALSE(c->build_orbital_station(2));
    EXPECT_EQ(c->colony().note, "Yörünge üssü için Kargo Gemisi gerekir.");
    c->ship_type = "cargo";
    // One fuel short of the load, to show that a near miss is refused. Raising it to 20 is the
    // only change before the call that succeeds.
    c->cargo = Dict{{"iron", 80.0}, {"uranium", 20.0}, {"fuel", 19.0}};
    EXPECT_FALSE(c->build_orbital_station(2));
    c->cargo.set("fuel", 20.0);
    ASSERT_TRUE(c->build_orbital_station(2));
    EXPECT_TRUE(c->cargo.empty());
    EXPECT_FALSE(c->build_orbital_station(2));
    EXPECT_EQ(c->colony().note, "Bu yörünge üssü mevcut veya yapım aşamasında.");
    c->current_location = 0;
    EXPECT_FALSE(c->build_orbital_station(0));  // planet 0 has its station already
}

TEST(CampaignStep, StrandedShipsAreCapturedOrComeHome) {
    auto c = fresh();
    // The three entries are read back by index after the tick, so finished ones must stay in the
    // list, marked by a flag.
    c->stranded_ships.push_back(
        Dict{{"location", 1}, {"capture_left", 1.0}});  // settled, not owned
    c->stranded_ships.push_back(Dict{{"location", 2}, {"capture_left", 1.0}});  // no settlement
    c->stranded_ships.push_back(Dict{{"location", 1},
                                     {"returning", 0.5},
                                     {"ship_id", 40},
                                     {"fuel", 2.0},
                                     {"hull", 60.0},
                                     {"salvage", 2},
                                     {"won", true},
                                     {"origin", -1}});
    c->ship_available_flag = true;
    const double iron = c->iron;
    c->tick_stranded(1.0);
    EXPECT_TRUE(get_bool(c->stranded_ships.at(0).as_dict(), "captured", false));
    EXPECT_FALSE(get_bool(c->stranded_ships.at(1).as_dict(), "captured", false));
    EXPECT_TRUE(get_bool(c->stranded_ships.at(2).as_dict(), "recovered", false));
    EXPECT_FALSE(find_ship(c->worlds->find(-1)->ships, 40).empty());
    // One above the id of the ship that came home, so the next ship built cannot get number 40
    // again.
    EXPECT_EQ(c->worlds->next_ship_id, 41);
    // Salvage of 2 gives 2 x 4 = 8 iron and another 90 comes on top, 98 in all.
    EXPECT_DOUBLE_EQ(c->iron, iron + 2 * 4 + 90);
    EXPECT_EQ(c->victories, 1);
    EXPECT_EQ(c->reserve_ships, 1);
}

TEST(CampaignStep, TenMinutesAreDeterministic) {
    // Builds its own campaign on each call, so the second run shares no campaign state with the
    // first. 12000 steps of 0.05 make 600 seconds.
    const auto play = [] {
        auto c = fresh();
        c->colony().attackers.push_back(
            Dict{{"x", 40.0}, {"y", 40.0}, {"hp", 18.0}, {"kind", "native"}, {"weapon", "club"}});
        for (int i = 0; i < 12000; ++i)
            c->produce(0.05);
        return to_json(c->save_data());
    };
    EXPECT_TRUE(play() == play());
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

TEST(CampaignStep, TheVillagesOfTheWorldInViewStepAndPayTheirStores) {
    auto c = fresh();
    Dict first = c->colony().natives.get_village(1);
    first.set("discovered", true);
    first.set("grace", 0.0);
    // Shorter than the step of 0.05, so the village's raid falls due within the first produce.
    first.set("raid", 0.01);
    Dict second = c->colony().natives.get_village(2);
    second.set("status", "conquered");
    auto quiet = fresh();
    // The second village differs between the two campaigns, conquered in one and joined in the
    // other, so the gap in stone and water below is what the conquest pays.
    Dict(quiet->colony().natives.get_village(2)).set("status", "joined");
    c->produce(0.05);
    quiet->produce(0.05);
    int raiders = 0;
    for (const Value& v : c->colony().attackers)
        raiders += get_int(v.as_dict(), "village", -1) == 1;
    EXPECT_EQ(raiders, 3);
    EXPECT_NEAR(c->stone - quiet->stone, 100.0, 1e-6);
    EXPECT_NEAR(c->water - quiet->water, 60.0, 1e-6);
    EXPECT_EQ(c->colony().note,
              "Köyün su, oksijen, taş ve besin stokları bu koloninin envanterine aktarıldı.");
    c->produce(0.05);
    quiet->produce(0.05);
    // The gap is still 100 after another step, not 200: the stores are paid out once.
    EXPECT_NEAR(c->stone - quiet->stone, 100.0, 1e-6);
}

}  // namespace
}  // namespace vortana
