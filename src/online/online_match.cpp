/*
 * Sets up a match with one campaign per seat and advances all of them together in fixed steps.
 * Each tick refreshes the proxies, steps the teams one after another, then settles damage,
 * captures, flights and the winner, and that order matters because later stages read what earlier
 * ones left. Orbital stations are common to all teams: their data lives in stations and is copied
 * into a campaign before it steps and back out afterwards. Within a team, commit saves the bound
 * world's fields to its record and bind loads another, so the two frame each world's step.
 */
#include "online/online_match.hpp"

#include <algorithm>
#include <utility>

#include "campaign/campaign_air.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "core/translation.hpp"
#include "online/online_captures.hpp"
#include "online/online_worlds.hpp"
#include "simulation/colony_economy.hpp"
#include "simulation/resources.hpp"
#include "simulation/technology_effects.hpp"

namespace vortana {
namespace {

// The campaign's starting stock: what each home record begins with.
struct StartAmount {
    std::string_view key;
    double amount;
};
constexpr std::array<StartAmount, 8> START_STOCK = {{{"iron", 240.0},
                                                     {"uranium", 50.0},
                                                     {"stone", 240.0},
                                                     {"water", 100.0},
                                                     {"oxygen", 100.0},
                                                     {"food", 150.0},
                                                     {"fuel", 5.0},
                                                     {"gold", 0.0}}};
constexpr double SCOUT_FUEL = 5.0;

// The notes of the colony step and the sorties that become the team's latest note.
constexpr std::string_view UNREACHABLE_PREFIX = "Hedefe ulaşılamıyor:";
constexpr const char* SORTIE_FUEL_NOTE =
    N_("Saldırı yakıtı tükendi; gemi ayrılmış dönüş rezerviyle platformuna dönüyor.");

// Seat names are data that every team sees as they are, not interface texts.
constexpr std::string_view DEFAULT_NAME = "Komutan";
constexpr std::string_view BOT_NAME = "Bot ";

// Builds a new Dict on each call, so no two home records share one stock.
Dict start_stock() {
    Dict stock;
    for (const StartAmount& start : START_STOCK)
        stock.set(Key(start.key), start.amount);
    return stock;
}

// Writes every entry of RESOURCES: a key missing from the given stock sets that resource to 0, so
// callers must pass a complete stock rather than just the changes.
void set_stock_fields(campaign& c, const Dict& stock) {
    for (std::string_view r : RESOURCES)
        c.set_resource(r, get_float(stock, Key(r), 0.0));
}

// A habitat without an hp entry reads as 0 here and does not count as living.
bool is_mirrored_center(const Dict& b) {
    return has(b, "net_key") && get_string_view(b, "kind", "") == "habitat" &&
           get_float(b, "hp", 0.0) > 0.0;
}

}  // namespace

// Keeps the clock's address and hands it to the AI, so the clock must outlive the match.
online_match::online_match(const Clock& clock) : clock_(&clock) {
    ai.clock = clock_;
    connect_ai_flights();
}

// The 32-bit FNV-1a hash: xor each byte in, then multiply, wrapping modulo 2^32. The cast to
// unsigned char keeps bytes above 127, as in UTF-8 names, from being sign-extended, so the same
// room gives the same seed on every platform. "a" gives 3826002220.
std::uint32_t online_match::room_hash(std::string_view room) {
    std::uint32_t hash = 2166136261u;
    for (const char ch : room) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    return hash;
}

// A note may hold the source text or its translation, so both the note itself and what source_for
// finds for it are compared.
bool online_match::note_is(std::string_view note, std::string_view source) {
    return note == source || source_for(note) == source;
}

bool online_match::note_begins(std::string_view note, std::string_view source_prefix) {
    return note.starts_with(source_prefix) || source_for(note).starts_with(source_prefix);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void online_match::setup(const std::vector<Seat>& seats, std::int64_t bots, bool coop) {
    last_capture = Dict{};
    players.clear();
    pin_damage_refs();
    proxy_memory_.clear();
    cooperative = coop;
    elapsed = 0.0;
    winner = -1;

    const std::int64_t match_seed = room_id.empty() ? 0 : std::int64_t{room_hash(room_id)};
    // A match without a room id, or whose hash happens to be 0, builds its worlds from the default
    // seed, while the model's setup still receives 0 as the match seed.
    const std::int64_t seed_base = match_seed != 0 ? match_seed : online_worlds::DEFAULT_SEED;
    // In cooperative play all people share one team: three seats and two bots make 1 + 2 = 3 teams
    // there, but 3 + 2 = 5 otherwise, before the MAX_SEATS limit.
    const std::int64_t humans = coop ? std::min<std::int64_t>(1, static_cast<std::int64_t>(seats.size()))
                                     : static_cast<std::int64_t>(seats.size());
    // The limit also bounds the index into HOMES below. Seats come first, so it is bots that are
    // dropped before people.
    const std::int64_t total = std::min<std::int64_t>(humans + std::max<std::int64_t>(0, bots),
                                                      static_cast<std::int64_t>(MAX_SEATS));
    for (std::int64_t i = 0; i < total; ++i) {
        const bool bot = i >= humans;
        const std::int64_t home = HOMES[static_cast<std::size_t>(i)];
        auto c = std::make_shared<online_campaign>(*clock_);
        c->home_planet = home;

        auto m = std::make_shared<colony_model>(*clock_);
        m->faction_id = i;
        m->setup(online_worlds::world_seed(seed_base, home), match_seed);
        m->world_index = static_cast<int>(home);
        m->suppress_replies = true;
        m->online_authority = true;
        for (Value& v : m->buildings) {
            if (Dict* b = v.dict_ptr()) {
                b->set("owner_id", i);
                b->set("original_owner_id", 0);
            }
        }

        const Seat* seat = bot ? nullptr : &seats[static_cast<std::size_t>(i)];
        c->account_id = seat ? seat->id : 0;
        c->colony_model_ptr = m;
        c->worlds->current = home;
        c->current_location = home;
        c->sector_state.bot_count = std::max<std::int64_t>(0, bots) + humans - 1;

        WorldRecord record;
        record.model = m;
        record.stock = start_stock();
        record.ships = Array{Dict{{"id", 1}, {"type", "scout"}, {"fuel", SCOUT_FUEL}, {"hold", Dict{}}}};
        record.colonized = true;
        fleet_ops::normalize(record);
        // The record is moved into the map here, so the local variable must not be read after this
        // line.
        c->worlds->records.insert_or_assign(home, std::move(record));
        c->worlds->bind(*c, home);
        c->worlds->commit(*c);

        // Wipes the settlements and guards the sector was generated with. Dict is a handle to
        // shared storage, so setting values on the local planet changes the sector's own entry.
        for (const Value& v : c->sector_state.planets) {
            if (!v.is_dict()) continue;
            Dict planet = v.as_dict();
            planet.set("bot", false);
            planet.set("settlement", false);
            planet.set("owned", false);
            planet.set("guards_left", 0);
        }
        c->ownership.register_team(0, bot ? "bot" : "human", home);

        MatchPlayer player;
        player.campaign = c;
        player.home = home;
        if (bot) {
            // Bots are numbered from 1 after the human teams: with two of those, team 2 is "Bot
            // 1".
            player.name = std::string(BOT_NAME) + std::to_string(i - humans + 1);
        } else {
            player.name = seat->name.empty() ? std::string(DEFAULT_NAME) : seat->name;
        }
        player.account = c->account_id;
        player.bot = bot;
        player.ai_context = std::make_shared<faction_colony>(*clock_);
        players.emplace(i, std::move(player));
    }

    // Needs a second pass, since every campaign must mark the homes of all teams, including those
    // created after it.
    for (auto& [team, player] : players) {
        for (const auto& [other, seat] : players) {
            if (seat.home < 0) continue;
            Dict planet = player.campaign->sector_state.planet(seat.home);
            planet.set("settlement", true);
            planet.set("bot", seat.bot);
        }
    }
    // The first team's sector supplies the starting stations for everyone, so this must precede
    // the first station_import.
    if (const auto first = players.find(0); first != players.end())
        station_export(*first->second.campaign);
    sync_proxies();
}

// ---------------------------------------------------------------------------------------------
// Seats and stations

WorldRecord* online_match::record_of(std::int64_t team, std::int64_t planet) {
    const auto it = players.find(team);
    if (it == players.end() || !it->second.campaign) return nullptr;
    return it->second.campaign->worlds->find(planet);
}

// Switches the world a team's campaign is bound to. It fails without changing anything when the
// planet is out of range or the team has no model there, so it cannot open up a new world.
bool online_match::activate(std::int64_t team, std::int64_t planet) {
    if (planet < -1 || planet > 3) return false;
    WorldRecord* record = record_of(team, planet);
    if (!record || !record->model) return false;
    campaign& c = *players.at(team).campaign;
    // Saves the world in view before bind overwrites the campaign's fields; without it, changes
    // since the last commit would be lost.
    c.worlds->commit(c);
    c.worlds->bind(c, planet);
    return true;
}

void online_match::station_import(campaign& c) const {
    for (const auto& [index, station] : stations) {
        Dict planet = c.sector_state.planet(index);
        if (planet.empty()) continue;
        planet.set("fuel", station.fuel);
        planet.set("orbital_station", station.orbital_station);
        // A copy: a team's sector is a working copy until the next export.
        planet.set("station_build", station.station_build.duplicate_deep());
    }
}

// Replaces the shared stations by this campaign's view of them, so the last export wins. A
// campaign must therefore import before it changes station data, or it would write back old
// values.
void online_match::station_export(const campaign& c) {
    stations.clear();
    for (std::int64_t i = 0; i < sector::PLANET_COUNT; ++i) {
        const Dict planet = c.sector_state.planet(i);
        Station station;
        station.fuel = get_float(planet, "fuel", 0.0);
        station.orbital_station = c.sector_state.has_station(i);
        // The deep copy keeps later changes in this sector from reaching the shared build state
        // before the next export.
        station.station_build = get_dict(planet, "station_build").duplicate_deep();
        stations.emplace(i, std::move(station));
    }
}

bool online_match::controlled_by_ai(std::int64_t team) const {
    const auto it = players.find(team);
    return it != players.end() && (it->second.bot || it->second.ai_controlled);
}

void online_match::update_presence(const std::vector<std::int64_t>& connected, double dt) {
    if (winner >= 0) return;
    for (auto& [team, player] : players) {
        if (player.bot || player.defeated) continue;
        if (std::find(connected.begin(), connected.end(), team) != connected.end()) {
            // One moment of presence restarts the count and hands control back at once, so short
            // absences do not add up to AWAY_SECONDS.
            player.offline_seconds = 0.0;
            player.ai_controlled = false;
            continue;
        }
        // A negative dt counts as 0, so the absence time cannot shrink.
        player.offline_seconds += std::max(dt, 0.0);
        if (player.offline_seconds >= AWAY_SECONDS) player.ai_controlled = true;
    }
}

// ---------------------------------------------------------------------------------------------
// The fixed step

void online_match::tick(double dt) {
    // Once there is a winner the match stands still, elapsed time included.
    if (winner >= 0) return;
    probe("technology");
    for (auto& [team, player] : players)
        player.campaign->apply_technology();

    elapsed += dt;
    probe("sync_proxies");
    sync_proxies();
    // The references are taken after the proxies are refreshed and before any team steps, so that
    // transfer_damage afterwards has the state from before the fighting to go by.
    damage_refs.clear();

    probe("stations");
    if (const auto first = players.find(0); first != players.end()) {
        campaign& c = *first->second.campaign;
        station_import(c);
        // Stations advance once per step, through the first team's campaign. Doing it in tick_team
        // would run them once per team: with four teams, a dt of 0.1 would count as 0.4.
        c.sector_state.tick_stations(dt);
        station_export(c);
    }

    probe("damage_refs");
    record_damage_refs();

    for (auto& [team, player] : players)
        tick_team(team, player, dt);

    probe("transfer_damage");
    transfer_damage();

    probe("clear_destroyed");
    // Waits for transfer_damage, so that a building destroyed in this step is still in its model
    // when damage is carried over.
    for (auto& [team, player] : players) {
        for (auto& [index, record] : player.campaign->worlds->records) {
            if (record.model) record.model->clear_destroyed_buildings();
        }
    }

    probe("captures");
    tick_captures();
    probe("flights");
    tick_flights(dt);
    probe("winner");
    // Comes after captures and flights, so the verdict takes in what both changed in this step.
    check_winner();

    probe("technology");
    for (auto& [team, player] : players)
        player.campaign->apply_technology();
    // Ships and crew under way are kept in flights, so their owner's weapon and armor levels are
    // applied to them here.
    for (const Value& v : flights) {
        const Dict* flight = v.dict_ptr();
        if (!flight) continue;
        const auto owner = players.find(get_int(*flight, "team", -1));
        if (owner == players.end()) continue;
        const campaign& c = *owner->second.campaign;
        Dict ship = get_dict(*flight, "ship");
        if (!ship.empty()) technology_effects::unit(ship, c.weapon, c.armor, true);
        for (const Value& member : get_array(*flight, "crew")) {
            if (!member.is_dict()) continue;
            Dict person = member.as_dict();
            technology_effects::unit(person, c.weapon, c.armor);
        }
    }

    probe("bind");
    for (auto& [team, player] : players) {
        campaign& c = *player.campaign;
        // Loads the viewed world again, so the campaign's fields follow what captures and flights
        // did to its record.
        c.worlds->bind(c, c.worlds->current);
    }
}

void online_match::tick_team(std::int64_t team, MatchPlayer& player, double dt) {
    probe("team");
    campaign& c = *player.campaign;
    // tick_world binds each planet in turn, so the world in view is remembered here and bound
    // again after the loop.
    const std::int64_t in_view = c.worlds->current;
    c.worlds->commit(c);
    c.sector_state.elapsed = elapsed;
    station_import(c);

    // The records are never removed; a step may add one (a landing), which comes next time.
    std::vector<std::int64_t> planets;
    for (const auto& [index, record] : c.worlds->records)
        planets.push_back(index);
    for (const std::int64_t planet : planets) {
        WorldRecord* record = c.worlds->find(planet);
        if (record && record->model) tick_world(team, player, planet, *record, dt);
    }

    c.worlds->bind(c, in_view);
    // Hands station changes to the next team: if this team used 5 fuel of a planet's store, the
    // next import already sees 5 less.
    station_export(c);
    c.share_technology();
    probe("research");
    c.research_step(dt);
    c.record_achievements();
    // The AI acts last, on the results of this step, with the viewed world bound again.
    if (controlled_by_ai(team)) {
        probe("ai");
        tick_ai(team, dt);
    }
}

void online_match::tick_world(std::int64_t team, MatchPlayer& player, std::int64_t planet,
                              WorldRecord& record, double dt) {
    campaign& c = *player.campaign;
    // The record's own handles: a bind below replaces the record's stock by the campaign's.
    const std::shared_ptr<colony_model> model = record.model;
    colony_model& m = *model;

    probe("colony");
    m.update_labor(record.stock);
    const std::string before = m.note;
    m.tick(dt);
    // Reported only when the text changed during this tick; otherwise a standing note would
    // replace newer ones on every step.
    if (m.note != before && note_begins(m.note, UNREACHABLE_PREFIX)) latest_note[team] = m.note;

    probe("economy");
    // Everything up to the bind works on record.stock directly; from there on the stock is held by
    // the campaign's fields.
    colony_economy::tick(m, record.stock, c.sector_state, static_cast<int>(planet), dt);
    probe("fleet");
    fleet_ops::tick(record, dt);
    probe("air");
    m.air.tick(record, dt, FleetAirRules::instance());
    if (note_is(m.note, SORTIE_FUEL_NOTE)) latest_note[team] = m.note;

    probe("natives");
    c.worlds->bind(c, planet);
    m.natives.tick(dt, c);

    probe("stores");
    Dict stock = colony_worlds::stock(c);
    m.natives.claim_stores(stock);
    m.wrecks.collect(stock, c.sector_state.planets);
    // Puts the stock back into the campaign, since claim_stores and collect worked on a local
    // Dict; the commit below then carries it to the record.
    set_stock_fields(c, stock);

    if (controlled_by_ai(team)) {
        probe("ai_arrivals");
        if (WorldRecord* bound = c.worlds->find(planet)) land_ai_arrivals(player, planet, *bound);
    }
    c.worlds->commit(c);
}

void online_match::land_ai_arrivals(MatchPlayer& player, std::int64_t planet,
                                    WorldRecord& record) {
    campaign& c = *player.campaign;
    colony_model& m = *record.model;
    // Walks a copy of the list because unloading and launching may alter the ships. The copy is
    // shallow, so flags set on a ship still reach the real one.
    for (const Value& v : record.ships.duplicate()) {
        if (!v.is_dict()) continue;
        Dict ship = v.as_dict();
        // A ship on a local sortie keeps its flag and is dealt with in a later step, once the
        // sortie is over.
        if (!get_bool(ship, "ai_arrival", false) || get_bool(ship, "local_sortie", false))
            continue;
        // Cleared before the orders, so each arrival is handled once.
        ship.set("ai_arrival", false);
        const std::int64_t id = get_int(ship, "id", -1);
        std::vector<std::int64_t> passengers;
        // The passenger ids are noted before unloading, because the group order below still needs
        // them.
        for (const Value& p : get_array(ship, "passengers"))
            passengers.push_back(p.as_int(-1));
        fleet_ops::unload_passengers(c, id);

        Dict center;
        // Takes the first living centre in list order, not the nearest.
        for (const Value& b : m.buildings) {
            const Dict* row = b.dict_ptr();
            if (row && is_mirrored_center(*row)) {
                center = *row;
                break;
            }
        }
        const std::string type = get_string(ship, "type", "");
        if (!center.empty()) {
            // Scouts and warships are sent at the centre themselves; from other ships the
            // passengers go. Without a centre, the crew is unloaded and gets no order.
            if (type == "scout" || type == "warship") {
                CampaignAir orders(c);
                orders.air().start(orders, id, get_int(center, "id", -1), false, true, true);
            } else if (!passengers.empty()) {
                m.order_group(passengers, cell_of(center), get_int(center, "id", -1));
            }
        }
        // Applies whether or not a centre was found, so a cargo ship does not stay behind on a
        // foreign planet for lack of a target.
        if (type == "cargo" && planet != player.home) ship.set("ai_return_home", true);
    }
}

// The flights' step is online_flights.cpp's.
void online_match::tick_ai(std::int64_t team, double dt) {
    online_ai::tick(*this, team, dt);
}
void online_match::tick_captures() {
    online_captures::tick(*this);
}
void online_match::check_winner() {
    online_captures::check_winner(*this);
}

}  // namespace vortana
