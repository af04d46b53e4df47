// The natives of this world and their village: a tall teal-skinned man with a sling and a
// blue-violet woman in four facings each, the great dome hut with its totem, two smaller huts
// and a campfire.
#include <cmath>

#include "art/figure.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

using namespace figure;

// Arms and legs are longer and thinner than in the default Build: ankle, leg and torso add up to
// 1.62 for the man and 1.52 for the woman.
Build native_build(bool female) {
    Build b;
    b.leg = female ? 0.9 : 0.96;
    b.hip_half = female ? 0.09 : 0.085;
    b.ankle = 0.08;
    b.torso = female ? 0.54 : 0.58;
    b.neck = 0.12;
    b.head_r = 0.15;
    b.shoulder_half = female ? 0.18 : 0.2;
    b.chest_half_width = female ? 0.15 : 0.17;
    b.chest_half_depth = female ? 0.1 : 0.1;
    b.waist_half_width = female ? 0.12 : 0.115;
    b.waist_half_depth = 0.085;
    b.thigh_r = 0.066;
    b.shin_r = 0.05;
    b.upper_arm = 0.34;
    b.forearm = 0.31;
    b.upper_arm_r = 0.046;
    b.forearm_r = 0.04;
    b.hand_r = 0.045;
    b.foot_length = 0.21;
    b.foot_half_width = 0.045;
    return b;
}

// Woven cloth with bands of a second colour and a zigzag, in world height so that it runs
// round the body whichever way the figure faces.
int woven(Mesh& m, Rgb band, double period) {
    return m.add_pattern([band, period](Vec3 p, Vec3, Rgb base) {
        // The offset of 10 keeps fmod's input positive for slightly negative heights. With a
        // period of 0.16, z = 0.04 gives t = 0.75, three quarters of the way up its repeat.
        const double t = std::fmod(p.z + 10.0, period) / period;
        // A triangle wave from 0.5 to 0.85. The stripe reaches 0.1 to either side, so it stays
        // within 0.4..0.95 and is not cut off where t wraps from 1 to 0.
        const double zig = 0.5 + 0.35 * std::abs(std::fmod((p.x - p.y) * 14.0 + 40.0, 2.0) - 1.0);
        if (std::abs(t - zig) < 0.1) return band;
        return base * (0.92 + 0.1 * grain(p, 0.03, 31));
    });
}

// Beads on a loop round the neck.
void add_necklace(Mesh& m, const Skeleton& s, double rx, double ry, const Paint& a,
                  const Paint& b) {
    constexpr int BEADS = 14;
    for (int i = 0; i < BEADS; ++i) {
        const double t = 2 * PI * i / BEADS;
        // Positive cos(t) is the front, where the loop sags: bead 0 sits 0.04 below the neck base,
        // while the beads at the back stay 0.02 above it.
        const double drop = std::max(0.0, std::cos(t)) * 0.06;
        const Vec3 p = torso_point(s, s.neck, rx * std::cos(t), ry * std::sin(t), 0.02 - drop);
        m.add_sphere(p, {0.024, 0.024, 0.024}, i % 3 == 0 ? b : a, 3, 8);
    }
}

