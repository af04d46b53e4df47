/*
 * Turns the part of a colony model inside a rectangle into plain maps of whole-number fields, and
 * turns packets of those maps back into views. An encoder calls full for a baseline and then
 * delta, which compares a fresh view with that stored baseline; a decoder feeds both kinds of
 * packet to decode. Deltas build on the baseline and not on one another, so a lost delta is made
 * good by the next one. The baseline and the two sequence numbers are the only state, and both
 * roles use the same fields, so one object should serve one direction.
 */
#include "online/colony_stream.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "simulation/colony_model.hpp"
#include "simulation/geometry.hpp"

namespace vortana {
namespace {

// A real as a whole number of 1/scale units, halves away from zero; non-finite values give 0
// and the clamp keeps a hostile number from making the cast undefined.
std::int64_t fixed(double v, double scale) {
    const double r = std::round(v * scale);
    // This must come before the clamp, which would turn an infinity into 1e15 instead of 0. A
    // product that overflows to infinity ends here too.
    if (!std::isfinite(r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -1e15, 1e15));
}

// The default is in the field's own unit and is scaled like a stored value: a default of 2 at
// scale 100 gives 200.
std::int64_t fixed_field(const Dict& d, Key key, double scale, double def = 0.0) {
    return fixed(get_float(d, key, def), scale);
}

// The right and bottom edges are exclusive, so rectangles laid side by side share no cell and one
// of zero width or height holds none.
bool inside(CellBounds b, Cell c) {
    return c.x >= b.x && c.y >= b.y && c.x < b.x + b.width && c.y < b.y + b.height;
}

// Both sides must write an id the same way: decode rebuilds this text from the integers in a
// packet to find the entry to erase.
std::string id_key(std::int64_t id) {
    return std::to_string(id);
}

// A later record with the same id replaces the earlier one, so ids have to be distinct across all
// the kinds that view puts in one table.
void add(Dict& table, std::int64_t id, Dict record) {
    table.insert_or_assign(id_key(id), std::move(record));
}

// The record's owner_id, else the fallback.
std::int64_t owner_or(const Dict& d, std::int64_t fallback) {
    const Value* owner = d.find("owner_id");
    return owner ? owner->as_int(fallback) : fallback;
}

Dict person_record(const Dict& p, std::int64_t id) {
    const std::string_view role = get_string_view(p, "role", "");
    // An owner_id wins over a team, and a person with neither belongs to 0.
    std::int64_t owner = 0;
    if (p.has("owner_id")) {
        owner = get_int(p, "owner_id", 0);
    } else if (p.has("team")) {
        owner = get_int(p, "team", 0);
    }
    // Rounding here also decides what counts as a change: x values of 3.141 and 3.144 both become
    // 314, so such a small move puts nothing in a delta.
    Dict r{{"type", "person"},
           {"id", id},
           {"role", role},
           {"x", fixed_field(p, "x", 100.0)},
           {"y", fixed_field(p, "y", 100.0)},
           {"hp", fixed_field(p, "hp", 1.0)},
           {"job", get_string_view(p, "job", "")},
           {"face", get_int(p, "face", 0)},
           {"owner", owner}};
    if (role == "robot") r.set("face8", get_int(p, "face8", 2));
    if (role == "native") r.set("gender", get_string_view(p, "gender", "male"));
    return r;
}

Dict building_record(const Dict& b, std::int64_t id, Cell cell) {
    std::int64_t owner = 0;
    if (b.has("owner_id")) {
        owner = get_int(b, "owner_id", 0);
    } else if (const Value* o = b.find("owner"); o && o->as_string_view("player") != "player") {
        // Without an owner_id, any owner text other than "player" counts as team 1; a missing
        // owner stays 0.
        owner = 1;
    }
    const std::string_view kind = get_string_view(b, "kind", "");
    Dict r{{"type", "building"},
           {"id", id},
           {"kind", kind},
           {"x", std::int64_t{cell.x} * 100},
           {"y", std::int64_t{cell.y} * 100},
           {"progress", fixed_field(b, "progress", 1000.0)},
           {"level", get_int(b, "level", 1)},
           {"hp", fixed_field(b, "hp", 1.0, colony_model::BUILDING_HP)},
           {"max_hp", fixed_field(b, "max_hp", 1.0, colony_model::BUILDING_HP)},
           {"owner", owner}};
    if (kind == "aa_tower") {
        // The angle is sent in hundredths but the pitch goes out unscaled, just as the building
        // holds it, or as 1 when it is absent or not a number.
        const Value* pitch = b.find("aim_pitch");
        r.set("aim", Array{fixed_field(b, "aim_angle", 100.0),
                           pitch && pitch->is_number() ? *pitch : Value(1)});
    }
    return r;
}

// Packs the chunk's 256 cells into 32 bytes, row by row, two bytes to a row, the lowest bit being
// the leftmost cell. In chunk (2, 1), byte 3 bit 2 is i = 26, so column 10 of row 1, which is map
// cell (42, 17); when known it adds 4 to that byte.
Dict chunk_record(const colony_model& model, int cx, int cy, const Array& deposits) {
    Array fog;
    fog.reserve(colony_stream::FOG_BYTES);
    for (int byte = 0; byte < colony_stream::FOG_BYTES; ++byte) {
        int bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int i = byte * 8 + bit;
            const Cell cell{cx * colony_stream::CHUNK_CELLS + i % colony_stream::CHUNK_CELLS,
                            cy * colony_stream::CHUNK_CELLS + i / colony_stream::CHUNK_CELLS};
            if (model.known(cell)) bits |= 1 << bit;
        }
        fog.push_back(bits);
    }
    return Dict{{"fog", fog}, {"deposits", deposits}};
}

// The text keys of a table as the integers they were made from; false for any other key.
bool integer_of(const Value& v, std::int64_t& out) {
    if (!v.is_number()) return false;
    const double x = v.as_float(0.0);
    // An infinity equals its own floor, so it needs the separate test. A real such as 3.0 passes
    // and 3.5 does not.
    if (!std::isfinite(x) || x != std::floor(x)) return false;
    out = v.as_int(0);
    return true;
}

// Undoes id_key, so "-103" gives -103. Text that does not start with a number leaves n at 0.
std::int64_t key_integer(const std::string& key) {
    std::int64_t n = 0;
    std::from_chars(key.data(), key.data() + key.size(), n);
    return n;
}

// Records of `now` new or changed against `before`, and the keys of `before` gone from `now`.
void changes(const Dict& before, const Dict& now, Dict& changed, Array& gone) {
    for (const auto& [key, record] : now) {
        const Value* old = before.find(Key::runtime(key));
        // The deep copy keeps the packet's record apart from the view it was taken from.
        if (!old || !(*old == record)) changed.insert_or_assign(key, record.duplicate_deep());
    }
    for (const auto& [key, record] : before) {
        if (!now.has(Key::runtime(key))) gone.push_back(key_integer(key));
    }
}

// Lets decode refuse a whole packet before it applies any of it. An empty list passes, and n is
// only scratch space.
bool all_integers(const Array& ids) {
    std::int64_t n = 0;
    return std::all_of(ids.begin(), ids.end(), [&n](const Value& v) { return integer_of(v, n); });
}

// decode edits the table returned here and then returns the outer map, so it relies on a Dict copy
// referring to the same entries. A missing table, or a value that is not a map, is replaced by an
// empty one.
Dict table_of(Dict& view, Key key) {
    if (const Value* v = view.find(key); v && v->is_dict()) return v->as_dict();
    Dict made;
    view.set(key, made);
    return made;
}

}  // namespace

