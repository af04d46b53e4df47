/*
 * Poses a two-legged figure, dresses it in simple solids and draws sets of such figures onto a
 * sheet at one common scale. A Pose and a Build become a Skeleton of joint positions in
 * pose_skeleton, which places knees and elbows with bend_joint; add_body then hangs the shapes on
 * those joints. draw_frames works from model callbacks that take a crouch depth: it first evens
 * out heights, then finds the scale, and only then renders, since each stage depends on the one
 * before. Figures face +x with z up and left along +y.
 */
#include "art/figure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace art::figure {

namespace {

// Rotation whose columns are the frame's forward, left and up axes, placed at origin.
Transform frame_transform(Vec3 origin, Vec3 fwd, Vec3 up) {
    // Whatever part of fwd lies along up is removed, so a roughly forward vector will do. It must
    // not be parallel to up, or nothing is left to normalise.
    const Vec3 f = normalized(fwd - up * dot(fwd, normalized(up)));
    const Vec3 u = normalized(up);
    return Transform::basis(f, cross(u, f), u, origin);
}

// A frustum with elliptical sections in the frame (fwd, up) from base: half widths along the
// figure's side, half depths along its forward axis, with a rounded top of the given height.
void add_torso_shell(Mesh& mesh, Vec3 base, Vec3 fwd, Vec3 up, double w0, double d0, double w1,
                     double d1, double height, double dome, const Paint& paint) {
    const Transform saved = mesh.current;
    mesh.current = saved * frame_transform(base, fwd, up);
    constexpr int SEG = 18;
    auto ring = [&](double w, double d, double z, double phi) {
        return Vec3{d * std::cos(phi), w * std::sin(phi), z};
    };
    auto normal = [&](double w, double d, double phi, double slope) {
        // The normal of an ellipse divides each direction by its own half axis; using the position
        // itself would tilt the shading wherever width and depth differ.
        return normalized(Vec3{std::cos(phi) / d, std::sin(phi) / w, slope});
    };
    const double slope = ((w0 - w1) + (d0 - d1)) * 0.5 / std::max(1e-6, height) * 3.0;
    for (int i = 0; i < SEG; ++i) {
        const double a0 = 2 * PI * i / SEG, a1 = 2 * PI * (i + 1) / SEG;
        mesh.add_smooth_triangle(ring(w0, d0, 0, a0), ring(w0, d0, 0, a1), ring(w1, d1, height, a1),
                                 normal(w0, d0, a0, slope), normal(w0, d0, a1, slope),
                                 normal(w1, d1, a1, slope), paint);
        mesh.add_smooth_triangle(ring(w0, d0, 0, a0), ring(w1, d1, height, a1),
                                 ring(w1, d1, height, a0), normal(w0, d0, a0, slope),
                                 normal(w1, d1, a1, slope), normal(w1, d1, a0, slope), paint);
        // The lower cap lists its corners in the opposite order to the sides, so that it faces
        // down.
        mesh.add_triangle({0, 0, 0}, ring(w0, d0, 0, a1), ring(w0, d0, 0, a0), paint);
    }
    mesh.add_sphere({0, 0, height}, {d1, w1, dome}, paint, 5, SEG, 0.0, 1.0);
    // The mesh's current transform is shared state, so it is put back; shapes added afterwards
    // would otherwise land in the torso's frame.
    mesh.current = saved;
}

}  // namespace

