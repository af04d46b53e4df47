// The colony's people: villagers, workers, elite troopers, pilots and soldiers in four facings and
// two walk frames, and the nurse in four facings and four walk frames.
#include <array>
#include <stdexcept>

#include "art/figure.hpp"
#include "art/sheet.hpp"

namespace art {

namespace {

using namespace figure;

// Selects the outfit and gear in person(). The row a role gets on the sheet comes from the ROLES
// array, not from the order here.
enum class Role { villager, worker, elite, pilot, soldier };

// Cloth that the game recolours for technicians and pilots must stay a low-saturation grey or
// blue; everything else on those figures is warm or saturated enough to keep its colour.
const Rgb UNIFORM_GREY = hex(0x8A93A3);
const Rgb FLIGHT_GREY = hex(0x9DA2AD);
const Rgb BOOT_BROWN = hex(0x5A3A22);
const Rgb GLOVE_BROWN = hex(0x7A4E2C);

// Base proportions shared by the roles and the nurse. It is returned by value, so the overrides
// made later touch one figure only, while a change here alters the whole cast.
Build stocky_build() {
    Build b;
    b.leg = 0.7;
    b.hip_half = 0.105;
    b.head_r = 0.195;
    b.neck = 0.1;
    b.torso = 0.48;
    b.shoulder_half = 0.25;
    b.chest_half_width = 0.23;
    b.chest_half_depth = 0.14;
    b.waist_half_width = 0.18;
    b.waist_half_depth = 0.125;
    b.thigh_r = 0.092;
    b.shin_r = 0.076;
    b.upper_arm_r = 0.072;
    b.forearm_r = 0.064;
    b.hand_r = 0.062;
    b.upper_arm = 0.27;
    b.forearm = 0.25;
    b.foot_length = 0.21;
    b.foot_half_width = 0.058;
    return b;
}

// The pattern is registered on the given mesh and the paint keeps the number it returned, so use
// the paint on that same mesh. The seed is captured by value, so the pattern does not depend on
// this call's parameter; different seeds give garments different weaves.
Paint cloth(Mesh& mesh, Rgb color, unsigned seed) {
    // Faint weave so that large cloth areas are not flat plastic.
    const int pattern = mesh.add_pattern(
        [seed](Vec3 p, Vec3, Rgb base) { return base * (0.95 + 0.08 * grain(p, 0.035, seed)); });
    return Paint(color, 0.0, 0.0, pattern);
}

// A rifle from butt to muzzle, held across the body.
void add_rifle(Mesh& mesh, Vec3 butt, Vec3 muzzle, Vec3 up, const Paint& metal, const Paint& stock,
               const Paint& accent) {
    // Positions and sizes along the gun are fractions of its length, while the cross sections are
    // fixed. The stock covers 0 to 0.28 of the length, the body 0.25 to 0.75 and the barrel 0.74
    // to 1, so the parts overlap and leave no gaps when the hands move apart. Butt and muzzle must
    // differ, since their difference gives the direction.
    const Vec3 d = normalized(muzzle - butt);
    const double len = length(muzzle - butt);
    add_oriented_box(mesh, butt + d * (len * 0.14), d, up, {len * 0.28, 0.05, 0.1}, stock);
    add_oriented_box(mesh, butt + d * (len * 0.5), d, up, {len * 0.5, 0.06, 0.085}, metal);
    add_oriented_box(mesh, butt + d * (len * 0.45) - up * 0.07, d, up, {0.06, 0.05, 0.1}, metal);
    mesh.add_tube(butt + d * (len * 0.74), muzzle, 0.02, 0.02, metal, 8);
    add_oriented_box(mesh, butt + d * (len * 0.55) + up * 0.06, d, up, {0.12, 0.035, 0.035},
                     accent);
}

// Helmets and hats sit on the head centre.
void add_helmet(Mesh& mesh, const Build& b, const Skeleton& s, const Paint& shell, double scale,
                double brim) {
    // The scale lifts the shell clear of the head: the worker's 1.08 turns a head radius of 0.195
    // into about 0.211.
    const double r = b.head_r * scale;
    mesh.add_sphere(s.head + Vec3{-0.015, 0, 0.06}, {r, r * 0.98, r * 0.9}, shell, 6, 20, 0.0, 1.0);
    // The brim is a width beyond the shell, not a radius: 0.045 on the worker gives a disc of
    // about 0.256. Zero or less leaves the disc out.
    if (brim > 0) {
        mesh.add_cylinder(s.head + Vec3{0.0, 0, 0.055}, r + brim, r + brim, 0.02, shell, 20);
    }
}

// The order matters: the role first settles the build and the paints, the skeleton is then solved
// from that build, the body and gear are hung on its joints, and the finished mesh is turned last.
// Until that turn the figure faces +x, so offsets with a positive x lie in front of it.
Mesh person(Role role, int face, int walk, double crouch) {
    Mesh m;
    Build b = stocky_build();
    // There are only two walk phases here: 0 gives the first and any other value the second.
    Pose pose = walk_pose(walk == 0 ? 0 : 1, 0.2, 0.0, 0.42);
    // Crouch feeds the skeleton, so a different crouch means building the figure again; moving a
    // finished mesh would not bend its joints.
    pose.crouch = crouch;

    Outfit o;
    // A default that the villager and the worker keep; the other three roles replace it below.
    o.boots = Paint(BOOT_BROWN);
    o.hands = Paint(hex(0xC98F6A));
    switch (role) {
        case Role::villager:
            o.skin = Paint(hex(0xC48A62));
            o.hair = Paint(hex(0x3B2416));
            o.torso = cloth(m, hex(0x8E7E46), 1);
            // Copying the paint reuses the torso's weave, where a second cloth() call would
            // register another pattern on the mesh.
            o.sleeves = o.torso;
            // The same colour as the skin, so the lower sleeves read as bare forearms.
            o.cuffs = Paint(hex(0xC48A62));
            o.hands = o.cuffs;
            o.pants = cloth(m, hex(0x5E4430), 2);
            o.belt = Paint(hex(0x3E2A18));
            break;
        case Role::worker:
            o.skin = Paint(hex(0xE2AE86));
            o.hair = Paint(hex(0x6B3B1E));
            o.torso = cloth(m, UNIFORM_GREY, 3);
            o.sleeves = o.torso;
            o.cuffs = o.torso;
            o.hands = Paint(GLOVE_BROWN);
            // Torso, sleeves, cuffs and trousers share one grey paint, so a recolour shifts the
            // whole suit together while the brown gloves and belt stand apart.
            o.pants = o.torso;
            o.belt = Paint(hex(0x6A4423));
            // Cleared for the four roles that wear a helmet or hard hat; the villager, whose cap
            // is soft, leaves the default.
            o.bare_head = false;
            break;
        case Role::elite:
            // Changes to the build must stay ahead of the pose_skeleton calls below, because the
            // joints, the body and the armour sizes are all taken from it.
            b.chest_half_width = 0.235;
            b.chest_half_depth = 0.15;
            b.shoulder_half = 0.25;
            b.upper_arm_r = 0.075;
            b.forearm_r = 0.07;
            b.thigh_r = 0.09;
            b.shin_r = 0.078;
            b.hand_r = 0.065;
            o.skin = Paint(hex(0x1C1A1E));
            // Skin and hair share a near-black paint, so no face colour shows around the closed
            // helmet.
            o.hair = o.skin;
            o.torso = Paint(hex(0x8A1C1C), 0.0, 0.35);
            o.sleeves = Paint(hex(0x222026));
            o.cuffs = Paint(hex(0x7A1818), 0.0, 0.3);
            o.hands = Paint(hex(0x1E1C20));
            o.pants = Paint(hex(0x26232A));
            o.boots = Paint(hex(0x3A1212));
            o.belt = Paint(hex(0x141214));
            o.boot_height = 0.36;
            o.bare_head = false;
            break;
        case Role::pilot:
            o.skin = Paint(hex(0x8A5A3C));
            o.hair = Paint(hex(0x1E140E));
            o.torso = cloth(m, FLIGHT_GREY, 4);
            o.sleeves = o.torso;
            o.cuffs = o.torso;
            o.hands = Paint(hex(0x4A2E1A));
            o.pants = o.torso;
            o.belt = Paint(hex(0x4A2E1A));
            o.boots = Paint(hex(0x3A2614));
            o.boot_height = 0.3;
            o.bare_head = false;
            break;
        case Role::soldier:
            o.skin = Paint(hex(0xB07A52));
            o.hair = Paint(hex(0x2A1C10));
            o.torso = Paint(hex(0x56623A), 0.0, 0.15);
            o.sleeves = cloth(m, hex(0x6E6A44), 5);
            o.cuffs = o.sleeves;
            o.hands = Paint(hex(0x4A3A22));
            o.pants = cloth(m, hex(0x6E6A44), 6);
            o.belt = Paint(hex(0x3A3420));
            o.boots = Paint(hex(0x3E3020));
            o.boot_height = 0.3;
            o.bare_head = false;
            break;
    }

    // Held weapons pin both hands; the rest of the pose follows the legs.
    const bool armed = role == Role::soldier || role == Role::elite;
    if (armed) {
        // A first solve only to learn the pelvis height, which depends on the build and the pose.
        // The hand targets are set relative to it, so the weapon rises and sinks with the body,
        // and the second solve below bends the arms to suit.
        const Skeleton s0 = pose_skeleton(b, pose);
        pose.hand[0] = Vec3{0.2, -0.1, s0.pelvis.z + 0.16};
        pose.hand[1] = Vec3{0.24, 0.08, s0.pelvis.z + 0.36};
    }
    const Skeleton s = pose_skeleton(b, pose);
    add_body(m, b, s, o);

    switch (role) {
        case Role::villager: {
            // A soft cap and a shoulder satchel strap.
            const double r = b.head_r;
            m.add_sphere(s.head + Vec3{-0.01, 0, 0.05}, {r * 1.02, r * 1.0, r * 0.8},
                         Paint(hex(0x8C5A2E)), 5, 18, 0.2, 1.0);
            // The peak is a full disc pushed forward. Its radius is about 0.166 around x = 0.06,
            // so it reaches 0.226 in front, past the cap's 0.189, while at the back it ends at
            // -0.106, well inside the cap.
            m.add_cylinder(s.head + Vec3{0.06, 0, 0.07}, r * 0.85, r * 0.85, 0.015,
                           Paint(hex(0x7A4C26)), 16);
            const Vec3 a = torso_point(s, s.neck, 0.13, -0.12, -0.04);
            const Vec3 c = torso_point(s, s.pelvis, 0.12, 0.14, 0.08);
            // The box is centred halfway between the two points, with its long axis along c - a
            // and that distance as its length, so the strap ends exactly on them and still fits
            // when the torso leans or crouches.
            add_oriented_box(m, (a + c) * 0.5, c - a, s.forward, {length(c - a), 0.04, 0.014},
                             Paint(hex(0x4A3018)));
            break;
        }
        case Role::worker: {
            // Yellow hard hat, orange reflective bands, a tool belt pouch.
            add_helmet(m, b, s, Paint(hex(0xF2B71A), 0.0, 0.4), 1.08, 0.045);
            const Paint band(hex(0xF07818), 0.15);
            // The factors apply to half sizes. The depth is 0.287 against a torso of 0.28, so the
            // band just shows at front and back; the width, about 0.442, stays inside the chest's
            // 0.46.
            add_oriented_box(m, torso_point(s, s.pelvis, 0, 0, b.torso * 0.62), s.forward, s.up,
                             {b.chest_half_depth * 2.05, b.chest_half_width * 1.92, 0.045}, band);
            for (int i = 0; i < 2; ++i) {
                // Starts 30% of the way down the shin and runs 0.04 back towards the knee. The
                // band follows the leg's direction in both walk frames, and the factor 1.06 keeps
                // it just outside the shin.
                const Vec3 k = lerp(s.knee[i], s.ankle[i], 0.3);
                m.add_capsule(k, k + normalized(s.knee[i] - s.ankle[i]) * 0.04, b.shin_r * 1.06,
                              band, 12);
            }
            add_oriented_box(m, torso_point(s, s.pelvis, 0.03, -0.16, 0.02), s.forward, s.up,
                             {0.12, 0.06, 0.1}, Paint(hex(0x6A4423)));
            break;
        }
        case Role::elite: {
            const double r = b.head_r;
            const Paint armour(hex(0x9A2020), 0.0, 0.4);
            const Paint black(hex(0x1A181C), 0.0, 0.3);
            m.add_sphere(s.head + Vec3{-0.005, 0, 0.02}, {r * 1.18, r * 1.12, r * 1.12}, armour, 8,
                         20);
            // Glowing visor band across the front of the helmet.
            add_oriented_box(m, s.head + Vec3{r * 0.98, 0, 0.0}, {1, 0, 0}, {0, 0, 1},
                             {0.06, r * 1.7, 0.07}, Paint(hex(0xFFB02A), 0.9));
            add_oriented_box(m, s.head + Vec3{r * 0.4, 0, -r * 0.75}, {1, 0, 0}, {0, 0, 1},
                             {r * 1.3, r * 1.3, 0.09}, black);
            for (int i = 0; i < 2; ++i) {
                // Index 0 is the side with negative y, the same as for the hands; the sign mirrors
                // the offset for the other shoulder.
                const double side = i == 0 ? -1.0 : 1.0;
                m.add_sphere(s.shoulder[i] + Vec3{0, side * 0.02, 0.03}, {0.12, 0.11, 0.09}, armour,
                             6, 16, -0.2, 1.0);
            }
            // The plate's centre sits 0.1125 forward and half its thickness is 0.04, so its front
            // reaches 0.1525, barely clear of the 0.15 chest. Shrinking either number sinks it
            // into the body.
            add_oriented_box(m, torso_point(s, s.pelvis, b.chest_half_depth * 0.75, 0, 0.34),
                             s.forward, s.up, {0.08, 0.3, 0.2}, armour);
            add_oriented_box(m, torso_point(s, s.pelvis, -b.chest_half_depth * 0.8, 0, 0.3),
                             s.forward, s.up, {0.14, 0.28, 0.32}, black);
            for (int i = 0; i < 2; ++i) {
                // Starting 30% below the hip leaves the joint uncovered, so the plates do not run
                // into the torso as the legs swing.
                m.add_capsule(lerp(s.hip[i], s.knee[i], 0.3), s.knee[i], b.thigh_r * 1.08, armour,
                              12);
            }
            // Uses the solved hands rather than the requested targets, so the gun stays in the
            // grip even where the arms end up slightly off. The offsets carry butt and muzzle
            // beyond the hands: with the targets met, the rifle is about 0.52 long.
            add_rifle(m, s.hand[0] + Vec3{-0.05, -0.05, -0.06}, s.hand[1] + Vec3{0.08, 0.12, 0.08},
                      {1, 0, 0.3}, Paint(hex(0x2A2A30), 0.0, 0.5), black,
                      Paint(hex(0xFF7A20), 0.9));
            break;
        }
        case Role::pilot: {
            const double r = b.head_r;
            const Paint shell(hex(0xE8DCC0), 0.0, 0.5);
            m.add_sphere(s.head + Vec3{-0.005, 0, 0.02}, {r * 1.16, r * 1.1, r * 1.1}, shell, 8,
                         20);
            // Tinted visor over the face.
            m.add_sphere(s.head + Vec3{r * 0.45, 0, -0.01}, {r * 0.86, r * 0.96, r * 0.62},
                         Paint(hex(0x8A5414), 0.15, 0.9), 6, 18);
            // Harness straps and a small life-support pack on the chest.
            const Paint strap(hex(0x5A3418));
            for (int i = 0; i < 2; ++i) {
                const double side = i == 0 ? -1.0 : 1.0;
                // The depths follow the chest at the top and the waist at the bottom, so the strap
                // lies along the tapering torso; the sideways offset narrows from 0.1 to 0.07 on
                // the way down.
                const Vec3 a = torso_point(s, s.neck, b.chest_half_depth * 0.9, side * 0.1, -0.04);
                const Vec3 c =
                    torso_point(s, s.pelvis, b.waist_half_depth * 0.95, side * 0.07, 0.06);
                add_oriented_box(m, (a + c) * 0.5, c - a, s.forward, {length(c - a), 0.035, 0.018},
                                 strap);
            }
            add_oriented_box(m, torso_point(s, s.pelvis, b.chest_half_depth, 0, b.torso * 0.55),
                             s.forward, s.up, {0.05, 0.12, 0.08}, Paint(hex(0xE0601A), 0.2));
            // As thick as the pack but 0.01 further forward, so the light stands proud of it
            // instead of sharing its front face.
            add_oriented_box(
                m, torso_point(s, s.pelvis, b.chest_half_depth + 0.01, 0.03, b.torso * 0.56),
                s.forward, s.up, {0.05, 0.03, 0.025}, Paint(hex(0x40FF90), 1.0));
            break;
        }
        case Role::soldier: {
            const double r = b.head_r;
            const Paint green(hex(0x4E5E32), 0.0, 0.2);
            add_helmet(m, b, s, green, 1.12, 0.02);
            // Chest rig, shoulder guards, knee pads, a pack.
            add_oriented_box(m, torso_point(s, s.pelvis, b.chest_half_depth * 0.7, 0, 0.3),
                             s.forward, s.up, {0.1, 0.3, 0.22}, Paint(hex(0x4A5630), 0.0, 0.2));
            for (int i = 0; i < 2; ++i) {
                const double side = i == 0 ? -1.0 : 1.0;
                m.add_sphere(s.shoulder[i] + Vec3{0, side * 0.015, 0.02}, {0.09, 0.085, 0.07},
                             green, 5, 14, -0.2, 1.0);
                m.add_sphere(s.knee[i] + Vec3{0.05, 0, 0}, {0.05, 0.07, 0.06}, Paint(hex(0x3E4A28)),
                             4, 12);
            }
            // The negative depth puts the pack behind the back. It spans about 0.063 to 0.203
            // behind the torso's axis, so its inner part is buried in the 0.14 deep half of the
            // chest and no gap can show.
            add_oriented_box(m, torso_point(s, s.pelvis, -b.chest_half_depth * 0.95, 0, 0.3),
                             s.forward, s.up, {0.14, 0.26, 0.3}, Paint(hex(0x5C5434)));
            // Goggles on the helmet front.
            add_oriented_box(m, s.head + Vec3{r * 0.95, 0, r * 0.55}, {1, 0, 0}, {0, 0, 1},
                             {0.05, r * 1.3, 0.05}, Paint(hex(0x70D0E0), 0.6, 0.6));
            // The larger offsets make this rifle about 0.6 long when the hands meet their targets,
            // against 0.52 for the elite.
            add_rifle(m, s.hand[0] + Vec3{-0.04, -0.06, -0.08}, s.hand[1] + Vec3{0.06, 0.14, 0.16},
                      {1, 0, 0.3}, Paint(hex(0x2E3032), 0.0, 0.5), Paint(hex(0x4A3A26)),
                      Paint(hex(0x8A8A70)));
            break;
        }
    }
    // Gear must be added before this point; a part added to the mesh afterwards would miss the
    // rotation.
    return turned(m, yaw_for_face(face));
}

// The medic: white coat with red crosses, a red shoulder bag.
Mesh nurse(int face, int quarter, double crouch) {
    Mesh m;
    Build b = stocky_build();
    // Narrows the chest, shoulders and waist before the skeleton is solved; the remaining
    // proportions stay those of the shared build.
    b.chest_half_width = 0.19;
    b.shoulder_half = 0.21;
    b.waist_half_width = 0.155;
    Pose pose = walk_pose(quarter, 0.19, 0.12, 0.4);
    pose.crouch = crouch;
    const Skeleton s = pose_skeleton(b, pose);
    Outfit o;
    o.skin = Paint(hex(0xD9A07A));
    o.hair = Paint(hex(0x2A1A12));
    o.torso = cloth(m, hex(0xF2F3F4), 7);
    o.sleeves = o.torso;
    o.cuffs = o.torso;
    o.hands = Paint(hex(0xD9A07A));
    o.pants = cloth(m, hex(0xE4E7EA), 8);
    o.boots = Paint(hex(0xB8BCC2));
    o.belt = Paint(hex(0xC8CCD2));
    add_body(m, b, s, o);
    const Paint red(hex(0xE0242A), 0.1);
    // Cap with a cross.
    const double r = b.head_r;
    m.add_cylinder(s.head + Vec3{-0.01, 0, r * 0.78}, r * 0.82, r * 0.72, 0.1, Paint(hex(0xF6F6F6)),
                   18);
    // The 0.05 is half of the cap's height of 0.1, which centres the badge on the cap's front.
    const Vec3 badge = s.head + Vec3{r * 0.76, 0, r * 0.78 + 0.05};
    add_oriented_box(m, badge, {1, 0, 0.12}, {0, 0, 1}, {0.02, 0.1, 0.03}, red);
    // A wide bar and a tall bar on one centre form the cross; they share a paint, so their overlap
    // does not show. The chest and bag crosses are built the same way.
    add_oriented_box(m, badge, {1, 0, 0.12}, {0, 0, 1}, {0.02, 0.03, 0.07}, red);
    // Crosses on the chest and the back.
    for (double f : {b.chest_half_depth + 0.004, -(b.chest_half_depth + 0.004)}) {
        const Vec3 c = torso_point(s, s.pelvis, f, 0, b.torso * 0.62);
        add_oriented_box(m, c, s.forward, s.up, {0.02, 0.16, 0.05}, red);
        add_oriented_box(m, c, s.forward, s.up, {0.02, 0.05, 0.16}, red);
    }
    // A bag on the left hip on a strap from the right shoulder.
    const Vec3 a = torso_point(s, s.neck, 0.1, -0.13, -0.03);
    // The sideways offset changes sign between the two points, from -0.13 on the right to 0.15 on
    // the left, which carries the strap across the chest.
    const Vec3 c = torso_point(s, s.pelvis, 0.1, 0.15, 0.08);
    add_oriented_box(m, (a + c) * 0.5, c - a, s.forward, {length(c - a), 0.04, 0.015},
                     Paint(hex(0x8A1A1A)));
    const Vec3 bag = torso_point(s, s.pelvis, 0.02, 0.21, 0.0);
    add_oriented_box(m, bag, s.forward, s.up, {0.22, 0.08, 0.17}, Paint(hex(0xC8262A), 0.0, 0.2));
    // Up cross forward points to the figure's left, away from the body here. The bag is 0.08
    // thick, so its outer face is at 0.04; a 0.01 thick bar centred at 0.042 pokes out by 0.007.
    const Vec3 face_c = bag + cross(s.up, s.forward) * 0.042;
    add_oriented_box(m, face_c, s.forward, s.up, {0.03, 0.01, 0.11}, Paint(hex(0xFFFFFF), 0.3));
    add_oriented_box(m, face_c, s.forward, s.up, {0.11, 0.01, 0.03}, Paint(hex(0xFFFFFF), 0.3));
    return turned(m, yaw_for_face(face));
}

}  // namespace

Asset make_people_sheet() {
    Sheet sheet("colony/people.png", 8, 5, 64, 78);
    // Sheet facing 0..3 are the map directions +y, +x, -y, -x.
    constexpr std::array<int, 4> FACE = {1, 0, 3, 2};
    // The position in this array is the sheet row, so reordering it moves the figures to other
    // rows. A new role also needs a larger loop bound below and another row in the sheet.
    constexpr std::array<Role, 5> ROLES = {Role::villager, Role::worker, Role::elite, Role::pilot,
                                           Role::soldier};
    std::vector<Frame> frames;
    for (int row = 0; row < 5; ++row) {
        for (int facing = 0; facing < 4; ++facing) {
            for (int walk = 0; walk < 2; ++walk) {
                const Role role = ROLES[static_cast<std::size_t>(row)];
                const int face = FACE[static_cast<std::size_t>(facing)];
                // Eight cells per row, with the two walk frames of a facing side by side: row 4,
                // facing 3, walk 1 gives 32 + 6 + 1 = 39, the last of 40 cells. The lambda copies
                // its values because draw_frames runs it after these loops have ended, passing in
                // the crouch.
                frames.push_back({row * 8 + facing * 2 + walk, row, [role, face, walk](double c) {
                                      return person(role, face, walk, c);
                                  }});
            }
        }
    }
    draw_frames(sheet, frames, {1.0, 0.06, 0.72, 3.0});
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

Asset make_nurse_sheet() {
    Sheet sheet("colony/nurse-walk-v0240.png", 4, 4, 64, 82);
    std::vector<Frame> frames;
    // The face number is used directly as the row, without the FACE reordering of the people
    // sheet. By that table the rows here run +x, +y, -x, -y, so the two sheets do not share a
    // facing order.
    for (int face = 0; face < 4; ++face) {
        for (int walk = 0; walk < 4; ++walk) {
            // Rows are facings and columns are walk quarters: face 3, quarter 3 gives cell 15, the
            // last one.
            frames.push_back(
                {face * 4 + walk, 0, [face, walk](double c) { return nurse(face, walk, c); }});
        }
    }
    draw_frames(sheet, frames, {1.0, 0.06, 0.72, 3.0});
    return {sheet.name(), sheet.image(), sheet.columns(), sheet.rows()};
}

}  // namespace art
