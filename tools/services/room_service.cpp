/*
 * Answers the requests to create, join and resume rooms, and keeps at most one process per room in
 * this instance. A request passes through its checks to admit, which has ensure_running provide a
 * process and then writes a ticket into the room's configuration file. Rooms report back through
 * status.json and result.json, which sync_status carries into the store. mutex_ guards the process
 * table and is released during launches and stops; decide_mutex_ turns a check and the change it
 * allows into one step, and is taken before mutex_ where both are needed. recover deals with
 * processes recorded by an earlier run, and supervise makes one pass over the running ones.
 */
#include "room_service.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/sha256.hpp"
#include "password_hash.hpp"

namespace vortana::services_host {

namespace {

// No letters or digits that read alike (I, O, 0, 1).
constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t CODE_LENGTH = 6;
// Upper bound for teams plus bots in a created room. A solo room reaches the same five with one
// player and MAX_SOLO_BOTS.
constexpr int MAX_COLONIES = 5;
constexpr int MAX_SOLO_BOTS = 4;

HttpResponse refuse(int status, std::string_view code) {
    return error_response(status, code);
}

// The refusal a caller gets for a room that no longer runs matches.
HttpResponse refusal_of(const RoomRow& room) {
    if (room.state == RoomState::finished) {
        return refuse(409, "room_finished");
    }
    // finish_room leaves a finished room with state closed and reason finished, so the reason has
    // to be looked at as well as the state.
    switch (room.reason) {
        case CloseReason::finished:
            return refuse(409, "room_finished");
        case CloseReason::replaced:
            return refuse(409, "room_archived");
        case CloseReason::none:
        case CloseReason::idle:
        case CloseReason::failed:
            break;
    }
    return refuse(409, "room_closed");
}

// Takes the error names that ensure_running returns. "room_closed" is not among the 503 cases and
// gives 500.
int status_of(std::string_view error) {
    return error == "server_full" || error == "room_busy" || error == "room_unavailable" ? 503
                                                                                         : 500;
}

// The version every room action carries; an error reply otherwise.
std::optional<HttpResponse> version_error(const Dict& body) {
    const Value& version = body.get("version");
    if (!version.is_string()) {
        return refuse(400, "invalid_request");
    }
    // The match is exact, so a newer version is turned away just like an older one.
    if (version.as_string_view({}) != GAME_VERSION) {
        return refuse(400, "update_required");
    }
    return std::nullopt;
}

// Accepts 3 and 3.0 alike and refuses 2.5. The isfinite test is needed because floor of infinity
// equals infinity and would pass the comparison.
bool whole_number(const Value& v) {
    return v.is_int() || (v.is_float() && std::isfinite(v.as_float(0)) &&
                          std::floor(v.as_float(0)) == v.as_float(0));
}

}  // namespace

// Reads "LOW-HIGH", both ends included: "27000-27100" gives {27000, 27100}, and "5000-5000" is a
// valid range of one port.
std::optional<std::pair<int, int>> parse_port_range(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    int low = 0, high = 0;
    const auto read = [](std::string_view t, int& out) {
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        // The number must use up the whole part: "27000x" stops short of the end and fails, as do
        // an empty side and a value too large for int.
        return ec == std::errc() && end == t.data() + t.size();
    };
    if (!read(text.substr(0, dash), low) || !read(text.substr(dash + 1), high) || low < 1024 ||
        high > 65535 || low > high) {
        return std::nullopt;
    }
    return std::pair{low, high};
}

// Brings typed text into the form the store uses: " abc234 " becomes "ABC234", while "ABC10X" is
// refused because 1 and 0 are not in the alphabet. A code that passes holds no slash or dot, which
// matters because room_dir makes a path from it.
std::optional<std::string> room_code_of(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.size() != CODE_LENGTH) {
        return std::nullopt;
    }
    std::string code;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (CODE_ALPHABET.find(c) == std::string_view::npos) {
            return std::nullopt;
        }
        code.push_back(c);
    }
    return code;
}

