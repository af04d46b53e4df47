// The anti-aircraft tower: its armoured base (with spare parts and props for the rest of the base
// sheet) and the twin-gun head drawn from one model in eight aim directions and three pitches.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "art/sheet.hpp"
#include "art/structure_parts.hpp"

namespace art {

namespace {

using namespace parts;

// The head model is built in units of its slewing ring's radius; the base in the same units.
constexpr double RING_R = 1.0;
// The trunnions sit at (PIVOT_X, ±PIVOT_Y, PIVOT_Z). At the lowest pitch the muzzle tip reaches x
// = 0.05 + 0.812 * cos 5° = 0.86 with its rim at y = 0.46, about 0.97 from the axis and so just
// inside RING_R. Longer guns or pivots set further out would eat that slack and let the guns
// decide the frame width in some aims.
constexpr double PIVOT_X = 0.05;
constexpr double PIVOT_Y = 0.42;
constexpr double PIVOT_Z = 0.42;
// The radome is centred 0.06 below this with a half height of 0.1, so its top is at 1.50. The guns
// at 50 degrees only get to about 1.08, which leaves the mast to set the head's height.
constexpr double MAST_TOP = 1.46;
// One entry per row of the head sheet, lowest aim first. head_frame indexes this by row without a
// check, so the sheet's row count and this length have to change together.
const double PITCHES[3] = {5.0 * PI / 180.0, 28.0 * PI / 180.0, 50.0 * PI / 180.0};

constexpr int HEAD_CELL_W = 180;
constexpr int HEAD_CELL_H = 128;
// Pixels per model unit: the ring, 2 units across, comes out 128 px wide before its outline, which
// fits the 180 px cell.
constexpr double HEAD_PPU = 64.0;
constexpr int BASE_CELL_W = 168;
constexpr int BASE_CELL_H = 174;
constexpr double BASE_PPU = 72.0;
constexpr double OUTLINE = 1.2;

// The map's boxes (map units) and the head's lift above the tower's foot.
constexpr double HEAD_BOX_W = 90.0, HEAD_BOX_H = 64.0, HEAD_LIFT = 40.0;
constexpr double BASE_BOX_W = 84.0, BASE_BOX_H = 72.0;

// Mount of the base: the head's ring sits on this height.
constexpr double MOUNT_Z = 1.41;
constexpr double MOUNT_R = 0.78;
constexpr double FOOT_R = 1.02;

const Rgb ARMOUR = hex(0x7C8994);
const Rgb ARMOUR_DARK = hex(0x4C555E);
const Rgb GUNMETAL = hex(0x2F3338);
const Rgb ACCENT = hex(0xE0662A);
const Rgb LASER{0.45, 0.95, 1.0};

// One elevating gun: cradle, jacketed barrel, muzzle and the emitter glow, built about its
// trunnion at the origin, pointing +x.
Mesh gun_pod() {
    Mesh g;
    g.add_box({-0.3, -0.1, -0.11}, {0.25, 0.1, 0.11}, Paint(ARMOUR_DARK, 0.0, 0.3));
    // The accent band is 0.002 wider than the cradle on each side, so its faces lie outside the
    // cradle's instead of coinciding with them.
    g.add_box({-0.22, -0.102, 0.02}, {0.14, 0.102, 0.06}, Paint(ACCENT, 0.0, 0.2));
    g.add_tube({0.25, 0, 0}, {0.45, 0, 0}, 0.075, 0.068, Paint(GUNMETAL, 0.0, 0.4), 12);
    g.add_tube({0.45, 0, 0}, {0.74, 0, 0}, 0.045, 0.045, Paint(GUNMETAL, 0.0, 0.5), 10);
    g.add_tube({0.72, 0, 0}, {0.8, 0, 0}, 0.062, 0.062, Paint(ARMOUR_DARK, 0.0, 0.4), 10);
    Mesh tip;
    tip.add_cylinder({0, 0, 0}, 0.04, 0.04, 0.012, Paint(LASER, 1.0), 10);
    // The disc is built standing along z; the quarter turn about y lays it along +x before it is
    // moved to the muzzle's end. Swapping the two transforms would swing the offset round as well.
    g.append(tip, Transform::translate({0.8, 0, 0}) * Transform::rotate_y(PI / 2));
    // Trunnion hub.
    g.add_tube({0, -0.13, 0}, {0, 0.13, 0}, 0.06, 0.06, Paint(GUNMETAL), 10);
    return g;
}

// The turret head facing +x with its guns raised by `pitch`; origin at the ring's bottom centre.
Mesh head_model(double pitch) {
    Mesh m;
    // Slewing ring: wide enough that nothing reaches past it in plan, so every frame keeps one
    // width and one centre.
    m.add_cylinder({0, 0, 0}, RING_R, RING_R, 0.1, Paint(ARMOUR_DARK, 0.0, 0.3), 40);
    m.add_cylinder({0, 0, 0.1}, RING_R * 0.97, RING_R * 0.94, 0.03, Paint(ACCENT, 0.0, 0.2), 40);
    m.add_cylinder({0, 0, 0.13}, RING_R * 0.9, RING_R * 0.86, 0.04, Paint(ARMOUR, 0.0, 0.2), 40);
    // Central housing with a sloped glacis, extruded across y.
    Mesh body;
    // The outline is given as (x, height) pairs and extruded from -0.3 to 0.3. The quarter turn
    // about x below then stands the second coordinate up as z and lays the extrusion along y.
    body.add_prism(
        {{-0.5, 0.12}, {0.42, 0.12}, {0.42, 0.3}, {0.2, 0.56}, {-0.42, 0.56}, {-0.5, 0.46}}, -0.3,
        0.3, Paint(ARMOUR, 0.0, 0.3));
    m.append(body, Transform::rotate_x(PI / 2));
    m.add_box({0.3, -0.2, 0.33}, {0.36, 0.2, 0.4}, Paint(LASER, 1.0));  // sight window
    m.add_box({-0.42, -0.31, 0.2}, {0.1, 0.31, 0.26}, Paint(ACCENT, 0.0, 0.2));
    // Side mounts carrying the trunnions.
    for (double side : {-1.0, 1.0}) {
        // The 0.04 half thickness is added after the side's sign is applied, so the first corner
        // stays the smaller one on both sides (y from -0.34 to -0.26, and from 0.26 to 0.34). The
        // gun's hub reaches in to 0.42 - 0.13 = 0.29 and so ends inside this mount.
        m.add_box({-0.2, side * 0.3 - 0.04, 0.13}, {0.25, side * 0.3 + 0.04, PIVOT_Z + 0.05},
                  Paint(ARMOUR_DARK, 0.0, 0.3));
        // The pod is pitched about its own origin, the trunnion, and only then moved out to the
        // side. The angle is negated because a positive turn about y would drop the +x muzzle.
        m.append(gun_pod(), Transform::translate({PIVOT_X, side * PIVOT_Y, PIVOT_Z}) *
                                Transform::rotate_y(-pitch));
    }
    // Fire-control mast on the axis: its radome is the head's highest point in every aim.
    m.add_cylinder({0, 0, 0.56}, 0.09, 0.07, 0.08, Paint(ARMOUR_DARK), 12);
    m.add_cylinder({0, 0, 0.64}, 0.035, 0.03, MAST_TOP - 0.74, Paint(ARMOUR_DARK, 0.0, 0.3), 10);
    m.add_sphere({0, 0, MAST_TOP - 0.06}, {0.11, 0.11, 0.1}, Paint(hex(0xEDEFF0), 0.0, 0.5), 8, 16);
    add_lamp(m, {0, 0, MAST_TOP + 0.04}, 0.03, {1.0, 0.3, 0.2});
    return m;
}

Frame head_frame(int column, int row) {
    // Columns are equal 45 degree steps as seen on the screen, so the angle goes through the
    // camera's conversion instead of being used directly as a yaw about z.
    const double yaw = Camera::yaw_for_screen_angle(column * PI / 4.0);
    Mesh m;
    m.append(head_model(PITCHES[row]), Transform::rotate_z(yaw));
    // The canvas is larger than the cell, 220 by 188 px, to give the untrimmed drawing room; the
    // trimmed image is what goes into the cell.
    return render_trimmed(m, HEAD_PPU, HEAD_CELL_W + 40, HEAD_CELL_H + 60, OUTLINE, 0.08);
}

// ---- the base and the props of the base sheet ---------------------------------------------

std::vector<std::pair<double, double>> polygon(int sides, double radius, double phase = 0.0) {
    // Corners run counter-clockwise from `phase`. With eight sides and a phase of PI / 8 the
    // flats, not the corners, face 0, 45 and 90 degrees, which is what the door and vents of the
    // base rely on.
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < sides; ++i) {
        const double a = phase + 2.0 * PI * i / sides;
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

// An octagonal frustum (prism outline scaled toward the top), flat faces.
void add_frustum(Mesh& m, int sides, double r0, double r1, double z0, double z1, double phase,
                 const Paint& paint) {
    for (int i = 0; i < sides; ++i) {
        // Both angles are computed from the index instead of being accumulated, so neighbouring
        // faces use matching corners.
        const double a0 = phase + 2.0 * PI * i / sides, a1 = phase + 2.0 * PI * (i + 1) / sides;
        const Vec3 b0{r0 * std::cos(a0), r0 * std::sin(a0), z0},
            b1{r0 * std::cos(a1), r0 * std::sin(a1), z0};
        const Vec3 t0{r1 * std::cos(a0), r1 * std::sin(a0), z1},
            t1{r1 * std::cos(a1), r1 * std::sin(a1), z1};
        m.add_quad(b0, b1, t1, t0, paint);
        // The top is closed by a fan around the axis, but the bottom stays open: a frustum has to
        // stand on something that hides its underside, as the pylon does on the footing and on its
        // own lower part.
        m.add_triangle({0, 0, z1}, t0, t1, paint);
    }
}

Mesh base_model(bool damaged, Rgb armour) {
    Mesh m;
    const int concrete = add_panels(m, 0.3, 0.8, 201);
    const int plates = add_panels(m, 0.22, 0.8, 202);
    // The blotches are registered in both states, with an amount of 0.0 when intact, but the wall
    // takes them only when damaged and otherwise shows the plate pattern. A paint carries one
    // pattern, so soot replaces the plates.
    const int soot = add_blotches(m, 0.14, hex(0x1A1614), damaged ? 0.95 : 0.0, 203);
    const Paint foot(hex(0x9A9085), 0.0, 0.0, concrete);
    const Paint wall(armour, 0.0, 0.25, damaged ? soot : plates);
    // Footing, a tapered armoured pylon and the mount ring on top.
    m.add_prism(polygon(8, FOOT_R, PI / 8), 0.0, 0.1, Paint(hex(0x5E564E)));
    m.add_prism(polygon(8, FOOT_R * 0.94, PI / 8), 0.1, 0.12, foot);
    add_frustum(m, 8, 0.78, 0.6, 0.12, 0.5, PI / 8, wall);
    // The upper part starts at the radius and height where the lower one ends (0.6 at 0.5) and
    // stops where the flared collar begins, so the three sections meet without a step in height.
    add_frustum(m, 8, 0.6, 0.56, 0.5, MOUNT_Z - 0.14, PI / 8, wall);
    // The band covers the joint at 0.5. Its radius of 0.63 clears the lower pylon, which is still
    // about 0.62 wide at the band's bottom edge.
    m.add_prism(polygon(8, 0.63, PI / 8), 0.46, 0.52, Paint(ACCENT, 0.0, 0.2));
    // The collar and the rim above it are placed back from MOUNT_Z: 1.27 + 0.08 + 0.06 = 1.41.
    // Keep that sum when changing a height, because check_mount takes MOUNT_Z as the surface under
    // the head.
    m.add_cylinder({0, 0, MOUNT_Z - 0.14}, 0.62, MOUNT_R, 0.08, Paint(ARMOUR_DARK, 0.0, 0.3), 32);
    m.add_cylinder({0, 0, MOUNT_Z - 0.06}, MOUNT_R, MOUNT_R, 0.06, Paint(GUNMETAL, 0.0, 0.4), 32);
    // The bearing the head turns on: a lighter race and a dark central socket.
    m.add_cylinder({0, 0, MOUNT_Z}, MOUNT_R * 0.7, MOUNT_R * 0.68, 0.025, Paint(ARMOUR, 0.0, 0.4),
                   32);
    m.add_cylinder({0, 0, MOUNT_Z + 0.025}, 0.22, 0.22, 0.01, Paint(hex(0x15181B)), 16);
    for (int i = 0; i < 12; ++i) {
        // The bolts are 30 degrees apart, halfway up the flare. The collar's radius there is (0.62
        // + 0.78) / 2 = 0.70 and the bolts sit at 0.725, so they stand out of it.
        const double a = 2.0 * PI * i / 12;
        m.add_box_centered(
            {MOUNT_R * 0.93 * std::cos(a), MOUNT_R * 0.93 * std::sin(a), MOUNT_Z - 0.1},
            {0.05, 0.05, 0.05}, Paint(hex(0xB0B6BA)));
    }
    // Armoured door with a lit frame, vents, a ladder and warning lamps.
    const double door_a = PI / 4;
    const Vec3 out{std::cos(door_a), std::sin(door_a), 0};
    const Vec3 side{-out.y, out.x, 0};
    // The door faces 45 degrees, the middle of a flat. That flat is 0.78 * cos(PI / 8) = 0.72 from
    // the axis at the pylon's foot and leans inward above, so an upright door at 0.745 stays in
    // front of it all the way up.
    const Vec3 dc = out * 0.745 + Vec3{0, 0, 0.12};
    m.add_quad(dc - side * 0.13, dc + side * 0.13, dc + side * 0.12 + Vec3{0, 0, 0.3},
               dc - side * 0.12 + Vec3{0, 0, 0.3}, Paint(hex(0xFFC870), 1.0));
    // The dark leaf lies 0.005 in front of the glowing quad and is smaller, so just a lit rim
    // shows. In the same plane the two would compete for the same pixels.
    m.add_quad(dc - side * 0.1 + out * 0.005, dc + side * 0.1 + out * 0.005,
               dc + side * 0.095 + out * 0.005 + Vec3{0, 0, 0.27},
               dc - side * 0.095 + out * 0.005 + Vec3{0, 0, 0.27}, Paint(ARMOUR_DARK));
    // An offset of 0.75 radians is about 43 degrees, which puts the two vent columns on the flats
    // beside the door. The box sizes take 0.1 times the other axis's share, making each slat wide
    // across the wall and thin along its normal.
    for (double a : {PI / 4 - 0.75, PI / 4 + 0.75}) {
        const Vec3 o{std::cos(a), std::sin(a), 0};
        for (int k = 0; k < 3; ++k) {
            const double z = 0.62 + 0.1 * k;
            m.add_box_centered(o * 0.59 + Vec3{0, 0, z},
                               {0.06 + std::abs(o.y) * 0.1, 0.06 + std::abs(o.x) * 0.1, 0.03},
                               Paint(hex(0x1E2226)));
        }
    }
    const Vec3 lad = Vec3{std::cos(-0.35), std::sin(-0.35), 0};
    for (double s : {-0.06, 0.06}) {
        // The rails stand 0.06 to either side of the ladder's centre line and lean from radius 0.8
        // at the foot to 0.63 under the mount. The rungs below interpolate the same two end
        // points, so a change here must be repeated there.
        const Vec3 off = Vec3{-lad.y, lad.x, 0} * s;
        add_beam(m, lad * 0.8 + off + Vec3{0, 0, 0.12},
                 lad * 0.63 + off + Vec3{0, 0, MOUNT_Z - 0.1}, 0.012, Paint(hex(0xC8CCD0)), 4);
    }
    // Dividing by 8 and leaving out both ends puts the rungs at 1/8 to 7/8 of the way, with none
    // at the footing or the top.
    for (int k = 1; k < 8; ++k) {
        const double t = k / 8.0;
        const Vec3 c =
            lerp(lad * 0.8 + Vec3{0, 0, 0.12}, lad * 0.63 + Vec3{0, 0, MOUNT_Z - 0.1}, t);
        add_beam(m, c + Vec3{-lad.y, lad.x, 0} * 0.06, c - Vec3{-lad.y, lad.x, 0} * 0.06, 0.008,
                 Paint(hex(0xC8CCD0)), 4);
    }
    // The lamps are at right angles to the door and opposite each other. Damage only dims their
    // colour, so they stay part of the silhouette.
    for (double a : {-PI / 4, 3 * PI / 4}) {
        add_lamp(m, Vec3{std::cos(a), std::sin(a), 0} * 0.8 + Vec3{0, 0, MOUNT_Z - 0.1}, 0.035,
                 damaged ? Rgb{0.35, 0.1, 0.08} : Rgb{1.0, 0.35, 0.2});
    }
    if (damaged) {
        // Torn plating and rubble at the foot.
        for (int i = 0; i < 9; ++i) {
            // Nine steps of 0.7 radians from 0.4 end at 6.0, leaving a gap of about 0.68 before
            // the first rock: nearly an even ring, without needing a division.
            const double a = 0.4 + i * 0.7;
            add_rock(m, {0.86 * std::cos(a), 0.86 * std::sin(a), 0.14}, {0.1, 0.08, 0.06}, 210 + i,
                     Paint(hex(0x6A6058)));
        }
        Mesh shard;
        shard.add_box({-0.16, -0.01, 0}, {0.16, 0.01, 0.22}, Paint(armour * 0.7));
        m.append(shard, Transform::translate({0.25, 0.72, 0.12}) * Transform::rotate_z(0.4) *
                            Transform::rotate_x(1.1));
        // A dark block from z 1.34 to 1.44 cuts through the rim and rises just above the bearing
        // at 1.435, so it reads as a hole broken into the mount.
        m.add_box_centered({0.58, 0.3, MOUNT_Z - 0.02}, {0.3, 0.2, 0.1}, Paint(hex(0x121010)));
    }
    return m;
}

Mesh crate_stack() {
    Mesh m;
    const Paint olive(hex(0x6E7A4A), 0.0, 0.1, add_panels(m, 0.1, 0.75, 221));
    const Paint band(ACCENT);
    // The fourth crate starts at 0.42, the height of a crate, and its centre is chosen so that it
    // rests on all three below. The corner left without a crate takes the small box added after
    // the loop.
    const Vec3 crates[] = {{-0.3, -0.25, 0}, {0.3, -0.25, 0}, {-0.3, 0.35, 0}, {0.0, 0.05, 0.42}};
    for (const Vec3& c : crates) {
        m.add_box(c + Vec3{-0.28, -0.28, 0}, c + Vec3{0.28, 0.28, 0.42}, olive);
        m.add_box(c + Vec3{-0.285, -0.285, 0.18}, c + Vec3{0.285, 0.285, 0.24}, band);
    }
    m.add_box({0.22, 0.22, 0}, {0.55, 0.55, 0.2}, Paint(hex(0x4A5234)));
    return m;
}

Mesh radar_mast() {
    Mesh m;
    const Paint steel(hex(0x9AA4AC), 0.0, 0.3);
    m.add_prism(polygon(8, 0.5, PI / 8), 0.0, 0.1, Paint(hex(0x8A8278)));
    add_lattice_tower(m, {0, 0, 0.1}, 0.28, 0.12, 1.3, 5, 0.014, steel);
    m.add_cylinder({0, 0, 1.4}, 0.1, 0.1, 0.12, Paint(ARMOUR_DARK), 12);
    Mesh dish;
    dish.add_box({-0.06, -0.5, -0.2}, {0.0, 0.5, 0.2}, Paint(hex(0xE8EAEC), 0.0, 0.3));
    dish.add_box({0.0, -0.45, -0.02}, {0.2, 0.45, 0.02}, Paint(GUNMETAL));
    // The dish is tilted up first, about its own cross axis, then turned and lifted to the mast
    // head. Turning it before tilting would make it lean sideways.
    m.append(dish, Transform::translate({0, 0, 1.7}) * Transform::rotate_z(0.5) *
                       Transform::rotate_y(-0.25));
    add_lamp(m, {0, 0, 1.95}, 0.04, {1.0, 0.3, 0.2});
    return m;
}

Mesh generator() {
    Mesh m;
    const Paint body(ARMOUR, 0.0, 0.3, add_panels(m, 0.16, 0.8, 231));
    m.add_box({-0.6, -0.4, 0}, {0.6, 0.4, 0.1}, Paint(hex(0x5E564E)));
    m.add_box({-0.5, -0.32, 0.1}, {0.5, 0.32, 0.55}, body);
    for (int i = 0; i < 5; ++i) {
        // The grilles advance by 0.18 and are 0.1 wide, so the fifth ends at x = 0.42, within the
        // body's 0.5. They are 0.01 proud of its side.
        m.add_box({-0.4 + 0.18 * i, 0.32, 0.2}, {-0.3 + 0.18 * i, 0.33, 0.45},
                  Paint(hex(0x1E2226)));
    }
    m.add_cylinder({-0.3, 0, 0.55}, 0.14, 0.14, 0.1, Paint(GUNMETAL), 16);
    m.add_cylinder({0.25, -0.1, 0.55}, 0.06, 0.05, 0.4, Paint(ARMOUR_DARK), 10);
    m.add_box({0.3, -0.33, 0.25}, {0.45, -0.32, 0.4}, Paint(LASER, 1.0));
    add_lamp(m, {0.45, 0.1, 0.6}, 0.04, LASER);
    return m;
}

Mesh barrier() {
    Mesh m;
    const Paint block(hex(0xA89C8C), 0.0, 0.05, add_panels(m, 0.2, 0.8, 241));
    for (int i = 0; i < 3; ++i) {
        // Segments are 0.7 apart and their feet 0.64 long, which leaves a 0.06 gap so they read as
        // separate blocks.
        const double x = -0.7 + 0.7 * i;
        m.add_prism({{x - 0.32, -0.22}, {x + 0.32, -0.22}, {x + 0.32, 0.22}, {x - 0.32, 0.22}}, 0.0,
                    0.12, block);
        m.add_box({x - 0.3, -0.12, 0.12}, {x + 0.3, 0.12, 0.55}, block);
        m.add_box({x - 0.305, -0.125, 0.42}, {x + 0.305, 0.125, 0.48}, Paint(ACCENT));
    }
    return m;
}

// Map units per model unit of a frame fitted into a box by the smaller ratio.
double fitted_scale(const Frame& f, double ppu, double box_w, double box_h) {
    // Pixels over ppu gives the frame's size in model units. For example, 132 by 96 px at 64 px
    // per unit is 2.06 by 1.5 units; in a 90 by 64 box the ratios are 43.6 and 42.7, and the
    // smaller one keeps the whole image inside.
    return std::min(box_w / (f.image.width() / ppu), box_h / (f.image.height() / ppu));
}

// The map draws the base in its box at the foot and the head in its own box 40 units higher:
// both must come out at one scale, with the head's ring standing on the base's mount.
void check_mount(const Frame& base, const Frame& head) {
    const double u_head = fitted_scale(head, HEAD_PPU, HEAD_BOX_W, HEAD_BOX_H);
    const double u_base = fitted_scale(base, BASE_PPU, BASE_BOX_W, BASE_BOX_H);
    // foot_y counts down from the image's top, so this is how far the ring's bottom centre lies
    // above the lower edge, converted to map units.
    const double ring_above_bottom = (head.image.height() - head.foot_y) / HEAD_PPU * u_head;
    // The same distance for the base, plus the mount's height as the camera shows it: only the
    // part of the vertical that points up the screen counts, hence the dot product with the
    // camera's up axis.
    const double mount_above_bottom =
        ((base.image.height() - base.foot_y) / BASE_PPU + dot({0, 0, MOUNT_Z}, Camera::up())) *
        u_base;
    const double error = mount_above_bottom - (HEAD_LIFT + ring_above_bottom);
    // The scales may differ by 4 percent and the ring may miss the mount by 2 map units either
    // way. Beyond that the sheet is refused, so changes to cell art, outline or boxes can trip
    // this even when the models are untouched.
    if (std::abs(u_base / u_head - 1.0) > 0.04 || std::abs(error) > 2.0) {
        throw std::runtime_error(
            "colony/aa-tower-v017.png: the head does not sit on the base's mount");
    }
}

Mesh searchlight() {
    Mesh m;
    m.add_prism(polygon(8, 0.42, PI / 8), 0.0, 0.18, Paint(hex(0x8A8278)));
    m.add_cylinder({0, 0, 0.18}, 0.22, 0.18, 0.22, Paint(ARMOUR_DARK, 0.0, 0.3), 16);
    for (double side : {-1.0, 1.0}) {
        m.add_box({-0.05, side * 0.27 - 0.03, 0.35}, {0.05, side * 0.27 + 0.03, 0.75},
                  Paint(ARMOUR, 0.0, 0.3));
    }
    Mesh lamp;
    lamp.add_tube({-0.25, 0, 0}, {0.2, 0, 0}, 0.2, 0.24, Paint(ARMOUR, 0.0, 0.4), 20);
    Mesh lens;
    lens.add_cylinder({0, 0, 0}, 0.21, 0.21, 0.01, Paint({1.0, 0.97, 0.8}, 1.0), 20);
    lamp.append(lens, Transform::translate({0.2, 0, 0}) * Transform::rotate_y(PI / 2));
    // Read from the right: the lamp is raised about its own axis, turned to the chosen screen
    // direction and then lifted to z 0.7. The lens was appended to the lamp beforehand, so it
    // follows along.
    m.append(lamp, Transform::translate({0, 0, 0.7}) *
                       Transform::rotate_z(Camera::yaw_for_screen_angle(PI * 0.7)) *
                       Transform::rotate_y(-0.55));
    return m;
}

Mesh barrel_rack() {
    Mesh m;
    const Paint wood(hex(0x8A6A44), 0.0, 0.0, add_grain(m, 0.05, 0.2, 251));
    for (double x : {-0.45, 0.45}) {
        m.add_box({x - 0.08, -0.5, 0}, {x + 0.08, 0.5, 0.08}, wood);
        m.add_box({x - 0.06, -0.5, 0.08}, {x + 0.06, -0.4, 0.42}, wood);
        m.add_box({x - 0.06, 0.4, 0.08}, {x + 0.06, 0.5, 0.42}, wood);
        m.add_box({x - 0.08, -0.5, 0.22}, {x + 0.08, 0.5, 0.27}, wood);
    }
    for (int i = 0; i < 3; ++i) {
        const double y = -0.25 + 0.25 * i;
        // A barrel of radius 0.05 at this height has its underside at 0.27, exactly the top of the
        // cross rails it lies on.
        const double z = 0.32;
        m.add_tube({-0.8, y, z}, {0.8, y, z}, 0.05, 0.05, Paint(GUNMETAL, 0.0, 0.5), 12);
        m.add_tube({0.5, y, z}, {0.8, y, z}, 0.075, 0.07, Paint(GUNMETAL, 0.0, 0.4), 12);
        m.add_tube({-0.8, y, z}, {-0.72, y, z}, 0.065, 0.065, Paint(ARMOUR_DARK), 12);
    }
    m.add_box({-0.3, -0.35, 0.42}, {0.3, 0.35, 0.44}, Paint(ACCENT));
    return m;
}

Mesh wrecked_head() {
    Mesh m;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 2.3;
        add_rock(m,
                 {0.7 * std::cos(a) * (0.5 + 0.05 * i), 0.6 * std::sin(a) * (0.5 + 0.05 * i), 0.04},
                 {0.14, 0.12, 0.08}, 260 + i, Paint(hex(0x5E5650)));
    }
    Mesh head = head_model(PITCHES[0]);
    const int soot = add_blotches(m, 0.12, hex(0x141210), 0.9, 261);
    for (Tri& t : head.tris) {
        // Fully glowing parts, such as the sight window and muzzle emitters, are cut to a quarter
        // of their colour so they look dead; soot goes on the rest. This runs before the head is
        // appended, so the rubble is left alone.
        if (t.paint.glow < 1.0)
            t.paint.pattern = soot;
        else
            t.paint.color = t.paint.color * 0.25;
    }
    m.append(head, Transform::translate({0.0, 0.0, 0.22}) * Transform::rotate_z(0.7) *
                       Transform::rotate_x(0.35) * Transform::scale(0.8));
    // Embers in the wreck.
    add_lamp(m, {0.25, 0.3, 0.28}, 0.035, {1.0, 0.55, 0.15});
    add_lamp(m, {-0.3, 0.15, 0.22}, 0.03, {1.0, 0.4, 0.1});
    return m;
}

Mesh energy_cells() {
    Mesh m;
    const Paint shell(hex(0xD8DCDE), 0.0, 0.4);
    const Vec3 cells[] = {{-0.35, -0.3, 0}, {0.05, -0.35, 0}, {-0.4, 0.1, 0}, {0.0, 0.05, 0},
                          {0.4, -0.05, 0},  {-0.05, 0.45, 0}, {0.35, 0.38, 0}};
    for (const Vec3& c : cells) {
        m.add_cylinder(c, 0.17, 0.17, 0.48, shell, 18);
        m.add_cylinder(c + Vec3{0, 0, 0.2}, 0.175, 0.175, 0.06, Paint(LASER, 1.0), 18);
        m.add_cylinder(c + Vec3{0, 0, 0.48}, 0.09, 0.09, 0.04, Paint(GUNMETAL), 10);
    }
    // The loose cell starts at 0.48, the height of the others, and overlaps three of the cells
    // beneath it.
    m.add_cylinder({-0.2, -0.1, 0.48}, 0.17, 0.17, 0.4, shell, 18);
    m.add_cylinder({-0.2, -0.1, 0.68}, 0.175, 0.175, 0.06, Paint(ACCENT, 0.0, 0.2), 18);
    return m;
}

Mesh bunker() {
    Mesh m;
    const Paint concrete(hex(0xA09888), 0.0, 0.05, add_panels(m, 0.25, 0.82, 271));
    Mesh shell;
    // As with the head's housing, the profile is (x, height) and the quarter turn about x stands
    // it up, giving sloped ends and a roof at 0.45 on which the hatch and aerial stand.
    shell.add_prism({{-0.7, 0.0}, {0.7, 0.0}, {0.55, 0.45}, {-0.55, 0.45}}, -0.55, 0.55, concrete);
    m.append(shell, Transform::rotate_x(PI / 2));
    m.add_box({-0.5, 0.45, 0.2}, {0.4, 0.47, 0.28}, Paint(LASER, 1.0));
    m.add_box({0.62, -0.3, 0.18}, {0.64, 0.1, 0.26}, Paint(LASER, 1.0));
    m.add_box({0.0, -0.3, 0.45}, {0.3, 0.0, 0.6}, Paint(ARMOUR_DARK));
    add_beam(m, {-0.35, -0.25, 0.45}, {-0.35, -0.25, 1.3}, 0.014, Paint(hex(0xB0B6BA)), 4);
    add_lamp(m, {-0.35, -0.25, 1.32}, 0.035, {1.0, 0.3, 0.2});
    m.add_box({0.3, -0.58, 0.0}, {0.62, -0.56, 0.3}, Paint(ACCENT));
    return m;
}

}  // namespace

Asset make_aa_head_sheet() {
    Sheet sheet("colony/aa-head-pitch-v017.png", 8, 3, HEAD_CELL_W, HEAD_CELL_H);
    // Frame i is column i % 8 and row i / 8, so frame 13 is column 5 (225 degrees) at the middle
    // pitch. The same i picks the cell, which keeps the sheet in that order.
    const std::vector<Frame> frames =
        render_all(sheet.count(), [](int i) { return head_frame(i % 8, i / 8); });
    // Sizes are compared with this frame, allowing one pixel for rounding. A single frame outside
    // the limits stops the whole sheet.
    const Frame& first = frames.front();
    for (int i = 0; i < sheet.count(); ++i) {
        const Frame& f = frames[static_cast<std::size_t>(i)];
        // One size and one foot in every aim, so the map never rescales or shifts the head.
        if (std::abs(f.image.width() - first.image.width()) > 1 ||
            std::abs(f.image.height() - first.image.height()) > 1 ||
            std::abs(f.center_error()) > 1.0) {
            throw std::runtime_error("colony/aa-head-pitch-v017.png: frame " + std::to_string(i) +
                                     " changes the head's size or foot (" +
                                     std::to_string(f.image.width()) + "x" +
                                     std::to_string(f.image.height()) + ", off by " +
                                     std::to_string(f.center_error()) + ")");
        }
        sheet.put(i, f.image);
    }
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

Asset make_aa_tower_sheet() {
    using Builder = Mesh (*)();
    // The order is the cell order, shifted by one since the intact base is cell 0. The 4 by 3 grid
    // holds that base and these eleven entries; the lookup by i - 1 has no bounds check, so grid
    // and list must grow together.
    const Builder props[] = {
        [] { return base_model(true, ARMOUR); },
        [] { return base_model(false, hex(0xB8B0A0)); },
        crate_stack,
        radar_mast,
        generator,
        barrier,
        searchlight,
        barrel_rack,
        wrecked_head,
        energy_cells,
        bunker,
    };
    Sheet sheet("colony/aa-tower-v017.png", 4, 3, BASE_CELL_W, BASE_CELL_H);
    const std::vector<Frame> frames = render_all(sheet.count(), [&](int i) {
        if (i == 0)
            return render_trimmed(base_model(false, ARMOUR), BASE_PPU, 260, 260, OUTLINE, 0.1);
        return render_trimmed(props[i - 1](), BASE_PPU, 260, 260, OUTLINE, 0.1);
    });
    // This needs the intact base as frame 0. The head drawn at column 2 and the middle pitch can
    // stand for all aims because make_aa_head_sheet holds them to one size and foot.
    check_mount(frames.front(), head_frame(2, 1));
    for (int i = 0; i < sheet.count(); ++i)
        sheet.put(i, frames[static_cast<std::size_t>(i)].image);
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