std::vector<int> colony_stream::chunk_keys(CellBounds b) {
    // The first chunk rounds down and the end rounds up, both held to the map. Columns 10 to 19
    // give first 0 and end ceil(20 / 16) = 2, so chunks 0 and 1.
    const auto first = [](int edge) { return std::max(0, edge / CHUNK_CELLS); };
    const auto last = [](int edge) {
        return std::min(CHUNKS_PER_SIDE,
                        static_cast<int>(std::ceil(edge / static_cast<double>(CHUNK_CELLS))));
    };
    std::vector<int> keys;
    for (int cy = first(b.y); cy < last(b.y + b.height); ++cy) {
        for (int cx = first(b.x); cx < last(b.x + b.width); ++cx)
            keys.push_back(cy * CHUNKS_PER_SIDE + cx);
    }
    return keys;
}

Dict colony_stream::view(colony_model& model, CellBounds bounds) {
    Dict entities;
    for (const Value& v : model.people) {
        const Dict* p = v.dict_ptr();
        // People aboard are left out. Unlike buildings, transports and attackers, people are not
        // tested against the fog.
        if (!p || get_bool(*p, "aboard", false)) continue;
        if (!inside(bounds, round_to_cell(point_of(*p)))) continue;
        const std::int64_t id = get_int(*p, "id", 0);
        add(entities, id, person_record(*p, id));
    }
    for (const Value& v : model.natives.villages) {
        const Dict* village = v.dict_ptr();
        // A village shows by its own discovered flag, not by whether its cell is known.
        if (!village || !get_bool(*village, "discovered", false)) continue;
        const Cell cell = cell_of(*village);
        if (!inside(bounds, cell)) continue;
        // Counting down from the base turns village 3 into -103. With ids from 0 up, villages stay
        // clear of the transports, which start at -10000, as long as their ids are below 9900.
        const std::int64_t id = VILLAGE_ID_BASE - get_int(*village, "id", 0);
        add(entities, id,
            Dict{{"type", "village"},
                 {"id", id},
                 {"x", std::int64_t{cell.x} * 100},
                 {"y", std::int64_t{cell.y} * 100},
                 {"status", get_string_view(*village, "status", "")},
                 {"hp", fixed_field(*village, "hp", 1.0)}});
    }
    for (const Value& v : model.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b) continue;
        const Cell cell = cell_of(*b);
        if (!inside(bounds, cell) || !model.known(cell)) continue;
        const std::int64_t id = get_int(*b, "id", 0);
        add(entities, id, building_record(*b, id, cell));
    }
    for (const Value& v : model.defense.transports) {
        const Dict* t = v.dict_ptr();
        if (!t) continue;
        const Cell cell = cell_of(*t);
        if (!inside(bounds, cell) || !model.known(cell)) continue;
        const std::int64_t id = AIRCRAFT_ID_BASE - get_int(*t, "uid", 0);
        add(entities, id,
            Dict{{"type", "transport"},
                 {"id", id},
                 {"x", fixed_field(*t, "x", 100.0)},
                 {"y", fixed_field(*t, "y", 100.0)},
                 {"hp", fixed_field(*t, "hp", 1.0)},
                 {"lift", fixed_field(*t, "lift", 1000.0)},
                 {"owner", owner_or(*t, get_int(*t, "origin", 0) + 1)}});
    }
    // The loop needs mutable rows because enemy_uid may have to give an attacker its uid.
    for (Value& v : model.attackers) {
        Dict* a = v.dict_ptr();
        if (!a) continue;
        const Cell cell = round_to_cell(point_of(*a));
        // Written as a negated comparison, the hit point test also drops a NaN. An attacker
        // without the field reads as 0 and is left out.
        if (!inside(bounds, cell) || !model.known(cell) || !(get_float(*a, "hp", 0.0) > 0.0)) {
            continue;
        }
        const std::int64_t id = ATTACKER_ID_BASE - model.enemy_uid(*a);
        add(entities, id,
            Dict{{"type", "enemy"},
                 {"id", id},
                 {"role", get_string_view(*a, "role", "soldier")},
                 {"x", fixed_field(*a, "x", 100.0)},
                 {"y", fixed_field(*a, "y", 100.0)},
                 {"hp", fixed_field(*a, "hp", 1.0)},
                 {"owner", owner_or(*a, get_int(*a, "origin", 0) + 1)},
                 {"working", get_bool(*a, "working", false)}});
    }

    const std::vector<int> keys = chunk_keys(bounds);
    // Deposits are sorted into one bucket per chunk of the whole map in a single pass, so the list
    // is not searched again for each chunk asked for.
    std::vector<Array> deposits(static_cast<std::size_t>(CHUNKS_PER_SIDE * CHUNKS_PER_SIDE));
    for (const Value& v : model.deposits) {
        const Dict* d = v.dict_ptr();
        if (!d) continue;
        const Cell cell{static_cast<int>(get_int(*d, "x", -1)),
                        static_cast<int>(get_int(*d, "y", -1))};
        if (!model.known(cell)) continue;
        // Cell (42, 17) goes to key 1 * 8 + 2 = 10 and is stored as (10, 1) within that chunk.
        const int key = cell.y / CHUNK_CELLS * CHUNKS_PER_SIDE + cell.x / CHUNK_CELLS;
        deposits[static_cast<std::size_t>(key)].push_back(
            Array{get_string_view(*d, "kind", ""), cell.x % CHUNK_CELLS, cell.y % CHUNK_CELLS});
    }
    Dict chunks;
    // Every touched chunk gets a record, even with no fog lifted and no deposits, so a chunk
    // missing from a view means it lies outside the rectangle.
    for (const int key : keys) {
        chunks.insert_or_assign(id_key(key),
                                chunk_record(model, key % CHUNKS_PER_SIDE, key / CHUNKS_PER_SIDE,
                                             deposits[static_cast<std::size_t>(key)]));
    }
    return Dict{{"entities", entities}, {"chunks", chunks}};
}

