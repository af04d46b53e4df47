/*
 * Runs a room around one match: it admits players by ticket, applies their commands, steps the
 * match, sends views and saves the state. begin must return no exit code before step is called in
 * a loop. In each step, frames come in through service and message, tick_match advances the match,
 * publish sends views, and persist and write_result go to disk. The started flag divides lobby
 * from match. Command numbers and used tickets are saved with the match, so a resumed room still
 * refuses what it has already taken.
 */
#include "online/online_server.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/project_settings.hpp"
#include "core/sha256.hpp"
#include "core/translation.hpp"
#include "online/online_flights.hpp"
#include "online/room_protocol.hpp"

namespace vortana {

namespace proto = room_protocol;

namespace {

// Stands for a planet or target the packet does not name. It lies below the range -1 to 3 that
// landing_preview accepts, so a request without a target is dropped there.
constexpr std::int64_t NO_TARGET = -99;

std::string id_text(std::int64_t id) {
    return std::to_string(id);
}

// The room id as text: a number is written as an integer, anything else as it stands.
std::string room_id_of(const Dict& config) {
    const Value& v = config.get("id");
    if (v.is_string()) return v.as_string("");
    if (v.is_number()) return id_text(v.as_int(0));
    return "";
}

double rounded_tenth(double seconds) {
    return std::round(seconds * 10.0) / 10.0;
}

}  // namespace

// The transport and the clock are kept as plain pointers, so both must outlive the server.
online_server::online_server(WebSocketServer& transport, const Clock& clock)
    : match_state(std::make_unique<online_match>(clock)),
      controller(std::make_unique<online_commands>(clock)),
      transport_(&transport),
      clock_(&clock) {}

online_server::~online_server() = default;

// Returns an exit code when the room cannot start, nothing when it can run. The configuration is
// checked before the port is opened, and the checkpoint is loaded last, into a match the
// controller already knows.
std::optional<int> online_server::begin(const std::vector<std::string>& args) {
    project_settings::set(project_settings::SERVER_AUTHORITY, true);

    const auto flag = std::find(args.begin(), args.end(), "--config");
    if (flag == args.end() || std::next(flag) == args.end()) {
        log_error("vortana-room: --config <path> is required");
        return EXIT_BAD_START;
    }
    config_path = *std::next(flag);
    const std::optional<std::string> text = read_file(config_path);
    if (!text) {
        log_error("vortana-room: the configuration cannot be read");
        return EXIT_BAD_START;
    }
    JsonResult parsed = parse_json(*text);
    const Dict* d = parsed.value.dict_ptr();
    if (!parsed.ok() || !d || d->empty()) {
        log_error("vortana-room: the configuration is not a JSON object");
        return EXIT_BAD_START;
    }
    config = *d;
    const std::int64_t port = get_int(config, "port", 0);
    if (!ports.contains(port)) {
        log_error(format("vortana-room: the port must be %d to %d", ports.low, ports.high));
        return EXIT_BAD_START;
    }
    checkpoint_path = get_string(config, "checkpoint", "");
    status_path = get_string(config, "status", "");
    result_path = get_string(config, "result", "");
    // Numbers out of range are pulled in, not refused: HOMES has 5 entries, so 9 slots become 5
    // and 0 becomes 1, while bots may go down to 0.
    slots = std::clamp<std::int64_t>(get_int(config, "slots", 2), 1,
                                     static_cast<std::int64_t>(online_match::MAX_SEATS));
    bots = std::clamp<std::int64_t>(get_int(config, "bots", 1), 0,
                                    static_cast<std::int64_t>(online_match::MAX_SEATS));
    cooperative = get_bool(config, "cooperative", false);
    creator = get_int(config, "creator", 0);

    controller->initialize(*match_state);

    std::string why;
    if (!transport_->listen(listen_address, static_cast<std::uint16_t>(port), &why)) {
        log_error("vortana-room: cannot listen on the port: " + why);
        return EXIT_BAD_START;
    }

    // Reached only with the port in hand: a second start on a busy port has returned by now and
    // leaves the running room's temporary files alone.
    for (const std::string* path : {&checkpoint_path, &status_path, &result_path})
        if (!path->empty()) remove_stale_temp(*path);
    restore_checkpoint();

    log_info(std::string("VORTANA ROOM READY ") + std::string(proto::VERSION));
    return std::nullopt;
}

// A failure leaves started as it was, so the room waits as a lobby. The match is restored before
// sequences and consumed are filled, so a refused checkpoint leaves none of its numbers behind.
void online_server::restore_checkpoint() {
    if (checkpoint_path.empty() || !file_exists(checkpoint_path)) return;
    const std::optional<std::string> text = read_file(checkpoint_path);
    if (!text) return;
    JsonResult parsed = parse_json(*text);
    const Dict* d = parsed.value.dict_ptr();
    if (!parsed.ok() || !d || !match_state->restore(parsed.value)) {
        log_warning("vortana-room: the checkpoint cannot be restored; waiting for a start");
        return;
    }
    started = true;
    for (const auto& entry : get_dict(*d, Key::runtime(SEQUENCES_KEY))) {
        std::int64_t account = 0;
        const std::string& key = entry.key();
        // from_chars stops at the first character that is not part of the number, so the end is
        // compared too: "12" is taken, "12x" is skipped instead of counting as account 12.
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), account);
        if (ec != std::errc() || end != key.data() + key.size()) continue;
        sequences[account] = entry.value().as_int(0);
    }
    // The checkpoint holds the hashes without their expiry. With 0.0 the stored time counts as
    // past, and forget_expired_tickets then goes by the permit in the configuration alone.
    for (const Value& v : get_array(*d, Key::runtime(CONSUMED_KEY)))
        if (v.is_string()) consumed.emplace(v.as_string(""), 0.0);
}