Mesh native(bool female, int face, double crouch) {
    Mesh m;
    const Build b = native_build(female);
    Pose pose;
    pose.crouch = crouch;
    pose.arm_spread = 0.1;
    pose.stride[0] = 0.03;
    pose.stride[1] = -0.03;
    // Everything below is placed from these joints, so clothes and held things follow the crouch
    // that the framing asks for.
    const Skeleton s = pose_skeleton(b, pose);

    const Rgb skin_color = female ? hex(0x8C82EA) : hex(0x36ACB8);
    const Paint skin(skin_color, 0.0, 0.15);
    const Paint hide(hex(0x8A5A32));
    const Paint bone(hex(0xEEE6CC), 0.0, 0.3);
    const Paint gold(hex(0xE8B030), 0.0, 0.6);
    const Paint red(hex(0xC8342A));
    Outfit o;
    o.skin = skin;
    o.hair = Paint(hex(0x1A1230));
    o.hands = skin;
    o.cuffs = skin;
    o.sleeves = skin;
    o.boots = hide;
    o.boot_height = 0.15;
    o.eyes = Paint(hex(0xF4E27A), 0.8);
    if (female) {
        // woven adds its pattern to this mesh and the paint keeps only the index, so the paint
        // must be used with m.
        o.torso = Paint(hex(0xC8602A), 0.0, 0.0, woven(m, hex(0xF0D070), 0.16));
        o.pants = skin;
        o.belt = Paint(hex(0x6A3A1E));
    } else {
        o.torso = skin;
        o.pants = skin;
        o.belt = Paint(hex(0x6A3A1E));
    }
    add_body(m, b, s, o);

    const double r = b.head_r;
    if (female) {
        // Long wrap skirt, a braid down the back, a headband with one feather.
        const int pattern = woven(m, hex(0x2AB0A0), 0.2);
        const Paint skirt(hex(0xB8482A), 0.0, 0.0, pattern);
        // The hem is 0.42 below the pelvis and the waist 0.08 above it. The hem radius of 0.17
        // clears the thighs, whose outer side starts at 0.09 + 0.066 = 0.156 from the middle.
        m.add_cylinder(s.pelvis - Vec3{0, 0, 0.42}, 0.17, 0.135, 0.5, skirt, 18);
        m.add_capsule(s.head + Vec3{-r * 0.9, 0, -0.02}, s.neck + Vec3{-0.13, 0, -0.2}, 0.045,
                      o.hair, 8);
        m.add_sphere(s.neck + Vec3{-0.13, 0, -0.22}, {0.04, 0.04, 0.04}, gold, 3, 8);
        m.add_cylinder(s.head + Vec3{0, 0, 0.03}, r * 1.04, r * 1.04, 0.035, red, 18);
        m.add_tube(s.head + Vec3{-r * 0.2, 0, r * 0.8}, s.head + Vec3{-r * 0.25, 0, r * 1.8}, 0.025,
                   0.012, Paint(hex(0xF0F0E0)), 6);
    } else {
        // Loincloth, a feather crest, face stripes, a sling in the right hand, a hip pouch.
        const Paint cloth(hex(0xC05A24), 0.0, 0.0, woven(m, hex(0xF2D27A), 0.12));
        m.add_cylinder(s.pelvis - Vec3{0, 0, 0.16}, 0.15, 0.13, 0.2, cloth, 16);
        add_oriented_box(m, s.pelvis + Vec3{0.1, 0, -0.2}, {1, 0, 0}, {0, 0, 1}, {0.03, 0.14, 0.22},
                         cloth);
        const Paint feathers[3] = {Paint(hex(0xE0382A)), Paint(hex(0xF0A020)),
                                   Paint(hex(0xF4E8C0))};
        // Feathers fan out sideways so the crest looks the same height from every side.
        for (int i = 0; i < 5; ++i) {
            // t runs from -1 to 1 in steps of 0.5. The middle feather rises 0.2 above its base and
            // the outer ones 0.15, leaning 0.08 outward.
            const double t = (i - 2) * 0.5;
            const Vec3 base = s.head + Vec3{-0.01, t * r * 0.35, r * 0.82};
            const Vec3 tip = base + Vec3{0, t * 0.08, 0.2 - std::abs(t) * 0.05};
            m.add_tube(base, tip, 0.035, 0.012, feathers[i % 3], 6);
        }
        m.add_cylinder(s.head + Vec3{0, 0, 0.05}, r * 1.03, r * 1.03, 0.03, gold, 18);
        for (double side : {-1.0, 1.0}) {
            add_oriented_box(m, s.head + Vec3{r * 0.8, side * r * 0.5, -r * 0.35}, {1, 0, 0},
                             {0, 0, 1}, {0.02, 0.06, 0.018}, bone);
        }
        // The sling hangs from the right hand close to the leg.
        const Vec3 hand = s.hand[0];
        const Vec3 pouch = hand + Vec3{0.03, -0.01, -0.3};
        m.add_tube(hand, pouch, 0.008, 0.008, Paint(hex(0xD8C090)), 5);
        m.add_sphere(pouch, {0.05, 0.04, 0.04}, hide, 4, 10);
        m.add_sphere(s.hand[0] + Vec3{0.0, 0, -0.02}, {0.035, 0.035, 0.035}, hide, 3, 8);
        add_oriented_box(m, s.pelvis + Vec3{-0.02, 0.14, -0.06}, {1, 0, 0}, {0, 0, 1},
                         {0.1, 0.05, 0.1}, hide);
    }
    add_necklace(m, s, b.chest_half_depth * 0.95, b.chest_half_width * 0.75, bone, red);
    for (int i = 0; i < 2; ++i) {
        // Fractions along the bone from the shoulder: the band runs from 0.55 to 0.68 of the upper
        // arm. Its radius is 1.2 times the arm's, so it shows outside the skin.
        const Vec3 a = lerp(s.shoulder[i], s.elbow[i], 0.55);
        m.add_capsule(a, lerp(s.shoulder[i], s.elbow[i], 0.68), b.upper_arm_r * 1.2, gold, 10);
        const Vec3 w = lerp(s.elbow[i], s.hand[i], 0.78);
        m.add_capsule(w, lerp(s.elbow[i], s.hand[i], 0.86), b.forearm_r * 1.25, bone, 10);
    }
    // The turn comes last, since everything above is placed for a figure facing +x.
    return turned(m, yaw_for_face(face));
}