// Members are initialised in the order of their declaration, so config_ must be declared before
// own_launcher_, and own_launcher_ before launcher_, which refers to it when no launcher is passed
// in. A launcher that is passed in stays the caller's and must outlive the service, since the
// destructor may still stop rooms through it.
RoomService::RoomService(RoomStore& store, RoomServiceConfig config, const Clock& clock,
                         RoomLauncher* launcher)
    : store_(store),
      config_(std::move(config)),
      clock_(clock),
      own_launcher_(launcher ? nullptr
                             : std::make_unique<LocalRoomLauncher>(
                                   config_.room_binary, config_.port_low, config_.port_high)),
      launcher_(launcher ? *launcher : *own_launcher_) {}

RoomService::~RoomService() {
    stop_all();
}

// Whole Unix seconds, rounded down. Ticket expiry, the restart window and the grace after a finish
// are all counted in them.
std::int64_t RoomService::now() const {
    return static_cast<std::int64_t>(std::floor(clock_.unix_time()));
}

std::string RoomService::room_dir(std::string_view code) const {
    return join_path(config_.rooms_dir, code);
}

std::string RoomService::config_path(std::string_view code) const {
    return join_path(room_dir(code), "room.json");
}

std::optional<pid_t> RoomService::pid_of(std::string_view code) {
    std::lock_guard lock(mutex_);
    const auto it = processes_.find(code);
    // During a start the entry holds a placeholder place with pid 0, so there is no pid to give
    // yet.
    if (it == processes_.end() || it->second.starting) {
        return std::nullopt;
    }
    return it->second.place.pid;
}

// Six draws from 32 characters give about 1.07 billion codes. Uniqueness is not checked here:
// create_room reports a taken code and open_room draws again.
std::string RoomService::new_code() {
    std::string code;
    for (std::size_t i = 0; i < CODE_LENGTH; ++i) {
        code.push_back(
            CODE_ALPHABET[randombytes_uniform(static_cast<std::uint32_t>(CODE_ALPHABET.size()))]);
    }
    return code;
}

// Builds the whole file anew from the store, so a caller changes tickets or members there first
// and calls this afterwards. It runs before a launch and also while a room is up, to bring it new
// tickets or a changed member list.
bool RoomService::write_config(const RoomRow& room, int port) {
    const std::string dir = room_dir(room.code);
    // Keyed by the digest, so the file does not hold the ticket itself.
    Dict tickets;
    for (const TicketRow& t : store_.live_tickets(room.code, now())) {
        tickets.insert_or_assign(t.digest,
                                 Dict{{"id", t.account}, {"name", t.name}, {"expires", t.expires}});
    }
    // JSON keys are strings, so account 42 is written as "42": true.
    Dict approved;
    for (const RoomMemberRow& m : store_.members(room.code)) {
        approved.insert_or_assign(std::to_string(m.account), true);
    }
    const Dict config{{"port", port},
                      {"checkpoint", join_path(dir, "checkpoint.json")},
                      {"status", join_path(dir, "status.json")},
                      {"result", join_path(dir, "result.json")},
                      {"id", room.room_id},
                      {"slots", room.solo ? 1 : room.slots},
                      {"bots", room.bots},
                      {"cooperative", room.cooperative},
                      {"creator", room.creator},
                      {"tickets", tickets},
                      {"approved", approved}};
    std::string error;
    // The directory comes first, since a new room has none yet. The atomic write means the running
    // room reads either the old file or the new one, not half of each.
    if (!make_dirs(dir, &error) || !write_file_atomic(config_path(room.code), to_json(config, 2),
                                                      &error, nullptr, FileAccess::owner_only)) {
        log_error("room " + room.code + ": cannot write its configuration: " + error);
        return false;
    }
    return true;
}