// Reads the file again at each call, so hello sees tickets and approvals added after the start;
// config itself stays as begin read it. A missing or broken file gives an empty map.
Dict online_server::read_config() const {
    const std::optional<std::string> text = read_file(config_path);
    if (!text) return Dict{};
    JsonResult parsed = parse_json(*text);
    const Dict* d = parsed.value.dict_ptr();
    return parsed.ok() && d ? *d : Dict{};
}

// Sockets are served before the match is ticked, so commands read in this call already count in
// its ticks. Broadcasts follow the ticks and show their result. A returned value ends the room.
std::optional<int> online_server::step(double dt) {
    // A negative time or one that is not finite counts as 0; a single NaN would otherwise stay in
    // the clocks for good.
    dt = std::isfinite(dt) ? std::max(0.0, dt) : 0.0;
    elapsed += dt;
    transport_->poll();
    accept_connections();

    // service may erase its entry from sockets, which would break a loop over the map itself, so
    // the ids are copied first and each is looked up again.
    std::vector<std::uint64_t> ids;
    ids.reserve(sockets.size());
    for (const auto& [id, entry] : sockets)
        ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto it = sockets.find(id);
        if (it != sockets.end()) service(id, *it->second, dt);
    }

    if (started) tick_match(dt, present_teams());

    broadcast_clock += dt;
    disk_clock += dt;
    if (broadcast_clock >= proto::BROADCAST_SECONDS) {
        // Set to 0, not reduced by the interval, so a long frame brings one broadcast and no
        // series to catch up.
        broadcast_clock = 0.0;
        for (auto& [id, entry] : sockets) {
            if (!entry->admitted()) continue;
            if (started)
                publish(*entry);
            else
                send(*entry, proto::lobby(entry->uid == creator, members_view()));
        }
    }

    // A new winner forces one save at once. winner_saved_ holds that to a single time, so while
    // the result file keeps failing, saves go on at their usual pace.
    const bool winner_unwritten = match_state->winner >= 0 && !result_written;
    if (started && (disk_clock >= proto::DISK_SECONDS || (winner_unwritten && !winner_saved_))) {
        disk_clock = 0.0;
        persist();
        if (winner_unwritten) winner_saved_ = true;
    }
    if (started && winner_unwritten) {
        // A result that did not reach the disk is tried again until it does.
        result_retry_ -= dt;
        if (result_retry_ <= 0.0) {
            result_written = write_result();
            if (!result_written) {
                log_warning("vortana-room: the result file cannot be written; trying again");
                result_retry_ = RESULT_RETRY_SECONDS;
            }
        }
    }

    // elapsed adds up the steps and is not reset when somebody leaves. The limit is a least
    // lifetime, and past it the room ends in the first step that finds no sockets.
    if (sockets.empty() && elapsed > proto::IDLE_EXIT_SECONDS) {
        // The room may be resumed later: its last state goes to disk before it ends.
        if (!persist()) log_warning("vortana-room: the last save before the idle exit failed");
        return EXIT_IDLE;
    }
    return std::nullopt;
}