// Places the joint between two bones of lengths a and b running from root to target, bulging
// toward `bend`. The target is changed: it is pulled to a distance the bones can span, and callers
// use the moved point. Neither length may be close to zero, or the clamp's lower limit passes its
// upper one.
Vec3 bend_joint(Vec3 root, Vec3& target, double a, double b, Vec3 bend) {
    Vec3 d = target - root;
    double len = length(d);
    const Vec3 u = len > 1e-9 ? d / len : Vec3{0, 0, -1};
    const double reach = (a + b) * 0.999;
    const double least = std::abs(a - b) + 1e-4;
    len = std::clamp(len, least, reach);
    target = root + u * len;
    // Only the part of bend square to the limb matters. If it points along the limb, a
    // perpendicular built from the y axis stands in.
    const Vec3 side = bend - u * dot(bend, u);
    const Vec3 p = length(side) > 1e-9 ? normalized(side) : normalized(cross(u, Vec3{0, 1, 0}));
    // This is the law of cosines: x is how far along the limb the joint lies and h how far out.
    // With a = b = 0.5 and a distance of 0.6, x is 0.3 and h is 0.4. The max absorbs rounding when
    // the limb is almost straight.
    const double x = (a * a - b * b + len * len) / (2 * len);
    const double h = std::sqrt(std::max(0.0, a * a - x * x));
    return root + u * x + p * h;
}

Skeleton pose_skeleton(const Build& b, const Pose& pose) {
    Skeleton s;
    double reach = b.leg;
    for (int i = 0; i < 2; ++i) {
        // Just the planted feet limit the hip height. A leg of 1.0 with a stride of 0.6 spans 0.8
        // vertically, and the smaller span wins so that both feet can stay down.
        if (pose.lift[i] > 1e-9) continue;
        reach = std::min(reach,
                         std::sqrt(std::max(0.0, b.leg * b.leg - pose.stride[i] * pose.stride[i])));
    }
    // Knees stay a touch soft so that the legs read as legs, not stilts.
    s.pelvis = {0, 0, b.ankle + reach * 0.985 - pose.crouch};
    s.up = {std::sin(pose.lean), 0, std::cos(pose.lean)};
    s.forward = {std::cos(pose.lean), 0, -std::sin(pose.lean)};
    s.neck = s.pelvis + s.up * b.torso;
    // The head is raised along world z, not along the leaning spine, so it stays upright over the
    // neck.
    s.head = s.neck + Vec3{0, 0, b.neck + b.head_r * 0.92};
    const double thigh = b.leg * b.thigh_share, shin = b.leg - thigh;
    const double upper = b.upper_arm, fore = b.forearm;
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? -1.0 : 1.0;
        s.hip[i] = s.pelvis + Vec3{0, side * b.hip_half, 0};
        s.ankle[i] = {pose.stride[i], side * b.hip_half * 1.05, b.ankle + pose.lift[i]};
        // The ankle is handed over by reference and may be drawn in here when the leg cannot reach
        // it, so it must be set first.
        s.knee[i] = bend_joint(s.hip[i], s.ankle[i], thigh, shin, {1, 0, 0});
        s.shoulder[i] = s.neck + Vec3{0, side * b.shoulder_half, 0} - s.up * 0.035;
        Vec3 hand;
        Vec3 bend;
        if (pose.hand[i]) {
            // This is a copy, so the pose keeps the requested point while the skeleton records the
            // one the arm can reach. A placed hand drops the elbow down and outward; a swinging
            // arm bends it backward.
            hand = *pose.hand[i];
            bend = {-0.2, side * 1.0, -0.9};
        } else {
            const double t = pose.arm_swing[i];
            const Vec3 dir = normalized(Vec3{std::sin(t), side * std::sin(pose.arm_spread),
                                             -std::cos(t) * std::cos(pose.arm_spread)});
            // Stopping at 96 percent of the arm's length keeps a slight bend in the elbow.
            hand = s.shoulder[i] + dir * ((upper + fore) * 0.96);
            bend = {-1.0, side * 0.25, 0.0};
        }
        s.elbow[i] = bend_joint(s.shoulder[i], hand, upper, fore, bend);
        s.hand[i] = hand;
    }
    return s;
}

Vec3 torso_point(const Skeleton& s, Vec3 base, double f, double l, double u) {
    const Vec3 left = cross(s.up, s.forward);
    return base + s.forward * f + left * l + s.up * u;
}

void add_oriented_box(Mesh& mesh, Vec3 c, Vec3 fwd, Vec3 up, Vec3 size, const Paint& paint) {
    const Transform saved = mesh.current;
    mesh.current = saved * frame_transform(c, fwd, up);
    mesh.add_box_centered({0, 0, 0}, size, paint);
    mesh.current = saved;
}

