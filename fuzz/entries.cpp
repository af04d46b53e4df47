/*
 * Runs raw input bytes through the program's readers, decoders, command handling and network room,
 * and aborts when a promised property fails. TARGETS ties each entry function to a name, and
 * targets() and find_target() hand that table out. An entry returns quietly when its input is
 * refused; otherwise it goes on to use the result, often by writing it out and reading it back.
 * Most state is made afresh for each input, but network_command and room_frames keep one static
 * room, so their outcome can depend on earlier inputs. Time comes from manual clocks, and files go
 * into one scratch folder per process.
 */
#include "fuzz/entries.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/translation.hpp"
#include "engine/audio.hpp"
#include "engine/font.hpp"
#include "engine/image.hpp"
#include "engine/websocket.hpp"
#include "online/colony_stream.hpp"
#include "online/online_client.hpp"
#include "online/online_delta.hpp"
#include "online/online_commands.hpp"
#include "online/online_match.hpp"
#include "online/online_server.hpp"
#include "core/sha256.hpp"
#include "tests/support/fake_websocket.hpp"
#include "shell/session_script.hpp"
#include "simulation/colony_model.hpp"

namespace vortana::fuzz {
namespace {

// A property every reader promises (what it wrote, it reads back the same): breaking it is a
// finding like a crash, so the fuzzer must stop there.
void require(bool holds) {
    // abort() rather than assert(), because the check must also hold in builds that define NDEBUG.
    if (!holds) std::abort();
}

// Nothing here advances this clock, so the result of an input does not depend on when it is run.
// FramesRoom, which needs time to pass, has a clock of its own.
ManualClock& fixed_clock() {
    static ManualClock clock(0, 1'800'000'000.0);
    return clock;
}

// One folder per process for the save file the campaign reads; removed at exit.
class ScratchFolder {
  public:
    ScratchFolder() {
        // The process id keeps fuzzers running side by side out of each other's files.
        path_ = (std::filesystem::temp_directory_path() /
                 ("vortana-fuzz-" + std::to_string(::getpid())))
                    .string();
        make_dirs(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing out of a destructor.
        // After abort() no destructor runs, so a run stopped by a finding leaves its folder
        // behind.
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const std::string& scratch_folder() {
    static const ScratchFolder folder;
    return folder.path();
}

// Each line of the input, as a peer sends one packet per frame.
template <class Visit>
void each_line(std::string_view bytes, Visit visit) {
    while (!bytes.empty()) {
        // Without a newline find() gives npos, and min() turns that into the end of the input, so
        // an unfinished last line is visited too.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        visit(bytes.substr(0, end));
        // Steps over the newline, if there is one. "a\n\nb" visits "a", an empty line and "b",
        // while "a\n" visits only "a".
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
}

// The deepest nesting of brackets outside strings; the text need not be sound JSON.
int bracket_depth(std::string_view text) {
    // Counts openers and closers without matching their kinds. [{"a":"]"}] gives 2, because the
    // bracket inside the string is passed over.
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Stray closers can take depth below zero. catalogue_text relies on the result only
            // for text that Json::accept has passed, where brackets are balanced.
            --depth;
        }
    }
    return deepest;
}

// Whether `number` stands in text as a whole number token (a sign before it may belong to it).
bool written_in(std::string_view text, std::string_view number) {
    // Minus is left out so that "5" is still found in "-5".
    const auto part_of_number = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+';
    };
    // Moves on by one character after a miss, so a later or overlapping occurrence still gets its
    // chance.
    for (std::size_t at = text.find(number); at != std::string_view::npos;
         at = text.find(number, at + 1)) {
        const std::size_t end = at + number.size();
        // Both neighbours must lie outside the number: "12" is not found in "112" or "12.5". The
        // extra test for a minus stops "1e" from matching within "1e-5".
        if ((at == 0 || !part_of_number(text[at - 1])) &&
            (end == text.size() || (!part_of_number(text[end]) && text[end] != '-')))
            return true;
    }
    return false;
}

// The size is written out: a row too many fails to compile, but a row too few would compile and
// leave a blank target at the end.
constexpr std::array<Target, 15> TARGETS = {{
    {"json", json_text},
    {"snapshot", colony_snapshot},
    {"save", campaign_save},
    {"checkpoint", match_checkpoint},
    {"png", png_image},
    {"wav", wav_clip},
    {"mp3", mp3_clip},
    {"font", font_file},
    {"catalogue", catalogue_text},
    {"script", session_script_text},
    {"command", network_command},
    {"delta", state_delta},
    {"stream", colony_view_stream},
    {"client", client_frames},
    {"room", room_frames},
}};

// One match for the whole run, two humans and a bot, so that commands meet the state that
// earlier ones left.
struct CommandRoom {
    online_match match{fixed_clock()};
    online_commands commands{fixed_clock()};
    CommandRoom() {
        // The match must have its seats before initialize() is given it.
        match.setup({{100, "P0"}, {101, "P1"}}, 1);
        commands.initialize(match);
    }
};

// One started room for the whole run; each input comes in over a fresh connection with a
// fresh ticket, so earlier inputs' closes never leave it without a player.
struct FramesRoom {
    // server is built on net and clock and is declared after them, so it is destroyed first.
    ManualClock clock{0, 1'800'000'000.0};
    test::FakeWebSocketServer net;
    std::unique_ptr<online_server> server;
    std::string config_path;
    // Kept as a member because join() changes its tickets and writes the whole file again.
    Dict config;
    int tickets = 0;

    // Brings the room to a started match: the config is written first because begin() gets only
    // its path, then both approved accounts join, and the first connection, which is the
    // creator's, sends the start. A pushed message is handled in the next frame(), so the check on
    // started comes after one.
    FramesRoom() {
        const std::string folder = join_path(scratch_folder(), "room");
        make_dirs(folder);
        config_path = join_path(folder, "room.json");
        config = Dict{{"port", 28501},
                      {"checkpoint", join_path(folder, "checkpoint.json")},
                      {"status", join_path(folder, "status.json")},
                      {"result", join_path(folder, "result.json")},
                      {"id", "fuzz"},
                      {"slots", 2},
                      {"bots", 1},
                      {"creator", 100},
                      {"approved", Dict{{"100", true}, {"101", true}}}};
        if (!write_file_atomic(config_path, to_json(config))) std::abort();
        server = std::make_unique<online_server>(net, clock);
        require(server->begin({"--config", config_path}) == std::nullopt);
        join(100);
        join(101);
        net.all.front()->push(Dict{{"type", "start"}});
        frame();
        require(server->started);
    }
    std::shared_ptr<test::FakeConnection> join(std::int64_t account) {
        std::string ticket = "fuzz-" + std::to_string(++tickets);
        // Pads to 64 characters. The counter comes before the filler, and the filler is not a
        // digit, so no two tickets are the same.
        ticket.resize(64, 't');
        Dict permits;
        // The file holds the ticket's hash while the hello carries the ticket itself. The expiry
        // lies well beyond the clock's start of 1.8 billion seconds.
        permits.insert_or_assign(
            sha256_hex(ticket),
            Dict{{"id", account}, {"name", "P"}, {"expires", 2'000'000'000.0}});
        // Replaces the earlier tickets, so the file lists only the newest. It has to be on disk
        // before the frame below handles the hello.
        config.set("tickets", permits);
        if (!write_file_atomic(config_path, to_json(config))) std::abort();
        auto c = net.connect();
        c->push(Dict{{"type", "hello"}, {"version", "0.21.0"}, {"ticket", ticket}});
        frame();
        return c;
    }
    // Clock and server move by the same 0.05 seconds, so time limits and simulation steps stay
    // together.
    void frame() {
        clock.advance_seconds(0.05);
        server->step(0.05);
    }
};

}  // namespace

void json_text(std::string_view bytes) {
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok()) return;
    const JsonResult again = parse_json(to_json(parsed.value));
    // Compares values, not text, as spacing and number spelling may change on the way through.
    require(again.ok() && again.value == parsed.value);
}

void colony_snapshot(std::string_view bytes) {
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok()) return;
    colony_model model(fixed_clock());
    // A refusal is a proper outcome; only a snapshot that was accepted has to be writable.
    if (!model.restore(parsed.value)) return;
    // What was restored must be writable again, as the next save writes it.
    const JsonResult written = parse_json(to_json(model.data()));
    require(written.ok());
}

// There is no property to check beyond finishing: whatever the bytes are, loading and then saving
// must not crash.
void campaign_save(std::string_view bytes) {
    const std::string path = join_path(scratch_folder(), "save.json");
    // Clears a file left by an earlier input, so that it cannot influence this one.
    remove_file(path + ".bad");
    if (!write_file_atomic(path, bytes)) std::abort();
    campaign game(campaign::Options{81021, true, &fixed_clock()});
    game.save_path = path;
    game.load_progress();
    game.save_data();
}

void match_checkpoint(std::string_view bytes) {
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok()) return;
    online_match match(fixed_clock());
    if (!match.restore(parsed.value)) {
        // A refused checkpoint must not leave a half-filled match behind.
        require(match.players.empty() && match.flights.empty());
        return;
    }
    // A restored match must save again, and every seat must be able to look at its home.
    require(parse_json(to_json(match.checkpoint())).ok());
    for (const auto& [team, player] : match.players)
        match.view(team, player.home);
}

void png_image(std::string_view bytes) {
    const ImageResult decoded = Image::decode_png(bytes);
    if (!decoded.ok()) return;
    const ImageResult again = Image::decode_png(decoded.image.encode_png());
    // Reads as a choice: an image without pixels must fail to decode again, and any other must
    // come back equal.
    require(decoded.image.empty() ? !again.ok() : again.ok() && again.image == decoded.image);
    decoded.image.trim();
}

void wav_clip(std::string_view bytes) {
    const AudioClipResult decoded = AudioClip::decode_wav(bytes);
    if (!decoded.ok()) return;
    const AudioClipResult again = AudioClip::decode_wav(decoded.clip.encode_wav());
    // The samples must match exactly, in number and in value, so encode_wav may lose nothing that
    // decode_wav produced.
    require(again.ok() && again.clip.sample_rate() == decoded.clip.sample_rate() &&
            again.clip.channels() == decoded.clip.channels() &&
            std::ranges::equal(again.clip.samples(), decoded.clip.samples()));
}

void mp3_clip(std::string_view bytes) {
    const AudioClipResult decoded = AudioClip::decode_mp3(bytes);
    // There is no encoder for a round trip here, so a decoded clip only has to be consistent in
    // itself.
    if (decoded.ok()) require(decoded.clip.valid());
}

void font_file(std::string_view bytes) {
    const FontResult loaded = Font::from_bytes(std::string(bytes), "fuzz");
    if (!loaded.ok()) return;
    const Font& font = *loaded.font;
    // Turkish letters, digits, punctuation and a code point no font has.
    static constexpr std::string_view TEXT = "Gemi İstasyonu: ğüşıöç ĞÜŞÖÇ 0123 ?!\n\U0010FFFD";
    // The results of these calls are dropped; they only have to finish on whatever tables the font
    // bytes describe.
    font.measure(TEXT, 14.0F);
    font.wrap(TEXT, 14.0F, 60.0F);
    font.layout_line("AV Ta yı", 22.0F);
    font.missing_glyphs(TEXT);
    GlyphAtlasOptions options;
    options.base_size = 12.0F;
    options.padding = 2;
    options.max_width = 256;
    font.build_atlas_for_text("Aağ?W", options);
}

void state_delta(std::string_view bytes) {
    // One decoder takes all the lines, so a packet meets the baseline and sequence that the lines
    // before it left.
    online_delta decoder;
    each_line(bytes, [&decoder](std::string_view line) {
        const JsonResult packet = parse_json(line);
        if (!packet.ok()) return;
        // Taken as text before decoding, so a later change to the baseline cannot alter the copy
        // it is compared with.
        const std::string before = to_json(decoder.baseline);
        const std::int64_t sequence = decoder.acknowledged;
        const Dict view = decoder.decode(packet.value);
        // The refusal code decides here, not an empty view as in colony_view_stream.
        if (decoder.refusal() != DeltaRefusal::none) {
            // A refused packet leaves the decoder as it was.
            require(view.empty() && decoder.acknowledged == sequence &&
                    to_json(decoder.baseline) == before);
            return;
        }
        // The client writes what it applies into its own records.
        require(parse_json(to_json(view)).ok());
    });
}

void colony_view_stream(std::string_view bytes) {
    colony_stream decoder;
    each_line(bytes, [&decoder](std::string_view line) {
        const JsonResult packet = parse_json(line);
        if (!packet.ok()) return;
        const std::string before = to_json(decoder.baseline);
        const std::int64_t sequence = decoder.sequence;
        const std::int64_t base = decoder.baseline_sequence;
        const Dict view = decoder.decode(packet.value);
        // An empty view is the only sign of refusal in this decoder, and the sequence, its base
        // and the baseline must then all be untouched.
        if (view.empty()) {
            require(decoder.sequence == sequence && decoder.baseline_sequence == base &&
                    to_json(decoder.baseline) == before);
            return;
        }
        require(parse_json(to_json(view)).ok());
    });
}

void catalogue_text(std::string_view bytes) {
    Catalogue catalogue;
    const bool loaded = catalogue.load_json_text(bytes);
    using Json = nlohmann::ordered_json;
    // accept() checks the syntax without building a tree or throwing. The npos test has to precede
    // the indexing, since blank text has no first character.
    const bool object = Json::accept(bytes) && bytes.find_first_not_of(" \t\r\n") != std::string_view::npos &&
                        bytes[bytes.find_first_not_of(" \t\r\n")] == '{';
    const int depth = bracket_depth(bytes);
    // An equality, so it fails both ways: when the loader takes text it should refuse and when it
    // refuses a sound object of up to 64 levels. {"a":[1]} counts as 2 levels.
    require(loaded == (object && depth <= 64));
    if (!loaded) {
        require(catalogue.empty());
        return;
    }
    // The depth is bounded, so the plain parser may build it.
    const Json root = Json::parse(bytes);
    // Only top-level keys are walked. Each must be found whatever its value is, but only numbers
    // and strings have their text compared.
    for (const auto& [key, value] : root.items()) {
        const std::string* text = catalogue.find(key);
        require(text != nullptr);
        // A number must keep the spelling of the file. If it says 1.50 and the catalogue holds
        // "1.5", the match is followed by a 0 and is rejected.
        if (value.is_number()) require(written_in(bytes, *text));
        if (value.is_string()) require(*text == value.get<std::string>());
    }
}

void session_script_text(std::string_view bytes) {
    const std::string folder = scratch_folder();
    const std::string parts = join_path(folder, "parts");
    // Gives an include something real to hit: a script that names "parts" names an existing
    // folder.
    make_dirs(parts);
    const session_script::Parsed parsed =
        session_script::parse(bytes, join_path(folder, "script.txt"));
    // A failed parse must not hand over the commands it read before the error.
    require(parsed.ok() || parsed.commands.empty());
    if (!parsed.ok()) return;
    // A script that parsed names no folder in any include.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // On the last line end is npos, and substr() then takes all that is left; the cut at '#'
        // below works the same way.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        line = line.substr(0, line.find('#'));
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        line = line.substr(first);
        if (!line.starts_with("include")) continue;
        // 7 is the length of "include".
        std::string_view name = line.substr(7);
        const std::size_t from = name.find_first_not_of(" \t\r");
        if (from == std::string_view::npos) continue;
        // Trims both ends: for " parts " from is 1 and the last letter is at 5, which gives 5
        // characters.
        name = name.substr(from, name.find_last_not_of(" \t\r") - from + 1);
        // An absolute name is taken as it stands, any other relative to the script's folder. The
        // name holds at least one character here, so front() is valid.
        const std::string path =
            name.front() == '/' ? std::string(name) : join_path(folder, name);
        require(!dir_exists(path));
    }
}

void network_command(std::string_view bytes) {
    // Shared by all inputs, so repeating a result may take the commands that came before it.
    static CommandRoom room;
    // A command switches the process's language; the next input starts from the same one.
    const ScopedLocale keep(locale());
    const JsonResult parsed = parse_json(bytes);
    if (!parsed.ok() || !parsed.value.is_dict()) return;
    const Dict command = parsed.value.as_dict();
    // The seat from the command itself, so the fuzzer reaches every team and unknown ones.
    const std::int64_t team = get_int(command, "team", 0);
    // Guards the at() below, which throws for a team without a seat. apply() gets unknown teams
    // all the same.
    const bool known = room.match.players.contains(team);
    const bool accepted = room.commands.apply(team, command);
    const WorldRecord* record =
        known ? room.match.players.at(team).campaign->worlds->find(get_int(command, "planet", -99))
              : nullptr;
    // A refusal must come with a note when both the seat and the planet exist. For an unknown team
    // or planet record is null and the check passes.
    require(accepted || !record || !room.commands.last_note.empty());
}

void room_frames(std::string_view bytes) {
    static FramesRoom room;
    const ScopedLocale keep(locale());
    auto player = room.join(100);
    // This connection never sends a hello, so its frames reach the server from someone who has not
    // joined.
    auto stranger = room.net.connect();
    std::size_t from = 0;
    // With <= an empty input still sends one empty frame, and a trailing newline adds an empty one
    // at the end, unlike each_line.
    while (from <= bytes.size()) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(from, end - from);
        // A leading '?' picks the guest as the sender and is cut off before sending.
        if (line.starts_with("?"))
            stranger->push_text(std::string(line.substr(1)));
        else
            player->push_text(std::string(line));
        from = end + 1;
    }
    room.frame();
    room.frame();
    // The frames before this handle what was queued; those after it let the server see the dropped
    // connection before its sockets are counted.
    stranger->drop();
    room.frame();
    room.frame();
    // Closed connections are forgotten: at most the newest player and the guest remain.
    require(room.server->sockets.size() <= 2);
    // The fake network lists each connection made, so closed ones are removed here or the list
    // would grow through the whole run.
    std::erase_if(room.net.all,
                  [](const auto& c) { return c->state_now == WebSocketState::closed; });
}

// A room connection that is open at once and hands over the frames the input holds.
class FrameSocket final : public WebSocketClient {
  public:
    // Writes its own address to the caller's slot, because the client owns the socket and the
    // caller has no other way to reach it.
    explicit FrameSocket(FrameSocket** slot) : slot_(slot) { *slot_ = this; }
    ~FrameSocket() override {
        // Clears the slot only if it still points here: a newer socket may have taken it before
        // this one is destroyed.
        if (*slot_ == this) *slot_ = nullptr;
    }
    std::vector<WebSocketPacket> inbox;
    bool connect(const std::string&) override { return true; }
    void poll() override {}
    WebSocketState state() const override { return WebSocketState::open; }
    bool send_text(const std::string&) override { return true; }
    // Hands the packets over and leaves the inbox empty, so each is delivered once.
    std::vector<WebSocketPacket> take_packets() override { return std::exchange(inbox, {}); }
    void close(int, const std::string&) override {}
    int close_code() const override { return 1000; }
    std::string close_reason() const override { return {}; }

