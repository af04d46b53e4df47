// The colony's building sheet: twelve structures on one kind of hexagonal pad, drawn at one scale
// so that every frame is as wide as its pad and the map fits them all alike.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "art/sheet.hpp"
#include "art/structure_parts.hpp"

namespace art {

namespace {

using namespace parts;

// Builds twelve small 3D scenes, renders each one to an image and packs the images into a
// four-by-three sheet. make_buildings_sheet, the one function outside the unnamed namespace, runs
// a table of builder functions; each builder starts an empty Mesh, lays the common pad, stands its
// solids on it and returns the mesh by value. The builders share only constants and small helpers
// for doors, rails, carts and animals, so the order in which they run does not matter. Rendered
// frames are checked for height and centring before they go into the sheet, and one that fails
// ends the whole build with an exception.
constexpr int CELL_W = 256;
constexpr int CELL_H = 264;
// One cell of the map is this many pixels along the screen's axes: the 1.6-cell pad spans
// about 236 of the cell's 256 pixels.
constexpr double PPU = 104.0;
constexpr double OUTLINE = 1.4;

// The front of the pad, nearest the viewer, is where x + y is large, and the left and right tips
// lie where x and y have opposite signs. That is why the builders put tall parts at negative x and
// y and low ones in front, where they do not hide the rest.
constexpr double PAD_HALF = 0.8;
constexpr double PAD_CHAMFER = 0.75;
// Height of the pad's surface, on which everything stands. Many heights in the builders are plain
// numbers worked out from 0.07, such as the upper cask at 0.26 in uranium_mine, so a change here
// moves only the parts written in terms of PAD_TOP and leaves the others sunk or floating.
constexpr double PAD_TOP = 0.07;

const Rgb HULL = hex(0xE4E0D6);
const Rgb STEEL = hex(0x8E949A);
const Rgb DARK = hex(0x3B4047);
// The glow colours are passed with a second Paint argument of 1.0 where a surface is to look lit,
// as in the doorways, and straight to the window and lamp helpers.
const Rgb WARM_GLOW{1.0, 0.84, 0.5};
const Rgb CYAN_GLOW{0.45, 0.95, 1.0};
const Rgb GREEN_GLOW{0.55, 1.0, 0.35};

// Each builder calls this first. The pattern helpers take the mesh and return a number that Paint
// then carries, so a pattern has to be added before the solids that use it; the same order holds
// in the builders.
void pad(Mesh& m) {
    const int top = add_panels(m, 0.4, 0.78, 11);
    const int rim = add_grain(m, 0.2, 0.12, 12);
    add_plate(m, PAD_HALF, PAD_CHAMFER, PAD_TOP, Paint(hex(0x9C9184), 0.0, 0.0, top),
              Paint(hex(0x5F564E), 0.0, 0.0, rim));
    // Corner marker lights on the pad's left and right tips.
    add_lamp(m, {0.72, -0.72, PAD_TOP + 0.03}, 0.03, {1.0, 0.75, 0.3});
    add_lamp(m, {-0.72, 0.72, PAD_TOP + 0.03}, 0.03, {1.0, 0.75, 0.3});
}

// A lit doorway on the +y side of a wall.
void door_y(Mesh& m, double y, double x, double w, double h, Rgb glow) {
    // The wall's own coordinate comes first in the arguments, then the centre along the wall. The
    // dark frame is 0.025 wider than the opening on each side and 0.03 higher, and it starts 0.01
    // inside the wall so that no gap shows behind it. For house(), y = 0.28, x = 0.12, w = 0.12
    // and h = 0.2 give an opening from x 0.06 to 0.18 and z 0.07 to 0.27.
    m.add_box({x - w / 2 - 0.025, y - 0.01, PAD_TOP},
              {x + w / 2 + 0.025, y + 0.02, PAD_TOP + h + 0.03}, Paint(DARK));
    // The glowing pane lies at y + 0.026, just in front of the frame's face at y + 0.02. On the
    // same plane the two surfaces would compete for the same pixels, and further back the frame
    // would cover the pane.
    m.add_quad({x - w / 2, y + 0.026, PAD_TOP}, {x + w / 2, y + 0.026, PAD_TOP},
               {x + w / 2, y + 0.026, PAD_TOP + h}, {x - w / 2, y + 0.026, PAD_TOP + h},
               Paint(glow, 1.0));
}

// The same doorway for a wall facing +x. Here x is the wall's coordinate and y the centre along
// it, so the first two numbers swap their meaning compared with door_y. Both doors stand on
// PAD_TOP, whatever the height at which the wall itself begins.
void door_x(Mesh& m, double x, double y, double w, double h, Rgb glow) {
    m.add_box({x - 0.01, y - w / 2 - 0.025, PAD_TOP},
              {x + 0.02, y + w / 2 + 0.025, PAD_TOP + h + 0.03}, Paint(DARK));
    m.add_quad({x + 0.026, y - w / 2, PAD_TOP}, {x + 0.026, y + w / 2, PAD_TOP},
               {x + 0.026, y + w / 2, PAD_TOP + h}, {x + 0.026, y - w / 2, PAD_TOP + h},
               Paint(glow, 1.0));
}

// A small horned animal standing on the ground, facing the given yaw.
void animal(Mesh& m, Vec3 at, double yaw, Rgb coat, Rgb patch) {
    // Modelled at the origin in a mesh of its own, with the hooves at z = 0 and the head toward
    // +x, so that one rotation and one move can place the whole animal.
    Mesh a;
    const Paint body(coat), dark(hex(0x3A2A22));
    a.add_capsule({-0.07, 0, 0.11}, {0.06, 0, 0.115}, 0.05, body, 8);
    a.add_sphere({-0.02, 0.03, 0.13}, {0.035, 0.025, 0.03}, Paint(patch), 4, 8);
    for (double lx : {-0.07, 0.055}) {
        for (double ly : {-0.028, 0.028})
            a.add_tube({lx, ly, 0.1}, {lx, ly, 0.0}, 0.014, 0.012, dark, 5);
    }
    a.add_capsule({0.09, 0, 0.15}, {0.13, 0, 0.17}, 0.032, body, 8);
    a.add_tube({0.11, 0.02, 0.19}, {0.09, 0.035, 0.23}, 0.008, 0.004, Paint(hex(0xD8CBB0)), 4);
    a.add_tube({0.11, -0.02, 0.19}, {0.09, -0.035, 0.23}, 0.008, 0.004, Paint(hex(0xD8CBB0)), 4);
    // The rightmost transform acts first: the animal turns about its own origin and is then
    // carried to its place. The other way round, the yaw would swing it around the centre of the
    // pad. The yaw is in radians.
    m.append(a, Transform::translate(at) * Transform::rotate_z(yaw));
}

// A mine cart on a short rail, optionally heaped with ore.
void ore_cart(Mesh& m, Vec3 at, Rgb body, Rgb ore, double ore_glow, std::uint32_t seed) {
    // All parts are offset from `at`, which is the point on the ground below the middle of the
    // cart. The wheels have radius 0.035 and their centres are 0.035 above it, so they just touch
    // that level.
    const Paint metal(body, 0.0, 0.3);
    m.add_box({at.x - 0.11, at.y - 0.07, at.z + 0.04}, {at.x + 0.11, at.y + 0.07, at.z + 0.14},
              metal);
    m.add_box({at.x - 0.12, at.y - 0.08, at.z + 0.13}, {at.x + 0.12, at.y + 0.08, at.z + 0.15},
              Paint(DARK));
    for (double wx : {-0.07, 0.07}) {
        for (double wy : {-0.075, 0.075}) {
            m.add_tube({at.x + wx, at.y + wy - 0.01, at.z + 0.035},
                       {at.x + wx, at.y + wy + 0.01, at.z + 0.035}, 0.035, 0.035, Paint(DARK), 8);
        }
    }
    // Four overlapping rocks go in on every call, at x offsets -0.06, -0.02, 0.02 and 0.06 and on
    // alternating sides of the middle, which makes a heap rather than a row. They use the seeds
    // from `seed` to `seed + 3`, so carts with different seeds get differently shaped loads.
    for (int i = 0; i < 4; ++i) {
        const double ox = -0.06 + 0.04 * i, oy = (i % 2 ? 0.025 : -0.02);
        add_rock(m, {at.x + ox, at.y + oy, at.z + 0.16}, {0.05, 0.045, 0.04}, seed + i,
                 Paint(ore, ore_glow, 0.35));
    }
}

// Lays two rails 0.15 apart and the ties under them, from a to b. The two points must differ in x
// or y, because the sideways direction is the track's horizontal direction turned by a quarter.
void rails(Mesh& m, Vec3 a, Vec3 b) {
    const Vec3 d = normalized(b - a);
    const Vec3 side{-d.y, d.x, 0};
    for (double s : {-0.075, 0.075})
        add_beam(m, a + side * s, b + side * s, 0.01, Paint(STEEL), 4);
    // The count is cut to a whole number, so ties are at least 0.08 apart and both ends get one.
    // The iron mine's track is 1.0 long: 12.5 becomes 12, giving 13 ties about 0.083 apart. For a
    // track shorter than 0.08 the count is 0, and the max below keeps the division defined and
    // leaves a single tie at a.
    const int ties = static_cast<int>(length(b - a) / 0.08);
    for (int i = 0; i <= ties; ++i) {
        const Vec3 c = lerp(a, b, static_cast<double>(i) / std::max(1, ties));
        // The box is aligned with the axes and takes its long side from the sideways direction. A
        // track along y has side (-1, 0, 0), so its ties measure 0.23 by 0.03. A diagonal track
        // would get square blocks of about 0.17, so tracks should run along x or y.
        m.add_box_centered(c + Vec3{0, 0, -0.006},
                           {std::abs(side.x) * 0.2 + 0.03, std::abs(side.y) * 0.2 + 0.03, 0.012},
                           Paint(hex(0x5A4A3C)));
    }
}

// ---- the twelve kinds -------------------------------------------------------------------------

Mesh habitat() {
    Mesh m;
    pad(m);
    const int panels = add_panels(m, 0.16, 0.82, 21);
    const Paint hull(HULL, 0.0, 0.15, panels);
    const Paint orange(hex(0xE07A30), 0.0, 0.2);
    // Airlock pods radiating from the hub, the ones the camera sees carry lit hatches.
    for (double deg : {-25.0, 105.0, 200.0, 300.0}) {
        const double a = deg * PI / 180.0;
        const Vec3 dir{std::cos(a), std::sin(a), 0};
        // Each pod starts at radius 0.4, inside the hub drum of radius 0.56, so that the joint is
        // hidden and only the outer end sticks out. The orange collar is 0.128 in radius against
        // the pod's 0.12, since an equal radius would leave it lost in the pod's surface.
        add_lying_tank(m, dir * 0.4 + Vec3{0, 0, 0.2}, dir * 0.62 + Vec3{0, 0, 0.2}, 0.12, hull);
        m.add_tube(dir * 0.5 + Vec3{0, 0, 0.2}, dir * 0.52 + Vec3{0, 0, 0.2}, 0.128, 0.128, orange,
                   16);
        add_lamp(m, dir * 0.7 + Vec3{0, 0, 0.22}, 0.035, WARM_GLOW);
    }
    // Hub drum with its band of windows.
    m.add_cylinder({0, 0, PAD_TOP}, 0.56, 0.56, 0.34, hull, 32);
    add_cylinder_windows(m, {0, 0, 0}, 0.56, 0.2, 0.075, 0.09, 9, -35, 125, WARM_GLOW);
    // The parts of the hub overlap in height so that no seam can open: the drum ends at 0.41, this
    // band runs from 0.38 to 0.43, the dome sits at 0.43 and reaches 0.93, and the cupola begins
    // at 0.86 inside the dome.
    m.add_cylinder({0, 0, 0.38}, 0.575, 0.575, 0.05, orange, 32);
    // The great dome.
    const int ribs = add_dome_ribs(m, {0, 0, 0.43}, 14, 4, hex(0xE9EEF0));
    m.add_sphere({0, 0, 0.43}, {0.54, 0.54, 0.5}, Paint(hex(0x7FA9C4), 0.15, 0.5, ribs), 10, 32,
                 0.0, 1.0);
    // Command cupola, antenna and beacon.
    m.add_cylinder({0, 0, 0.86}, 0.2, 0.17, 0.16, hull, 20);
    add_cylinder_windows(m, {0, 0, 0}, 0.19, 0.9, 0.05, 0.06, 6, -40, 130, CYAN_GLOW);
    m.add_sphere({0, 0, 1.02}, {0.17, 0.17, 0.08}, Paint(hex(0xC9CED3)), 4, 16, 0.0, 1.0);
    add_beam(m, {0, 0, 1.05}, {0, 0, 2.05}, 0.02, Paint(STEEL));
    for (double z : {1.35, 1.6, 1.82}) {
        // The crossbars shrink as they go up, with half-widths of 0.16, 0.11 and 0.066. They run
        // from (-w, w) to (w, -w), the line joining the pad's left and right tips, so they are
        // seen at full length.
        const double w = 0.16 - (z - 1.35) * 0.2;
        add_beam(m, {-w, w, z}, {w, -w, z}, 0.011, Paint(STEEL), 4);
    }
    add_lamp(m, {0, 0, 2.1}, 0.06, {1.0, 0.3, 0.2});
    // A small relay dish on the cupola.
    Mesh dish;
    dish.add_sphere({0, 0, 0}, {0.12, 0.12, 0.05}, Paint(hex(0xF2F2EE), 0.0, 0.3), 4, 16, -1.0,
                    -0.2);
    dish.add_tube({0, 0, -0.04}, {0, 0, 0.06}, 0.008, 0.008, Paint(DARK), 4);
    m.append(dish, Transform::translate({0.12, 0.18, 1.22}) * Transform::rotate_y(-2.3));
    add_beam(m, {0.05, 0.08, 1.05}, {0.1, 0.16, 1.2}, 0.012, Paint(STEEL), 4);
    return m;
}

Mesh house() {
    Mesh m;
    pad(m);
    const int panels = add_panels(m, 0.14, 0.85, 31);
    const Paint cream(hex(0xE6D8B8), 0.0, 0.1, panels);
    const Paint teal(hex(0x2E8C86), 0.0, 0.25);
    const Paint roof(hex(0x8F5A3C), 0.0, 0.1, add_panels(m, 0.1, 0.8, 32));
    // Lower deck.
    m.add_box({-0.55, -0.5, PAD_TOP}, {0.3, 0.28, 0.5}, cream);
    // Trim bands like this one reach 0.02 past the walls and start a little below their top, here
    // at 0.48 against 0.5. This covers the wall's upper edge and avoids two faces on one plane.
    m.add_box({-0.57, -0.52, 0.48}, {0.32, 0.3, 0.53}, teal);
    add_windows_y(m, 0.28, -0.5, 0.25, 0.22, 0.11, 0.13, 4, WARM_GLOW);
    add_windows_x(m, 0.3, -0.45, 0.15, 0.22, 0.11, 0.13, 3, WARM_GLOW);
    door_y(m, 0.28, 0.12, 0.12, 0.2, hex(0xFFC870));
    m.add_box({0.02, 0.28, PAD_TOP}, {0.22, 0.4, PAD_TOP + 0.03}, Paint(STEEL));
    // Upper deck under a curved roof.
    m.add_box({-0.5, -0.42, 0.53}, {0.12, 0.12, 0.82}, cream);
    add_windows_y(m, 0.12, -0.45, 0.08, 0.62, 0.1, 0.12, 3, WARM_GLOW);
    add_windows_x(m, 0.12, -0.36, 0.06, 0.62, 0.1, 0.12, 2, WARM_GLOW);
    // The curved roof is a whole tube lying along x, with its axis at the top of the wall, z =
    // 0.82. Its radius of 0.3 is 0.03 more than half the deck's depth of 0.54, which makes the
    // eaves. The part below the axis is mostly hidden inside the deck.
    m.add_tube({-0.53, -0.15, 0.82}, {0.15, -0.15, 0.82}, 0.3, 0.3, roof, 20);
    // Balcony rail on the lower roof.
    const Paint rail(hex(0x2E3A40));
    // Five posts at x = -0.5, -0.3, -0.1, 0.1 and 0.3, so the last one stands at the corner where
    // the two handrails meet.
    for (int i = 0; i <= 4; ++i) {
        const double x = -0.5 + 0.2 * i;
        add_beam(m, {x, 0.27, 0.53}, {x, 0.27, 0.63}, 0.008, rail, 4);
    }
    add_beam(m, {-0.5, 0.27, 0.63}, {0.3, 0.27, 0.63}, 0.009, rail, 4);
    add_beam(m, {0.3, 0.27, 0.63}, {0.3, -0.5, 0.63}, 0.009, rail, 4);
    // Solar panel, chimney vent, planter and porch lamp.
    Mesh solar;
    solar.add_box({-0.18, -0.13, 0}, {0.18, 0.13, 0.02}, Paint(hex(0x22406E), 0.05, 0.6));
    solar.add_box({-0.19, -0.01, 0.021}, {0.19, 0.01, 0.024}, Paint(hex(0xB0B8C0)));
    add_beam(solar, {0, 0, 0}, {0, 0, -0.12}, 0.015, Paint(STEEL), 4);
    m.append(solar, Transform::translate({0.05, -0.32, 0.66}) * Transform::rotate_x(0.45));
    // The roof is about 1.08 high at this y, so a chimney starting at 1.05 is rooted slightly
    // inside it and shows no gap. It has to move down with the roof's slope if its y changes.
    m.add_cylinder({-0.35, -0.3, 1.05}, 0.05, 0.05, 0.2, Paint(STEEL), 10);
    m.add_cylinder({-0.35, -0.3, 1.25}, 0.07, 0.02, 0.05, Paint(DARK), 10);
    m.add_box({-0.45, 0.3, PAD_TOP}, {-0.1, 0.42, 0.14}, Paint(hex(0x7A5A3A)));
    const int leaves = add_grain(m, 0.03, 0.3, 33);
    for (int i = 0; i < 5; ++i) {
        m.add_sphere({-0.41 + 0.07 * i, 0.36, 0.16}, {0.045, 0.045, 0.05},
                     Paint(hex(0x4FAF3A), 0.0, 0.0, leaves), 4, 8);
    }
    add_lamp(m, {0.22, 0.3, 0.35}, 0.03, WARM_GLOW);
    add_beam(m, {0.0, 0.05, 1.08}, {0.0, 0.05, 1.45}, 0.012, Paint(STEEL), 4);
    add_lamp(m, {0.0, 0.05, 1.47}, 0.03, {1.0, 0.35, 0.25});
    return m;
}

Mesh farm() {
    Mesh m;
    pad(m);
    const Rgb glass = hex(0xB9EBA8);
    const Rgb rib = hex(0xEEF4E8);
    // Greenhouse domes: a big one behind, a smaller one beside it.
    struct Dome {
        Vec3 c;
        double r, h;
    };
    // For each dome c is the centre of the base, r the radius on the ground and h the height, kept
    // apart so that a dome can be taller than a half-sphere. The steel ring is 0.02 wider than the
    // glass and 0.06 high, and the glass starts on top of it.
    for (const Dome& d :
         {Dome{{-0.22, -0.22, PAD_TOP}, 0.48, 0.7}, Dome{{0.38, -0.38, PAD_TOP}, 0.28, 0.42},
          Dome{{-0.42, 0.36, PAD_TOP}, 0.25, 0.36}}) {
        m.add_cylinder(d.c, d.r + 0.02, d.r + 0.02, 0.06, Paint(STEEL), 28);
        const int ribs = add_dome_ribs(m, d.c + Vec3{0, 0, 0.06}, 12, 3, rib);
        m.add_sphere(d.c + Vec3{0, 0, 0.06}, {d.r, d.r, d.h}, Paint(glass, 0.35, 0.6, ribs), 10, 28,
                     0.0, 1.0);
    }
    // Hydroponic rows in front, bright with crops under grow lights.
    const int crop = add_grain(m, 0.025, 0.45, 41);
    for (int i = 0; i < 3; ++i) {
        const double y0 = 0.02 + 0.17 * i;
        // The rows get shorter toward the front to follow the pad's slanted edge. With y0 = 0.02,
        // 0.19 and 0.36, x1 becomes 0.52, 0.35 and 0.18, so x1 + y0 is 0.54 each time and the
        // outer corner of each bed ends at x + y = 0.65.
        const double x0 = -0.05 - 0.02 * i, x1 = 0.58 - y0 - 0.04;
        m.add_box({x0, y0, PAD_TOP}, {x1, y0 + 0.11, PAD_TOP + 0.07}, Paint(hex(0xD0D4D6)));
        m.add_box({x0 + 0.015, y0 + 0.015, PAD_TOP + 0.07},
                  {x1 - 0.015, y0 + 0.095, PAD_TOP + 0.12}, Paint(hex(0x4CC23A), 0.2, 0.0, crop));
        add_beam(m, {x0, y0 + 0.055, PAD_TOP + 0.2}, {x1, y0 + 0.055, PAD_TOP + 0.2}, 0.01,
                 Paint(hex(0xF0D2FF), 1.0), 4);
        add_beam(m, {x0, y0 + 0.055, PAD_TOP}, {x0, y0 + 0.055, PAD_TOP + 0.2}, 0.009, Paint(STEEL),
                 4);
        add_beam(m, {x1, y0 + 0.055, PAD_TOP}, {x1, y0 + 0.055, PAD_TOP + 0.2}, 0.009, Paint(STEEL),
                 4);
    }
    // A water tank and a grow-light mast.
    add_upright_tank(m, {0.5, 0.05, PAD_TOP}, 0.09, 0.3, Paint(hex(0x3F86C8), 0.0, 0.3),
                     Paint(DARK));
    // The mast begins at 0.83, exactly the top of the big dome: PAD_TOP 0.07, plus 0.06 for the
    // ring, plus 0.7 for the glass. The three numbers have to change together.
    add_beam(m, {-0.22, -0.22, 0.83}, {-0.22, -0.22, 1.25}, 0.016, Paint(STEEL), 5);
    m.add_box_centered({-0.22, -0.22, 1.27}, {0.2, 0.05, 0.03}, Paint(DARK));
    add_lamp(m, {-0.22, -0.22, 1.31}, 0.035, GREEN_GLOW);
    return m;
}

Mesh ranch() {
    Mesh m;
    pad(m);
    const int boards = add_panels(m, 0.07, 0.75, 51);
    const Paint red(hex(0xA33C2A), 0.0, 0.05, boards);
    const Paint roof(hex(0x5B3A30), 0.0, 0.1, add_panels(m, 0.09, 0.8, 52));
    const Paint trim(hex(0xEDE6D6));
    // Barn with a gabled roof and a big lit door.
    m.add_box({-0.62, -0.62, PAD_TOP}, {0.1, -0.02, 0.52}, red);
    m.add_gable(-0.66, -0.66, 0.14, 0.02, 0.52, 0.32, roof);
    // Closes the triangular end of the barn under the roof. The last two corners are the same
    // point, the ridge at 0.52 + 0.32 = 0.84, which turns the quad into a triangle.
    m.add_quad({0.1, -0.62, 0.52}, {0.1, -0.02, 0.52}, {0.1, -0.32, 0.84}, {0.1, -0.32, 0.84}, red);
    door_x(m, 0.1, -0.32, 0.24, 0.3, hex(0xFFC060));
    // The two trim beams cross over the door. They lie at x = 0.13, in front of the glowing pane
    // at 0.126; any further back they would sink into the light.
    add_beam(m, {0.13, -0.46, PAD_TOP + 0.01}, {0.13, -0.18, 0.39}, 0.012, trim, 4);
    add_beam(m, {0.13, -0.18, PAD_TOP + 0.01}, {0.13, -0.46, 0.39}, 0.012, trim, 4);
    add_windows_y(m, -0.02, -0.55, 0.02, 0.3, 0.09, 0.09, 3, WARM_GLOW);
    m.add_box({0.1, -0.36, 0.62}, {0.13, -0.28, 0.7}, Paint(WARM_GLOW, 1.0));
    // Feed silo.
    add_upright_tank(m, {0.42, -0.44, PAD_TOP}, 0.17, 0.85,
                     Paint(hex(0x9FB0A8), 0.0, 0.3, add_panels(m, 0.12, 0.85, 53)), Paint(DARK),
                     0.7);
    m.add_cylinder({0.42, -0.44, 0.5}, 0.175, 0.175, 0.04, Paint(hex(0xA33C2A)), 20);
    // Pen fence in front.
    const Paint wood(hex(0xB48A5A));
    // An open line of five points, making four runs of fence. The third run goes from (-0.1, 0.62)
    // to (0.52, 0.0), where x + y stays 0.52, so it is parallel to the slanted front of the pad.
    const std::vector<Vec3> fence = {{-0.65, 0.05, PAD_TOP},
                                     {-0.65, 0.62, PAD_TOP},
                                     {-0.1, 0.62, PAD_TOP},
                                     {0.52, 0.0, PAD_TOP},
                                     {0.52, -0.2, PAD_TOP}};
    for (std::size_t i = 0; i + 1 < fence.size(); ++i) {
        const Vec3 a = fence[i], b = fence[i + 1];
        // Posts are at least 0.16 apart on runs longer than that, and both ends of a run get one.
        // The first run is 0.57 long: 3.56 is cut to 3, giving four posts 0.19 apart. The max
        // gives a short run its two end posts and keeps the division below from using zero.
        // Neighbouring runs both draw the post at their common corner, in the same place.
        const int posts = std::max(1, static_cast<int>(length(b - a) / 0.16));
        for (int k = 0; k <= posts; ++k) {
            const Vec3 p = lerp(a, b, static_cast<double>(k) / posts);
            add_beam(m, p, p + Vec3{0, 0, 0.15}, 0.012, wood, 4);
        }
        for (double z : {0.07, 0.13})
            add_beam(m, a + Vec3{0, 0, z}, b + Vec3{0, 0, z}, 0.008, wood, 4);
    }
    // Hay, a trough and the animals.
    m.add_box({-0.6, 0.1, PAD_TOP}, {-0.42, 0.24, 0.2},
              Paint(hex(0xD8B850), 0.0, 0.0, add_grain(m, 0.02, 0.3, 54)));
    m.add_box({-0.2, 0.46, PAD_TOP}, {0.05, 0.53, PAD_TOP + 0.06}, Paint(hex(0x7A5A3A)));
    animal(m, {-0.22, 0.28, PAD_TOP}, 0.6, hex(0xF2EEE6), hex(0x5A3A2A));
    animal(m, {0.1, 0.22, PAD_TOP}, 2.4, hex(0x9A6440), hex(0xF2EEE6));
    animal(m, {-0.38, 0.48, PAD_TOP}, -0.9, hex(0xF2EEE6), hex(0x3A2A22));
    animal(m, {0.28, 0.02, PAD_TOP}, 1.7, hex(0xE8E0D0), hex(0x8A5A3A));
    return m;
}

Mesh iron_mine() {
    Mesh m;
    pad(m);
    const int rust_p = add_blotches(m, 0.12, hex(0x5A2418), 0.7, 61);
    const Paint rust(hex(0xB04A2C), 0.0, 0.35, rust_p);
    const Paint house_wall(hex(0x8C5440), 0.0, 0.1, add_panels(m, 0.12, 0.8, 62));
    // Winding house behind.
    m.add_box({-0.68, -0.68, PAD_TOP}, {-0.2, -0.25, 0.55}, house_wall);
    m.add_gable(-0.7, -0.7, -0.18, -0.23, 0.55, 0.14, Paint(hex(0x5E3426)));
    add_windows_y(m, -0.25, -0.62, -0.26, 0.28, 0.08, 0.1, 3, WARM_GLOW);
    add_windows_x(m, -0.2, -0.62, -0.3, 0.28, 0.08, 0.1, 2, WARM_GLOW);
    // Shaft collar.
    m.add_box({-0.15, -0.1, PAD_TOP}, {0.25, 0.3, PAD_TOP + 0.08}, Paint(hex(0x4A4440)));
    // The shaft's mouth is no real hole but a nearly black plate, 0.005 thick and inset by 0.05 on
    // each side, lying on the collar.
    m.add_box({-0.1, -0.05, PAD_TOP + 0.08}, {0.2, 0.25, PAD_TOP + 0.085}, Paint(hex(0x120E0C)));
    // Headframe: a lattice tower with twin sheaves, braced back to the winding house.
    add_lattice_tower(m, {0.05, 0.1, PAD_TOP}, 0.22, 0.12, 1.45, 5, 0.016, rust);
    // The tower's base at 0.07 and its height of 1.45 put its top at 1.52, where this platform
    // begins. The braces and the sheaves above use fixed heights, so a taller tower means raising
    // them as well.
    m.add_box_centered({0.05, 0.1, 1.54}, {0.3, 0.3, 0.04}, rust);
    for (double dy : {-0.06, 0.06}) {
        add_ring(m, {0.05, 0.1 + dy, 1.66}, {0, 1, 0}, 0.13, 0.014, Paint(hex(0x3A3030), 0.0, 0.4));
        add_beam(m, {0.05, 0.1 + dy - 0.02, 1.66}, {0.05, 0.1 + dy + 0.02, 1.66}, 0.03,
                 Paint(DARK));
    }
    add_beam(m, {0.05, 0.1, 1.56}, {0.05, 0.1, 1.66}, 0.02, rust);
    add_beam(m, {-0.06, 0.02, 1.5}, {-0.38, -0.4, 0.55}, 0.022, rust);
    add_beam(m, {-0.06, 0.18, 1.5}, {-0.42, -0.3, 0.55}, 0.022, rust);
    add_beam(m, {0.05, 0.1, 1.66}, {-0.3, -0.3, 0.5}, 0.005, Paint(DARK), 3);
    add_lamp(m, {0.05, 0.1, 1.82}, 0.035, {1.0, 0.4, 0.2});
    // Ore carts on their rails and a heap of ore.
    rails(m, {0.3, -0.65, PAD_TOP + 0.006}, {0.3, 0.35, PAD_TOP + 0.006});
    ore_cart(m, {0.3, -0.32, PAD_TOP}, hex(0x6A6E72), hex(0x8A3422), 0.0, 63);
    ore_cart(m, {0.3, 0.12, PAD_TOP}, hex(0x6A6E72), hex(0x8A3422), 0.0, 64);
    for (int i = 0; i < 7; ++i) {
        // Steps of 2.4 radians, about 137.5 degrees, scatter the rocks around the heap without
        // lining them up. The heights go round through 0.07, 0.09 and 0.11.
        const double a = i * 2.4;
        add_rock(m, {-0.42 + 0.12 * std::cos(a), 0.32 + 0.1 * std::sin(a), PAD_TOP + 0.04},
                 {0.09, 0.08, 0.07 + 0.02 * (i % 3)}, 65 + i, Paint(hex(0x8E3A26), 0.0, 0.4));
    }
    return m;
}

Mesh uranium_mine() {
    Mesh m;
    pad(m);
    const Paint yellow(hex(0xF6D030), 0.2, 0.25, add_panels(m, 0.14, 0.88, 71));
    const Paint hazard(hex(0xF0C818), 0.0, 0.1, add_hazard(m, 0.09));
    const Paint dark(DARK, 0.0, 0.2);
    // Armoured shaft house with a hazard band, topped by a vent crown.
    m.add_box({-0.45, -0.5, PAD_TOP}, {0.15, 0.05, 0.2}, hazard);
    m.add_box({-0.42, -0.47, 0.2}, {0.12, 0.02, 0.95}, yellow);
    m.add_box({-0.44, -0.49, 0.95}, {0.14, 0.04, 1.0}, dark);
    add_windows_y(m, 0.02, -0.38, 0.08, 0.55, 0.08, 0.14, 3, GREEN_GLOW);
    add_windows_x(m, 0.12, -0.42, -0.02, 0.55, 0.08, 0.14, 3, GREEN_GLOW);
    m.add_cylinder({-0.15, -0.22, 1.0}, 0.18, 0.1, 0.18, dark, 16);
    m.add_cylinder({-0.15, -0.22, 1.18}, 0.1, 0.1, 0.03, Paint(GREEN_GLOW, 1.0), 16);
    for (const Vec3& s : {Vec3{-0.36, -0.42, 1.0}, Vec3{0.05, -0.42, 1.0}}) {
        m.add_cylinder(s, 0.045, 0.04, 0.45, Paint(hex(0xD8D8D0)), 10);
        m.add_cylinder(s + Vec3{0, 0, 0.3}, 0.047, 0.047, 0.06, Paint(hex(0x1A1A18)), 10);
        add_lamp(m, s + Vec3{0, 0, 0.47}, 0.03, GREEN_GLOW);
    }
    // Conveyor down to the loading hopper.
    Mesh belt;
    belt.add_box({0, -0.06, -0.03}, {0.62, 0.06, 0.03}, Paint(hex(0x3A3E44)));
    belt.add_box({0, -0.05, 0.03}, {0.62, 0.05, 0.045}, Paint(hex(0x202224)));
    // The belt is built along +x from its upper end, so the tilt of 0.85 radians turns about the
    // point where it leaves the shaft house at (0.12, -0.15, 0.75). Its far end comes down to
    // about x = 0.53 and z = 0.28, above the hopper, whose top is at 0.18. Length, tilt and hopper
    // position depend on one another.
    m.append(belt, Transform::translate({0.12, -0.15, 0.75}) * Transform::rotate_y(0.85));
    add_beam(m, {0.45, -0.15, PAD_TOP}, {0.45, -0.15, 0.36}, 0.02, yellow);
    m.add_box({0.42, -0.35, PAD_TOP}, {0.7, -0.02, 0.18}, hazard);
    // Containment pool glowing green and a cluster of casks.
    m.add_cylinder({-0.38, 0.32, PAD_TOP}, 0.24, 0.24, 0.06, hazard, 24);
    m.add_cylinder({-0.38, 0.32, PAD_TOP + 0.06}, 0.2, 0.2, 0.005, Paint(hex(0x7CFF5A), 1.0), 24);
    const Paint cask(hex(0xE8C21E), 0.0, 0.35);
    // Four casks stand on the pad and the fifth rests on them near the middle of the group. Its z
    // of 0.26 is PAD_TOP plus the cask height of 0.19 used in the loop.
    const Vec3 casks[] = {{0.05, 0.2, PAD_TOP},
                          {0.17, 0.14, PAD_TOP},
                          {0.12, 0.32, PAD_TOP},
                          {0.26, 0.28, PAD_TOP},
                          {0.15, 0.23, 0.26}};
    for (const Vec3& c : casks) {
        m.add_cylinder(c, 0.065, 0.065, 0.19, cask, 14);
        m.add_cylinder(c + Vec3{0, 0, 0.08}, 0.067, 0.067, 0.035, Paint(hex(0x1A1A18)), 14);
        m.add_cylinder(c + Vec3{0, 0, 0.19}, 0.04, 0.04, 0.006, Paint(GREEN_GLOW, 1.0), 10);
    }
    add_lamp(m, {-0.62, 0.1, 0.12}, 0.03, GREEN_GLOW);
    add_lamp(m, {0.62, -0.5, 0.12}, 0.03, GREEN_GLOW);
    return m;
}

// A convex outline cut by the half-plane x + y <= limit (keeps the pad's chamfered front).
std::vector<std::pair<double, double>> cut_front(const std::vector<std::pair<double, double>>& in,
                                                 double limit) {
    // Walks the edges in order and keeps the part on the inner side, so the result has the same
    // winding as the input. An outline wholly inside comes back unchanged, while an empty one, or
    // one wholly beyond the line, gives an empty result.
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto a = in[i], b = in[(i + 1) % in.size()];
        // Signed measures of how far each end lies beyond the line: negative inside, positive
        // outside. A corner exactly on the line counts as kept.
        const double da = a.first + a.second - limit, db = b.first + b.second - limit;
        if (da <= 0) out.push_back(a);
        if ((da < 0) != (db < 0) && da != db) {
            // The ends lie on different sides, so da - db is not zero and t is the fraction of the
            // edge at which x + y equals the limit. For the edge from (0.72, -0.72) to (0.72,
            // 0.32) and a limit of 0.66, da is -0.66 and db is 0.38, so t is about 0.635 and the
            // new corner is (0.72, -0.06).
            const double t = da / (da - db);
            out.push_back(
                {a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t});
        }
    }
    return out;
}

void slab(Mesh& m, double x0, double y0, double x1, double y1, double z, const Paint& side,
          const Paint& top) {
    // Slabs are given as plain rectangles and cut here, so callers need not know about the slanted
    // front. The corners are listed going round the rectangle, as cut_front expects neighbours to
    // share an edge.
    const auto outline = cut_front({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0.66);
    // A rectangle wholly beyond the cut leaves fewer than three corners, which is no area to raise
    // a prism on, so nothing is added.
    if (outline.size() < 3) return;
    m.add_prism(outline, PAD_TOP, z, side);
    // The top is a separate prism 0.01 thick with its own paint, so the surface of a slab ends at
    // z + 0.01. Whatever stands on a bench must use that height.
    m.add_prism(outline, z, z + 0.01, top);
}

Mesh quarry() {
    Mesh m;
    pad(m);
    const Rgb stone = hex(0xC4B498);
    const int blocks = add_panels(m, 0.075, 0.7, 81);
    const Paint bench(stone * 1.08, 0.0, 0.0, add_grain(m, 0.05, 0.18, 82));
    // Benches stepping up from the pit floor in front to the high face behind, each cut
    // through a stratum of its own shade.
    const double edge = 0.72;
    const double reach[] = {0.32, 0.12, -0.1, -0.32};
    const Rgb strata[] = {hex(0xA89C88), hex(0xB8A080), hex(0xA09890), hex(0xB4A488)};
    for (int i = 0; i < 4; ++i) {
        // Each turn is higher and reaches less far forward: 0.32 at height 0.12, 0.12 at 0.23,
        // -0.1 at 0.34 and -0.32 at 0.45. The parts that a higher bench does not cover stay
        // visible as steps about 0.2 wide.
        const double b = reach[i], z = 0.12 + 0.11 * i;
        const Paint wall(strata[i], 0.0, 0.0, blocks);
        // The first slab is a strip across the back, the second fills the left side in front of
        // it, and together they make an L around the pit. Each slab rises from the pad, so the
        // lower benches simply run on inside the higher ones.
        slab(m, -edge, -edge, edge, b, z, wall, bench);
        slab(m, -edge, b, b, edge, z, wall, bench);
    }
    // Pit floor, darker with dust, and rubble along the front lip.
    m.add_prism(cut_front({{-0.2, 0.32}, {0.62, 0.32}, {0.62, 0.62}, {-0.2, 0.62}}, 0.66), PAD_TOP,
                PAD_TOP + 0.015, Paint(stone * 0.7, 0.0, 0.0, add_grain(m, 0.04, 0.25, 83)));
    for (int i = 0; i < 6; ++i) {
        const double t = i / 5.0;
        add_rock(m, {0.62 - 0.42 * t + 0.05, 0.0 + 0.62 * t - 0.05, PAD_TOP + 0.02},
                 {0.05, 0.045, 0.04}, 84 + i, Paint(stone * 0.95));
    }
    // Cut blocks ready for hauling.
    const Paint block(stone * 1.12, 0.0, 0.05, add_grain(m, 0.04, 0.12, 85));
    m.add_box({0.3, 0.32, PAD_TOP}, {0.42, 0.44, 0.17}, block);
    m.add_box({0.12, 0.36, PAD_TOP}, {0.26, 0.48, 0.15}, block);
    m.add_box({0.2, 0.34, 0.17}, {0.34, 0.46, 0.27}, block);
    // Crane: a yellow lattice mast on the top bench, its boom out over the pit.
    const Paint yellow(hex(0xE5A92A), 0.0, 0.3);
    // The mast's foot is at 0.46, the surface of the top bench: height 0.45 plus the 0.01 cap.
    // With a tower 1.0 high, the cab centred 1.07 above the foot and 0.14 tall rests exactly on
    // the tower's top.
    const Vec3 mast{0.42, -0.52, 0.46};
    add_lattice_tower(m, mast, 0.08, 0.06, 1.0, 4, 0.011, yellow);
    const Vec3 head = mast + Vec3{0, 0, 1.07};
    m.add_box_centered(head, {0.18, 0.18, 0.14}, Paint(hex(0x3E4248)));
    add_windows_y(m, head.y + 0.09, head.x - 0.06, head.x + 0.06, head.z - 0.04, 0.1, 0.06, 1,
                  WARM_GLOW);
    // The end of the boom, slightly below the cab. The boom, its stay, the hoisting rope and the
    // hanging block all take their position from this point, so moving it moves the load too.
    const Vec3 tip{-0.3, 0.28, head.z - 0.1};
    add_beam(m, head + Vec3{0, 0, 0.06}, tip, 0.02, yellow);
    add_beam(m, head + Vec3{0, 0, 0.22}, tip, 0.007, Paint(DARK), 3);
    add_beam(m, head + Vec3{0, 0, 0.07}, head + Vec3{0, 0, 0.22}, 0.014, yellow);
    add_beam(m, head + Vec3{0, 0, 0.22}, head + Vec3{0.12, -0.18, 0.02}, 0.007, Paint(DARK), 3);
    m.add_box_centered(head + Vec3{0.12, -0.18, -0.02}, {0.1, 0.1, 0.1}, Paint(hex(0x5A5E62)));
    add_beam(m, tip, Vec3{tip.x, tip.y, 0.56}, 0.005, Paint(DARK), 3);
    m.add_box_centered(Vec3{tip.x, tip.y, 0.51}, {0.12, 0.12, 0.09}, block);
    add_lamp(m, head + Vec3{0, 0, 0.25}, 0.03, {1.0, 0.4, 0.2});
    // Conveyor from the pit floor up the benches.
    Mesh belt;
    belt.add_box({0, -0.05, -0.025}, {0.75, 0.05, 0.025}, Paint(hex(0x40444A)));
    belt.add_box({0, -0.04, 0.025}, {0.75, 0.04, 0.04}, Paint(hex(0x8A7A62)));
    m.append(belt, Transform::translate({0.35, -0.2, 0.12}) * Transform::rotate_z(-PI * 0.62) *
                       Transform::rotate_y(-0.5));
    return m;
}

Mesh water_plant() {
    Mesh m;
    pad(m);
    const Paint blue(hex(0x3A82CC), 0.0, 0.45, add_panels(m, 0.13, 0.85, 91));
    const Paint pipe(hex(0xB8C2CA), 0.0, 0.4);
    const Paint skirt(DARK);
    add_upright_tank(m, {-0.42, -0.05, PAD_TOP}, 0.24, 0.95, blue, skirt, 0.45);
    add_upright_tank(m, {0.02, -0.45, PAD_TOP}, 0.24, 1.1, blue, skirt, 0.45);
    for (const Vec3& t : {Vec3{-0.42, -0.05, 0}, Vec3{0.02, -0.45, 0}}) {
        m.add_cylinder(t + Vec3{0, 0, 0.45}, 0.245, 0.245, 0.04, Paint(hex(0xE8EEF2)), 24);
        // The second tank is 1.1 tall against 0.95 for the first, so its lamp sits higher. The
        // loop carries only positions, so the tank is recognised by its y; moving it to y = -0.3
        // or beyond would give it the lower lamp.
        add_lamp(m, t + Vec3{0, 0, t.y < -0.3 ? 1.26 : 1.1}, 0.03, CYAN_GLOW);
    }
    // Pump house with a blue roof.
    const Paint wall(hex(0xD6DCE0), 0.0, 0.1, add_panels(m, 0.12, 0.85, 92));
    m.add_box({0.05, 0.0, PAD_TOP}, {0.45, 0.3, 0.36}, wall);
    m.add_gable(0.02, -0.03, 0.48, 0.33, 0.36, 0.12, Paint(hex(0x2A62A8)));
    add_windows_y(m, 0.3, 0.08, 0.42, 0.2, 0.08, 0.08, 2, WARM_GLOW);
    door_x(m, 0.45, 0.15, 0.1, 0.18, hex(0xFFD080));
    // Pipes between tanks and pump house.
    add_beam(m, {-0.42, -0.05, 0.22}, {0.05, 0.12, 0.22}, 0.04, pipe, 10);
    add_beam(m, {0.02, -0.45, 0.3}, {0.2, 0.0, 0.3}, 0.04, pipe, 10);
    add_beam(m, {-0.18, -0.25, 0.7}, {-0.34, -0.13, 0.7}, 0.035, pipe, 10);
    add_beam(m, {-0.18, -0.25, 0.7}, {-0.1, -0.33, 0.7}, 0.035, pipe, 10);
    // Both valve wheels lie on the centre lines of the first two pipes above, and their radius of
    // 0.05 clears the pipes' 0.04. If a pipe's ends move, the matching wheel has to be worked out
    // again.
    for (const Vec3& v : {Vec3{-0.13, 0.05, 0.22}, Vec3{0.12, -0.2, 0.3}}) {
        add_ring(m, v, {1, 0.3, 0}, 0.05, 0.012, Paint(hex(0xD03030)), 10);
    }
    // Settling basin in front.
    m.add_cylinder({-0.25, 0.38, PAD_TOP}, 0.26, 0.26, 0.07, Paint(hex(0x8E969C)), 28);
    m.add_cylinder({-0.25, 0.38, PAD_TOP + 0.07}, 0.22, 0.22, 0.005,
                   Paint(hex(0x4FB6E8), 0.55, 0.8), 28);
    add_beam(m, {-0.25, 0.38, 0.2}, {-0.05, 0.15, 0.22}, 0.025, pipe, 8);
    add_beam(m, {-0.25, 0.38, 0.08}, {-0.25, 0.38, 0.2}, 0.025, pipe, 8);
    return m;
}

Mesh oxygen_plant() {
    Mesh m;
    pad(m);
    const Paint white(hex(0xF0F2F2), 0.0, 0.4, add_panels(m, 0.13, 0.86, 101));
    const Paint cyan(hex(0x2CC8E0), 0.0, 0.4);
    // Electrolysis stacks in a row, ringed with glowing cells.
    for (int i = 0; i < 4; ++i) {
        const Vec3 b{-0.55 + 0.2 * i, -0.5 + 0.02 * i, PAD_TOP};
        m.add_cylinder(b, 0.08, 0.075, 1.05 - 0.08 * i, white, 14);
        // The glowing rings stop 0.1 below the top of each stack, and the stacks get shorter by
        // 0.08 each. The first two limits, 0.95 and 0.87, leave room for rings at 0.25, 0.45, 0.65
        // and 0.85; the other two, 0.79 and 0.71, only for the first three.
        for (double z = 0.25; z < 0.95 - 0.08 * i; z += 0.2) {
            m.add_cylinder(b + Vec3{0, 0, z}, 0.085, 0.085, 0.035, Paint(CYAN_GLOW, 1.0), 14);
        }
        m.add_cylinder(b + Vec3{0, 0, 1.05 - 0.08 * i}, 0.05, 0.03, 0.06, Paint(DARK), 10);
    }
    add_beam(m, {-0.55, -0.5, 0.95}, {0.05, -0.44, 0.78}, 0.02, Paint(STEEL), 6);
    // Oxygen storage: two lying tanks with a cyan band.
    for (const double y : {-0.12, 0.12}) {
        add_lying_tank(m, {-0.5, y + 0.1, 0.24}, {0.25, y - 0.05, 0.24}, 0.13, white);
        // The band covers the middle tenth of the tank's length. Its ends are found on the same
        // line as the tank's own, so the end points written here must stay equal to those in the
        // call above.
        m.add_tube(lerp(Vec3{-0.5, y + 0.1, 0.24}, Vec3{0.25, y - 0.05, 0.24}, 0.45),
                   lerp(Vec3{-0.5, y + 0.1, 0.24}, Vec3{0.25, y - 0.05, 0.24}, 0.55), 0.135, 0.135,
                   cyan, 16);
        for (double t : {0.15, 0.85}) {
            const Vec3 p = lerp(Vec3{-0.5, y + 0.1, 0.24}, Vec3{0.25, y - 0.05, 0.24}, t);
            // The support is centred 0.12 below the tank's axis and is 0.1 high, so it spans 0.07
            // to 0.17: its foot is on the pad and its top reaches into the tank, whose underside
            // is at 0.11.
            m.add_box_centered(p - Vec3{0, 0, 0.12}, {0.05, 0.26, 0.1}, Paint(DARK));
        }
    }
    // Control block with cyan windows.
    m.add_box({0.2, -0.6, PAD_TOP}, {0.6, -0.2, 0.42}, white);
    m.add_box({0.18, -0.62, 0.42}, {0.62, -0.18, 0.46}, cyan);
    add_windows_y(m, -0.2, 0.24, 0.56, 0.22, 0.08, 0.1, 3, CYAN_GLOW);
    add_windows_x(m, 0.6, -0.56, -0.24, 0.22, 0.08, 0.1, 3, CYAN_GLOW);
    m.add_sphere({0.4, -0.4, 0.46}, {0.12, 0.12, 0.1}, Paint(hex(0xD8E4E8), 0.0, 0.5), 6, 16, 0.0,
                 1.0);
    add_lamp(m, {0.4, -0.4, 0.6}, 0.03, CYAN_GLOW);
    // An outlet vent in front.
    m.add_cylinder({-0.3, 0.42, PAD_TOP}, 0.08, 0.06, 0.22, white, 12);
    m.add_cylinder({-0.3, 0.42, 0.29}, 0.065, 0.065, 0.01, Paint(CYAN_GLOW, 1.0), 12);
    add_beam(m, {-0.3, 0.42, 0.15}, {-0.2, 0.1, 0.15}, 0.025, Paint(STEEL), 6);
    return m;
}

Mesh tech_center() {
    Mesh m;
    pad(m);
    const Paint white(hex(0xE8ECEE), 0.0, 0.35, add_panels(m, 0.12, 0.84, 111));
    const Paint slate(hex(0x3A5A70), 0.0, 0.3);
    // Lab wing with a band of cyan windows.
    m.add_box({-0.62, -0.1, PAD_TOP}, {0.1, 0.3, 0.36}, white);
    m.add_box({-0.64, -0.12, 0.36}, {0.12, 0.32, 0.4}, slate);
    add_windows_y(m, 0.3, -0.58, 0.06, 0.16, 0.1, 0.12, 5, CYAN_GLOW);
    add_windows_x(m, 0.1, -0.06, 0.26, 0.16, 0.1, 0.12, 2, CYAN_GLOW);
    // Observatory dome with its open slit.
    m.add_cylinder({-0.2, -0.38, PAD_TOP}, 0.36, 0.36, 0.36, white, 28);
    add_cylinder_windows(m, {-0.2, -0.38, 0}, 0.36, 0.24, 0.06, 0.05, 7, -30, 120, CYAN_GLOW);
    m.add_cylinder({-0.2, -0.38, 0.43}, 0.37, 0.37, 0.04, Paint(hex(0x2CC8E0), 0.5, 0.3), 28);
    m.add_sphere({-0.2, -0.38, 0.47}, {0.34, 0.34, 0.34}, Paint(hex(0xF4F6F8), 0.0, 0.6), 10, 28,
                 0.0, 1.0);
    Mesh slit;
    slit.add_box({-0.035, 0.0, 0.0}, {0.035, 0.36, 0.02}, Paint(hex(0x0C1820)));
    slit.add_box({-0.02, 0.0, 0.021}, {0.02, 0.34, 0.024}, Paint(CYAN_GLOW, 0.8));
    for (int i = 0; i < 5; ++i) {
        const double a = 0.25 + i * 0.28;
        // Five flat pieces make the curved slit. Reading from the right, each is shortened to
        // 0.108, lifted to 0.335 from the dome's centre, tilted by its own angle, turned by 45
        // degrees and moved to the dome. The lift is 0.005 less than the dome's radius, so the
        // pieces are bedded in the surface. One angle step covers about 0.094 along the curve,
        // less than a piece's length, so they join without gaps.
        m.append(slit, Transform::translate({-0.2, -0.38, 0.47}) * Transform::rotate_z(PI / 4) *
                           Transform::rotate_x(-a) * Transform::translate({0, 0, 0.335}) *
                           Transform::scale(1.0, 0.3, 1.0));
    }
    // The big dish on its pylon, turned up toward the sky.
    const Paint pylon(hex(0x9AA2A8), 0.0, 0.3);
    m.add_cylinder({0.38, -0.3, PAD_TOP}, 0.12, 0.08, 0.55, pylon, 14);
    m.add_box_centered({0.38, -0.3, 0.66}, {0.16, 0.16, 0.14}, Paint(DARK));
    Mesh dish;
    // The sphere's centre is one radius above the origin, so the bottom of the bowl is at the
    // origin. The dish therefore tilts about the point where it is fixed to the pylon.
    dish.add_sphere({0, 0, 0.42}, {0.42, 0.42, 0.42}, Paint(hex(0xF4F4F0), 0.0, 0.4), 6, 28, -1.0,
                    -0.8);
    for (int i = 0; i < 3; ++i) {
        const double a = i * 2.0 * PI / 3.0;
        add_beam(dish, {0.23 * std::cos(a), 0.23 * std::sin(a), 0.04}, {0, 0, 0.36}, 0.008,
                 Paint(STEEL), 4);
    }
    dish.add_cylinder({0, 0, 0.34}, 0.03, 0.02, 0.06, Paint(DARK), 8);
    add_lamp(dish, {0, 0, 0.41}, 0.025, CYAN_GLOW);
    m.append(dish, Transform::translate({0.38, -0.3, 0.72}) * Transform::rotate_z(-PI * 0.25) *
                       Transform::rotate_y(-0.6));
    // Antenna with a beacon.
    add_beam(m, {-0.5, 0.1, 0.4}, {-0.5, 0.1, 1.2}, 0.012, Paint(STEEL), 4);
    add_lamp(m, {-0.5, 0.1, 1.22}, 0.035, CYAN_GLOW);
    add_lamp(m, {0.0, 0.28, 0.44}, 0.03, CYAN_GLOW);
    return m;
}

Mesh gold_mine() {
    Mesh m;
    pad(m);
    const Paint gold(hex(0xE8B440), 0.0, 0.7, add_blotches(m, 0.1, hex(0xA87A20), 0.5, 121));
    const Paint wall(hex(0x6E6258), 0.0, 0.1, add_panels(m, 0.12, 0.8, 122));
    // Winding house with a gold roof and trim.
    m.add_box({-0.68, -0.3, PAD_TOP}, {-0.22, 0.28, 0.5}, wall);
    m.add_gable(-0.7, -0.32, -0.2, 0.3, 0.5, 0.16, gold);
    add_windows_y(m, 0.28, -0.62, -0.28, 0.26, 0.08, 0.1, 3, WARM_GLOW);
    add_windows_x(m, -0.22, -0.22, 0.2, 0.26, 0.08, 0.1, 3, WARM_GLOW);
    m.add_box({-0.69, -0.31, 0.44}, {-0.21, 0.29, 0.47}, gold);
    // A-frame headframe: two leg pairs leaning in to a big wheel over the shaft.
    const Vec3 top{0.22, -0.32, 1.35};
    const Paint leg(hex(0xD8A432), 0.0, 0.7);
    for (const Vec3& foot : {Vec3{0.58, -0.6, PAD_TOP}, Vec3{0.58, -0.05, PAD_TOP},
                             Vec3{-0.12, -0.62, PAD_TOP}, Vec3{-0.12, -0.05, PAD_TOP}}) {
        // The legs on each side meet 0.06 from the centre line rather than in one point, leaving
        // room for the wheel between them. The sign is chosen from the foot's y: -0.05 goes to the
        // + side, -0.6 and -0.62 to the - side.
        add_beam(m, foot, top + Vec3{0, foot.y > -0.3 ? 0.06 : -0.06, 0}, 0.026, leg, 8);
    }
    for (double z : {0.5, 0.9}) {
        // The fraction of the way up the legs at height z, about 0.34 for 0.5 and 0.65 for 0.9.
        // The braces find their ends by following the same lines as the legs, so the foot
        // positions below must match the list above.
        const double t = (z - PAD_TOP) / (top.z - PAD_TOP);
        for (double side : {-1.0, 1.0}) {
            const Vec3 a = lerp(Vec3{0.58, side < 0 ? -0.6 : -0.05, PAD_TOP},
                                top + Vec3{0, side * 0.06, 0}, t);
            const Vec3 b = lerp(Vec3{-0.12, side < 0 ? -0.62 : -0.05, PAD_TOP},
                                top + Vec3{0, side * 0.06, 0}, t);
            add_beam(m, a, b, 0.014, leg, 5);
        }
    }
    add_ring(m, top + Vec3{0, 0, 0.12}, {0, 1, 0}, 0.2, 0.02, gold, 28);
    for (int i = 0; i < 4; ++i) {
        // Each beam is a full diameter, so four of them at steps of 45 degrees make eight spokes.
        const double a = i * PI / 4;
        add_beam(m, top + Vec3{0.2 * std::cos(a), 0, 0.12 + 0.2 * std::sin(a)},
                 top + Vec3{-0.2 * std::cos(a), 0, 0.12 - 0.2 * std::sin(a)}, 0.008, Paint(DARK),
                 4);
    }
    add_beam(m, top + Vec3{0, -0.06, 0.12}, top + Vec3{0, 0.06, 0.12}, 0.03, Paint(DARK));
    add_beam(m, top + Vec3{-0.2, 0, 0.12}, {-0.3, -0.05, 0.6}, 0.005, Paint(DARK), 3);
    // This rope leaves the wheel's rim at x = 0.22 + 0.2 = 0.42 and drops straight down into the
    // shaft cage, while the one above runs from the opposite rim to the winding house.
    add_beam(m, top + Vec3{0.2, 0, 0.12}, {0.42, -0.32, PAD_TOP + 0.1}, 0.005, Paint(DARK), 3);
    add_lamp(m, top + Vec3{0, 0, 0.36}, 0.035, {1.0, 0.8, 0.3});
    add_beam(m, top + Vec3{0, 0, 0.12}, top + Vec3{0, 0, 0.34}, 0.012, leg, 4);
    // Shaft cage.
    m.add_box({0.3, -0.44, PAD_TOP}, {0.54, -0.2, 0.28}, Paint(hex(0x3E3A36)));
    m.add_box({0.32, -0.42, 0.28}, {0.52, -0.22, 0.3}, gold);
    // Carts full of glinting ore and a pile of nuggets.
    rails(m, {0.02, 0.05, PAD_TOP + 0.006}, {0.02, 0.62, PAD_TOP + 0.006});
    ore_cart(m, {0.02, 0.22, PAD_TOP}, hex(0x5E6266), hex(0xF2C238), 0.25, 123);
    for (int i = 0; i < 6; ++i) {
        const double a = i * 2.1;
        add_rock(m, {0.4 + 0.08 * std::cos(a), 0.12 + 0.07 * std::sin(a), PAD_TOP + 0.04},
                 {0.07, 0.06, 0.05 + 0.015 * (i % 3)}, 124 + i, Paint(hex(0xF0BE36), 0.2, 0.8));
    }
    add_lamp(m, {-0.62, 0.36, 0.12}, 0.03, {1.0, 0.8, 0.3});
    return m;
}

Mesh fuel_depot() {
    Mesh m;
    pad(m);
    const Paint orange(hex(0xEE7A22), 0.0, 0.5, add_panels(m, 0.14, 0.86, 131));
    const Paint white(hex(0xE8E6E0), 0.0, 0.3);
    const Paint pipe(hex(0xB4BCC2), 0.0, 0.4);
    // Two spherical tanks on legs behind.
    for (const Vec3& c : {Vec3{-0.4, -0.12, 0.5}, Vec3{0.05, -0.48, 0.55}}) {
        // The higher sphere gets the larger radius; only the centres are listed, so z tells them
        // apart. Raising the first one above 0.52 would enlarge it too.
        const double r = c.z > 0.52 ? 0.3 : 0.27;
        for (int i = 0; i < 4; ++i) {
            const double a = PI / 4 + i * PI / 2;
            // The legs stand at 45 degrees to the axes. They start at 0.8 of the radius and 0.1
            // below the centre, which is inside the sphere for both sizes, so they join it without
            // a gap, and they spread slightly to 0.9 of the radius at the pad.
            add_beam(m, c + Vec3{std::cos(a) * r * 0.8, std::sin(a) * r * 0.8, -0.1},
                     Vec3{c.x + std::cos(a) * r * 0.9, c.y + std::sin(a) * r * 0.9, PAD_TOP}, 0.02,
                     Paint(DARK), 5);
        }
        m.add_sphere(c, {r, r, r}, orange, 12, 28);
        m.add_tube(c - Vec3{0, 0, 0.015}, c + Vec3{0, 0, 0.015}, r + 0.005, r + 0.005, white, 28);
        add_lamp(m, c + Vec3{0, 0, r + 0.03}, 0.025, {1.0, 0.5, 0.2});
    }
    // A lying tank in front with a white band, and a pumping skid.
    add_lying_tank(m, {0.05, 0.35, 0.2}, {0.58, -0.12, 0.2}, 0.13, orange);
    m.add_tube({0.28, 0.15, 0.2}, {0.34, 0.1, 0.2}, 0.135, 0.135, white, 16);
    for (double t : {0.2, 0.8}) {
        const Vec3 p = lerp(Vec3{0.05, 0.35, 0.2}, Vec3{0.58, -0.12, 0.2}, t);
        m.add_box_centered(p - Vec3{0, 0, 0.1}, {0.14, 0.14, 0.08}, Paint(DARK));
    }
    m.add_box({-0.5, 0.25, PAD_TOP}, {-0.22, 0.5, 0.2}, Paint(hex(0x5C6066)));
    m.add_box({-0.48, 0.27, 0.2}, {-0.24, 0.48, 0.22}, Paint(hex(0xEE7A22)));
    add_windows_y(m, 0.5, -0.46, -0.26, 0.1, 0.07, 0.06, 2, WARM_GLOW);
    // Pipes tying it together and a flare stack with its flame.
    add_beam(m, {-0.4, -0.12, 0.22}, {-0.36, 0.3, 0.18}, 0.03, pipe, 8);
    add_beam(m, {0.05, -0.48, 0.22}, {0.3, 0.12, 0.18}, 0.03, pipe, 8);
    add_beam(m, {-0.36, 0.3, 0.18}, {0.05, 0.32, 0.18}, 0.03, pipe, 8);
    m.add_cylinder({-0.62, -0.5, PAD_TOP}, 0.045, 0.035, 1.05, Paint(hex(0x9A9EA2)), 10);
    m.add_cylinder({-0.62, -0.5, 0.85}, 0.047, 0.047, 0.08, Paint(hex(0xD83020)), 10);
    m.add_sphere({-0.62, -0.5, 1.2}, {0.05, 0.05, 0.1}, Paint({1.0, 0.62, 0.2}, 1.0), 5, 10);
    m.add_sphere({-0.62, -0.5, 1.17}, {0.03, 0.03, 0.06}, Paint({1.0, 0.95, 0.6}, 1.0), 5, 10);
    return m;
}

}  // namespace

Asset make_buildings_sheet() {
    using Builder = Mesh (*)();
    // The position in this table is the frame's place in the sheet, so reordering it changes which
    // picture has which index. The loop takes its count from the sheet and not from the table, so
    // a new structure needs an entry here and a matching grid size.
    const Builder builders[] = {habitat,      house,        farm,      ranch,
                                iron_mine,    uranium_mine, quarry,    water_plant,
                                oxygen_plant, tech_center,  gold_mine, fuel_depot};
    Sheet sheet("colony/buildings.png", 4, 3, CELL_W, CELL_H);
    // Every frame is rendered before the first one is checked. Each call builds its own mesh and
    // captures nothing that it changes.
    const std::vector<Frame> frames = render_all(sheet.count(), [&](int i) {
        return render_trimmed(builders[i](), PPU, CELL_W + 16, CELL_H + 40, OUTLINE, 0.12);
    });
    for (int i = 0; i < sheet.count(); ++i) {
        const Frame& frame = frames[static_cast<std::size_t>(i)];
        const int w = frame.image.width(), h = frame.image.height();
        // Every frame must fit the map's box by its width (the pad), so all share one scale.
        if (h * 84 > w * 87) {
            throw std::runtime_error("colony/buildings.png: frame " + std::to_string(i) +
                                     " is too tall for its pad");
        }
        // An offset of up to 1.5 to either side is accepted. Parts that stick out sideways past
        // the pad can shift the frame and trip this.
        if (std::abs(frame.center_error()) > 1.5) {
            throw std::runtime_error("colony/buildings.png: frame " + std::to_string(i) +
                                     " is not centred on its foot");
        }
        sheet.put(i, frame.image);
    }
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