// A missing or malformed file leaves `read` false, which sync_status takes as no news rather than
// as a room that has not started.
RoomService::Status RoomService::read_status(const RoomRow& room) {
    Status out;
    const auto text = read_file(join_path(room_dir(room.code), "status.json"));
    if (!text) {
        return out;
    }
    const JsonResult parsed = parse_json(*text);
    if (!parsed.ok() || !parsed.value.is_dict()) {
        return out;
    }
    const Dict status = parsed.value.as_dict();
    out.read = true;
    out.started = get_bool(status, "started", false);
    out.finished = get_bool(status, "finished", false);
    for (const Value& m : get_array(status, "members")) {
        const Dict member = m.as_dict();
        const std::int64_t id = get_int(member, "id", 0);
        // An entry without a positive id is no member to keep, yet its connected flag still counts
        // below.
        if (id > 0) {
            out.members.push_back(id);
        }
        out.anyone_connected = out.anyone_connected || get_bool(member, "connected", false);
    }
    return out;
}

// Moves a room forward only, from open to started to finished, both in the store and in the
// caller's copy. One call can do both steps: an open room whose status says finished becomes
// started first, then finished if its result is there. The caller must hold mutex_, because
// processes_ is read here.
void RoomService::sync_status(RoomRow& room, const Status& status) {
    if (!status.read) {
        return;
    }
    if (room.state == RoomState::open && (status.started || status.finished)) {
        // The seats are the room's members at its start; nobody else may come in later.
        room.state = RoomState::started;
        store_.set_state(room.code, room.state, CloseReason::none, now());
        // A status without members leaves the stored list as it is.
        if (!status.members.empty()) {
            store_.keep_members(room.code, status.members);
        }
        // The running room gets an approved list that matches the members just kept. A room
        // without a process gets its list when ensure_running next writes the configuration.
        const auto it = processes_.find(room.code);
        if (it != processes_.end() && !it->second.starting) {
            write_config(room, it->second.config_port);
        }
    }
    const auto result = read_file(join_path(room_dir(room.code), "result.json"));
    // The flag alone is not enough: while the result is missing or malformed the room stays
    // started, and the next sync tries again.
    if (room.state == RoomState::started && status.finished && result) {
        const JsonResult parsed = parse_json(*result);
        if (parsed.ok() && parsed.value.is_dict()) {
            // The result is stored before the state, so the room is not marked finished ahead of
            // it.
            store_.set_result(room.code, to_json(parsed.value));
            room.state = RoomState::finished;
            store_.set_state(room.code, room.state, CloseReason::none, now());
            log_info("room " + room.code + ": finished");
        }
    }
}