void add_body(Mesh& mesh, const Build& b, const Skeleton& s, const Outfit& o) {
    // Legs and boots.
    for (int i = 0; i < 2; ++i) {
        mesh.add_capsule(s.hip[i], s.knee[i], b.thigh_r, o.pants, 12);
        mesh.add_capsule(s.knee[i], s.ankle[i], b.shin_r, o.pants, 12);
        const Vec3 shin_dir = normalized(s.knee[i] - s.ankle[i]);
        const Vec3 boot_top = s.ankle[i] + shin_dir * std::max(0.02, o.boot_height - b.ankle);
        mesh.add_capsule(s.ankle[i], boot_top, b.shin_r * 1.15, o.boots, 12);
        const double lifted = s.ankle[i].z - b.ankle;
        // A raised foot points its toe down by 3 radians per unit of lift, up to 0.7. A lift of
        // 0.1 gives 0.3 radians, and from about 0.23 the angle no longer grows.
        const double tilt = std::clamp(lifted * 3.0, 0.0, 0.7);
        const Vec3 fwd{std::cos(tilt), 0, -std::sin(tilt)};
        const Vec3 up{std::sin(tilt), 0, std::cos(tilt)};
        const double h = b.ankle + 0.02;
        // The centre is set so that the sole lies b.ankle below the joint, which is the ground for
        // a planted foot, and the box top comes 0.02 above it.
        const Vec3 c = s.ankle[i] + fwd * (b.foot_length * 0.14) - up * (b.ankle - h * 0.5);
        add_oriented_box(mesh, c, fwd, up, {b.foot_length, b.foot_half_width * 2, h}, o.boots);
    }
    // Hips, torso, belt.
    mesh.add_sphere(s.pelvis + s.up * 0.02, {b.waist_half_depth, b.waist_half_width * 1.02, 0.11},
                    o.pants, 6, 16);
    const Vec3 torso_base = s.pelvis + s.up * 0.02;
    add_torso_shell(mesh, torso_base, s.forward, s.up, b.waist_half_width, b.waist_half_depth,
                    b.chest_half_width, b.chest_half_depth, b.torso - 0.07, 0.07, o.torso);
    // The belt has equal widths at top and bottom and almost no dome, and is 6 to 8 percent wider
    // than the waist so that the torso does not swallow it.
    add_torso_shell(mesh, s.pelvis + s.up * 0.03, s.forward, s.up, b.waist_half_width * 1.06,
                    b.waist_half_depth * 1.08, b.waist_half_width * 1.06, b.waist_half_depth * 1.08,
                    0.045, 0.001, o.belt);
    // Arms.
    for (int i = 0; i < 2; ++i) {
        mesh.add_capsule(s.shoulder[i], s.elbow[i], b.upper_arm_r, o.sleeves, 12);
        mesh.add_capsule(s.elbow[i], s.hand[i], b.forearm_r, o.cuffs, 12);
        mesh.add_sphere(s.hand[i], {b.hand_r, b.hand_r, b.hand_r}, o.hands, 5, 10);
    }
    // Neck and head.
    mesh.add_capsule(s.neck - s.up * 0.02, s.head - Vec3{0, 0, b.head_r * 0.6}, 0.055, o.skin, 10);
    const double r = b.head_r;
    mesh.add_sphere(s.head, {r * 0.96, r * 0.92, r}, o.skin, 8, 18);
    // Eyes and a nose give the front of the head a face, so facings read at a glance.
    for (double side : {-1.0, 1.0}) {
        mesh.add_sphere(s.head + Vec3{r * 0.86, side * r * 0.36, r * 0.02}, {0.022, 0.022, 0.026},
                        o.eyes, 3, 8);
    }
    mesh.add_sphere(s.head + Vec3{r * 0.95, 0, -r * 0.22}, {0.03, 0.026, 0.035}, o.skin, 3, 8);
    if (o.bare_head) {
        // Hair is a slightly larger cap over the skull, shifted back to leave the face free. The
        // second piece below reaches much lower and is added only together with this one.
        mesh.add_sphere(s.head + Vec3{-0.03, 0, 0.035}, {r * 1.0, r * 0.99, r * 0.98}, o.hair, 5,
                        18, 0.35, 1.0);
        if (o.hair_back) {
            mesh.add_sphere(s.head + Vec3{-0.05, 0, 0.0}, {r * 0.97, r * 0.97, r * 1.0}, o.hair, 8,
                            18, -0.75, 1.0);
        }
    }
}

