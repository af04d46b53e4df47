// The ship commands without any screen: the ship actions, the air orders and the cargo panel's
// commands, one table each, every row with its answer {ok, note, reply} and the state after.
#include "campaign/ship_commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "campaign/surface_ships.hpp"
#include "simulation/colony_model.hpp"
#include "support/command_rows.hpp"

namespace vortana {

namespace {

using test::SurfaceShips;
using S = ship_commands;

// The surface-ship campaign with every cell explored, a well-stocked colony and a crewed cargo
// ship 5 as the active ship, next to the starting scout 1.
struct Hangar : SurfaceShips {
    Hangar() {
        // Rows compare against this figure: unloading an empty hold must leave iron at exactly
        // 500.
        c.iron = c.stone = c.water = c.oxygen = c.uranium = c.gold = c.food = 500;
        // With the whole map explored, no row's answer depends on which cells the fixture had
        // already seen.
        std::fill(m().explored.begin(), m().explored.end(), std::uint8_t{1});
        add_crewed(5, "cargo");
        // A marker, set last so that nothing written during setup remains. A row that expects
        // "before" proves that its command left the note alone, whether it succeeded, like the
        // empty unload, or refused, like an unknown ship.
        m().note = "before";
    }
    // -1 means no pilot, so rows test for -1 after a release and for 0 or more after an
    // assignment.
    std::int64_t pilot_of(std::int64_t ship_id) { return get_int(ship(ship_id), "pilot", -1); }
    // Reads the hold stored in ship 5's row, not the campaign's cargo, so the commands must keep
    // that row current while the ship is active. A missing key reads as 0.0, so a resource may be
    // removed or set to zero once it is unloaded.
    double hold(std::string_view key) {
        return get_float(get_dict(ship(5), "hold"), Key::runtime(key), 0.0);
    }
};

using Row = test::CommandRow<Hangar>;

void check(const Row& row) { test::check_row(row); }

TEST(ShipCommands, ShipActions) {
    // Each row gives a name, the command, the expected ok, note and reply, then a check of the
    // state afterwards. An empty reply means that no crew member answers, and nullptr that there
    // is no state to check.
    const Row rows[] = {
        {"no flight home from the home world", [](Hangar& k) { return S::return_home(k.c); },
         false, "Zaten Ana Koloni'desiniz.", {}, nullptr},
        {"an empty hold unloads nothing", [](Hangar& k) { return S::unload(k.c); }, true,
         "before", {}, [](Hangar& k) { EXPECT_DOUBLE_EQ(k.c.iron, 500.0); }},
        {"the pilot leaves the ship",
         [](Hangar& k) { return S::release_pilot(k.c, 5); }, true,
         "Pilot gemiden indirildi. İsterseniz seçip başka bir gemiye görevlendirebilirsiniz.",
         {},
         [](Hangar& k) { EXPECT_EQ(k.pilot_of(5), -1); }},
        {"an idle pilot takes the ship again",
         [](Hangar& k) {
             // The ship starts crewed, and a ship with a pilot takes no second one, so the seat
             // has to be emptied first.
             S::release_pilot(k.c, 5);
             // The release wrote its own note; putting the marker back makes sure that the text
             // compared comes from assign_pilot.
             k.m().note = "before";
             return S::assign_pilot(k.c, 5);
         },
         true, "Pilot gemiye atandı; kalkıştan önce geminin yanına ulaşacak.",
         {"pilot", "accept"}, [](Hangar& k) { EXPECT_GE(k.pilot_of(5), 0); }},
        {"no repair for a sound ship", [](Hangar& k) { return S::assign_technician(k.c, 5); },
         false, "Bu gemi hasar almamış.", {}, nullptr},
        {"a ship that is not here", [](Hangar& k) { return S::unload_passengers(k.c, 99); },
         false, "before", {}, nullptr},
        {"the ships take off and hover", [](Hangar& k) { return S::hover(k.c, {1, 5}); }, true,
         "2 gemi havalanma / platforma dönüş emrini aldı.", {},
         [](Hangar& k) {
             // The note only gives the number 2; these checks show that each ship really has its
             // own mission. An empty Dict from mission_of() means none.
             EXPECT_FALSE(k.m().air.mission_of(1).empty());
             EXPECT_FALSE(k.m().air.mission_of(5).empty());
         }},
        {"no colony on the home world, quietly",
         [](Hangar& k) { return S::found_colony(k.c); }, false, "before", {}, nullptr},
        {"a bare pad needs a site",
         [](Hangar& k) { return S::build_ship(k.c, "platform", {-1, -1}); }, false,
         "Yeni gemi için keşfedilmiş, boş ve binalardan uzak bir kalkış üssü yeri seçin.", {},
         nullptr},
    };
    for (const Row& row : rows)
        check(row);
}

TEST(ShipCommands, AirOrders) {
    // These orders take a list of ships, and the note counts those that obeyed. With an unknown
    // uid the count is 0, the command fails, and a second line gives the reason for ship 1.
    const Row rows[] = {
        {"the scout flies to open ground",
         [](Hangar& k) { return S::move(k.c, {1}, {30, 30}); }, true,
         "1 gemi seçilen noktaya ilerliyor; hedefte havada bekleyecek.", {},
         [](Hangar& k) { EXPECT_FALSE(k.m().air.mission_of(1).empty()); }},
        {"against an attacker",
         [](Hangar& k) {
             Dict raider{{"x", 30.0}, {"y", 30.0}, {"hp", 10.0}};
             // The raider joins the attackers before the order, since the target is looked up by
             // uid. The local handle and the list entry share one row, so enemy_uid() names the
             // same enemy that the attack has to find.
             k.m().attackers.push_back(raider);
             return S::attack(k.c, {1}, k.m().enemy_uid(raider), S::Target::unit);
         },
         true, "Saldırı emri: 1 gemi havalanıyor veya hedefe yöneliyor.", {},
         [](Hangar& k) { EXPECT_FALSE(k.m().air.mission_of(1).empty()); }},
        {"against a uid that is nobody",
         [](Hangar& k) { return S::attack(k.c, {1}, 4242, S::Target::aircraft); }, false,
         "Saldırı emri: 0 gemi havalanıyor veya hedefe yöneliyor.\nGemi 1: Hedef düşman artık "
         "yok.",
         {},
         [](Hangar& k) { EXPECT_TRUE(k.m().air.mission_of(1).empty()); }},
        {"the scout moves to a free pad",
         [](Hangar& k) {
             Dict pad = k.m().add_building("launch_pad", {30, 25});
             // Progress 1.0 makes the pad finished; a half-built one counts as no usable pad.
             pad.set("progress", 1.0);
             return S::transfer(k.c, {1}, get_int(pad, "id", -1));
         },
         true, "Gemi seçilen boş platforma havalanıp iniş yapacak.", {}, [](Hangar& k) { EXPECT_FALSE(k.m().air.mission_of(1).empty()); }},
        {"the scout takes no passenger",
         [](Hangar& k) { return S::crew(k.c, 1, {k.add("worker", {22.0, 24.0})}); }, false,
         "Bu gemi yolcu taşıyamaz.", {"worker", "reject"}, nullptr},
    };
    for (const Row& row : rows)
        check(row);
}

// The notes can be checked by hand. Loading 10 into the 160 hold leaves 150 free, and unloading 4
// of them leaves 6 aboard and 154 free. The package adds up to 105 + 35 + 10 + 5 + 5 = 160, which
// fills the ship exactly.
TEST(ShipCommands, Cargo) {
    // NaN compares false with every number, so a plain "not above zero" test written as amount <=
    // 0 would let it through. The row demands a refusal with no note, as for an amount of zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"iron into the hold", [](Hangar& k) { return S::load(k.c, 5, "iron", 10.0); }, true,
         "Yüklendi: Demir: 10 • Kargo 10.0 / 160 • Boş 150.0", {}, [](Hangar& k) { EXPECT_DOUBLE_EQ(k.hold("iron"), 10.0); }},
        {"and out again",
         [](Hangar& k) {
             // Fills the hold first, so that unloading 4 has a remainder of 6 to show.
             S::load(k.c, 5, "iron", 10.0);
             k.m().note = "before";
             return S::unload_amount(k.c, 5, "iron", 4.0);
         },
         true, "İndirildi: Demir: 4 • Kalan boş alan 154.0", {},
         [](Hangar& k) { EXPECT_DOUBLE_EQ(k.hold("iron"), 6.0); }},
        {"not a resource", [](Hangar& k) { return S::load(k.c, 5, "ore", 10.0); }, false,
         "before", {}, nullptr},
        {"nothing", [](Hangar& k) { return S::load(k.c, 5, "iron", 0.0); }, false, "before", {},
         nullptr},
        {"not a number", [nan](Hangar& k) { return S::unload_amount(k.c, 5, "iron", nan); },
         false, "before", {}, nullptr},
        {"the scout becomes the active ship to load",
         [](Hangar& k) { return S::load(k.c, 1, "stone", 5.0); }, true,
         "Yüklendi: Taş: 5 • Kargo 5.0 / 20 • Boş 15.0", {},
         [](Hangar& k) { EXPECT_EQ(k.c.active_ship_id, 1); }},
        {"the colony package", [](Hangar& k) { return S::load_package(k.c, 5); }, true,
         "Yüklendi: Demir: 105 • Taş: 35 • Uranyum: 10 • Su: 5 • Oksijen: 5 • Kargo 160.0 / "
         "160 • Boş 0.0",
         {}, [](Hangar& k) { EXPECT_DOUBLE_EQ(k.hold("iron"), 105.0); }},
        {"the fleet's holds into the colony",
         [](Hangar& k) {
             // Only ship 5 is loaded, yet the note speaks of two ships: the empty scout is counted
             // as well, while the 10.0 units all come from ship 5.
             S::load(k.c, 5, "iron", 10.0);
             // Clears the loading message, so the note compared is the one unload_fleet writes.
             k.m().note = "before";
             return S::unload_fleet(k.c, {1, 5});
         },
         true, "2 gemiden 10.0 birim malzeme bu koloninin ortak envanterine indirildi.", {},
         [](Hangar& k) { EXPECT_DOUBLE_EQ(k.hold("iron"), 0.0); }},
    };
    for (const Row& row : rows)
        check(row);
}

}  // namespace
}  // namespace vortana
