// Articulated figures for the unit sheets: a skeleton posed for standing or walking, the body
// built from capsules and boxes around it, and the framing that draws one model in every facing
// at one scale and one screen height per figure.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "art/mesh.hpp"
#include "art/render.hpp"
#include "art/sheet.hpp"

namespace art::figure {

// Body proportions in world units (about metres). Figures are built facing +x, their left
// toward +y, feet on z = 0.
struct Build {
    double leg = 0.82;  // hip joint to ankle, straight
    double thigh_share = 0.5;
    double ankle = 0.09;  // ankle height above the ground
    double hip_half = 0.1;
    double torso = 0.5;  // pelvis to shoulder line
    double neck = 0.07;
    double head_r = 0.16;
    double shoulder_half = 0.22;
    double upper_arm = 0.29;
    double forearm = 0.27;
    double thigh_r = 0.075;
    double shin_r = 0.06;
    double upper_arm_r = 0.058;
    double forearm_r = 0.05;
    double hand_r = 0.05;
    double chest_half_width = 0.2;
    double chest_half_depth = 0.12;
    double waist_half_width = 0.15;
    double waist_half_depth = 0.1;
    double foot_length = 0.25;
    double foot_half_width = 0.055;
};

// Limb placement of one frame. Index 0 is the right side (-y), 1 the left side (+y).
struct Pose {
    double stride[2] = {0.0, 0.0};     // each foot's forward offset from under its hip
    double lift[2] = {0.0, 0.0};       // each foot's raise above the ground (swing leg)
    double arm_swing[2] = {0.0, 0.0};  // radians forward from hanging
    double arm_spread = 0.12;          // radians out from the body
    double crouch = 0.0;               // pelvis drop below its natural height
    double lean = 0.0;                 // forward lean of the upper body, radians
    std::optional<Vec3> hand[2];       // held items: hand targets in figure space
};

// Where the joints ended up.
struct Skeleton {
    Vec3 pelvis;
    Vec3 neck;              // base of the neck, the middle of the shoulder line
    Vec3 head;              // centre of the head
    Vec3 forward{1, 0, 0};  // torso forward after lean
    Vec3 up{0, 0, 1};       // torso up after lean
    Vec3 shoulder[2];
    Vec3 elbow[2];
    Vec3 hand[2];
    Vec3 hip[2];
    Vec3 knee[2];
    Vec3 ankle[2];
};

Skeleton pose_skeleton(const Build& build, const Pose& pose);

// The elbow or knee of a two-bone limb from root toward target, bending toward bend. The
// target is pulled in when out of reach; the reached end is written back.
Vec3 bend_joint(Vec3 root, Vec3& target, double a, double b, Vec3 bend);

// What the body is dressed in.
struct Outfit {
    Paint skin;
    Paint hair;
    Paint torso;
    Paint sleeves;  // upper arms
    Paint cuffs;    // forearms
    Paint hands;
    Paint pants;
    Paint boots;
    Paint belt;
    Paint eyes{Rgb{0.08, 0.06, 0.06}};
    double boot_height = 0.22;  // boots cover the shin this high above the ground
    bool hair_back = true;      // hair down the back of the head
    bool bare_head = true;      // false: the head gets no hair (a helmet goes on it)
};

// Legs, feet, torso, arms, hands, neck and head around the skeleton.
void add_body(Mesh& mesh, const Build& build, const Skeleton& s, const Outfit& outfit);

// A box with its own axes: centre c, x along fwd, z along up (made orthogonal to fwd).
void add_oriented_box(Mesh& mesh, Vec3 c, Vec3 fwd, Vec3 up, Vec3 size, const Paint& paint);
// A point in the torso's frame: f forward, l to the left, u up from base.
Vec3 torso_point(const Skeleton& s, Vec3 base, double f, double l, double u);

// Classic walk poses. Frame phase in quarters of the cycle: 0 feet together (standing when
// standing is true), 1 right foot forward, 2 passing with the right foot lifted, 3 left foot
// forward.
Pose walk_pose(int quarter, double stride, double lift, double arm_swing);

// Extents of a mesh on the screen in world units: x to the right of the foot, y downward.
struct Extent {
    double left = 0, right = 0, top = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};
Extent screen_extent(const Mesh& mesh);

// Builds one frame's mesh; the argument is the crouch (pelvis drop) the framing asks for.
using FrameModel = std::function<Mesh(double crouch)>;

// One frame to draw: its index in the sheet and its model. Frames of one figure share a group
// number, and the framing gives every frame of a group the screen height of its lowest frame.
struct Frame {
    int index = 0;
    int group = 0;
    FrameModel model;
    bool fixed = false;  // drawn as built (no crouch, no balance check): huts and props
};

struct FrameStyle {
    double outline = 1.1;
    double crease_depth = 0.07;
    double crease_darken = 0.7;
    double margin = 3.0;  // free pixels kept around the largest frame in its cell
    // Largest allowed distance, in pixels, between the foot and the frame's bottom centre.
    double max_foot_offset = 3.0;
};

// Draws every frame into the sheet at one scale, the largest that fits every frame in its
// cell; throws when a group cannot be brought to one height or a frame's foot strays from its
// bottom centre. The foot offsets (pixels, foot right of centre positive) go to foot_offsets.
void draw_frames(Sheet& sheet, const std::vector<Frame>& frames, const FrameStyle& style = {},
                 std::vector<double>* foot_offsets = nullptr);

// The model yaw that turns a figure built facing +x toward a map direction: 0 +x, 1 +y, 2 -x,
// 3 -y.
double yaw_for_face(int face);

// A mesh turned about z by yaw.
Mesh turned(const Mesh& mesh, double yaw);

// Small deterministic hash of a lattice point, 0..1, for grain patterns.
double grain(Vec3 p, double cell, unsigned seed);

}  // namespace art::figure