void online_server::accept_connections() {
    for (std::shared_ptr<WebSocketConnection>& peer : transport_->accept()) {
        auto entry = std::make_unique<RoomConnection>();
        entry->peer = std::move(peer);
        sockets.emplace(next_socket_++, std::move(entry));
    }
}

bool online_server::service(std::uint64_t id, RoomConnection& entry, double dt) {
    entry.age += dt;
    entry.silence += dt;
    entry.rate_clock += dt;
    if (entry.rate_clock >= proto::RATE_WINDOW) {
        entry.rate_clock = 0.0;
        entry.rate = 0;
    }
    if (!entry.stream.in_flight.empty()) entry.wait += dt;

    const WebSocketState state = entry.peer->state();
    if (state == WebSocketState::connecting || state == WebSocketState::open) {
        // Two limits: a peer not admitted in time, and one that leaves packets unacknowledged too
        // long. A hidden client is spared the second.
        if ((!entry.admitted() && entry.age > proto::ADMISSION_SECONDS) ||
            (!entry.hidden && entry.wait > proto::UNACKED_SECONDS))
            close_peer(entry, proto::reason::timeout);
    }

    // Asked again because close_peer may have changed the state. The log line comes before erase,
    // which destroys entry; the return then keeps the frame loop from touching it.
    if (entry.peer->state() == WebSocketState::closed) {
        log_info(format("NET CLOSED uid=%d code=%d reason=%s age=%.1f wait=%.1f", entry.uid,
                        entry.peer->close_code(), entry.peer->close_reason(),
                        rounded_tenth(entry.age), rounded_tenth(entry.wait)));
        sockets.erase(id);
        return false;
    }

    for (const WebSocketPacket& frame : entry.peer->take_frames()) {
        // Frames behind a protocol error are not read.
        if (entry.peer->state() != WebSocketState::open) break;
        const proto::Incoming in = proto::read_frame(frame);
        if (!in.ok()) {
            close_peer(entry, in.error);
            break;
        }
        entry.silence = 0.0;
        message(entry, in.message);
        // Lets what the message sent leave the send queue now: a burst of commands read in
        // one frame would otherwise fill the queue with its answers and drop the last ones.
        transport_->poll();
    }
    return true;
}

// Lists each team once, since members of a cooperative room share team 0. A silent peer, one no
// longer open and one that has saved and left do not count as present.
std::vector<std::int64_t> online_server::present_teams() const {
    std::vector<std::int64_t> teams;
    for (const auto& [id, entry] : sockets) {
        if (!entry->admitted() || entry->team < 0 || entry->saved_left) continue;
        if (entry->silence > proto::PRESENT_SECONDS) continue;
        if (entry->peer->state() != WebSocketState::open) continue;
        if (std::find(teams.begin(), teams.end(), entry->team) == teams.end())
            teams.push_back(entry->team);
    }
    return teams;
}

