// The readers of outside input, each behind one function of raw bytes. The fuzz targets call
// these, and the replay test feeds them every input a fuzzer once broke them with, so both
// reach the reader the same way.
#pragma once

#include <span>
#include <string_view>

namespace vortana::fuzz {

using Entry = void (*)(std::string_view bytes);

struct Target {
    std::string_view name;  // also the folder of its kept inputs and seeds
    Entry entry;
};

// JSON text into a Value, and the Value written and read back.
void json_text(std::string_view bytes);
// A colony snapshot (JSON) restored into a fresh colony model.
void colony_snapshot(std::string_view bytes);
// A campaign save file loaded the way the game loads it at start.
void campaign_save(std::string_view bytes);
// An online match checkpoint (JSON) restored into a fresh match, then saved and viewed again.
void match_checkpoint(std::string_view bytes);
void png_image(std::string_view bytes);
void wav_clip(std::string_view bytes);
void mp3_clip(std::string_view bytes);
// A TrueType file: metrics, layout, wrapping and a small signed-distance atlas.
void font_file(std::string_view bytes);
// Lines of JSON "state" packets fed in turn to one state delta decoder.
void state_delta(std::string_view bytes);
// Lines of JSON colony view stream packets fed in turn to one decoder.
void colony_view_stream(std::string_view bytes);
// Lines of frames from a room, each received in turn by an online client over an open
// connection: the room's messages, states and their application.
void client_frames(std::string_view bytes);
// A translation catalogue: it loads exactly when it is one JSON object nested at most 64 levels,
// and a number value keeps the form it is written in.
void catalogue_text(std::string_view bytes);
// A session script beside a folder named "parts": an include naming a folder fails the script.
void session_script_text(std::string_view bytes);

// A room command (JSON) applied to a seat of one running match; nothing it holds may throw or
// leave a refusal without its sentence.
void network_command(std::string_view bytes);

// Lines of frames from the room's players, fed to one running room (two players and a bot)
// through an in-process transport: one admitted connection, and lines starting with "?" from
// one that never said hello. Nothing may throw, and the room keeps no closed connection.
void room_frames(std::string_view bytes);

std::span<const Target> targets();
// Null for an unknown name.
const Target* find_target(std::string_view name);

}  // namespace vortana::fuzz
