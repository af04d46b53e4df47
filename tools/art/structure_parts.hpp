// Shared pieces of the colony's structures (buildings, the AA tower, ore deposits): position
// hashes, surface patterns, plates, tanks, lattices, lamps and rocks, and the one place where a
// structure mesh is rendered and trimmed to its visible pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "art/mesh.hpp"
#include "art/render.hpp"
#include "engine/image.hpp"

namespace art::parts {

// Well-mixed hashes of integer points, and the same mapped to [0, 1).
std::uint32_t hash(std::uint32_t v);
std::uint32_t hash3(int x, int y, int z, std::uint32_t seed);
double unit3(int x, int y, int z, std::uint32_t seed);
// Smooth value noise in 0..1 over world space; `scale` is the lattice size in world units.
double value_noise(Vec3 p, double scale, std::uint32_t seed);

// Patterns. Each returns the pattern index of the mesh it was added to.
// Fine grain: the colour times 1 ± amount.
int add_grain(Mesh& mesh, double scale, double amount, std::uint32_t seed);
// Panel seams every `spacing` units along the two axes of the surface, darkened, plus grain.
int add_panels(Mesh& mesh, double spacing, double darken, std::uint32_t seed);
// Diagonal hazard stripes: the base colour alternating with near-black.
int add_hazard(Mesh& mesh, double spacing);
// Geodesic-looking glass: lat-long ribs about a centre, darker ribs over the base colour.
int add_dome_ribs(Mesh& mesh, Vec3 center, int meridians, int parallels, Rgb rib);
// Rust or weathering: blotches of `stain` over the base colour.
int add_blotches(Mesh& mesh, double scale, Rgb stain, double amount, std::uint32_t seed);

// A flat-shaded irregular boulder: a subdivided octahedron with hashed radial bumps.
void add_rock(Mesh& mesh, Vec3 center, Vec3 radii, std::uint32_t seed, const Paint& paint,
              double roughness = 0.22);
// A glowing lamp (a small sphere that ignores the light).
void add_lamp(Mesh& mesh, Vec3 at, double radius, Rgb color);
// A straight beam or pipe between two points.
void add_beam(Mesh& mesh, Vec3 a, Vec3 b, double radius, const Paint& paint, int segments = 6);
// A ring (torus) in the plane with normal `axis`, built from short tubes.
void add_ring(Mesh& mesh, Vec3 center, Vec3 axis, double radius, double thickness,
              const Paint& paint, int segments = 24);
// An upright tank: a cylinder with a domed top on a short dark skirt.
void add_upright_tank(Mesh& mesh, Vec3 base, double radius, double height, const Paint& body,
                      const Paint& skirt, double dome = 0.5);
// A lying tank along a to b with rounded ends.
void add_lying_tank(Mesh& mesh, Vec3 a, Vec3 b, double radius, const Paint& paint);
// Glowing windows set into an upright cylinder's wall, on the arc the camera sees.
void add_cylinder_windows(Mesh& mesh, Vec3 base, double radius, double z, double w, double h,
                          int count, double from_deg, double to_deg, Rgb glow);
// Glowing windows on the +x face (x = face) or +y face of an axis-aligned wall, spread along
// [from, to] of the other axis with their lower edge at z.
void add_windows_x(Mesh& mesh, double face_x, double y_from, double y_to, double z, double w,
                   double h, int count, Rgb glow);
void add_windows_y(Mesh& mesh, double face_y, double x_from, double x_to, double z, double w,
                   double h, int count, Rgb glow);
// A lattice tower leg set: four posts from a square footprint up to a smaller square top,
// braced by crosses between levels.
void add_lattice_tower(Mesh& mesh, Vec3 base, double half_bottom, double half_top, double height,
                       int levels, double radius, const Paint& paint);

// The colony's building pad: a hexagonal (chamfered-diamond) plate around the cell point.
// half: half the side of the square the plate is cut from; chamfer: the largest |x + y|.
void add_plate(Mesh& mesh, double half, double chamfer, double thickness, const Paint& top,
               const Paint& rim);
std::vector<std::pair<double, double>> plate_outline(double half, double chamfer);

// A rendered frame trimmed to its visible pixels, with where the world origin (the foot) lies
// relative to the trimmed image's top-left corner, in pixels.
struct Frame {
    vortana::Image image;
    double foot_x = 0.0;
    double foot_y = 0.0;
    // How far the trimmed frame's bottom centre lies from the foot (what the game stands on it).
    double center_error() const { return image.width() / 2.0 - foot_x; }
};

// Renders the mesh on a canvas of the given size (foot at its horizontal centre, 78 % down) and
// trims it. Throws when nothing was drawn or the drawing runs off the canvas.
Frame render_trimmed(const Mesh& mesh, double pixels_per_unit, int canvas_width, int canvas_height,
                     double outline, double crease_depth = 0.2);

// Makes frames 0 .. count - 1 in parallel (each frame's mesh and render are independent) and
// returns them in order; the first fault is rethrown.
std::vector<Frame> render_all(int count, const std::function<Frame(int)>& make);

}  // namespace art::parts