// A solo match stops while its player is away; other matches go on, with update_presence told who
// is there. The save is made once, on entering the pause; after save_leave the flag is already set
// and no second save follows here.
void online_server::tick_match(double dt, const std::vector<std::int64_t>& connected) {
    if (is_solo_match() && connected.empty()) {
        accumulator = 0.0;
        if (!solo_paused) {
            solo_paused = true;
            persist();
        }
        return;
    }
    solo_paused = false;
    match_state->update_presence(connected, dt);
    // Turns real time into fixed steps: time for 2.5 steps runs two ticks and leaves half a step
    // for the next call. The cap on dt and the limit of five ticks bound the work of one slow
    // frame.
    accumulator += std::min(dt, proto::MAX_FRAME_TIME);
    int steps = 0;
    while (accumulator >= proto::STEP && steps < 5) {
        match_state->tick(proto::STEP);
        accumulator -= proto::STEP;
        ++steps;
        ++match_steps;
    }
}

bool online_server::is_solo_match() const {
    return get_int(config, "slots", 2) == 1 && !get_bool(config, "cooperative", false);
}

// Gives the seat of an account, or -1 without one. A cooperative room has one team, so each
// account gets 0 there.
std::int64_t online_server::team_for(std::int64_t uid) const {
    if (cooperative) return 0;
    for (const auto& [team, player] : match_state->players)
        if (!player.bot && player.account == uid) return team;
    return -1;
}

void online_server::send(RoomConnection& entry, const Dict& value) {
    if (entry.peer->state() != WebSocketState::open) return;
    entry.peer->send_text(to_json(value));
}

// Asks the peer to close but leaves the entry in sockets until service finds it closed. Callers
// can therefore close peers while looping over sockets, as hello does.
void online_server::close_peer(RoomConnection& entry, std::string_view reason) {
    log_info(format("NET CLOSE uid=%d reason=%s age=%.1f wait=%.1f", entry.uid, reason,
                    rounded_tenth(entry.age), rounded_tenth(entry.wait)));
    entry.peer->close(proto::CLOSE_CODE, proto::cut_reason(reason));
}

online_server::Member* online_server::member(std::int64_t id) {
    for (Member& m : members)
        if (m.id == id) return &m;
    return nullptr;
}

bool online_server::account_connected(std::int64_t id) const {
    for (const auto& [sid, entry] : sockets)
        if (entry->uid == id) return true;
    return false;
}

Array online_server::members_view() const {
    Array out;
    for (const Member& m : members)
        out.push_back(
            Dict{{"name", m.name}, {"id", m.id}, {"connected", account_connected(m.id)}});
    return out;
}

// The order of the branches is the access rule: hello first, then nothing without admission, then
// what the lobby allows too, and last what needs a running match and a seat.
void online_server::message(RoomConnection& entry, const Dict& packet) {
    const std::string_view type = proto::type_of(packet);
    if (type == "hello") {
        hello(entry, packet);
        return;
    }
    if (!entry.admitted()) {
        close_peer(entry, proto::reason::auth);
        return;
    }
    if (type == "ping") {
        send(entry, proto::pong());
    } else if (type == "save_leave") {
        // From here on the connection counts as absent and its views and commands are ignored,
        // though the socket stays open. The pause is set before persist so that the saved state
        // carries it.
        entry.saved_left = true;
        if (is_solo_match()) {
            solo_paused = true;
            accumulator = 0.0;
        }
        const bool ok = persist();
        send(entry, proto::save_leave_result(ok, is_solo_match()));
    } else if (type == "visibility") {
        entry.hidden = get_bool(packet, "hidden", false);
    } else if (type == "ack") {
        if (entry.stream.acknowledge(get_int(packet, "sequence", -1))) entry.wait = 0.0;
    } else if (type == "start") {
        start(entry);
    } else if (!started || entry.team < 0 || entry.saved_left) {
        return;
    } else if (type == "landing_preview") {
        landing_preview(entry, packet);
    } else if (type == "view") {
        view(entry, packet);
    } else if (type == "command") {
        command(entry, packet);
    }
}