// Hide sewn in overlapping rows, with patch-to-patch tone changes.
int hide_pattern(Mesh& m, double rows, unsigned seed) {
    return m.add_pattern([rows, seed](Vec3 p, Vec3, Rgb base) {
        // rows counts rows per unit of height, so 6 makes each about 0.17 high; t is the place
        // within the row, and its lowest 12% is darkened as a seam.
        const double row = p.z * rows;
        const double t = row - std::floor(row);
        const double angle = std::atan2(p.y, p.x);
        // Patches are 0.2 radians wide and shift by half a patch from row to row, like bricks: at
        // angle 0.3 the index is 1 in row 0 and 2 in row 1. The angle is taken about the z axis,
        // so the patches run round a hut that stands at the origin.
        const double patch =
            grain(Vec3{std::floor(angle * 5.0 + std::floor(row) * 0.5), row, 0}, 1.0, seed);
        double k = 0.86 + 0.2 * patch;
        if (t < 0.12) k *= 0.7;
        k *= 0.94 + 0.08 * grain(p, 0.05, seed + 1);
        return base * k;
    });
}

Vec3 on_ground(double angle, double radius) {
    // A negative radius points the opposite way, which the firewood stack uses for its logs on the
    // hut's side.
    return {radius * std::cos(angle), radius * std::sin(angle), 0.0};
}

// Toward the viewer on the map: the direction of doors.
constexpr double FRONT = PI / 4;

void add_pot(Mesh& m, Vec3 at, double size, const Paint& clay) {
    m.add_sphere(at + Vec3{0, 0, size * 0.9}, {size, size, size * 0.9}, clay, 6, 12);
    m.add_cylinder(at + Vec3{0, 0, size * 1.6}, size * 0.55, size * 0.65, size * 0.35, clay, 12);
}