Pose walk_pose(int quarter, double stride, double lift, double arm_swing) {
    Pose p;
    // The double remainder keeps negative quarters in range, so -1 acts as 3. Quarters 1 and 3 are
    // mirrored strides with each arm swinging against its leg, 2 lifts foot 0 past the other, and
    // 0 is the default pose.
    switch (((quarter % 4) + 4) % 4) {
        case 1:
            p.stride[0] = stride;
            p.stride[1] = -stride;
            p.arm_swing[0] = -arm_swing;
            p.arm_swing[1] = arm_swing;
            break;
        case 2:
            p.stride[0] = 0.05;
            p.stride[1] = -0.02;
            p.lift[0] = lift;
            p.arm_swing[0] = -arm_swing * 0.2;
            p.arm_swing[1] = arm_swing * 0.2;
            break;
        case 3:
            p.stride[0] = -stride;
            p.stride[1] = stride;
            p.arm_swing[0] = arm_swing;
            p.arm_swing[1] = -arm_swing;
            break;
        default:
            break;
    }
    return p;
}

Extent screen_extent(const Mesh& mesh) {
    Extent e;
    e.left = e.top = std::numeric_limits<double>::infinity();
    e.right = e.bottom = -std::numeric_limits<double>::infinity();
    const Vec3 right = Camera::right(), up = Camera::up();
    for (const Tri& t : mesh.tris) {
        for (const Vec3& p : t.p) {
            const double x = dot(p, right), y = -dot(p, up);
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    }
    // With no triangles the limits would still be infinite; the reset gives an extent that
    // draw_frames reports as an empty frame.
    if (mesh.tris.empty()) e = {};
    return e;
}

void draw_frames(Sheet& sheet, const std::vector<Frame>& frames, const FrameStyle& style,
                 std::vector<double>* foot_offsets) {
    // Each group's frames are brought down to the height of its lowest frame.
    std::vector<double> crouch(frames.size(), 0.0);
    std::vector<double> height(frames.size(), 0.0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        height[i] = screen_extent(frames[i].model(0.0)).height();
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Fixed frames keep a crouch of zero and do not lower the target of their group, though
        // they still count toward the common scale.
        if (frames[i].fixed) continue;
        double target = height[i];
        for (std::size_t j = 0; j < frames.size(); ++j) {
            if (!frames[j].fixed && frames[j].group == frames[i].group) {
                target = std::min(target, height[j]);
            }
        }
        if (height[i] - target < 1e-4) continue;
        // The head sinks almost linearly with the crouch while the feet stay: a few secant
        // steps land on the target height.
        double c0 = 0.0, h0 = height[i];
        double c1 = 0.1, h1 = screen_extent(frames[i].model(c1)).height();
        for (int step = 0; step < 8 && std::abs(h1 - target) > 1e-5; ++step) {
            if (std::abs(h1 - h0) < 1e-12) break;
            // Each step draws a line through the last two trials. If crouching 0.1 took the height
            // from 1.0 to 0.92 and 0.95 is wanted, the next try is 0.0625. The clamp keeps a wild
            // guess between standing and 0.4.
            const double c2 = std::clamp(c1 + (target - h1) * (c1 - c0) / (h1 - h0), 0.0, 0.4);
            c0 = c1;
            h0 = h1;
            c1 = c2;
            h1 = screen_extent(frames[i].model(c1)).height();
        }
        // Acceptance is looser than the loop's own goal, so running out of steps close to the
        // target still passes.
        if (std::abs(h1 - target) > 1e-3) {
            throw std::runtime_error(sheet.name() + ": frame " + std::to_string(frames[i].index) +
                                     " cannot be brought to its figure's height");
        }
        crouch[i] = c1;
    }

    std::vector<Mesh> meshes;
    meshes.reserve(frames.size());
    double ppu = std::numeric_limits<double>::infinity();
    const double pad = 2.0 * (style.margin + style.outline + 1.0);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        meshes.push_back(frames[i].model(crouch[i]));
        const Extent e = screen_extent(meshes.back());
        if (e.width() <= 0 || e.height() <= 0) {
            throw std::runtime_error(sheet.name() + ": frame " + std::to_string(frames[i].index) +
                                     " is empty");
        }
        // The tightest frame sets one scale for the sheet, so figures keep their relative sizes. A
        // figure 1.8 units high in a 100 px cell with 10 px of padding allows 50 px per unit.
        ppu = std::min({ppu, (sheet.cell_width() - pad) / e.width(),
                        (sheet.cell_height() - pad) / e.height()});
    }

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Extent e = screen_extent(meshes[i]);
        const double border = style.outline + 3.0;
        RenderOptions o;
        o.width = static_cast<int>(std::ceil(e.width() * ppu + 2 * border));
        o.height = static_cast<int>(std::ceil(e.height() * ppu + 2 * border));
        // This puts the model's origin on the canvas: with the left edge at -0.5, a scale of 40
        // and a border of 4, the foot falls at x = 24.
        o.foot_x = border - e.left * ppu;
        o.foot_y = border - e.top * ppu;
        o.pixels_per_unit = ppu;
        o.supersample = 4;
        o.outline = style.outline;
        o.crease_depth = style.crease_depth;
        o.crease_darken = style.crease_darken;
        const vortana::Image full = render(meshes[i], o);
        const vortana::ImageRect rect = full.used_rect();
        if (rect.empty()) {
            throw std::runtime_error(sheet.name() + ": frame " + std::to_string(frames[i].index) +
                                     " drew nothing");
        }
        // The game stands the trimmed frame's bottom centre on the foot point.
        const double offset = o.foot_x - rect.x - rect.width / 2.0;
        // The offset is recorded before the limit is tested, one per frame in input order, and is
        // appended to whatever the caller's list already holds.
        if (foot_offsets) foot_offsets->push_back(offset);
        if (!frames[i].fixed && std::abs(offset) > style.max_foot_offset) {
            throw std::runtime_error(sheet.name() + ": frame " + std::to_string(frames[i].index) +
                                     " is off balance by " + std::to_string(offset) + " px");
        }
        const vortana::Image image = full.crop(rect);
        // The gap under the feet is half the spare height, at least 2 px, but never more than the
        // margin plus one. Short figures therefore stand near the cell's bottom instead of
        // floating in its middle.
        const int bottom = std::max(2, (sheet.cell_height() - image.height()) / 2);
        sheet.put(frames[i].index, image, std::min(bottom, static_cast<int>(style.margin) + 1));
    }
}

double yaw_for_face(int face) {
    switch (((face % 4) + 4) % 4) {
        case 1:
            return PI / 2;
        case 2:
            return PI;
        case 3:
            return -PI / 2;
        default:
            return 0.0;
    }
}

Mesh turned(const Mesh& mesh, double yaw) {
    Mesh out;
    out.append(mesh, Transform::rotate_z(yaw));
    return out;
}

double grain(Vec3 p, double cell, unsigned seed) {
    const auto q = [cell](double v) {
        // floor keeps cells equally wide across zero: with a cell of 0.1, -0.03 falls in cell -1
        // and not in 0. `cell` must not be zero.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(v / cell)));
    };
    std::uint32_t h = seed * 0x9E3779B9u;
    for (std::uint32_t v : {q(p.x), q(p.y), q(p.z)}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
    }
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // The low 24 bits are divided by their largest value, so the result runs from 0 to 1 with both
    // ends included, and is the same for every point of a cell under one seed.
    return static_cast<double>(h & 0xFFFFFFu) / 16777215.0;
}

}  // namespace art::figure