// Nobody is admitted until all checks pass: version, ticket form, ticket unused, permit valid,
// then approval in a running match or a slot in the lobby. Only then is the older connection
// closed and the ticket spent, so a refused attempt costs neither.
void online_server::hello(RoomConnection& entry, const Dict& packet) {
    if (entry.admitted() || get_string_view(packet, "version", "") != proto::VERSION) {
        close_peer(entry, proto::reason::version);
        return;
    }
    const Value& ticket = packet.get("ticket");
    const std::string_view text = ticket.as_string_view("");
    if (!ticket.is_string() || proto::character_count(text) != proto::TICKET_LENGTH) {
        close_peer(entry, proto::reason::ticket);
        return;
    }
    const std::string hash = sha256_hex(text);
    if (consumed.contains(hash)) {
        close_peer(entry, proto::reason::ticket);
        return;
    }
    const Dict fresh = read_config();
    const Dict tickets = get_dict(fresh, "tickets");
    // An unreadable configuration says nothing about the permits: nothing is forgotten then.
    if (!fresh.empty()) forget_expired_tickets(tickets);
    const Dict permit = get_dict(tickets, Key::runtime(hash));
    const std::int64_t account = get_int(permit, "id", 0);
    const double expires = get_float(permit, "expires", 0.0);
    // An account id of 0 or less would read as "not admitted": no such permit is honoured.
    if (permit.empty() || account <= 0 || expires < clock_->unix_time()) {
        close_peer(entry, proto::reason::expired);
        return;
    }
    if (started && !get_dict(fresh, "approved").has(Key::runtime(id_text(account)))) {
        close_peer(entry, proto::reason::started);
        return;
    }
    if (!started && !member(account) && static_cast<std::int64_t>(members.size()) >= slots) {
        close_peer(entry, proto::reason::full);
        return;
    }
    // The newest connection of an account wins. Command numbers belong to the account, so two live
    // sockets would use up each other's.
    for (auto& [id, other] : sockets)
        if (other.get() != &entry && other->uid == account)
            close_peer(*other, proto::reason::reconnected);

    consumed.emplace(hash, expires);
    entry.uid = account;
    const std::string name = get_string(permit, "name", "");
    if (Member* known = member(account))
        known->name = name;
    else
        members.push_back({account, name});
    entry.hidden = false;

    if (started) {
        entry.team = team_for(account);
        if (entry.team >= 0) entry.planet = match_state->players.at(entry.team).home;
    }
    const auto seq = sequences.find(account);
    send(entry, proto::welcome(account == creator, started,
                               seq != sequences.end() ? seq->second : 0, members_view()));
    // Saved at once, so that a room resumed in mid-match still knows this ticket as used. In the
    // lobby persist writes the status alone.
    persist();
}

// A hash goes when its stored time is past and the file has no permit for it or an expired one.
// With a stored expiry of 500, a time of 600 and 900 in the file, it stays, or the prolonged
// ticket could be used twice.
void online_server::forget_expired_tickets(const Dict& tickets) {
    const double now = clock_->unix_time();
    std::erase_if(consumed, [&](const auto& used) {
        if (used.second >= now) return false;
        const Dict permit = get_dict(tickets, Key::runtime(used.first));
        return permit.empty() || get_float(permit, "expires", 0.0) < now;
    });
}

