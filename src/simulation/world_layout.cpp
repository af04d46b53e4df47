// Start colony, seeded layouts, deposits, terrain and the occupancy grid of a colony model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "core/pcg32.hpp"
#include "core/translation.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Both masks are XORed into the world seed, so villages and outer deposits draw from other
// sequences than layout_center and generate_deposits, which use the plain seed. Changing one moves
// what it places in every seeded world.
constexpr std::int64_t LAYOUT_MASK = 84391;
constexpr std::int64_t OUTER_MASK = 52026;
// Redraws and pushes below are bounded so that no seed can hang the layout; real seeds
// settle in a handful of draws.
constexpr int MAX_VILLAGE_DRAWS = 1000;
constexpr int MAX_DEPOSIT_PUSHES = 2 * colony_model::MAP_SIZE;
constexpr int MAX_START_DRAWS = 1000;

// The generators pick a kind by index modulo 4, so reordering this list changes the deposits of
// existing seeds. The strings must also match the ones terrain compares.
constexpr std::string_view DEPOSIT_KINDS[] = {"iron_mine", "quarry", "gold_mine", "uranium_mine"};

Pcg32 seeded(std::int64_t seed) {
    return Pcg32(static_cast<std::uint64_t>(seed));
}

Dict deposit(std::string_view kind, Cell c) {
    return Dict{{"kind", kind}, {"x", c.x}, {"y", c.y}};
}

int clamp_to_map(int v) {
    return std::clamp(v, 0, colony_model::MAP_SIZE - 1);
}

}  // namespace

// A fresh generator on each call makes the answer depend on world_seed alone, so setup and
// create_layout get the same cell. Sector 5, for example, is column 2, row 1, which gives {104,
// 62}.
Cell colony_model::layout_center() const {
    Pcg32 rng = seeded(world_seed);
    const auto sector = static_cast<int>(rng.randi_range(0, 8));
    return {20 + 42 * (sector % 3), 20 + 42 * (sector / 3)};
}

void colony_model::setup(std::int64_t seed_value, std::int64_t match_seed) {
    world_seed = seed_value;
    if (world_seed == 0) {
        std::random_device device;
        const auto now = static_cast<std::int64_t>(std::floor(clock().unix_time()));
        world_seed = now ^ static_cast<std::int64_t>(device());
    }
    // world_seed must be final by here: the villages, the deposits and the layout centre are all
    // derived from it.
    natives.setup(world_seed);
    generate_deposits(world_seed);

    add_building("habitat", {8, 8});
    add_building("launch_pad", {10, 13});
    // The integer division starts a new row after each full one: villager 4 stands at {7, 7}, and
    // worker 7 below at {8, 10}.
    for (int i = 0; i < 6; ++i)
        add_person("villager", {6.0 + i % 3, 6.0 + i / 3});
    for (int i = 0; i < 10; ++i)
        add_person("worker", {6.0 + i % 5, 9.0 + i / 5});
    add_person("elite", {9, 7});
    add_person("pilot", {10, 12});
    for (int i = 0; i < 3; ++i)
        add_person("soldier", {6.0 + i, 12});

    // A given seed without a match seed keeps the start near {8, 8} and the deposits made above.
    // Otherwise create_layout replaces those deposits, and the start is moved to the layout
    // centre.
    if (match_seed != 0 || seed_value == 0) {
        layout_seed = match_seed != 0 ? match_seed : world_seed;
        create_layout(world_seed);
        const Cell center = layout_center();
        // The habitat was placed at {8, 8}, so this offset puts it exactly on the centre and keeps
        // the rest of the start in formation. With centre {104, 62} the shift is 96 and 54, and
        // the launch pad goes from {10, 13} to {106, 67}.
        const double dx = center.x - 8, dy = center.y - 8;
        for (Value& v : buildings) {
            Dict& b = *v.dict_ptr();
            b.set("x", get_int(b, "x", 0) + static_cast<std::int64_t>(dx));
            b.set("y", get_int(b, "y", 0) + static_cast<std::int64_t>(dy));
        }
        for (Value& v : people) {
            Dict& p = *v.dict_ptr();
            p.set("x", get_float(p, "x", 0.0) + dx);
            p.set("y", get_float(p, "y", 0.0) + dy);
        }
        const Vec2 home = home_position();
        Dict* nearest = nullptr;
        double best = 0.0;
        for (Value& v : natives.villages) {
            Dict* village = v.dict_ptr();
            if (!village) continue;
            const double d = distance(point_of(*village), home);
            if (!nearest || d < best) {
                nearest = village;
                best = d;
            }
        }
        // create_layout has just cleared this flag on every village, so this has to follow it. On
        // equal distances the earlier village in the list wins.
        if (nearest) nearest->set("discovered", true);
        // Buildings and villages have their final cells only now, and the grids block cells by
        // position.
        rebuild_paths();
    }
    update_vision();
    note =
        tr("2011 • Kızıl gezegene hoş geldiniz. İlk adım: boş bir köşeye Su Üretim Tesisi kurun.");
}