Dict colony_stream::full(colony_model& model, CellBounds bounds) {
    ++sequence;
    baseline_sequence = sequence;
    baseline = view(model, bounds);
    return Dict{{"protocol", PROTOCOL},
                {"type", "baseline"},
                {"sequence", sequence},
                {"seed", model.world_seed},
                {"size", Array{MAP_CELLS, MAP_CELLS}},
                {"state", baseline.duplicate_deep()}};
}

Dict colony_stream::delta(colony_model& model, CellBounds bounds) {
    if (baseline_sequence < 0) return full(model, bounds);
    ++sequence;
    const Dict now = view(model, bounds);
    Dict updates;
    Array removed;
    Dict chunks;
    Array dropped;
    changes(get_dict(baseline, "entities"), get_dict(now, "entities"), updates, removed);
    changes(get_dict(baseline, "chunks"), get_dict(now, "chunks"), chunks, dropped);
    return Dict{{"protocol", PROTOCOL},      {"type", "delta"},          {"sequence", sequence},
                {"base", baseline_sequence}, {"updates", updates},       {"removed", removed},
                {"chunks", chunks},          {"dropped_chunks", dropped}};
}

Dict colony_stream::decode(const Value& packet) {
    const Dict* p = packet.dict_ptr();
    if (!p || !(p->get("protocol") == Value(PROTOCOL))) return Dict();
    const std::string_view type = get_string_view(*p, "type", "");
    if (type == "baseline") {
        const Dict* state = p->get("state").dict_ptr();
        if (!state) return Dict();
        baseline = state->duplicate_deep();
        baseline_sequence = sequence = get_int(*p, "sequence", 0);
        return baseline.duplicate_deep();
    }
    if (type != "delta") return Dict();
    // Without a baseline there is nothing a delta could be taken against.
    if (baseline_sequence < 0 || get_int(*p, "base", -1) != baseline_sequence) return Dict();
    const Value& number = p->get("sequence");
    if (!number.is_number() || number.as_int(0) <= sequence) return Dict();
    const Dict* updates = p->get("updates").dict_ptr();
    const Array* removed = p->get("removed").array_ptr();
    const Dict* chunks = p->get("chunks").dict_ptr();
    const Value* dropped_value = p->find("dropped_chunks");
    const Array* dropped = dropped_value ? dropped_value->array_ptr() : nullptr;
    if (!updates || !removed || !chunks || (dropped_value && !dropped)) return Dict();
    if (!all_integers(*removed) || (dropped && !all_integers(*dropped))) return Dict();

    Dict out = baseline.duplicate_deep();
    Dict entities = table_of(out, "entities");
    Dict chunk_table = table_of(out, "chunks");
    std::int64_t id = 0;
    for (const Value& v : *removed) {
        integer_of(v, id);
        entities.erase(Key::runtime(id_key(id)));
    }
    for (const auto& [key, record] : *updates)
        entities.insert_or_assign(key, record.duplicate_deep());
    if (dropped) {
        for (const Value& v : *dropped) {
            integer_of(v, id);
            chunk_table.erase(Key::runtime(id_key(id)));
        }
    }
    for (const auto& [key, record] : *chunks)
        chunk_table.insert_or_assign(key, record.duplicate_deep());
    sequence = number.as_int(0);
    return out;
}

}  // namespace vortana