void add_totem(Mesh& m, Vec3 at, double height) {
    const Paint wood(hex(0x6A4428));
    const Paint colors[3] = {Paint(hex(0x2A9CA0)), Paint(hex(0xC83A2A)), Paint(hex(0xE0A838))};
    const int sections = 4;
    const double seg = height / (sections + 0.6);
    for (int i = 0; i < sections; ++i) {
        const Vec3 b = at + Vec3{0, 0, seg * i};
        m.add_cylinder(b, 0.2, 0.18, seg * 0.92, wood, 12);
        m.add_cylinder(b + Vec3{0, 0, seg * 0.55}, 0.205, 0.205, seg * 0.25, colors[i % 3], 12);
        // A carved face looks toward the village.
        const Vec3 f = on_ground(FRONT, 0.17);
        for (double side : {-1.0, 1.0}) {
            // Two eyes, 0.08 to each side of the front direction. They lie about 0.19 from the
            // axis, close to the pole's surface, so around half of each ball shows; only the top
            // pair glows.
            const Vec3 e = b + f + on_ground(FRONT + PI / 2, side * 0.08) + Vec3{0, 0, seg * 0.35};
            m.add_sphere(e, {0.045, 0.045, 0.045},
                         i == sections - 1 ? Paint(hex(0xFFE070), 1.0) : Paint(hex(0xEEE6CC)), 3,
                         8);
        }
    }
    const Vec3 top = at + Vec3{0, 0, seg * sections};
    // Spread wings on top.
    const Vec3 across = on_ground(FRONT + PI / 2, 1.0);
    add_oriented_box(m, top + Vec3{0, 0, 0.05}, across, {0, 0, 1}, {0.9, 0.1, 0.12}, colors[1]);
    add_oriented_box(m, top + Vec3{0, 0, 0.16}, across, {0, 0, 1}, {0.6, 0.08, 0.1}, colors[0]);
    m.add_cylinder(top + Vec3{0, 0, 0.2}, 0.12, 0.04, seg * 0.5, colors[2], 10);
}

// A dark doorway with a warm glow deep inside.
void add_door(Mesh& m, Vec3 center, double width, double height, const Paint& frame) {
    const Vec3 out = on_ground(FRONT, 1.0);
    const Vec3 side = on_ground(FRONT + PI / 2, 1.0);
    add_oriented_box(m, center + Vec3{0, 0, height * 0.5}, out, {0, 0, 1}, {0.06, width, height},
                     Paint(hex(0x1E120C)));
    // The same thickness as the dark box but 0.01 further out, so the glowing face lies in front
    // of the dark one.
    add_oriented_box(m, center + out * 0.01 + Vec3{0, 0, height * 0.3}, out, {0, 0, 1},
                     {0.06, width * 0.55, height * 0.45}, Paint(hex(0xFF9A3A), 0.85));
    for (double s : {-0.5, 0.5}) {
        m.add_tube(center + side * (width * s) + out * 0.05,
                   center + side * (width * s) + out * 0.05 + Vec3{0, 0, height * 1.05}, 0.05,
                   0.045, frame, 8);
    }
    add_oriented_box(m, center + out * 0.05 + Vec3{0, 0, height * 1.05}, out, {0, 0, 1},
                     {0.1, width * 1.3, 0.09}, frame);
}

