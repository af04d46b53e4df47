// Writes the seed corpora of the fuzz targets, one folder per target, from the project's own
// output: a developed colony's snapshot, a real campaign save, an online match checkpoint, cuts
// of the generated art and sounds, the interface font, the English catalogue, a session script
// and a room command of every op, with a dictionary of keys and edge numbers for the JSON
// readers (OUT_DIR/<target>.dict). Seeds stay small so that every mutation runs fast.
//
// Usage: fuzz_seeds OUT_DIR ASSETS_DIR FONT_FILE
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "engine/audio.hpp"
#include "engine/image.hpp"
#include "online/colony_stream.hpp"
#include "online/online_delta.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_model.hpp"

namespace fs = std::filesystem;
using namespace vortana;

namespace {

constexpr int PNG_SIDE = 24;
constexpr std::size_t WAV_FRAMES = 600;
constexpr std::size_t MP3_BYTES = 4096;

bool write_seed(const std::string& out, std::string_view target, const std::string& name,
                std::string_view bytes) {
    const std::string folder = join_path(out, target);
    std::string error;
    if (!make_dirs(folder, &error) || !write_file_atomic(join_path(folder, name), bytes, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Buildings of every stage, people on their way, raiders, queues, air rows and a village in
// sight: the records a long game leaves in its snapshot.
void develop(colony_model& m) {
    m.setup(81021);
    for (int i = 0; i < 12; ++i) {
        m.add_building(i % 3 ? "house" : "farm", {20 + (i % 4) * 4, 20 + (i / 4) * 4}, i % 2 == 0,
                       1 + i % 3);
    }
    for (int i = 0; i < 10; ++i) {
        const Dict p = m.add_person(i % 3 ? "worker" : "soldier", {30.0 + i, 60.0});
        if (i < 4) m.move_silent(get_int(p, "id", -1), {40 + i, 90});
    }
    Dict raider{{"x", 100.0},       {"y", 101.0},       {"hp", 18.0},
                {"kind", "native"}, {"weapon", "club"}, {"village", 1}};
    m.enemy_uid(raider);
    m.attackers.push_back(raider);
    m.training.push_back(Dict{{"role", "worker"}, {"time", 3.5}});
    m.native_training.set("1", Array{Dict{{"role", "native"}, {"village", 1}}});
    m.air.missions.push_back(Dict{{"ship_id", 3}, {"x", 40.0}, {"y", 41.0}, {"phase", "hover"}});
    m.defense.transports.push_back(Dict{{"id", 9}, {"phase", "landing"}});
    if (!m.natives.villages.empty()) m.natives.villages.at(0).as_dict().set("discovered", true);
    m.update_vision();
}

void collect_keys(const Value& v, std::set<std::string>& keys) {
    if (const Dict* d = v.dict_ptr()) {
        for (const auto& [key, value] : *d) {
            keys.insert(std::string(key));
            collect_keys(value, keys);
        }
    } else if (const Array* a = v.array_ptr()) {
        for (const Value& item : *a)
            collect_keys(item, keys);
    }
}

// A libFuzzer dictionary for a JSON reader: every key of the seed as a quoted JSON string, and
// the numbers at the edges of what a reader converts.
bool write_json_dictionary(const std::string& out, std::string_view target, const Value& seed) {
    std::set<std::string> keys;
    collect_keys(seed, keys);
    std::string text;
    for (const std::string& key : keys) {
        std::string quoted = to_json(Value(key));
        std::string escaped;
        for (const char ch : quoted) {
            if (ch == '"' || ch == '\\') escaped.push_back('\\');
            escaped.push_back(ch);
        }
        text += "\"" + escaped + "\"\n";
    }
    for (const char* edge :
         {"9223372036854775807", "-9223372036854775808", "9223372036854775808", "4294967296",
          "2147483648", "-2147483649", "1e308", "-1e308", "1e-320", "-0", "0.5", "1099511627776"}) {
        text += "\"" + std::string(edge) + "\"\n";
    }
    std::string error;
    if (!write_file_atomic(join_path(out, std::string(target) + ".dict"), text, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool colony_seeds(const std::string& out) {
    ManualClock clock(0, 1'800'000'000.0);
    colony_model m(clock);
    develop(m);
    const Dict data = m.data();
    const std::string snapshot = to_json(data);
    return write_seed(out, "snapshot", "developed.json", snapshot) &&
           write_seed(out, "json", "snapshot.json", snapshot) &&
           write_json_dictionary(out, "snapshot", data);
}

bool save_seeds(const std::string& out) {
    ManualClock clock(0, 1'800'000'000.0);
    campaign game(campaign::Options{81021, true, &clock});
    develop(game.colony());
    const std::string folder = join_path(out, "save");
    if (!make_dirs(folder)) return false;
    game.save_path = join_path(folder, "save.json");
    if (!game.save_progress()) {
        std::fprintf(stderr, "fuzz_seeds: cannot save: %s\n", game.last_error.c_str());
        return false;
    }
    const std::optional<std::string> text = read_file(game.save_path);
    return text && write_seed(out, "json", "save.json", *text) &&
           write_json_dictionary(out, "save", parse_json(*text).value) &&
           write_json_dictionary(out, "json", parse_json(*text).value) &&
           write_seed(out, "json", "small.json",
                      R"({"a":[1,-2.5e3,true,null,"\u011f\ud83d\ude80"],"b":{"c":{}}})");
}

// A small online match (two humans and a bot, one of them on another's world so its model
// holds proxies) a few steps in, as the room checkpoints it.
bool checkpoint_seeds(const std::string& out) {
    ManualClock clock(0, 1'800'000'000.0);
    online_match match(clock);
    match.room_id = "SEED01";
    match.setup({{1, "Ada"}, {2, "Deniz"}}, 1);
    campaign& first = *match.players.at(0).campaign;
    first.worlds->ensure_world(first, match.players.at(1).home);
    match.sync_proxies();
    for (int i = 0; i < 3; ++i)
        match.tick(0.05);
    const Dict saved = match.checkpoint();
    return write_seed(out, "checkpoint", "match.json", to_json(saved)) &&
           write_json_dictionary(out, "checkpoint", saved);
}

// The PNG_SIDE square of the sheet with the most drawn pixels, out of an 8 by 8 grid of them.
Image inked_cut(const Image& sheet) {
    Image best;
    int best_ink = -1;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Image cut =
                sheet.crop({(sheet.width() - PNG_SIDE) * column / 7,
                            (sheet.height() - PNG_SIDE) * row / 7, PNG_SIDE, PNG_SIDE});
            int ink = 0;
            for (std::size_t i = 3; i < cut.bytes().size(); i += 4)
                ink += cut.bytes()[i] > 0 ? 1 : 0;
            if (ink > best_ink) {
                best = cut;
                best_ink = ink;
            }
        }
    }
    return best;
}

bool png_seeds(const std::string& out, const std::string& assets) {
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (entry.path().extension() != ".png") continue;
        const ImageResult sheet = Image::load_png(entry.path().string());
        if (!sheet.ok()) continue;
        const Image cut = inked_cut(sheet.image);
        if (cut.empty()) continue;
        if (!write_seed(out, "png", entry.path().stem().string() + ".png", cut.encode_png()))
            return false;
        ++written;
    }
    return written > 0;
}

bool audio_seeds(const std::string& out, const std::string& assets) {
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".wav") {
            const AudioClipResult clip = AudioClip::load_wav(entry.path().string());
            if (!clip.ok()) continue;
            // Frames from the middle, past any silence at the start.
            const auto channels = static_cast<std::size_t>(clip.clip.channels());
            const std::size_t frames = clip.clip.frame_count();
            const std::size_t first = frames > WAV_FRAMES ? (frames - WAV_FRAMES) / 2 : 0;
            const auto samples = clip.clip.samples().subspan(
                first * channels, std::min(frames, WAV_FRAMES) * channels);
            const AudioClipResult cut = AudioClip::from_pcm16(
                {samples.begin(), samples.end()}, clip.clip.sample_rate(), clip.clip.channels());
            if (!cut.ok() || !write_seed(out, "wav", name + ".wav", cut.clip.encode_wav()))
                return false;
            ++written;
        } else if (entry.path().extension() == ".mp3") {
            // A cut stream still decodes up to its last whole frame.
            const std::optional<std::string> bytes = read_file(entry.path().string());
            if (!bytes) continue;
            if (!write_seed(out, "mp3", name + ".mp3",
                            std::string_view(*bytes).substr(0, MP3_BYTES)))
                return false;
            ++written;
        }
    }
    return written > 0;
}

// People walk, one leaves, one arrives, a cell is explored: the changes of a few publications.
void play_a_little(colony_model& m, int step) {
    for (std::size_t i = 0; i < m.people.size(); i += 3) {
        Dict p = m.people[i].as_dict();
        p.set("x", get_float(p, "x", 0.0) + 0.25 * (step + 1));
    }
    if (step == 1 && !m.people.empty()) m.people.erase(0);
    if (step == 2) m.add_person("worker", {33.0, 61.0});
    m.explored[static_cast<std::size_t>(70 + step) * colony_model::MAP_SIZE + 70] = 1;
}

// A stream of packets, one per line, as the decoders are fuzzed: a keyframe (or baseline) and
// the deltas that follow it; a small world so that each line parses fast.
bool stream_seeds(const std::string& out) {
    ManualClock clock(0, 1'800'000'000.0);
    colony_model m(clock);
    develop(m);
    // Only the records a view carries, to keep the seed small.
    const auto view = [&m] {
        Dict data = m.data();
        Dict model;
        for (const char* key :
             {"people", "buildings", "attackers", "air_transports", "explored", "next_id"}) {
            model.set(Key::runtime(key), data.get(Key::runtime(key)).duplicate_deep());
        }
        return Dict{{"planet", 0}, {"model", model}, {"ships", Array{Dict{{"id", 1}}}}};
    };
    online_delta encoder;
    colony_stream stream;
    const CellBounds bounds{16, 40, 40, 40};
    std::string deltas = to_json(encoder.encode(view())) + "\n";
    std::string views = to_json(stream.full(m, bounds)) + "\n";
    for (int step = 0; step < 3; ++step) {
        play_a_little(m, step);
        deltas += to_json(encoder.encode(view())) + "\n";
        views += to_json(stream.delta(m, bounds)) + "\n";
    }
    const Value first_delta = parse_json(deltas.substr(0, deltas.find('\n'))).value;
    return write_seed(out, "delta", "stream.jsonl", deltas) &&
           write_seed(
               out, "delta", "small.jsonl",
               R"({"type":"state","sequence":1,"full":{"a":{"b":1}}})"
               "\n"
               R"({"type":"state","sequence":2,"base":1,"set":[[["a","c"],2]],"remove":[["a","b"]]})"
               "\n") &&
           write_seed(out, "client", "match.jsonl",
                      R"({"type":"welcome","owner":true,"started":true,"sequence":3,"members":[{"name":"P0","id":100}]})"
                      "\n" +
                          deltas +
                          R"({"type":"command_result","sequence":4,"ok":true,"note":"","server_ms":1.5})"
                          "\n"
                          R"({"type":"pong"})"
                          "\n") &&
           write_seed(out, "stream", "stream.jsonl", views) &&
           write_json_dictionary(out, "delta", first_delta) &&
           write_json_dictionary(out, "stream",
                                 parse_json(views.substr(0, views.find('\n'))).value);
}

bool font_seeds(const std::string& out, const std::string& font_file) {
    const std::optional<std::string> bytes = read_file(font_file);
    return bytes && write_seed(out, "font", fs::path(font_file).filename().string(), *bytes);
}

// The shipped English catalogue and session scripts.
bool text_seeds(const std::string& out, const std::string& assets) {
    const std::optional<std::string> catalogue = read_file(join_path(assets, "i18n/en.json"));
    const std::optional<std::string> script =
        read_file(join_path(assets, "scripts/test_local_campaign.txt"));
    return catalogue && script && write_seed(out, "catalogue", "en.json", *catalogue) &&
           write_seed(out, "catalogue", "small.json", R"({"Oyna": "Play", "n": 1.50, "l": [1e2]})") &&
           write_seed(out, "script", "test_local_campaign.txt", *script) &&
           write_seed(out, "script", "include.txt", "frames 2\ninclude parts\nquit 0\n");
}

// Room commands of every op as the client sends them, with a dictionary of their keys.
bool command_seeds(const std::string& out) {
    const Dict selection{{"people", Array{}},
                         {"ships", Array{1}},
                         {"building", -1},
                         {"village", -1},
                         {"deposit", Array{-1, -1}}};
    const auto command = [&](std::string_view op) {
        return Dict{{"op", op}, {"planet", -1}, {"lang", "tr"}, {"selection", selection}};
    };
    Dict map = command("map");
    map.set("point", Array{22.5, 25.0});
    map.set("button", 2);
    map.set("placement", "");
    map.set("target", Dict{{"kind", "ground"}, {"id", -1}});
    Dict place = command("map");
    place.set("point", Array{14, 18});
    place.set("button", 1);
    place.set("placement", "shipyard:cargo");
    place.set("target", Dict{});
    Dict button = command("button");
    button.set("text", "GEMİYE YAKIT İKMALİ");
    Dict cargo = command("cargo");
    cargo.set("mode", "load");
    cargo.set("key", "iron");
    cargo.set("amount", 4.0);
    Dict flight = command("flight");
    flight.set("target", 0);
    flight.set("choose_on_arrival", true);
    const Dict land{{"op", "land_fleet"}, {"planet", -1}, {"group", 1}, {"x", 20}, {"y", 22},
                    {"team", 1}};
    const std::pair<const char*, Dict> seeds[] = {
        {"map.json", map},         {"place.json", place},
        {"button.json", button},   {"cargo.json", cargo},
        {"flight.json", flight},   {"refuel.json", command("orbit_refuel")},
        {"hover.json", command("ship_hover")}, {"land.json", land}};
    Dict all;
    for (const auto& [name, seed] : seeds) {
        if (!write_seed(out, "command", name, to_json(Value(seed)))) return false;
        for (const auto& [key, value] : seed)
            all.set(Key::runtime(key), value);
    }
    return write_json_dictionary(out, "command", all);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR ASSETS_DIR FONT_FILE\n");
        return 2;
    }
    const std::string out = argv[1], assets = argv[2], font = argv[3];
    const bool ok = colony_seeds(out) && save_seeds(out) && checkpoint_seeds(out) &&
                    png_seeds(out, assets) && audio_seeds(out, assets) && font_seeds(out, font) &&
                    text_seeds(out, assets) && command_seeds(out) && stream_seeds(out);
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some corpora are incomplete\n");
    return ok ? 0 : 1;
}