// Returns an empty string once the room has a process, otherwise an error name. A start has three
// parts: an entry marked starting is put in the table under mutex_, the launch runs without the
// lock because it can take as long as ready_timeout, and the lock is taken again to publish the
// place or remove the entry. The caller must not hold mutex_.
std::string RoomService::ensure_running(const RoomRow& room) {
    // Ports whose launch asked for a retry; they are left out of the next choice.
    std::vector<int> tried;
    while (true) {
        int port = 0;
        {
            std::unique_lock lock(mutex_);
            const auto starting = [&] {
                const auto found = processes_.find(room.code);
                return found != processes_.end() && found->second.starting;
            };
            if (starting()) {
                // Players reconnecting at once after a crash share the one start.
                started_.wait_for(lock, config_.ready_timeout + std::chrono::seconds(1),
                                  [&] { return !starting(); });
                if (starting()) {
                    return "room_busy";
                }
                // A failed attempt erases its entry, so those who waited report the failure
                // instead of each launching the room again.
                if (processes_.find(room.code) == processes_.end()) {
                    return "room_unavailable";
                }
            }
            const auto it = processes_.find(room.code);
            if (it != processes_.end()) {
                // A room that died since the last watch is started again here, so a player's
                // reconnect is never handed the port of a dead room.
                const auto exit = launcher_.poll_exit(it->second.place);
                if (!exit) {
                    return "";
                }
                processes_.erase(it);
                store_.set_process(room.code, 0, 0);
                // Only a crash counts towards the limit; after an exit with code 0 the room is
                // simply started again. The room is not closed here because close_room takes
                // mutex_, which is held now; admit does it on "room_closed".
                if (exit->crashed() && !crash_allowed(room.code)) {
                    return "room_closed";
                }
            }
            // Rooms still starting are included, since their port is set in the table before the
            // launch.
            std::vector<int> taken = tried;
            for (const auto& [code, process] : processes_) {
                taken.push_back(process.config_port);
            }
            port = launcher_.config_port(taken).value_or(0);
            if (port == 0) {
                return "server_full";
            }
            // Tickets written for an earlier process may have been used there; the players
            // ask for new ones when they reconnect.
            store_.clear_tickets(room.code);
            if (!write_config(room, port)) {
                return "room_unavailable";
            }
            // Claims both the room and the port before the lock is released: other callers for
            // this room now wait, and starts of other rooms pass over the port.
            processes_[room.code] = Process{RoomPlace{"127.0.0.1", port, 0, ""}, port, true, 0};
        }
        const std::string dir = room_dir(room.code);
        const std::string log_path = join_path(dir, "room.log");
        // The previous log moves aside as room.log.1 before the new process opens its own.
        if (file_exists(log_path)) {
            rename_file(log_path, log_path + ".1");
        }
        const LaunchResult launched = launcher_.start(
            RoomStart{room.code, config_path(room.code), log_path, port, config_.ready_timeout});
        // The notifier below is declared after this lock and so destroyed before it. The waiters
        // are told while mutex_ is still held, and by the time they get it the table shows the
        // outcome, on the returns and on `continue` alike.
        std::lock_guard lock(mutex_);
        // Whatever came of it, nobody waits on this start any longer.
        struct Tell {
            std::condition_variable& cv;
            ~Tell() { cv.notify_all(); }
        } tell{started_};
        if (launched.outcome == LaunchOutcome::ready) {
            const RoomPlace& place = launched.place;
            processes_[room.code] = Process{place, port, false, 0};
            store_.set_process(room.code, place.port, place.pid);
            log_info("room " + room.code +
                     (place.pid > 0 ? ": running on port " + std::to_string(place.port) +
                                          " (pid " + std::to_string(place.pid) + ")"
                                    : ": running at " + place.host + ":" +
                                          std::to_string(place.port) + " (" + place.server + ")"));
            return "";
        }
        processes_.erase(room.code);
        // Four retries at most, so five launches in all; a fifth retry outcome falls through to
        // "room_unavailable".
        if (launched.outcome == LaunchOutcome::retry && tried.size() < 4) {
            tried.push_back(port);
            continue;
        }
        if (launched.outcome == LaunchOutcome::no_capacity) {
            log_warning("room " + room.code + ": no server free (" + launched.why + ")");
            return "server_full";
        }
        log_warning("room " + room.code + ": did not start (" + launched.why + ")");
        return "room_unavailable";
    }
}

// The process comes first and the ticket second, because ensure_running clears the room's tickets
// whenever it starts a process, and one made earlier would be lost.
HttpResponse RoomService::admit(const RoomRow& room, const SessionUser& user) {
    if (const std::string error = ensure_running(room); !error.empty()) {
        if (error == "room_closed") {
            close_room(room, CloseReason::failed);
        }
        return refuse(status_of(error), error);
    }
    // The plain ticket goes out only in this reply; the store and the configuration get its
    // SHA-256.
    const std::string ticket = new_token();
    std::lock_guard lock(mutex_);
    // mutex_ was free after ensure_running returned, so the room may have been closed or begun
    // another start since then.
    const auto it = processes_.find(room.code);
    if (it == processes_.end() || it->second.starting) {
        return refuse(503, "room_busy");
    }
    // The order matters, because write_config reads the tickets back from the store. With
    // ticket_seconds at 30, a ticket made at 1000 expires at 1030.
    if (!store_.put_ticket(room.code, TicketRow{sha256_hex(ticket), user.id, user.username,
                                                now() + config_.ticket_seconds}) ||
        !write_config(room, it->second.config_port)) {
        return refuse(500, "server_error");
    }
    return json_response(
        200, Dict{{"ok", true},
                  {"code", room.code},
                  {"ws", "wss://" + config_.public_host + std::string(ROOM_WS_PATH) + room.code},
                  {"ticket", ticket}});
}

