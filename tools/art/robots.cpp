// Combat machines and raiders: the bipedal combat robot in eight facings and four walk frames,
// and the enemy infantry raider in four facings.
#include <cmath>

#include "art/figure.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

using namespace figure;

// Panel seams every few decimetres of height plus a little wear, in world space so that the
// seams stay level whichever way the model is turned.
int panel_pattern(Mesh& m, unsigned seed) {
    // The returned index is valid only for this mesh, since shading looks patterns up in the mesh
    // being drawn. The seed is captured by value because the closure outlives this call.
    return m.add_pattern([seed](Vec3 p, Vec3 n, Rgb base) {
        // fmod keeps the sign of its first argument, so the 10 keeps band positive for points down
        // to z = -10. The lowest seam above the ground starts at z = 0.07, where 10.07 is 53 times
        // 0.19.
        const double band = std::fmod(p.z + 10.0, 0.19);
        // Near-level faces are left out, or a top that happens to lie within a seam's height would
        // turn dark as a whole.
        double k = band < 0.014 && std::abs(n.z) < 0.7 ? 0.62 : 1.0;
        k *= 0.93 + 0.1 * grain(p, 0.05, seed);
        return base * k;
    });
}

Vec3 along(Vec3 a, Vec3 b, double t) {
    return a + (b - a) * t;
}

// A box spanning from a to b (its z axis), with the given cross-section.
void add_strut(Mesh& m, Vec3 a, Vec3 b, Vec3 facing, double depth, double width,
               const Paint& paint) {
    // a and b must differ, or the axis has no direction.
    const Vec3 axis = b - a;
    const Vec3 up = normalized(axis);
    // Taking out the part of facing that runs along the axis leaves a roll direction square to the
    // strut.
    Vec3 fwd = facing - up * dot(facing, up);
    if (length(fwd) < 1e-6) fwd = {0, 0, 1};
    add_oriented_box(m, (a + b) * 0.5, fwd, up, {depth, width, length(axis)}, paint);
}

