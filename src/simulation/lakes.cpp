// Lakes that completed water plants make, the greening around them, and people moved out of
// new water.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

// Half-widths of a lake along x and y, before the outline is made wavy.
constexpr double LAKE_A = 1.65;
constexpr double LAKE_B = 1.35;
constexpr int LAKE_POINTS = 64;

// Lake centres relative to the plant, tried in this order: the four straight sides, then the
// diagonals. Even the nearest leaves the plant's own point outside the outline.
constexpr Vec2 LAKE_OFFSETS[] = {{2.7, 0.0}, {0.0, 2.7},   {-2.7, 0.0}, {0.0, -2.7},
                                 {2.4, 1.7}, {-2.4, -1.7}, {2.4, -1.7}, {-2.4, 1.7}};

bool inside_ellipse(Vec2 p, Vec2 c, double a, double b) {
    const double u = (p.x - c.x) / a, v = (p.y - c.y) / b;
    return u * u + v * v < 1.0;
}

bool is_complete_water_plant(const Dict& b) {
    return get_string_view(b, "kind", "") == "water_plant" && get_float(b, "progress", 0.0) >= 1.0;
}

// A stored radius wins over the one derived from age. Without it, age 48 gives 3.5, and growth
// stops at 6.5 from age 120 on.
double green_radius_of(const Dict& plant, double age) {
    return get_float(plant, "green_radius", 1.5 + std::min(5.0, age / 24.0));
}

}  // namespace

// Returns the first candidate centre that is clear of the map edge, other buildings, their lakes,
// deposits and villages, or nullopt when all fail. For cell (1, 1) the four straight offsets cross
// the edge, so the first that can fit is (3.4, 2.7).
std::optional<Vec2> colony_model::lake_plan(Cell cell) const {
    const double limit = MAP_SIZE - 0.75;
    for (const Vec2 offset : LAKE_OFFSETS) {
        const Vec2 c = to_point(cell) + offset;
        if (c.x - LAKE_A < 0.25 || c.y - LAKE_B < 0.25 || c.x + LAKE_A > limit ||
            c.y + LAKE_B > limit) {
            continue;
        }
        bool blocked = false;
        for (const Value& v : buildings) {
            const Dict* b = v.dict_ptr();
            if (!b) continue;
            const Cell anchor = cell_of(*b);
            if (anchor == cell) continue;
            // The outline reaches at most 1.095 times its half-width, about 1.81 from the centre,
            // so two lakes 4.3 apart cannot touch.
            if (inside_ellipse(to_point(anchor), c, LAKE_A + 0.65, LAKE_B + 0.65) ||
                (has(*b, "lake_x") &&
                 distance({get_float(*b, "lake_x", 0.0), get_float(*b, "lake_y", 0.0)}, c) < 4.3)) {
                blocked = true;
                break;
            }
        }
        // Testing blocked in the loop condition keeps an earlier refusal from being overwritten
        // and stops at the first obstacle.
        for (std::size_t i = 0; !blocked && i < deposits.size(); ++i) {
            const Dict* d = deposits[i].dict_ptr();
            blocked = d && inside_ellipse(point_of(*d), c, LAKE_A + 0.4, LAKE_B + 0.4);
        }
        for (std::size_t i = 0; !blocked && i < natives.villages.size(); ++i) {
            const Dict* village = natives.villages[i].dict_ptr();
            blocked = village && distance(point_of(*village), c) < 5.0;
        }
        if (!blocked) return c;
    }
    return std::nullopt;
}

Array colony_model::lake_polygon(const Dict& plant) {
    const double cx = get_float(plant, "lake_x", 0.0), cy = get_float(plant, "lake_y", 0.0);
    const auto id = static_cast<double>(get_int(plant, "id", 0));
    Array points;
    points.reserve(LAKE_POINTS);
    for (int i = 0; i < LAKE_POINTS; ++i) {
        const double angle = i * 2.0 * std::numbers::pi / LAKE_POINTS;
        // The radius varies between 0.905 and 1.095 of the plain ellipse. The id shifts the larger
        // wave, so lakes differ from each other, yet the same plant gets the same outline at each
        // rebuild.
        const double factor =
            1.0 + 0.07 * std::sin(5.0 * angle + id) + 0.025 * std::sin(9.0 * angle);
        points.push_back(
            pair(cx + std::cos(angle) * LAKE_A * factor, cy + std::sin(angle) * LAKE_B * factor));
    }
    return points;
}