Mesh dome_hut(double radius, double height, bool grand) {
    Mesh m;
    const Paint hide(hex(0xA8804E), 0.0, 0.0, hide_pattern(m, grand ? 6.0 : 7.0, grand ? 41 : 43));
    const Paint wood(hex(0x5A3A22));
    m.add_sphere({0, 0, 0}, {radius, radius, height}, hide, 12, 36, 0.0, 1.0);
    // Bent ribs over the dome.
    constexpr int RIBS = 10;
    for (int i = 0; i < RIBS; ++i) {
        const double a = 2 * PI * (i + 0.5) / RIBS;
        Vec3 prev;
        for (int j = 0; j <= 8; ++j) {
            // Ribs climb from the ground to 81 degrees, not to the top: there they are 0.16 radii
            // from the axis, inside the crown ring's 0.2. The factor 1.01 lifts their centre line
            // just above the hide.
            const double t = (PI / 2) * j / 8 * 0.9;
            const Vec3 p{std::cos(a) * std::cos(t) * radius * 1.01,
                         std::sin(a) * std::cos(t) * radius * 1.01, std::sin(t) * height * 1.01};
            if (j > 0) m.add_tube(prev, p, 0.04, 0.04, wood, 6);
            prev = p;
        }
    }
    // Smoke crown: a ring and poles sticking out of the top.
    const double crown_z = height * 0.96;
    m.add_cylinder({0, 0, crown_z}, radius * 0.2, radius * 0.17, height * 0.08, wood, 16);
    for (int i = 0; i < 5; ++i) {
        const double a = 2 * PI * i / 5 + 0.3;
        m.add_tube(
            {0, 0, crown_z},
            Vec3{std::cos(a) * radius * 0.28, std::sin(a) * radius * 0.28, crown_z + height * 0.28},
            0.035, 0.025, wood, 6);
    }
    // Porch with the doorway toward the viewer.
    const Vec3 out = on_ground(FRONT, 1.0);
    const double door_h = height * (grand ? 0.48 : 0.56);
    const double porch = radius * 0.96;
    m.add_sphere(out * porch, {radius * 0.3, radius * 0.3, door_h * 1.2}, hide, 6, 16, 0.0, 1.0);
    // The porch reaches 1.26 radii from the hut's centre and the doorway stands at 1.23, close to
    // its front. For a radius of 1.95 that is about 2.4.
    add_door(m, out * (porch + radius * 0.27), radius * 0.3, door_h * 0.95, wood);
    return m;
}

Mesh main_hut() {
    Mesh m = dome_hut(1.95, 2.05, true);
    // The totem and the woodpile flank the hut, so the group stays centred on its cell.
    add_totem(m, on_ground(FRONT + 1.0, 2.6), 2.7);
    const Paint clay(hex(0xB0603A));
    add_pot(m, on_ground(FRONT + 0.42, 2.3), 0.2, clay);
    add_pot(m, on_ground(FRONT + 0.58, 2.5), 0.15, Paint(hex(0x8A4A2A)));
    // A firewood stack on the right-hand side.
    const Paint log(hex(0x6E4A2C));
    const Vec3 pile = on_ground(FRONT - 1.0, 2.5);
    const Vec3 along_pile = on_ground(FRONT - 1.0 + PI / 2, 1.0);
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 3 - row; ++i) {
            // Centres each row: three logs at -0.17, 0 and 0.17, then two at -0.085 and 0.085,
            // over the gaps of the row below, then one at 0. The lowest centres are one log
            // radius, 0.08, above the ground.
            const Vec3 c = pile + on_ground(FRONT - 1.0, (i - (2 - row) * 0.5) * 0.17) +
                           Vec3{0, 0, 0.08 + row * 0.15};
            m.add_tube(c - along_pile * 0.35, c + along_pile * 0.35, 0.08, 0.08, log, 8);
        }
    }
    return m;
}