// The shared path of create and solo_new. `check` returns a refusal or nothing, and may also act,
// as solo_new's does by closing the old match. It runs with decide_mutex_ held and mutex_ free.
HttpResponse RoomService::open_room(const SessionUser& user, RoomRow room,
                                    const std::function<std::optional<HttpResponse>()>& check) {
    room.creator = user.id;
    room.state = RoomState::open;
    {
        // The check and the new room are one step, so two calls at once cannot both pass.
        std::lock_guard decide(decide_mutex_);
        if (auto refused = check()) {
            return *refused;
        }
        // The store decides again, for service instances that share it.
        NewRoom made = NewRoom::code_taken;
        // Only a taken code is tried again, with a fresh code and id each time. Eight taken codes
        // in a row end as "server_error".
        for (int attempt = 0; attempt < 8 && made == NewRoom::code_taken; ++attempt) {
            room.code = new_code();
            room.room_id = new_token().substr(0, 16);
            made = store_.create_room(room, user.username, now());
        }
        if (made == NewRoom::existing) {
            return refuse(409, "existing_room");
        }
        if (made != NewRoom::created) {
            return refuse(500, "server_error");
        }
    }
    // Runs after decide_mutex_ is released, so a slow start does not hold up other callers'
    // decisions.
    HttpResponse reply = admit(room, user);
    if (reply.status != 200) {
        // A room that never ran is of no use to anybody.
        close_room(room, CloseReason::failed);
    }
    return reply;
}

HttpResponse RoomService::rooms(const SessionUser& user) {
    Array rows;
    // Comes from the store alone; no status file is read, so a room that started a moment ago
    // shows as it was last synced.
    for (const ListedRoom& r : store_.listed_rooms(user.id)) {
        rows.push_back(Dict{{"name", r.creator_name},
                            {"players", r.players},
                            {"slots", r.slots},
                            {"code", r.code}});
    }
    return json_response(200, Dict{{"ok", true}, {"rooms", rows}});
}

HttpResponse RoomService::create(const SessionUser& user, const Dict& body) {
    if (auto refused = version_error(body)) {
        return *refused;
    }
    const Value& slots = body.get("slots");
    const Value& bots = body.get("bots");
    const Value* cooperative = body.find("cooperative");
    // `cooperative` may be left out, which means false, but if present it must be a boolean.
    if (!whole_number(slots) || !whole_number(bots) || (cooperative && !cooperative->is_bool())) {
        return refuse(400, "invalid_request");
    }
    RoomRow room;
    room.cooperative = cooperative && cooperative->as_bool(false);
    room.slots = slots.as_int(0);
    room.bots = bots.as_int(0);
    // A cooperative room plays as one team however many slots it has. Three slots and three bots
    // are 3 + 3 = 6 and refused, but as a cooperative room they are 1 + 3 = 4 and allowed.
    const std::int64_t teams = room.cooperative ? 1 : room.slots;
    // A cooperative room needs at least one bot, as its players form the only team.
    if (room.slots < 2 || room.slots > MAX_COLONIES || room.bots < 0 || room.bots > MAX_COLONIES ||
        teams + room.bots > MAX_COLONIES || (room.cooperative && room.bots < 1)) {
        return refuse(400, "settings");
    }
    // The check runs inside open_room under decide_mutex_, so the answer still holds when the room
    // is created.
    return open_room(user, room, [&]() -> std::optional<HttpResponse> {
        if (!store_.live_rooms_of(user.id, false).empty()) {
            return refuse(409, "existing_room");
        }
        return std::nullopt;
    });
}

