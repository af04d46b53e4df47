// The colony commands without any screen: one table per group of actions (buildings and
// research, construction, people, villages), each row with its answer {ok, note, reply} and
// the state it leaves.
#include "campaign/colony_commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "campaign/surface_ships.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"
#include "support/command_rows.hpp"

namespace vortana {

namespace {

using test::SurfaceShips;
using Ids = std::vector<std::int64_t>;

// The surface-ship campaign (home centre at (20, 20), pad at (22, 25) with the seated scout)
// with plenty of every resource, every cell explored and a soldier, a worker, a nurse and an
// elite standing west of the centre.
struct Colony : SurfaceShips {
    // Ids rather than handles; the rows look the people up again through person().
    std::int64_t soldier, worker, nurse, elite;
    std::int64_t center = -1;
    // Puts money, housing and exploration questions in a known state: stocks of 5000 and a fully
    // explored map mean that a refused command in the tables was refused for another reason, such
    // as technology, staff or room.
    Colony() {
        c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.food = 5000;
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        soldier = add("soldier", {12.0, 14.0});
        worker = add("worker", {12.0, 15.0});
        nurse = add("nurse", {13.0, 15.0});
        elite = add("elite", {13.0, 14.0});
        // The base campaign has already built the centre, so it is looked up by its cell.
        center = get_int(m().building_at({20, 20}), "id", -1);
        // A marker, written last so that nothing in the setup replaces it. A row that expects
        // "before" thereby checks that the command left the note alone.
        m().note = "before";
    }
    // The first village in the list, the same one the attack row reads back with at(0).
    std::int64_t village() { return get_int(m().natives.villages.at(0).as_dict(), "id", -1); }
};

using Row = test::CommandRow<Colony>;

// A row holds its name, the action, the expected ok, note and reply, and a check of the state left
// behind, which is nullptr where there is nothing more to check. An empty reply means that nobody
// answers. The notes are the Turkish texts shown to the player and are compared in full, so a
// change of wording must be repeated here.
void check(const Row& row) { test::check_row(row); }

using C = colony_commands;

// Refusals stand beside the setup that lifts them, for example training without and with a
// finished house. An upgrade or research that is refused still fills the cost preview, so the
// player sees the price along with the reason.
TEST(ColonyCommands, BuildingsResearchAndTraining) {
    const Row rows[] = {
        {"idle staff for a new quarry",
         [](Colony& k) {
             // The colony's idle people fill four places, and the note says that four more are
             // needed to raise the capacity.
             const std::int64_t q = get_int(k.m().add_building("quarry", {30, 12}), "id", -1);
             return C::assign_idle(k.c, q);
         },
         true,
         "Atanan: 4. Kapasite artışı için gereken: 4. Koloni Merkezinden ek personel "
         "yetiştirebilirsiniz.",
         {"worker", "accept"},
         [](Colony& k) { EXPECT_EQ(k.m().staff(k.m().building_at({30, 12})), 4); }},
        {"a building that is gone", [](Colony& k) { return C::assign_idle(k.c, 999); }, false,
         "before", {}, nullptr},
        {"an upgrade before any technology centre shows its price",
         [](Colony& k) { return C::upgrade_building(k.c, k.center); }, false,
         "Binayı geliştirmek için önce Teknoloji Merkezi kurun.", {},
         [](Colony& k) { EXPECT_FALSE(k.c.cost_preview().empty()); }},
        {"soldiers on an enemy house",
         [](Colony& k) {
             // The house is created first and handed to the enemy afterwards. The Dict is a
             // handle, so the new owner reaches the model before the attack is ordered.
             Dict house = k.m().add_building("house", {40, 12});
             house.set("owner", "enemy");
             return C::attack_building(k.c, {k.soldier}, get_int(house, "id", -1));
         },
         true, "Birlikler düşman binasına saldırıyor.", {"soldier", "accept"},
         [](Colony& k) {
             // The two defaults differ, -1 and -2, so a missing target and a missing building
             // cannot pass as a match.
             EXPECT_EQ(get_int(k.person(k.soldier), "structure_target", -1),
                       get_int(k.m().building_at({40, 12}), "id", -2));
         }},
        {"research without an elite at work",
         [](Colony& k) {
             // The centre is finished but the elite still stands outside, so the note counts 0 of
             // 1 at work. Merely having an elite in the colony is not enough.
             k.m().add_building("tech_center", {30, 30}).set("progress", 1.0);
             return C::research(k.c, "weapon", -1);
         },
         false,
         "Teknoloji Merkezi seviye 1: 0/1 Elit İnsan çalışıyor. 1 Elit İnsan daha "
         "görevlendirin; eksik elit insanları tamamlayınız.",
         {}, [](Colony& k) { EXPECT_FALSE(k.c.cost_preview().empty()); }},
        {"research starts",
         [](Colony& k) {
             // The order matters: the centre is finished, the elite is sent to it by id, and
             // arrive() ends the walk before research is asked for. Without those steps the answer
             // would be the refusal of the row above.
             Dict tc = k.m().add_building("tech_center", {30, 30});
             tc.set("progress", 1.0);
             k.m().order_group({k.elite}, {30, 30}, get_int(tc, "id", -1));
             k.arrive();
             return C::research(k.c, "weapon", -1);
         },
         true, "Araştırma başladı; kalan süre üst panelde.", {},
         [](Colony& k) { EXPECT_EQ(k.c.research_queue.size(), 1U); }},
        {"no room for a trainee",
         [](Colony& k) { return C::train(k.c, "worker", -1, k.center); }, false,
         "Konut dolu. Yeni Koloni Merkezi kurun veya mevcut merkezi yükseltin.", {},
         [](Colony& k) { EXPECT_EQ(k.m().queue_for(-1, k.center).size(), 0U); }},
        {"a worker trained at the centre",
         [](Colony& k) {
             // The extra house makes room for the trainee. Without it the same command is refused
             // because housing is full, as the row above shows.
             k.m().add_building("house", {30, 16}).set("progress", 1.0);
             return C::train(k.c, "worker", -1, k.center);
         },
         true, "İşçi yetiştiriliyor.", {},
         [](Colony& k) { EXPECT_EQ(k.m().queue_for(-1, k.center).size(), 1U); }},
        {"a robot without the technology",
         [](Colony& k) { return C::train(k.c, "robot", -1, k.center); }, false,
         "Robot Asker için Teknoloji Merkezi seviye 4 gerekiyor.", {},
         [](Colony& k) { EXPECT_EQ(k.m().queue_for(-1, k.center).size(), 0U); }},
    };
    for (const Row& row : rows)
        check(row);
}

// The choose commands only prepare a building and show its price or instructions, while place puts
// it on the map. The rows show what blocks them: the wrong profession, a missing technology
// centre, no builder, or a house before the quarry is finished. A bare platform needs no
// technology, unlike the cargo ship, and a refused house leaves its cell empty.
TEST(ColonyCommands, Construction) {
    const Row rows[] = {
        {"a worker may build a water plant",
         [](Colony& k) { return C::choose_build(k.c, "water_plant", {k.worker}); }, true,
         "Su Üretim Tesisi: haritayı kaydırın, uygun yere dokunun. Vazgeçmek için İnşaatı İptal "
         "Et.",
         {}, [](Colony& k) { EXPECT_FALSE(k.c.cost_preview().empty()); }},
        {"a soldier may not, and says no",
         [](Colony& k) { return C::choose_build(k.c, "water_plant", {k.soldier}); }, false,
         "Bu yapıyı kurmak için İşçi seçin.", {"soldier", "reject"}, nullptr},
        {"a cargo ship without the technology",
         [](Colony& k) { return C::choose_shipyard(k.c, "cargo"); }, false,
         "Gemi üretimi için Teknoloji Merkezi seviye 1 gerekiyor.", {}, nullptr},
        {"a bare pad can be placed",
         [](Colony& k) { return C::choose_shipyard(k.c, "platform"); }, true,
         "Boş alana sol tıklayın veya boş mevcut platforma sağ tıklayın. Dolu platform "
         "kullanılamaz.",
         {}, nullptr},
        {"a deposit without builders",
         [](Colony& k) { return C::construct_deposit(k.c, {0, 0}, {}); }, false,
         "İnşaat için bir işçi seçin.", {}, nullptr},
        {"a house before the quarry",
         [](Colony& k) { return C::place(k.c, "house", {30, 14}, {k.worker}); }, false,
         "Taş Ocağı tamamlanmadan ev veya yeni Koloni Merkezi kuramazsınız.",
         {"worker", "reject"},
         [](Colony& k) { EXPECT_TRUE(k.m().building_at({30, 14}).empty()); }},
    };
    for (const Row& row : rows)
        check(row);
}

// Covers orders to people that last beyond the call: automatic service, walking and care for one
// patient. They are checked through the fields left on the person, such as auto_service, which is
// removed when the service ends and not just set to false.
TEST(ColonyCommands, People) {
    const Row rows[] = {
        {"the nurse goes into service",
         [](Colony& k) { return C::enable_service(k.c, {k.nurse}, "nurse"); }, true,
         "Otomatik tedavi etkin; uygun yaralı ve açık yol bekleniyor.", {"nurse", "select"},
         [](Colony& k) { EXPECT_TRUE(has(k.person(k.nurse), "auto_service")); }},
        {"and out of it",
         [](Colony& k) {
             // The service must be running before it can be cancelled. Starting it writes a note
             // of its own, so the marker is put back to show that cancelling writes none.
             C::enable_service(k.c, {k.nurse}, "nurse");
             k.m().note = "before";
             return C::cancel_service(k.c, k.nurse);
         },
         true, "before", {},
         [](Colony& k) { EXPECT_FALSE(has(k.person(k.nurse), "auto_service")); }},
        {"standing down ends the service and the walk",
         [](Colony& k) {
             // Gives the two people different duties, a service and a walk, so that one call has
             // to end both. The marker is restored after these orders for the same reason as in
             // the row above.
             C::enable_service(k.c, {k.nurse}, "nurse");
             k.m().order_group({k.worker}, {40, 40});
             k.m().note = "before";
             return C::stand_down(k.c, {k.nurse, k.worker});
         },
         true, "before", {},
         [](Colony& k) {
             EXPECT_FALSE(has(k.person(k.nurse), "auto_service"));
             // The job and the path are checked separately, because an idle worker with a path
             // left over would not have been fully stopped.
             EXPECT_EQ(get_string(k.person(k.worker), "job", ""), "idle");
             EXPECT_TRUE(get_array(k.person(k.worker), "path").empty());
         }},
        {"nobody to stand down", [](Colony& k) { return C::stand_down(k.c, {999}); }, false,
         "before", {}, nullptr},
        {"the nurse goes to a wounded soldier",
         [](Colony& k) {
             // Lowers the soldier's hp so that there is a wounded patient to care for.
             k.person(k.soldier).set("hp", 10.0);
             return C::care(k.c, {k.nurse}, k.soldier);
         },
         true, "Personel yaralının yanına ilerliyor; bakım tamamlanınca boşa çıkacak.",
         {"nurse", "accept"},
         [](Colony& k) { EXPECT_EQ(get_int(k.person(k.nurse), "care_target", -1), k.soldier); }},
    };
    for (const Row& row : rows)
        check(row);
}

// The two attack commands differ only in how they refuse a selection without soldiers:
// attack_village explains it in a note, while order_village_attack returns false and leaves the
// note as it was. An envoy id of -1 means that nobody was chosen.
TEST(ColonyCommands, Villages) {
    const Row rows[] = {
        {"no loot on the home world",
         [](Colony& k) { return C::loot_village(k.c, k.village()); }, false, "before", {},
         nullptr},
        {"no envoy chosen",
         [](Colony& k) { return C::send_envoy(k.c, k.village(), -1); }, false,
         "Önce bir Elit İnsan seçin, ardından yerli köyüne tıklayın.", {}, nullptr},
        {"the elite goes as envoy",
         [](Colony& k) { return C::send_envoy(k.c, k.village(), k.elite); }, true,
         "Elçi yola çıktı. Barış %50; ret halinde elçinin hayatta kalma şansı %50.",
         {"elite", "accept"},
         [](Colony& k) { EXPECT_FALSE(k.m().natives.diplomacy.empty()); }},
        {"the button's attack without soldiers",
         [](Colony& k) { return C::attack_village(k.c, k.village(), {k.worker}); }, false,
         "Asker seçin; görevde elçi varsa dönüşünü bekleyin.", {}, nullptr},
        {"the map's attack without soldiers leaves the note",
         [](Colony& k) { return C::order_village_attack(k.c, k.village(), {k.worker}); }, false,
         "before", {}, nullptr},
        {"soldiers march on the village",
         [](Colony& k) { return C::attack_village(k.c, k.village(), {k.soldier}); }, true,
         "Askerler yerli köyüne ilerliyor. Merkez düşünce köy ele geçirilecek.",
         {"soldier", "accept"},
         [](Colony& k) {
             // The village turns hostile as soon as the order is given, while the soldier is still
             // on his way.
             EXPECT_EQ(get_string(k.m().natives.villages.at(0).as_dict(), "status", ""),
                       "hostile");
         }},
        {"the scout's sortie on the village",
         [](Colony& k) { return C::village_air_support(k.c, k.village()); }, true,
         "Saldırı emri: 1 gemi havalanıyor veya hedefe yöneliyor.", {},
         [](Colony& k) { EXPECT_FALSE(k.m().air.mission_of(1).empty()); }},
    };
    for (const Row& row : rows)
        check(row);
}

}  // namespace
}  // namespace vortana