// A tall hide tent on crossed poles, painted with a band, with a drying rack beside it.
Mesh tent_hut() {
    Mesh m;
    const double r = 1.15, h = 2.2;
    const int band = m.add_pattern([h](Vec3 p, Vec3, Rgb base) {
        const double t = p.z / h;
        const double a = std::atan2(p.y, p.x);
        // A triangle wave from 0.42 to 0.46 of the height, repeating six times round the tent. The
        // angles -PI and PI feed 14 and 26 to fmod and both give 0, so the zigzag meets without a
        // seam; the 20 keeps the input positive.
        const double zig = 0.42 + 0.04 * std::abs(std::fmod(a * 6.0 / PI + 20.0, 2.0) - 1.0);
        if (std::abs(t - zig) < 0.035) return hex(0xC8342A);
        if (std::abs(t - zig - 0.08) < 0.02) return hex(0x2A9CA0);
        return base * (0.9 + 0.12 * grain(p, 0.12, 47));
    });
    const Paint hide(hex(0xC09A64), 0.0, 0.0, band);
    const Paint wood(hex(0x5A3A22));
    m.add_cylinder({0, 0, 0}, r, 0.06, h, hide, 28);
    for (int i = 0; i < 6; ++i) {
        const double a = 2 * PI * i / 6 + 0.4;
        // Each pole runs from the edge to a point 0.2 beyond the axis on the far side. The poles
        // cross the axis near height 2.21, just at the tent's tip, and end 0.4 above it.
        m.add_tube(on_ground(a, r * 0.98), Vec3{-std::cos(a) * 0.2, -std::sin(a) * 0.2, h + 0.4},
                   0.035, 0.03, wood, 6);
    }
    // Open door flap toward the viewer.
    const Vec3 out = on_ground(FRONT, 1.0);
    const Vec3 side = on_ground(FRONT + PI / 2, 1.0);
    const Vec3 d0 = out * (r * 0.98) + side * 0.28, d1 = out * (r * 0.98) - side * 0.28;
    // At this height of 0.99 the cone wall is about 0.66 from the axis and the apex 0.63, so the
    // opening leans with the hide. The small offsets below push it out in front of the wall.
    const Vec3 apex = out * (r * 0.55) + Vec3{0, 0, h * 0.45};
    m.add_triangle(d0 + out * 0.03, d1 + out * 0.03, apex + out * 0.03, Paint(hex(0x1E120C)));
    // The weights 0.6 and 2 * 0.2 put the glow's tip 60% of the way from the sill to the apex,
    // about 0.59 up.
    m.add_triangle(d0 + out * 0.035 - side * 0.12, d1 + out * 0.035 + side * 0.12,
                   apex * 0.6 + (d0 + d1) * 0.2 + out * 0.035, Paint(hex(0xFF9A3A), 0.8));
    // Drying rack with a stretched hide on the right, a basket on the left.
    const Vec3 rack = on_ground(FRONT - 1.2, 1.75);
    const Vec3 rack_dir = on_ground(FRONT - 1.2 + PI / 2, 1.0);
    for (double s : {-0.45, 0.45}) {
        m.add_tube(rack + rack_dir * s, rack + rack_dir * s + Vec3{0, 0, 1.2}, 0.04, 0.035, wood,
                   6);
    }
    m.add_tube(rack - rack_dir * 0.5 + Vec3{0, 0, 1.15}, rack + rack_dir * 0.5 + Vec3{0, 0, 1.15},
               0.03, 0.03, wood, 6);
    add_oriented_box(m, rack + Vec3{0, 0, 0.75}, on_ground(FRONT - 1.2, 1.0), {0, 0, 1},
                     {0.03, 0.75, 0.7}, Paint(hex(0xD8B888)));
    const Vec3 basket = on_ground(FRONT + 1.15, 1.6);
    m.add_cylinder(basket, 0.2, 0.26, 0.3, Paint(hex(0xB89050)), 12);
    m.add_sphere(basket + Vec3{0, 0, 0.3}, {0.2, 0.2, 0.08}, Paint(hex(0xE0B030)), 3, 10, 0.0, 1.0);
    return m;
}

Mesh small_dome_hut() {
    Mesh m = dome_hut(1.2, 1.55, false);
    // A ring of stones round the base and a standing post with a hide banner.
    const Paint stone(hex(0x8A7E72));
    for (int i = 0; i < 16; ++i) {
        const double a = 2 * PI * i / 16;
        // remainder brings the difference into -PI..PI, whatever turn the angles are on. Stones
        // are about 0.39 radians apart and one falls on FRONT, so just that one is left out for
        // the door.
        if (std::abs(std::remainder(a - FRONT, 2 * PI)) < 0.35) continue;
        m.add_sphere(on_ground(a, 1.28), {0.11, 0.11, 0.08}, stone, 3, 8, 0.0, 1.0);
    }
    const Vec3 post = on_ground(FRONT + 1.4, 1.55);
    m.add_tube(post, post + Vec3{0, 0, 1.9}, 0.045, 0.035, Paint(hex(0x5A3A22)), 6);
    add_oriented_box(m, post + Vec3{0, 0, 1.55} + on_ground(FRONT - 0.2, 0.18),
                     on_ground(FRONT + 1.4, 1.0), {0, 0, 1}, {0.03, 0.34, 0.5},
                     Paint(hex(0x2A9CA0)));
    add_pot(m, on_ground(FRONT - 1.0, 1.5), 0.17, Paint(hex(0xB0603A)));
    return m;
}