HttpResponse RoomService::join(const SessionUser& user, const Dict& body) {
    if (auto refused = version_error(body)) {
        return *refused;
    }
    const auto code = room_code_of(body.get("code").as_string_view({}));
    // A malformed code gets the same answer as an unknown one.
    auto room = code ? store_.find_room(*code) : std::nullopt;
    if (!room) {
        return refuse(404, "room_missing");
    }
    {
        // The last seat goes to one caller only.
        std::lock_guard decide(decide_mutex_);
        {
            std::lock_guard lock(mutex_);
            // The match may have started or finished since the last sync, and take_seat decides by
            // what the store holds, so the store is brought up to date first.
            sync_status(*room, read_status(*room));
        }
        if (room->state == RoomState::finished || room->state == RoomState::closed) {
            return refusal_of(*room);
        }
        // The store decides the seat, for service instances that share it.
        switch (store_.take_seat(room->code, user.id, user.username, now())) {
            case Seat::seated:
                break;
            case Seat::started:
                return refuse(409, "already_started");
            case Seat::full:
                return refuse(409, "room_full");
            case Seat::gone:
                // The room changed after it was read above, so it is read again to give the reason
                // that applies now.
                room = store_.find_room(room->code);
                return room ? refusal_of(*room) : refuse(404, "room_missing");
            case Seat::failed:
                return refuse(500, "server_error");
        }
    }
    // The seat is already stored, so the approved list that admit writes includes this player.
    return admit(*room, user);
}

HttpResponse RoomService::solo_new(const SessionUser& user, const Dict& body) {
    if (auto refused = version_error(body)) {
        return *refused;
    }
    const Value& bots = body.get("bots");
    if (!whole_number(bots)) {
        return refuse(400, "invalid_request");
    }
    RoomRow room;
    room.solo = true;
    room.slots = 1;
    // Out-of-range counts are moved to the nearest limit instead of being refused: 0 becomes 1 and
    // 9 becomes 4.
    room.bots = std::clamp<std::int64_t>(bots.as_int(1), 1, MAX_SOLO_BOTS);
    // The old match is closed before the new room is created. close_room locks mutex_ itself,
    // which works because open_room runs this check without holding it.
    return open_room(user, room, [&]() -> std::optional<HttpResponse> {
        // One saved ranked match per account: a new one takes the place of the last.
        for (const RoomRow& old : store_.live_rooms_of(user.id, true)) {
            close_room(old, CloseReason::replaced);
        }
        return std::nullopt;
    });
}

HttpResponse RoomService::solo_resume(const SessionUser& user, const Dict& body) {
    if (auto refused = version_error(body)) {
        return *refused;
    }
    const auto code = room_code_of(body.get("code").as_string_view({}));
    auto room = code ? store_.find_room(*code) : std::nullopt;
    // Another account's match is as unknown as one that never was.
    if (!room || !room->solo || room->creator != user.id) {
        return refuse(404, "room_missing");
    }
    {
        std::lock_guard lock(mutex_);
        // Without this sync, a match that finished since the last pass would be launched again
        // rather than refused.
        sync_status(*room, read_status(*room));
    }
    if (room->state == RoomState::finished || room->state == RoomState::closed) {
        return refusal_of(*room);
    }
    // Starts the process again if the match has none at the moment; no seat is taken, as the
    // caller is the room's creator.
    return admit(*room, user);
}

Array RoomService::saved_matches(std::int64_t account) {
    Array rows;
    for (const RoomRow& r : store_.live_rooms_of(account, true)) {
        // An open match has not begun, so there is nothing to resume yet.
        if (r.state == RoomState::started) {
            rows.push_back(Dict{{"code", r.code}, {"bots", r.bots}});
        }
    }
    return rows;
}

std::optional<int> RoomService::port_for_address(std::string_view uri) {
    const auto place = place_for_address(uri);
    return place ? std::optional<int>(place->port) : std::nullopt;
}