// Builds the model facing +x and turns it last, so the fixed offsets below are in unturned axes
// with +x as the front and index 0 on the -y side. frame must be 0 to 3 because it indexes
// QUARTER.
Mesh robot(double yaw, int frame, double crouch) {
    Mesh m;
    const int panels = panel_pattern(m, 11);
    const Paint metal(hex(0x8A94A0), 0.0, 0.18, panels);
    const Paint light(hex(0xA8B0B8), 0.0, 0.2, panels);
    const Paint dark(hex(0x3A3F46), 0.0, 0.3);
    const Paint joint(hex(0x24282D), 0.0, 0.4);
    const Paint hazard(hex(0xE0A020), 0.0, 0.3);
    const Paint glow(hex(0x5CF2FF), 1.0);

    Build b;
    b.leg = 0.98;
    b.ankle = 0.16;
    b.hip_half = 0.17;
    b.torso = 0.72;
    b.shoulder_half = 0.44;
    b.upper_arm = 0.36;
    b.forearm = 0.4;
    // Row 1 is also the standing frame; the others step through the cycle around it.
    static constexpr int QUARTER[4] = {1, 0, 3, 2};
    Pose pose = walk_pose(QUARTER[frame], 0.26, 0.16, 0.0);
    pose.crouch = crouch + 0.04;
    pose.lean = 0.06;
    // The arms swing against each other in frames 0 and 2 only. In frame 0 the hand of side 0 is
    // aimed 0.21 ahead of its shoulder and the other 0.33.
    const double swing = frame == 0 ? 0.06 : frame == 2 ? -0.06 : 0.0;
    {
        // A first skeleton is needed to learn where the shoulders are in this pose. The hands are
        // then set relative to them, and the skeleton is solved again below so that the arms reach
        // for those hands.
        const Skeleton s0 = pose_skeleton(b, pose);
        for (int i = 0; i < 2; ++i) {
            const double side = i == 0 ? -1.0 : 1.0;
            const double sw = i == 0 ? -swing : swing;
            pose.hand[i] = s0.shoulder[i] + Vec3{0.27 + sw, side * 0.05, -0.4};
        }
    }
    const Skeleton s = pose_skeleton(b, pose);

    // Legs: armoured thighs, box shins with a front plate, flat feet with toes.
    for (int i = 0; i < 2; ++i) {
        m.add_sphere(s.hip[i], {0.11, 0.11, 0.11}, joint, 5, 12);
        m.add_capsule(s.hip[i], s.knee[i], 0.09, joint, 10);
        // The plate covers the thigh from 10 to 85 percent of its length and leaves the thinner
        // dark capsule showing towards hip and knee.
        add_strut(m, along(s.hip[i], s.knee[i], 0.1), along(s.hip[i], s.knee[i], 0.85), {1, 0, 0},
                  0.22, 0.2, metal);
        m.add_sphere(s.knee[i], {0.1, 0.1, 0.1}, joint, 5, 12);
        add_strut(m, along(s.knee[i], s.ankle[i], 0.05), s.ankle[i], {1, 0, 0}, 0.22, 0.2, metal);
        const Vec3 shin_up = normalized(s.knee[i] - s.ankle[i]);
        add_oriented_box(m, along(s.knee[i], s.ankle[i], 0.4) + Vec3{0.11, 0, 0}, {1, 0, 0},
                         shin_up, {0.05, 0.16, 0.3}, light);
        add_oriented_box(m, s.knee[i] + Vec3{0.1, 0, 0.02}, {1, 0, 0}, shin_up, {0.08, 0.16, 0.14},
                         hazard);
        const double lifted = s.ankle[i].z - b.ankle;
        // A raised foot points its toes down by 2.5 radians per unit of lift, so a lift of 0.1
        // gives 0.25 radians and the cap of 0.6 is reached at 0.24. A foot at rest height stays
        // flat.
        const double tilt = std::clamp(lifted * 2.5, 0.0, 0.6);
        const Vec3 fwd{std::cos(tilt), 0, -std::sin(tilt)};
        const Vec3 up{std::sin(tilt), 0, std::cos(tilt)};
        const Vec3 foot = s.ankle[i] - up * (b.ankle * 0.55);
        add_oriented_box(m, foot + fwd * 0.02, fwd, up, {0.36, 0.22, 0.13}, dark);
        add_oriented_box(m, foot + fwd * 0.15 + up * 0.02, fwd, up, {0.1, 0.24, 0.1}, metal);
        add_oriented_box(m, foot - fwd * 0.13 + up * 0.02, fwd, up, {0.08, 0.2, 0.1}, metal);
    }
    // Pelvis, abdomen, chest.
    add_oriented_box(m, s.pelvis, s.forward, s.up, {0.34, 0.52, 0.2}, dark);
    add_oriented_box(m, torso_point(s, s.pelvis, 0, 0, 0.2), s.forward, s.up, {0.26, 0.36, 0.22},
                     joint);
    const Vec3 chest = torso_point(s, s.pelvis, 0.02, 0, 0.5);
    add_oriented_box(m, chest, s.forward, s.up, {0.5, 0.66, 0.44}, metal);
    add_oriented_box(m, torso_point(s, chest, 0.2, 0, 0.04), s.forward, s.up, {0.14, 0.5, 0.3},
                     light);
    // Reactor core behind a round window in the chest.
    {
        const Vec3 core = torso_point(s, chest, 0.27, 0, 0.04);
        // The glowing disc reaches 0.01 further forward than the wider dark ring drawn around it,
        // so it stays visible inside the rim.
        m.add_tube(core - s.forward * 0.02, core + s.forward * 0.02, 0.085, 0.085, glow, 16);
        m.add_tube(core - s.forward * 0.03, core + s.forward * 0.01, 0.11, 0.11, joint, 16);
    }
    // Backpack with exhausts and cooling vents that glow from behind.
    add_oriented_box(m, torso_point(s, chest, -0.38, 0, 0.0), s.forward, s.up, {0.3, 0.46, 0.42},
                     dark);
    for (double u : {-0.1, 0.0, 0.1}) {
        add_oriented_box(m, torso_point(s, chest, -0.53, 0, u), s.forward, s.up, {0.02, 0.3, 0.035},
                         glow);
    }
    for (double side : {-0.13, 0.13}) {
        const Vec3 base = torso_point(s, chest, -0.44, side, 0.2);
        m.add_tube(base, base + s.up * 0.12, 0.05, 0.045, joint, 10);
    }
    // Head: a low armoured block with a glowing visor slit.
    const Vec3 head = torso_point(s, s.neck, 0.05, 0, 0.12);
    m.add_tube(s.neck - s.up * 0.05, head, 0.07, 0.07, joint, 10);
    add_oriented_box(m, head, s.forward, s.up, {0.3, 0.28, 0.2}, light);
    add_oriented_box(m, torso_point(s, head, 0.03, 0, 0.1), s.forward, s.up, {0.24, 0.22, 0.03},
                     metal);
    add_oriented_box(m, torso_point(s, head, 0.15, 0, 0.01), s.forward, s.up, {0.03, 0.24, 0.06},
                     glow);
    // Shoulders and gun arms.
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? -1.0 : 1.0;
        add_oriented_box(m, s.shoulder[i] + Vec3{0, side * 0.04, 0.05}, s.forward, s.up,
                         {0.34, 0.24, 0.22}, metal);
        // The shoulder block ends 0.16 out, 0.04 plus half of 0.24; the stripe spans 0.155 to
        // 0.175 and so shows above the surface.
        add_oriented_box(m, s.shoulder[i] + Vec3{0, side * 0.165, 0.05}, s.forward, s.up,
                         {0.26, 0.02, 0.1}, hazard);
        m.add_capsule(s.shoulder[i], s.elbow[i], 0.075, joint, 10);
        m.add_sphere(s.elbow[i], {0.085, 0.085, 0.085}, joint, 4, 10);
        const Vec3 dir = normalized(s.hand[i] - s.elbow[i]);
        add_strut(m, s.elbow[i], s.hand[i], {0, 0, 1}, 0.17, 0.17, metal);
        m.add_tube(s.hand[i] - dir * 0.04, s.hand[i] + dir * 0.1, 0.045, 0.045, dark, 10);
        m.add_tube(s.hand[i] + dir * 0.1, s.hand[i] + dir * 0.11, 0.03, 0.03, glow, 10);
    }
    return turned(m, yaw);
}