Mesh campfire() {
    Mesh m;
    const Paint stone(hex(0x7E746A));
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * PI * i / 10;
        m.add_sphere(on_ground(a, 0.55), {0.14, 0.14, 0.1}, stone, 4, 10, 0.0, 1.0);
    }
    const Paint log(hex(0x5A3A22));
    for (int i = 0; i < 4; ++i) {
        // Each log spans the ring, so four logs 45 degrees apart make eight evenly spaced ends.
        // Each rises from 0.06, its own radius, to 0.2, and they cross at 0.13.
        const double a = PI / 4 * i + 0.2;
        m.add_tube(on_ground(a, 0.45) + Vec3{0, 0, 0.06}, on_ground(a + PI, 0.45) + Vec3{0, 0, 0.2},
                   0.06, 0.06, log, 8);
    }
    // The flames are cones without a base. The paler core starts at 0.12 and ends at 1.07, so its
    // tip shows above this one, which ends at 0.85.
    m.add_cylinder({0, 0, 0.1}, 0.28, 0.0, 0.75, Paint(hex(0xFF7A20), 0.95), 12, false);
    m.add_cylinder({0.05, 0.04, 0.12}, 0.17, 0.0, 0.95, Paint(hex(0xFFD050), 1.0), 10, false);
    for (int i = 0; i < 3; ++i) {
        const double a = 2 * PI * i / 3 + 0.5;
        m.add_cylinder(on_ground(a, 0.16) + Vec3{0, 0, 0.1}, 0.1, 0.0, 0.5,
                       Paint(hex(0xFF9A30), 0.95), 8, false);
    }
    // A cooking spit on forked posts.
    const Vec3 across = on_ground(FRONT + PI / 2, 1.0);
    for (double s : {-0.85, 0.85}) {
        m.add_tube(across * s, across * s + Vec3{0, 0, 0.95}, 0.04, 0.035, log, 6);
    }
    m.add_tube(across * -0.95 + Vec3{0, 0, 0.9}, across * 0.95 + Vec3{0, 0, 0.9}, 0.025, 0.025, log,
               6);
    return m;
}

}  // namespace

Asset make_natives_sheet() {
    Sheet sheet("colony/natives-clean-v07.png", 4, 3, 210, 160);
    // Frames 0..3 face the map directions +y, -x, +x, -y.
    static constexpr int FACE[4] = {1, 2, 0, 3};
    std::vector<Frame> frames;
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < 4; ++i) {
            const bool female = g == 1;
            const int face = FACE[i];
            // Indexes 0 to 3 are the man and 4 to 7 the woman. Each person is one group, so the
            // four facings share a height while the two people may differ. female and face are
            // captured by value because the model is built later, inside draw_frames.
            frames.push_back(
                {g * 4 + i, g, [female, face](double c) { return native(female, face, c); }});
        }
    }
    // Each of these has a group of its own and is drawn as built, but all frames share one scale,
    // so enlarging a hut can shrink the natives too.
    frames.push_back({8, 2, [](double) { return main_hut(); }, true});
    frames.push_back({9, 3, [](double) { return tent_hut(); }, true});
    frames.push_back({10, 4, [](double) { return small_dome_hut(); }, true});
    frames.push_back({11, 5, [](double) { return campfire(); }, true});
    FrameStyle style;
    style.outline = 1.3;
    style.crease_depth = 0.1;
    draw_frames(sheet, frames, style);
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