// Ignored without an answer unless the creator asks, the match has not started and enough members
// are there: one for a solo or cooperative room, else two.
void online_server::start(RoomConnection& entry) {
    const std::size_t needed = cooperative || slots == 1 ? 1 : 2;
    if (started || entry.uid != creator || members.size() < needed) return;
    std::vector<online_match::Seat> seats;
    for (const Member& m : members)
        seats.push_back({m.id, m.name});
    // Set before setup, because the hash of this id is the match seed.
    match_state->room_id = room_id_of(config);
    match_state->setup(seats, bots, cooperative);
    started = true;
    for (const auto& [team, player] : match_state->players)
        if (!player.bot) controller->ui_for(team);
    // Players in the lobby have no team yet. Each now gets its seat and home world, or -1 without
    // a seat, which keeps message and publish from serving it the match.
    for (auto& [id, other] : sockets) {
        if (!other->admitted()) continue;
        other->team = team_for(other->uid);
        other->planet = other->team >= 0 ? match_state->players.at(other->team).home : -1;
    }
    persist();
}

// Shows the target without moving the player there. match_state->view makes it the team's world in
// view, so the former one is noted first and activated again afterwards; entry.planet and the
// stream are left alone.
void online_server::landing_preview(RoomConnection& entry, const Dict& packet) {
    const std::int64_t target = get_int(packet, "target", NO_TARGET);
    if (target < -1 || target > 3) return;
    campaign& c = *match_state->players.at(entry.team).campaign;
    WorldRecord& record = c.worlds->ensure_world(c, target);
    const bool colonized = record.colonized;
    const std::int64_t in_view = c.worlds->current;
    TeamView seen = match_state->view(entry.team, target);
    Dict model = get_dict(seen, "model");
    for (Value& v : get_array(model, "buildings")) {
        Dict* b = v.dict_ptr();
        if (!b || get_string_view(*b, "kind", "") != "launch_pad") continue;
        b->set("landing_reserved",
               match_state->pad_reserved(entry.team, target, get_int(*b, "id", -1)));
    }
    match_state->activate(entry.team, in_view);
    send(entry, proto::landing_preview(target, Dict{{"model", model},
                                                    {"stock", seen.get("stock")},
                                                    {"ships", seen.get("ships")},
                                                    {"colonized", colonized}}));
}

void online_server::view(RoomConnection& entry, const Dict& packet) {
    const std::int64_t planet = get_int(packet, "planet", NO_TARGET);
    if (!match_state->can_view(entry.team, planet)) {
        send(entry, proto::view_refused(planet, tr(proto::VIEW_REFUSED)));
        return;
    }
    entry.planet = planet;
    // The old stream recorded another planet's views. A fresh one carries nothing over from them,
    // and the time spent waiting for their acknowledgement is dropped too.
    entry.stream = online_delta{};
    entry.wait = 0.0;
    send(entry, proto::view_result(true, planet));
    publish(entry);
}

// Numbers must rise for each account. With 7 as the last, another 7 is dropped without an answer,
// 9 is taken, and a late 8 is then dropped as well.
void online_server::command(RoomConnection& entry, const Dict& packet) {
    const std::int64_t number = get_int(packet, "sequence", 0);
    const auto last = sequences.find(entry.uid);
    if (number <= (last != sequences.end() ? last->second : 0)) return;
    // Checked before the number is recorded, so a command refused for its rate may be sent again
    // under the same number. One refused below for its planet has used its number up.
    if (entry.rate > proto::RATE_LIMIT) {
        send(entry, proto::refusal(number, tr(proto::RATE_NOTE)));
        return;
    }
    entry.rate += 1;
    sequences[entry.uid] = number;

    const Dict cmd = get_dict(packet, "command");
    if (get_int(cmd, "planet", NO_TARGET) != entry.planet) {
        send(entry, proto::refusal(number, tr(proto::PLANET_NOTE)));
        return;
    }
    const std::int64_t begun = clock_->ticks_usec();
    const bool accepted = controller->apply(entry.team, cmd);
    const double server_ms = static_cast<double>(clock_->ticks_usec() - begun) / 1000.0;
    // The player goes along with the landing fleet: the connection turns to the flight's target
    // with a fresh stream, and the publish below encodes that world.
    if (accepted && get_string_view(cmd, "op", "") == "land_fleet") {
        const std::int64_t group = get_int(cmd, "group", -1);
        for (const Value& v : match_state->flights) {
            const Dict* flight = v.dict_ptr();
            if (!flight || get_int(*flight, "team", -1) != entry.team) continue;
            if (OnlineFlight::group_of(*flight) != group) continue;
            entry.planet = get_int(*flight, "target", entry.planet);
            entry.stream = online_delta{};
            break;
        }
    }
    send(entry, proto::command_result(number, accepted, controller->last_reply,
                                      controller->last_note, server_ms));
    publish(entry);
}