// A raider of the hostile forces: rust-red plates over a dark grey suit, a breathing mask with
// glowing lenses and a laser rifle held across the body.
Mesh raider(int face, double crouch) {
    Mesh m;
    Build b;
    b.leg = 0.72;
    b.hip_half = 0.105;
    b.head_r = 0.185;
    b.neck = 0.09;
    b.torso = 0.5;
    b.shoulder_half = 0.25;
    b.chest_half_width = 0.23;
    b.chest_half_depth = 0.14;
    b.waist_half_width = 0.17;
    b.waist_half_depth = 0.12;
    b.thigh_r = 0.088;
    b.shin_r = 0.074;
    b.upper_arm_r = 0.07;
    b.forearm_r = 0.064;
    b.hand_r = 0.06;
    b.foot_length = 0.22;
    Pose pose;
    pose.stride[0] = 0.08;
    pose.stride[1] = -0.06;
    pose.crouch = crouch;
    {
        const Skeleton s0 = pose_skeleton(b, pose);
        // Heights are taken from the pelvis, so the hands, and the rifle hung between them, move
        // up and down with it. The first skeleton supplies only that height.
        pose.hand[0] = Vec3{0.22, -0.1, s0.pelvis.z + 0.18};
        pose.hand[1] = Vec3{0.26, 0.1, s0.pelvis.z + 0.36};
    }
    const Skeleton s = pose_skeleton(b, pose);
    const int wear = m.add_pattern([](Vec3 p, Vec3, Rgb base) {
        // Grain above 0.9 becomes a patch mixed halfway to brown; below it the brightness varies,
        // for example 0.97 at 0.5.
        const double g = grain(p, 0.04, 21);
        return g > 0.9 ? mix(base, hex(0x5A3020), 0.5) : base * (0.92 + 0.1 * g);
    });
    const Paint rust(hex(0xB8542C), 0.0, 0.3, wear);
    const Paint grey(hex(0x3C3E42), 0.0, 0.1);
    const Paint darker(hex(0x26272A), 0.0, 0.2);
    Outfit o;
    // Skin, hair and eyes take the suit's grey, so that no bare face shows around the mask.
    o.skin = grey;
    o.hair = grey;
    o.torso = rust;
    o.sleeves = grey;
    o.cuffs = Paint(hex(0x8E3C24), 0.0, 0.3, wear);
    o.hands = darker;
    o.pants = grey;
    o.boots = darker;
    o.belt = Paint(hex(0x1A1A1C));
    o.boot_height = 0.34;
    o.bare_head = false;
    o.eyes = grey;
    add_body(m, b, s, o);
    const double r = b.head_r;
    // Helmet with a crest ridge, breathing mask and red lenses.
    m.add_sphere(s.head + Vec3{-0.01, 0, 0.03}, {r * 1.12, r * 1.08, r * 1.0}, rust, 8, 20, -0.2,
                 1.0);
    add_oriented_box(m, s.head + Vec3{-0.02, 0, r * 1.0}, {1, 0, 0}, {0, 0, 1},
                     {r * 1.9, 0.05, 0.07}, darker);
    m.add_sphere(s.head + Vec3{r * 0.72, 0, -r * 0.45}, {r * 0.42, r * 0.5, r * 0.36}, darker, 5,
                 12);
    for (double side : {-1.0, 1.0}) {
        m.add_sphere(s.head + Vec3{r * 0.9, side * r * 0.4, r * 0.08}, {0.05, 0.05, 0.045},
                     Paint(hex(0xFF3A1A), 1.0), 4, 10);
    }
    // Shoulder plates, chest plate, a tattered scarf.
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? -1.0 : 1.0;
        m.add_sphere(s.shoulder[i] + Vec3{0, side * 0.02, 0.02}, {0.1, 0.1, 0.08}, rust, 5, 14,
                     -0.3, 1.0);
        m.add_sphere(s.knee[i] + Vec3{0.05, 0, 0.01}, {0.055, 0.075, 0.065}, rust, 4, 12);
    }
    add_oriented_box(m, torso_point(s, s.pelvis, b.chest_half_depth * 0.75, 0, 0.33), s.forward,
                     s.up, {0.1, 0.3, 0.2}, Paint(hex(0xB85430), 0.0, 0.35, wear));
    m.add_tube(s.neck - s.up * 0.03, s.neck + s.up * 0.05, 0.14, 0.115, Paint(hex(0xB09A6A)), 14);
    add_oriented_box(m, torso_point(s, s.pelvis, -b.chest_half_depth * 0.95, 0, 0.28), s.forward,
                     s.up, {0.13, 0.24, 0.3}, grey);
    // Laser rifle: a dark body with a glowing emitter line and a cyan muzzle.
    const Vec3 butt = s.hand[0] + Vec3{-0.05, -0.07, -0.08};
    // Both ends hang on the hands, so the weapon's length follows from the pose: about 0.55 if the
    // hands reach their targets.
    const Vec3 muzzle = s.hand[1] + Vec3{0.04, 0.1, 0.13};
    const Vec3 d = normalized(muzzle - butt);
    const double len = length(muzzle - butt);
    // Leaning toward +x turns the emitter line away from the chest, to the front, rather than to
    // the sky.
    const Vec3 up{1, 0, 0.3};
    // Parts are laid out as fractions of the length and overlap to leave no gaps: the stock runs
    // from 0.01 to 0.31, the body from 0.27 to 0.83, the barrel from 0.82 to the muzzle.
    add_oriented_box(m, butt + d * (len * 0.16), d, up, {len * 0.3, 0.05, 0.1}, darker);
    add_oriented_box(m, butt + d * (len * 0.55), d, up, {len * 0.56, 0.07, 0.1},
                     Paint(hex(0x80868C), 0.0, 0.4));
    add_oriented_box(m, butt + d * (len * 0.58) + normalized(up) * 0.055, d, up,
                     {len * 0.4, 0.03, 0.02}, Paint(hex(0xFF5030), 1.0));
    m.add_tube(butt + d * (len * 0.82), muzzle, 0.025, 0.03, darker, 8);
    m.add_sphere(muzzle, {0.03, 0.03, 0.03}, Paint(hex(0xFF6A3A), 1.0), 3, 8);
    return turned(m, yaw_for_face(face));
}

}  // namespace