  private:
    FrameSocket** slot_;
};

void client_frames(std::string_view bytes) {
    // Declared before the client, because the socket writes to this pointer when the client is
    // destroyed.
    FrameSocket* socket = nullptr;
    online_client::Options options;
    options.service_host = "https://fuzz.test";
    options.clock = &fixed_clock();
    options.sockets = [&socket](const WebSocketOptions&) -> std::unique_ptr<WebSocketClient> {
        return std::make_unique<FrameSocket>(&socket);
    };
    online_client client(options);
    // Answers the client's requests on the spot with a fixed success, so joining goes straight on
    // to the socket.
    client.request_override = [](const std::string&, const Dict&) {
        return Dict{{"ok", true},
                    {"code", "F"},
                    {"ws", "wss://fuzz.test/vortana/ws/F"},
                    {"ticket", std::string(64, 'f')}};
    };
    client.open();
    client.join_room("F");
    // join_room must already have called the socket factory, or there would be nowhere to put the
    // frames.
    require(socket != nullptr);
    each_line(bytes, [&](std::string_view line) {
        // An earlier line may have made the client close or drop its socket; the remaining lines
        // are then passed over.
        if (!socket || client.is_closed()) return;
        socket->inbox.push_back({std::string(line), line.size(), false});
        // One step per line, so each packet is handled before the next one arrives.
        client.frame_step();
    });
}

std::span<const Target> targets() {
    return TARGETS;
}

// Matches the name exactly and returns a pointer into TARGETS, which lives as long as the program,
// or nullptr for an unknown name.
const Target* find_target(std::string_view name) {
    for (const Target& t : TARGETS) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace vortana::fuzz
