// One redraw of the colony map, shared by the two drawing files: the terrain, buildings and
// overlays (colony_map_draw.cpp) and the people, villages, deposits and aircraft
// (colony_map_figures.cpp). Lives for one call of colony_map::draw.
#pragma once

#include <string>
#include <string_view>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_atlas.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

// Colours shared by the drawing code. The placement and site tints have an alpha of about one
// half, so that what lies beneath still shows through, while the others are opaque.
struct MapColors {
    static constexpr Color SELECTION{0.65F, 0.91F, 1.0F, 1.0F};
    static constexpr Color FUEL_SHORT{1.0F, 0.13F, 0.09F, 1.0F};
    static constexpr Color RALLY_HALO{0.3F, 0.9F, 1.0F, 1.0F};
    static constexpr Color RALLY_PENNANT{0.2F, 0.85F, 1.0F, 1.0F};
    static constexpr Color FOG{0.018F, 0.022F, 0.032F, 1.0F};
    static constexpr Color PLACE_OK{0.8F, 1.0F, 0.88F, 0.52F};
    static constexpr Color PLACE_REFUSED{1.0F, 0.35F, 0.3F, 0.45F};
    static constexpr Color SITE_OK{0.2F, 1.0F, 0.6F, 0.5F};
    static constexpr Color SITE_BAD{1.0F, 0.15F, 0.12F, 0.5F};
    static constexpr Color ENEMY_AIRCRAFT{1.0F, 0.75F, 0.65F, 1.0F};
    static constexpr Color ENEMY_CENTRE{1.0F, 0.4F, 0.3F, 1.0F};
};

// Bundles what the drawing steps share, so they need not pass it along. The references own nothing
// and must stay valid for the whole redraw; art is a pointer and can therefore be null. The steps
// are const, yet they still draw, because constness does not reach through the painter reference.
// Only run may reassign members such as bounds.
struct MapRedraw {
    const colony_map& map;
    MapPainter& paint;
    const colony_model& m;
    const vortana::campaign& c;
    const colony_art* art;
    float s;
    Rect2f bounds;

    // Shared helpers.
    bool on_screen(Vec2 world) const;
    // By default the frame is drawn untinted, as white leaves its colours unchanged, and
    // unrotated.
    void sprite(const ArtFrame* frame, Point box, Point foot, Color tint = Color::white(),
                float rotation = 0.0F, Point pivot = {}) const;
    void diamond(Point center, float factor, Color color) const;
    // Callers that name no tint get the selection colour, so another meaning needs its own colour
    // passed in.
    void halo(Point center, float radius, Color tint = MapColors::SELECTION) const;
    void outlined(Point at, std::string text, float size, Color color, float outline = 3.0F) const;
    bool fuel_warning(const Dict& ship) const;
    void air_bar(Point foot, double hp, double max_hp) const;
    // An own tech centre with a research task running at it.
    bool researching(const Dict& b) const;
    // Returns a pointer, the form sprite takes, so a result can be passed straight on.
    const ArtFrame* frame_at(const std::vector<ArtFrame>& frames, int index) const;

    void run();

    // Terrain, buildings and overlays.
    void terrain() const;
    void lakes() const;
    void pad_surfaces() const;
    void depth_sorted() const;
    void building(const Dict& b) const;
    void drawn_building(const Dict& b, Point at) const;
    void parked_ships(const Dict& pad, Point at) const;
    void enemy_captions() const;
    void pending_orders() const;
    void placement_preview() const;
    void drag_box() const;
    void building_bars() const;
    void person_bars() const;
    void rally_flag() const;
    void help_lines() const;

    // People, villages, deposits and aircraft.
    void person(const Dict& p) const;
    void attacker(const Dict& a) const;
    void village(const Dict& v) const;
    void deposit(const Dict& d) const;
    void native_sortie() const;
    void online_departures() const;
    void own_missions() const;
    void enemy_air() const;
    void explosions() const;
    // Both tools take plain values instead of a person's record, so the caller has to read the
    // clock and id first; the repair tool also needs the face.
    void work_tool(Point at, double work_clock, std::int64_t id) const;
    void repair_tool(Point at, double work_clock, std::int64_t id, long long face) const;
};

}  // namespace vortana