// Recomputes the outlines from the plants. A lake's centre is stored on its plant once chosen, so
// later rebuilds leave it in place; a plant with no room gets no outline and is tried again at the
// next call.
void colony_model::rebuild_lakes() {
    lake_shapes = Array{};
    for (Value& v : buildings) {
        Dict* b = v.dict_ptr();
        if (!b || !is_complete_water_plant(*b)) continue;
        if (!has(*b, "lake_x")) {
            const std::optional<Vec2> plan = lake_plan(cell_of(*b));
            if (!plan) continue;
            // Stored before the next plant is planned, so that lake_plan sees this lake and keeps
            // the next one away from it.
            b->set("lake_x", plan->x);
            b->set("lake_y", plan->y);
            b->set("lake_age", 0.0);
        }
        lake_shapes.push_back(
            Dict{{"building", get_int(*b, "id", -1)}, {"polygon", lake_polygon(*b)}});
    }
}

bool colony_model::is_water(Vec2 point) const {
    for (const Value& v : lake_shapes) {
        const Dict* lake = v.dict_ptr();
        if (lake &&
            walking_paths::inside_polygon(point, walking_paths::polygon_of(lake->get("polygon")))) {
            return true;
        }
    }
    return false;
}

// True for a dry cell with water on one of its four sides; diagonal neighbours don't count, and a
// cell in the water is not shore.
bool colony_model::near_water(Cell cell) const {
    if (is_water(to_point(cell))) return false;
    for (Cell n : {Cell{cell.x + 1, cell.y}, Cell{cell.x - 1, cell.y}, Cell{cell.x, cell.y + 1},
                   Cell{cell.x, cell.y - 1}}) {
        if (is_water(to_point(n))) return true;
    }
    return false;
}

double colony_model::fertility_at(Vec2 point) const {
    double best = 0.0;
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_complete_water_plant(*b) || !has(*b, "lake_x")) continue;
        const double age = get_float(*b, "lake_age", 0.0);
        const double radius = green_radius_of(*b, age);
        const double d =
            distance(point, {get_float(*b, "lake_x", 0.0), get_float(*b, "lake_y", 0.0)});
        // Fades over the outer 1.5 of the radius and ramps up until age 45. At age 36 with radius
        // 3.0, a point 2.25 away gets 0.5 * 0.8 = 0.4. Where lakes overlap the best value counts,
        // not the sum.
        const double f = std::clamp((radius - d) / 1.5, 0.0, 1.0) * std::min(1.0, age / 45.0);
        best = std::max(best, f);
    }
    return best;
}

double colony_model::green_radius(const Dict& plant) {
    return green_radius_of(plant, get_float(plant, "lake_age", 0.0));
}

void colony_model::green_step(Dict& plant, double dt) {
    if (!is_complete_water_plant(plant) || !owned_by_player(plant)) return;
    const double age = get_float(plant, "lake_age", 0.0);
    const double level =
        static_cast<double>(std::max<std::int64_t>(0, get_int(plant, "level", 1) - 1));
    // The radius grows by 1 per 24 units of dt up to a cap of 6.5 at level 1 and 3 more per
    // further level, so an upgrade lets a full-grown plant spread again. It is worked out before
    // the age advances, since a plant without a stored radius starts from its age.
    plant.set("green_radius", std::min(6.5 + 3.0 * level, green_radius_of(plant, age) + dt / 24.0));
    plant.set("lake_age", age + dt);
}

// Reads lake_shapes through is_water and blocked cells through nav, so building_step calls it
// after rebuild_lakes and rebuild_paths.
void colony_model::evacuate_water_tiles() {
    for (Value& v : people) {
        Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false) || !is_water(point_of(*p))) continue;
        const Cell at = round_to_cell(point_of(*p));
        bool moved = false;
        for (int r = 1; r <= 4 && !moved; ++r) {
            for (int dx = -r; dx <= r && !moved; ++dx) {
                for (int dy = -r; dy <= r && !moved; ++dy) {
                    // Visits just the rim of the square at distance r, as the inside was tried in
                    // smaller rounds; the person thus lands on the nearest ring with a free cell.
                    // If none is free within 4, they stay put.
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    const Cell c{at.x + dx, at.y + dy};
                    if (!occupancy_grid::on_map(c) || nav->blocked(c)) continue;
                    p->set("x", static_cast<double>(c.x));
                    p->set("y", static_cast<double>(c.y));
                    // The old path started from the place they have just left.
                    p->set("path", Array{});
                    moved = true;
                }
            }
        }
    }
    // Runs after all moves are done, and also covers people who stood on dry land; those whose
    // target is no longer a building keep what they had.
    for (Value& v : people) {
        Dict* p = v.dict_ptr();
        if (!p || get_bool(*p, "aboard", false)) continue;
        const Dict target = get_building(get_int(*p, "target", -1));
        if (!target.empty()) assign_silent(get_int(*p, "id", -1), get_int(target, "id", -1));
    }
}

}  // namespace vortana