void colony_model::create_layout(std::int64_t seed_value) {
    // Must come before layout_center below, which reads world_seed and not the argument.
    world_seed = seed_value;
    Pcg32 rng = seeded(seed_value ^ LAYOUT_MASK);
    const Vec2 base = to_point(layout_center());
    natives.setup(seed_value);

    // Far off the map, so the spacing test passes until village 1 has been placed. Village 2 is
    // kept 18 cells from it only if village 1 comes earlier in the list.
    Vec2 first_village{-1000.0, -1000.0};
    for (Value& v : natives.villages) {
        Dict* village = v.dict_ptr();
        if (!village) continue;
        const bool second = get_int(*village, "id", 0) == 2;
        Vec2 p;
        // The number of redraws decides where the shared sequence stands afterwards, so changing a
        // distance here also moves later villages and the deposit rings. If every draw fails, the
        // last one is kept.
        for (int draw = 0; draw < MAX_VILLAGE_DRAWS; ++draw) {
            p.x = static_cast<double>(rng.randi_range(5, 121));
            p.y = static_cast<double>(rng.randi_range(5, 121));
            const bool too_close = distance(p, base) < 15.0 || distance(p, {10.0, 13.0}) < 8.0 ||
                                   (second && distance(p, first_village) < 18.0);
            if (!too_close) break;
        }
        village->set("x", static_cast<std::int64_t>(p.x));
        village->set("y", static_cast<std::int64_t>(p.y));
        village->set("discovered", false);
        if (get_int(*village, "id", 0) == 1) first_village = p;
    }

    deposits = Array{};
    for (int sy = 0; sy <= 2; ++sy) {
        for (int sx = 0; sx <= 2; ++sx) {
            const Vec2 middle{20.0 + 42.0 * sx, 20.0 + 42.0 * sy};
            // One random turn per sector rotates the whole ring of eight. Points i and i + 4 share
            // a kind and lie on opposite sides, so each sector gets two of each kind.
            const double rotation = rng.randf_range(0.0, 2.0 * std::numbers::pi);
            for (int i = 0; i < 8; ++i) {
                const double angle = rotation + 2.0 * std::numbers::pi * i / 8.0;
                const double radius = i % 2 == 0 ? 8.0 : 9.0;
                Cell spot{round_cell(middle.x + std::cos(angle) * radius),
                          round_cell(middle.y + std::sin(angle) * radius)};
                // An outward step of about two cells. At 45 degrees each component is 1.41 and
                // rounds to 1; the larger component is never below 1.41, so the step cannot be
                // zero.
                const int step_x = round_cell(std::cos(angle) * 2.0);
                const int step_y = round_cell(std::sin(angle) * 2.0);
                // Moves the spot outward until no village is within 5 cells. At one edge the clamp
                // stops only that axis, so the spot can still slide along the border.
                for (int push = 0; push < MAX_DEPOSIT_PUSHES; ++push) {
                    bool crowded = false;
                    for (const Value& v : natives.villages) {
                        const Dict* village = v.dict_ptr();
                        if (village && distance(point_of(*village), to_point(spot)) < 5.0) {
                            crowded = true;
                        }
                    }
                    if (!crowded) break;
                    const Cell moved{clamp_to_map(spot.x + step_x), clamp_to_map(spot.y + step_y)};
                    if (moved == spot) break;  // pinned against the edge of the map
                    spot = moved;
                }
                spot = {clamp_to_map(spot.x), clamp_to_map(spot.y)};
                deposits.push_back(deposit(DEPOSIT_KINDS[i % 4], spot));
            }
        }
    }
}

// Lays up to eight deposits, two of each kind, around the unshifted start, then one per outer
// block. The candidates leave room around the habitat, the launch pad and {2, 2}.
void colony_model::generate_deposits(std::int64_t seed_value) {
    deposits = Array{};
    Pcg32 rng = seeded(seed_value);
    std::vector<Cell> candidates;
    for (int x = 1; x <= 16; ++x) {
        for (int y = 1; y <= 14; ++y) {
            const Vec2 p{static_cast<double>(x), static_cast<double>(y)};
            if (distance(p, {8, 8}) > 4.8 && distance(p, {10, 13}) > 3.0 &&
                distance(p, {2, 2}) > 3.8) {
                candidates.push_back({x, y});
            }
        }
    }
    std::vector<Cell> placed;
    for (int k = 0; k < 8 && !candidates.empty(); ++k) {
        const std::string_view kind = DEPOSIT_KINDS[k % 4];
        // Rejected cells stay in the candidate list and may be drawn again. If no draw fits, this
        // deposit is left out and the next kind is tried.
        for (int draw = 0; draw < MAX_START_DRAWS; ++draw) {
            const auto index = static_cast<std::size_t>(
                rng.randi_range(0, static_cast<std::int64_t>(candidates.size()) - 1));
            const Cell c = candidates[index];
            const bool spaced = std::all_of(placed.begin(), placed.end(), [&](Cell o) {
                // A diagonal offset of (2, 2) is 2.83 and passes, while (2, 1) is 2.24 and fails.
                // A cell already used has distance 0, so it is never taken twice.
                return distance(to_point(o), to_point(c)) >= 2.8;
            });
            if (spaced) {
                placed.push_back(c);
                deposits.push_back(deposit(kind, c));
                break;
            }
        }
    }
    generate_outer_deposits();
}