std::optional<RoomPlace> RoomService::place_for_address(std::string_view uri) {
    // Without a '?' find gives npos, and substr then keeps the whole address.
    uri = uri.substr(0, uri.find('?'));
    if (!uri.starts_with(ROOM_WS_PATH)) {
        return std::nullopt;
    }
    uri.remove_prefix(ROOM_WS_PATH.size());
    // Exactly a code as the service wrote it: no case folding, spaces or further path.
    const auto code = room_code_of(uri);
    // room_code_of would turn "abc234" into "ABC234"; comparing the result with the input turns
    // such an address away.
    if (!code || *code != uri) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    const auto it = processes_.find(*code);
    // While a room starts, its place is only a placeholder, so nobody is sent there.
    if (it == processes_.end() || it->second.starting) {
        return std::nullopt;
    }
    return it->second.place;
}

// Takes mutex_ itself, so the caller must not hold it. The entry is removed under the lock, but
// the process is stopped outside it, because that can take as long as stop_grace.
void RoomService::close_room(const RoomRow& room, CloseReason reason) {
    std::optional<RoomPlace> place;
    {
        std::lock_guard lock(mutex_);
        const auto it = processes_.find(room.code);
        // An entry still starting is left alone: ensure_running replaces or erases it when its
        // launch ends.
        if (it != processes_.end() && !it->second.starting) {
            place = it->second.place;
            processes_.erase(it);
        }
    }
    if (place) {
        // The process is stopped before the directory is moved below, so it is not still writing
        // its files there.
        launcher_.stop(*place, config_.stop_grace);
        store_.set_process(room.code, 0, 0);
    }
    store_.clear_tickets(room.code);
    store_.set_state(room.code, RoomState::closed, reason, now());
    const std::string from = room_dir(room.code);
    if (dir_exists(from)) {
        const std::string archive = join_path(config_.rooms_dir, "archive");
        std::error_code ec;
        std::filesystem::create_directories(archive, ec);
        // Overwrites the error of create_directories, but if the archive directory could not be
        // made this rename fails too. The failure is only logged; the room is already closed in
        // the store.
        std::filesystem::rename(from, join_path(archive, room.code), ec);
        if (ec) {
            log_warning("room " + room.code + ": not archived: " + ec.message());
        }
    }
    log_info("room " + room.code + ": closed");
}

void RoomService::finish_room(const RoomRow& room) {
    close_room(room, CloseReason::finished);
}

// Records a crash and tells whether another start is allowed, so it must be called once per crash,
// with mutex_ held. With a limit of 3 and a window of 600 seconds, crashes at 0, 100 and 200 are
// allowed and a fourth at 300 is not.
bool RoomService::crash_allowed(const std::string& code) {
    auto& times = crashes_[code];
    const std::int64_t t = now();
    // The oldest crash is at the front. One exactly as old as the window is dropped as well.
    while (!times.empty() && times.front() <= t - config_.restart_window_seconds) {
        times.pop_front();
    }
    times.push_back(t);
    return static_cast<int>(times.size()) <= config_.restart_limit;
}

