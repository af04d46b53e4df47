// Fog of war: which cells the colony has explored and sees now.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <vector>

#include "simulation/colony_model.hpp"

namespace vortana {

// Lists whatever sees for the colony, as a key, a cell and a radius. Villages and missions get
// shifted negative keys to keep them apart from buildings and people: village 3 becomes -103, ship
// 3 becomes -100003.
std::vector<colony_model::VisionSource> colony_model::collect_vision_sources() const {
    std::vector<VisionSource> out;
    for (const Value& v : natives.villages) {
        const Dict* village = v.dict_ptr();
        if (village && get_bool(*village, "discovered", false)) {
            out.push_back({-100 - get_int(*village, "id", 0), cell_of(*village), 3.0});
        }
    }
    for (const Value& v : buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !owned_by_player(*b)) continue;
        // An unfinished building sees 3 cells far. A habitat is the exception and has its full 10
        // from the start.
        double radius = 3.0;
        const std::string_view kind = get_string_view(*b, "kind", "");
        if (kind == "habitat") {
            radius = 10.0;
        } else if (get_float(*b, "progress", 0.0) >= 1.0) {
            radius = kind == "aa_tower" ? 12.0 : 6.0;
        }
        out.push_back({get_int(*b, "id", 0), cell_of(*b), radius});
    }
    for (const Value& v : people) {
        const Dict* p = v.dict_ptr();
        // People aboard a ship see nothing themselves; a mission adds its own source at the ship's
        // position below.
        if (!p || get_bool(*p, "aboard", false)) continue;
        const std::string_view role = get_string_view(*p, "role", "");
        const double radius = (role == "soldier" || role == "robot") ? 7.0 : 6.0;
        out.push_back({get_int(*p, "id", 0), round_to_cell(point_of(*p)), radius});
    }
    for (const Value& v : air.missions) {
        const Dict* m = v.dict_ptr();
        if (!m) continue;
        out.push_back({-100000 - get_int(*m, "ship", 0), round_to_cell(point_of(*m)), 8.0});
    }
    // The comparison is of sets: keys are unique, so sorting by key makes it order-free.
    std::stable_sort(out.begin(), out.end(),
                     [](const VisionSource& a, const VisionSource& b) { return a.key < b.key; });
    return out;
}

// Rebuilds the visible map only when a source has changed. Positions are rounded to cells
// beforehand, so walking within one cell costs no rebuild. The visible map starts from zero each
// time, while explored cells are only ever added.
void colony_model::update_vision() {
    std::vector<VisionSource> sources = collect_vision_sources();
    if (sources == vision_sources_) return;
    vision_sources_ = std::move(sources);
    std::memset(visible.data(), 0, visible.size());
    // Sources on one cell with one radius light one disc: each disc is lit once, a row at a
    // time, since its cells in a row are one run.
    struct Disc {
        Cell center;
        double radius;
    };
    std::vector<Disc> discs;
    discs.reserve(vision_sources_.size());
    for (const VisionSource& s : vision_sources_)
        discs.push_back({s.center, s.radius});
    // Sorting by all three fields puts equal discs side by side, which std::unique needs because
    // it compares neighbours only.
    const auto order = [](const Disc& a, const Disc& b) {
        return std::tie(a.center.y, a.center.x, a.radius) <
               std::tie(b.center.y, b.center.x, b.radius);
    };
    std::sort(discs.begin(), discs.end(), order);
    discs.erase(std::unique(discs.begin(), discs.end(),
                            [](const Disc& a, const Disc& b) {
                                return a.center == b.center && a.radius == b.radius;
                            }),
                discs.end());
    for (const Disc& s : discs) {
        const double r2 = s.radius * s.radius;
        // One cell more than the whole part of the radius, so the box surely holds the disc. It
        // also limits the row width below.
        const int reach = static_cast<int>(s.radius) + 1;
        const int x0 = std::max(0, s.center.x - reach),
                  x1 = std::min(MAP_SIZE - 1, s.center.x + reach);
        const int y0 = std::max(0, s.center.y - reach),
                  y1 = std::min(MAP_SIZE - 1, s.center.y + reach);
        for (int y = y0; y <= y1; ++y) {
            const double dy = y - s.center.y;
            // The widest step from the centre that is still inside the disc, at most reach:
            // guessed from the root, then settled by the test itself.
            const double room = r2 - dy * dy;
            // For radius 3 and a row 2 away, room is 5 and the root gives 2. Since 4 + 4 fits into
            // 9 and 9 + 4 does not, half stays 2. A row outside the disc gets -1 and is skipped.
            int half = room < 0.0 ? -1 : std::min(reach, static_cast<int>(std::sqrt(room)));
            while (half >= 0 && static_cast<double>(half) * half + dy * dy > r2)
                --half;
            while (half < reach && static_cast<double>(half + 1) * (half + 1) + dy * dy <= r2)
                ++half;
            if (half < 0) continue;
            // Clipping to the map can leave nothing of the run when the centre lies off the map,
            // hence the test before the length is computed.
            const int from = std::max(x0, s.center.x - half), to = std::min(x1, s.center.x + half);
            if (from > to) continue;
            const std::size_t first =
                static_cast<std::size_t>(y) * MAP_SIZE + static_cast<std::size_t>(from);
            const std::size_t n = static_cast<std::size_t>(to - from + 1);
            std::memset(visible.data() + first, 1, n);
            std::uint8_t* row = explored.data() + first;
            // Counted before the row is filled, so the revision grows by exactly the number of
            // newly explored cells and stays put when nothing new was seen.
            const std::ptrdiff_t fresh = std::count(row, row + n, std::uint8_t{0});
            if (fresh > 0) {
                std::memset(row, 1, n);
                exploration_revision += fresh;
            }
        }
    }
}

// The map test must come first, since a cell outside would index past the array or into another
// row.
bool colony_model::known(Cell cell) const {
    return occupancy_grid::on_map(cell) && explored[static_cast<std::size_t>(cell.y) * MAP_SIZE +
                                                    static_cast<std::size_t>(cell.x)] != 0;
}

bool colony_model::seen(Cell cell) const {
    return occupancy_grid::on_map(cell) && visible[static_cast<std::size_t>(cell.y) * MAP_SIZE +
                                                   static_cast<std::size_t>(cell.x)] != 0;
}

// Gives row-major indices in ascending order, each being y * MAP_SIZE + x.
std::vector<std::int64_t> colony_model::explored_cells() const {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < explored.size(); ++i) {
        if (explored[i]) out.push_back(static_cast<std::int64_t>(i));
    }
    return out;
}

}  // namespace vortana