void colony_model::generate_outer_deposits() {
    Pcg32 rng = seeded(world_seed ^ OUTER_MASK);
    for (int cy = 0; cy <= 7; ++cy) {
        for (int cx = 0; cx <= 7; ++cx) {
            // The first block belongs to the start deposits. Elsewhere the offsets 3 to 12 leave
            // at least 7 cells between the columns or rows of neighbouring blocks.
            if (cx == 0 && cy == 0) continue;
            const int x = 16 * cx + static_cast<int>(rng.randi_range(3, 12));
            const int y = 16 * cy + static_cast<int>(rng.randi_range(3, 12));
            if (!deposit_at({x, y}).empty()) continue;
            deposits.push_back(deposit(DEPOSIT_KINDS[(cx + 3 * cy) % 4], {x, y}));
        }
    }
}

// Returns the first match, or an empty map. A missing coordinate reads as INT64_MIN, which no cell
// can equal.
Dict colony_model::deposit_at(Cell cell) const {
    for (const Value& v : deposits) {
        const Dict* d = v.dict_ptr();
        if (d && get_int(*d, "x", INT64_MIN) == cell.x && get_int(*d, "y", INT64_MIN) == cell.y) {
            return *d;
        }
    }
    return Dict{};
}

// The order of the tests decides: a deposit under a lake reports water, and an unknown deposit
// kind reports desert.
std::string colony_model::terrain(Cell cell) const {
    if (!occupancy_grid::on_map(cell)) return "outside";
    if (is_water(to_point(cell))) return "water";
    const Dict d = deposit_at(cell);
    if (!d.empty()) {
        const std::string_view kind = get_string_view(d, "kind", "");
        if (kind == "iron_mine") return "iron";
        if (kind == "quarry") return "stone";
        if (kind == "gold_mine") return "gold";
        if (kind == "uranium_mine") return "uranium";
    }
    return "desert";
}

std::vector<Cell> colony_model::footprint(Cell c) {
    return {c, {c.x + 1, c.y}, {c.x - 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}};
}

void colony_model::rebuild_paths(bool keep_valid_routes) {
    keep_valid_routes = keep_valid_routes || placement_trial_;
    // With a delegate, the obstacles come from its world: it rebuilds, this model takes over its
    // nav and walking, and only the routes are refreshed here. The comparison with this prevents
    // endless recursion.
    if (navigation_delegate && navigation_delegate.get() != this) {
        navigation_delegate->rebuild_paths(keep_valid_routes);
        nav = navigation_delegate->nav;
        walking = navigation_delegate->walking;
        refresh_routes(keep_valid_routes);
        return;
    }
    nav->clear();
    for (const Value& v : lake_shapes) {
        const Dict* lake = v.dict_ptr();
        if (!lake) continue;
        const std::vector<Vec2> poly = walking_paths::polygon_of(lake->get("polygon"));
        if (poly.empty()) continue;
        double min_x = poly[0].x, max_x = poly[0].x, min_y = poly[0].y, max_y = poly[0].y;
        for (const Vec2& p : poly) {
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
        // Only the lake's bounding box, cut to the map, is scanned. A lake from x 3.2 to 7.9
        // checks columns 3 to 8.
        const int x0 = std::max(0, round_cell(std::floor(min_x)));
        const int x1 = std::min(MAP_SIZE - 1, round_cell(std::ceil(max_x)));
        const int y0 = std::max(0, round_cell(std::floor(min_y)));
        const int y1 = std::min(MAP_SIZE - 1, round_cell(std::ceil(max_y)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (walking_paths::inside_polygon(to_point({x, y}), poly))
                    nav->set_blocked({x, y}, true);
            }
        }
    }
    for (const Value& v : buildings) {
        if (const Dict* b = v.dict_ptr()) {
            for (Cell c : footprint(cell_of(*b)))
                nav->set_blocked(c, true);
        }
    }
    for (const Value& v : natives.villages) {
        const Dict* village = v.dict_ptr();
        if (!village) continue;
        const Cell a = cell_of(*village);
        for (Cell c : footprint(a))
            nav->set_blocked(c, true);
        // A village blocks two cells more than a building: at {50, 60} these are {48, 59} and {52,
        // 59}.
        nav->set_blocked({a.x - 2, a.y - 1}, true);
        nav->set_blocked({a.x + 2, a.y - 1}, true);
    }
    walking->rebuild(buildings, lake_shapes, natives.villages);
    // Comes last, once both the cell grid and the walking lattice hold the new obstacles.
    refresh_routes(keep_valid_routes);
}

}  // namespace vortana
