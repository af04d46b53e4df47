/*
 * Reads what arrives in a room and builds what the room answers. Incoming text goes through
 * read_frame, which yields either a message object or a close reason, and type_of then tells the
 * caller how to dispatch it. The builders below fix the field names of each reply and keep no
 * state.
 */
#include "online/room_protocol.hpp"

#include <charconv>
#include <utility>

#include "core/json.hpp"

namespace vortana::room_protocol {

// Without a dash the single number serves as both ends, so "28501" gives 28501 to 28501. A second
// dash fails, since "1-2-3" leaves "2-3" as the upper piece and parsing stops before its end.
std::optional<PortRange> parse_port_range(std::string_view text) {
    const auto number = [](std::string_view piece) -> std::optional<std::int64_t> {
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // The whole piece must be digits that fit; an empty piece, as in "28501-", is refused
        // here.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return {};
        if (n < 1 || n > 65535) return {};
        return n;
    };
    const std::size_t dash = text.find('-');
    const auto low = number(text.substr(0, dash));
    const auto high = dash == std::string_view::npos ? low : number(text.substr(dash + 1));
    if (!low || !high || *low > *high) return std::nullopt;
    return PortRange{*low, *high};
}

Incoming read_frame(const WebSocketPacket& frame) {
    // Size is judged before parsing, so an oversized frame costs no JSON work. Exactly
    // MAX_FRAME_BYTES still passes.
    if (frame.too_large || frame.size > MAX_FRAME_BYTES || frame.text.size() > MAX_FRAME_BYTES)
        return {Dict{}, reason::size};
    JsonResult parsed = parse_json(frame.text);
    const Dict* d = parsed.value.dict_ptr();
    // Valid JSON that is not an object, such as a list, is a format error too.
    if (!parsed.ok() || !d) return {Dict{}, reason::format};
    return {*d, {}};
}

std::string_view type_of(const Dict& message) {
    return get_string_view(message, "type", "");
}

// Counts the bytes that don't continue a character: "é" is C3 A9, and only C3 counts, giving 1.
std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return n;
}

std::string cut_reason(std::string_view text) {
    if (text.size() <= MAX_REASON) return std::string(text);
    // Reading text[end] is in range because the text is longer than MAX_REASON here. If bytes 99
    // and 100 form one character, end moves back to 99 and the whole character is dropped.
    std::size_t end = MAX_REASON;
    // Back off continuation bytes so the cut falls between characters.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U)
        --end;
    return std::string(text.substr(0, end));
}

Dict welcome(bool owner, bool started, std::int64_t sequence, const Array& members) {
    return Dict{{"type", "welcome"},
                {"owner", owner},
                {"started", started},
                {"sequence", sequence},
                {"members", members}};
}

Dict lobby(bool owner, const Array& members) {
    return Dict{{"type", "lobby"}, {"owner", owner}, {"members", members}};
}

Dict pong() {
    return Dict{{"type", "pong"}};
}

// Shares its type with command_result but carries no reply or server_ms, so a reader can't count
// on those two fields.
Dict refusal(std::int64_t sequence, std::string note) {
    return Dict{{"type", "command_result"},
                {"sequence", sequence},
                {"ok", false},
                {"note", std::move(note)}};
}

Dict command_result(std::int64_t sequence, bool ok, const Dict& reply, std::string note,
                    double server_ms) {
    return Dict{{"type", "command_result"}, {"sequence", sequence},     {"ok", ok},
                {"reply", reply},           {"note", std::move(note)}, {"server_ms", server_ms}};
}

Dict view_result(bool ok, std::int64_t planet) {
    return Dict{{"type", "view_result"}, {"ok", ok}, {"planet", planet}};
}

Dict view_refused(std::int64_t planet, std::string reason_text) {
    return Dict{{"type", "view_result"},
                {"ok", false},
                {"planet", planet},
                {"reason", std::move(reason_text)}};
}

Dict landing_preview(std::int64_t target, Dict record) {
    return Dict{{"type", "landing_preview"}, {"target", target}, {"record", std::move(record)}};
}

Dict save_leave_result(bool ok, bool paused) {
    return Dict{{"type", "save_leave_result"}, {"ok", ok}, {"paused", paused}};
}

}  // namespace vortana::room_protocol