Asset make_robot_sheet() {
    Sheet sheet("colony/robot-walk-v017.png", 8, 4, 96, 116);
    std::vector<Frame> frames;
    for (int walk = 0; walk < 4; ++walk) {
        for (int facing = 0; facing < 8; ++facing) {
            // Facing 0 looks to screen right and each step turns an eighth clockwise on screen, so
            // facing 2 looks toward the viewer.
            const double yaw = Camera::yaw_for_screen_angle(facing * PI / 4);
            // Cells are numbered row by row with one walk frame per row: walk 2, facing 3 is cell
            // 19. yaw and walk are captured by value, since the loop variables are gone when
            // draw_frames gets the list. Each call builds a fresh mesh for the crouch it is given.
            frames.push_back(
                {walk * 8 + facing, 0, [yaw, walk](double c) { return robot(yaw, walk, c); }});
        }
    }
    FrameStyle style;
    style.outline = 1.3;
    style.crease_depth = 0.08;
    style.max_foot_offset = 4.0;
    draw_frames(sheet, frames, style);
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

Asset make_infantry_sheet() {
    Sheet sheet("colony/enemy-infantry-v08.png", 4, 1, 64, 80);
    // Frames face +x, +y, -y, -x.
    static constexpr int FACE[4] = {0, 1, 3, 2};
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) {
        // The last two entries are swapped, so cell 2 shows face 3 and cell 3 shows face 2.
        const int face = FACE[i];
        frames.push_back({i, 0, [face](double c) { return raider(face, c); }});
    }
    FrameStyle style;
    style.outline = 1.0;
    style.crease_depth = 0.06;
    draw_frames(sheet, frames, style);
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
