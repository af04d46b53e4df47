// The player's ship actions on the world in view as typed commands: the ship action buttons,
// the ship builds, the ships' air orders and the cargo panel. Each takes the ships, ids and
// amounts it acts on (never a screen's selection) and answers {ok, note, reply}; the colony
// screen and the room are callers of the same functions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "campaign/command_result.hpp"
#include "core/value.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class campaign;

class ship_commands {
  public:
    using Ids = std::vector<std::int64_t>;

    // --- Ship actions ---
    // "ANA KOLONİYE DÖN": ok when the flight home may go (the screen then orders it), else
    // the quote's reason.
    static CommandResult return_home(campaign& c);
    // The flight home of the active ship, as the planner quotes it.
    static Dict home_quote(const campaign& c);
    // "KARGOYU / GANİMETİ ENVANTERE BOŞALT": the active ship's hold into the colony.
    static CommandResult unload(campaign& c);
    // "YOLCULARI İNDİR".
    static CommandResult unload_passengers(campaign& c, std::int64_t ship_id);
    // "BU GEMİYE PİLOT ATA", "TEKNİSYEN ATA", "PİLOTU GEMİDEN İNDİR".
    static CommandResult assign_pilot(campaign& c, std::int64_t ship_id);
    static CommandResult assign_technician(campaign& c, std::int64_t ship_id);
    static CommandResult release_pilot(campaign& c, std::int64_t ship_id);
    // "GEMİYE YAKIT İKMALİ": the active ship's tank from the colony's fuel.
    static CommandResult refuel(campaign& c);
    // "HAVALAN / BEKLE • TEKRAR BAS: İN": ships on a mission return, parked ships hover.
    static CommandResult hover(campaign& c, const Ids& ships);
    // "SEÇİLENLERİ YOLCU YAP (10)": the people are planned as the active ship's passengers.
    static CommandResult board(campaign& c, const Ids& people);
    // "BU GEZEGENDE KOLONİ KUR".
    static CommandResult found_colony(campaign& c);
    // A ship build ("cargo", "warship", "scout", "platform") at a cell or on the pad there.
    static CommandResult build_ship(campaign& c, std::string_view kind, Cell cell);

    // --- Air orders of the map ---
    enum class Target { unit, aircraft, structure, village };
    // The ships' sortie against an attacker or aircraft uid, a building or a village id.
    static CommandResult attack(campaign& c, const Ids& ships, std::int64_t id, Target kind);
    // The ships fly to the cell and hover there.
    static CommandResult move(campaign& c, const Ids& ships, Cell cell);
    // One ship moves to the launch pad.
    static CommandResult transfer(campaign& c, const Ids& ships, std::int64_t pad_id);
    // The pilot on the ship takes it, the others board or repair it.
    static CommandResult crew(campaign& c, std::int64_t ship_id, const Ids& people);

    // --- Cargo panel (the ship becomes the active one first) ---
    // An amount of one resource into or out of the ship's hold; the key is one of the eight
    // resources and the amount a finite number above 0.
    static CommandResult load(campaign& c, std::int64_t ship_id, std::string_view key,
                              double amount);
    static CommandResult unload_amount(campaign& c, std::int64_t ship_id, std::string_view key,
                                       double amount);
    // "KOLONİ KURULUM MALZEMESİ YÜKLE".
    static CommandResult load_package(campaign& c, std::int64_t ship_id);
    // "SEÇİLİ GEMİLERİN YÜKÜNÜ İNDİR".
    static CommandResult unload_fleet(campaign& c, const Ids& ships);
};

}  // namespace vortana