// Skips this round while the stream cannot encode or the peer's buffer is over the limit. No view
// is queued for later; the next call encodes the state as it is by then.
void online_server::publish(RoomConnection& entry) {
    if (!started || !entry.admitted() || entry.hidden || entry.team < 0) return;
    if (entry.peer->state() != WebSocketState::open) return;
    if (!entry.stream.can_encode() || entry.peer->buffered_amount() > proto::PUBLISH_HOLD_BYTES)
        return;
    const TeamView seen = match_state->view(entry.team, entry.planet);
    const Dict packet = entry.stream.encode(seen);
    if (!packet.empty()) send(entry, packet);
}

bool online_server::atomic(const std::string& path, const Value& value) {
    if (path.empty()) return false;
    return write_file_atomic(path, to_json(value));
}

Dict online_server::status_record() const {
    return Dict{{"version", std::string(proto::VERSION)},
                {"id", config.get("id")},
                {"started", started},
                {"finished", match_state->winner >= 0},
                {"paused", solo_paused},
                {"members", members_view()},
                {"elapsed", match_state->elapsed}};
}

bool online_server::persist() {
    bool ok = true;
    if (started) {
        MatchCheckpoint state = match_state->checkpoint();
        Dict numbers;
        for (const auto& [account, number] : sequences)
            numbers.insert_or_assign(id_text(account), number);
        state.insert_or_assign(std::string(SEQUENCES_KEY), numbers);
        state.insert_or_assign(std::string(PAUSED_KEY), solo_paused);
        Array hashes;
        for (const auto& [h, expires] : consumed)
            hashes.push_back(h);
        state.insert_or_assign(std::string(CONSUMED_KEY), hashes);
        ok = atomic(checkpoint_path, state);
    }
    // The write stands left of && so that the status is still written after a failed checkpoint.
    ok = atomic(status_path, status_record()) && ok;
    return ok;
}

Dict online_server::result_record() const {
    Array rows;
    for (const auto& [team, player] : match_state->players) {
        if (player.bot) continue;
        rows.push_back(Dict{{"id", player.account},
                            {"name", player.name},
                            {"won", team == match_state->winner},
                            {"stats", player.campaign->ownership.summary(0).data()}});
    }
    // The cooperative team has one seat, so its row is copied for the other members: a seat of
    // account 5 with members 5, 8 and 9 gives three rows with the same figures. first is a copy
    // because push_back may move the rows.
    if (cooperative && !rows.empty()) {
        const Dict first = rows[0].as_dict();
        const std::int64_t first_id = get_int(first, "id", 0);
        for (const Member& m : members) {
            if (m.id == first_id) continue;
            Dict copy = first.duplicate_deep();
            copy.set("id", m.id);
            copy.set("name", m.name);
            rows.push_back(std::move(copy));
        }
    }
    return Dict{{"version", std::string(proto::VERSION)},
                {"room", config.get("id")},
                {"elapsed", match_state->elapsed},
                {"winner", match_state->winner},
                {"cooperative", cooperative},
                {"rows", rows}};
}

bool online_server::write_result() {
    return atomic(result_path, result_record());
}

}  // namespace vortana