// Sorts the rooms into four lists under mutex_ and acts on them after releasing it, because
// close_room and ensure_running lock it themselves.
void RoomService::supervise() {
    std::vector<RoomRow> restart, finish, close_idle, close_failed;
    {
        std::lock_guard lock(mutex_);
        // The codes are copied because the loop below erases entries from processes_.
        std::vector<std::string> codes;
        for (const auto& [code, process] : processes_) {
            if (!process.starting) {
                codes.push_back(code);
            }
        }
        for (const std::string& code : codes) {
            auto room = store_.find_room(code);
            Process& process = processes_[code];
            // Polled before the status is read, so for a process that has ended the files hold the
            // last it wrote.
            const std::optional<RoomExit> exit = launcher_.poll_exit(process.place);
            if (room) {
                sync_status(*room, read_status(*room));
            }
            if (exit) {
                processes_.erase(code);
                store_.set_process(code, 0, 0);
                // A room the store no longer knows has nothing to close or restart; dropping its
                // entry is enough.
                if (!room) {
                    continue;
                }
                // Tested before the crash case, so a finished match is archived however its
                // process ended and does not count towards the restart limit.
                if (room->state == RoomState::finished) {
                    finish.push_back(*room);
                } else if (exit->crashed()) {
                    log_warning("room " + code + ": ended by " +
                                (exit->signal ? "signal " + std::to_string(exit->signal)
                                              : "exit code " + std::to_string(exit->code)));
                    (crash_allowed(code) ? restart : close_failed).push_back(*room);
                } else if (room->state == RoomState::open) {
                    // A lobby left idle for hours; a started match waits for its players and
                    // is started again from its checkpoint when one comes back.
                    close_idle.push_back(*room);
                }
                continue;
            }
            if (room && room->state == RoomState::finished) {
                // Zero means the finish has not been noticed yet; the grace runs from the first
                // pass that sees it.
                if (process.finished_at == 0) {
                    process.finished_at = now();
                }
                const Status status = read_status(*room);
                // With a grace of 60 seconds and a finish noticed at 1000, the room is closed by
                // the first pass at or after 1060, or sooner once nobody is connected. A status
                // that cannot be read counts as nobody connected.
                if (!status.anyone_connected ||
                    now() - process.finished_at >= config_.finished_grace_seconds) {
                    finish.push_back(*room);
                }
            }
        }
    }
    for (const RoomRow& room : finish) {
        finish_room(room);
    }
    for (const RoomRow& room : close_idle) {
        close_room(room, CloseReason::idle);
    }
    for (const RoomRow& room : close_failed) {
        log_error("room " + room.code + ": crashed too often; closed");
        close_room(room, CloseReason::failed);
    }
    // Restarts come last: each may block for ready_timeout, and the closings above have given up
    // their ports by then. A room that fails here stays in the store, so a player's next request
    // can start it again.
    for (const RoomRow& room : restart) {
        if (const std::string error = ensure_running(room); !error.empty()) {
            log_warning("room " + room.code + ": not restarted: " + error);
        }
    }
}

void RoomService::recover() {
    // Must run before this instance starts rooms of its own, since ensure_running records those in
    // the same place and they would be ended here. Clearing each record keeps the next recovery
    // from going after the same pid.
    for (const RoomStore::Process& p : store_.recorded_processes()) {
        launcher_.end_stray(static_cast<pid_t>(p.pid), config_path(p.code), config_.stop_grace);
        store_.set_process(p.code, 0, 0);
    }
    // A room that finished while nobody watched is archived now.
    std::vector<RoomRow> finished;
    for (RoomRow& room : store_.unclosed_rooms()) {
        // sync_status needs the lock and finish_room takes it, so the finished rooms are collected
        // here and closed after the loop.
        std::lock_guard lock(mutex_);
        sync_status(room, read_status(room));
        if (room.state == RoomState::finished) {
            finished.push_back(room);
        }
    }
    for (const RoomRow& room : finished) {
        finish_room(room);
    }
}

void RoomService::stop_all() {
    std::map<std::string, Process, std::less<>> running;
    {
        std::lock_guard lock(mutex_);
        // Empties the table in one step, so the waiting below happens without the lock and no
        // other method finds these processes any more.
        running.swap(processes_);
    }
    // Every room is asked to stop before any is waited for, so they wind down side by side: ten
    // rooms needing 2 seconds each take about 2 seconds, not 20. Their state in the store is left
    // as it is, so a started match can be resumed later.
    for (const auto& [code, process] : running) {
        if (!process.starting) {
            launcher_.request_stop(process.place);
        }
    }
    for (const auto& [code, process] : running) {
        if (!process.starting) {
            launcher_.stop(process.place, config_.stop_grace);
            store_.set_process(code, 0, 0);
        }
    }
}

}  // namespace vortana::services_host
