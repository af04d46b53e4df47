// The art generator's offline renderer: meshes drawn through the map's isometric camera, lit from
// one side, antialiased by supersampling, with a dark outline and exact zero alpha outside shapes.
#pragma once

#include "art/mesh.hpp"
#include "engine/image.hpp"

namespace art {

// The map's projection: world x runs to the screen's lower right, y to its lower left, both
// 25 by 13 pixels per cell at scale 1; z is up. An orthographic camera matching it looks down
// at asin(13 / 25) from the diagonal.
struct Camera {
    static Vec3 right();    // screen right in the world
    static Vec3 up();       // screen up in the world
    static Vec3 forward();  // into the screen
    // A ground direction (z = 0, unit length) that the map draws at the given screen angle:
    // radians from screen right, clockwise, since screen y points down (0 E, pi/2 toward the
    // viewer, pi W, 3pi/2 away).
    static Vec3 ground_direction_for_screen_angle(double angle);
    // The yaw about z (radians, from +x counter-clockwise) that turns a model facing +x toward
    // that ground direction.
    static double yaw_for_screen_angle(double angle);
};

struct Light {
    Vec3 direction = normalized(Vec3{-0.3, 0.75, 0.85});  // toward the light: upper left, in front
    double ambient = 0.55;
    double diffuse = 0.72;
    Rgb color{1.0, 0.97, 0.9};
    Rgb sky{0.62, 0.7, 0.85};  // cool fill light from above for faces away from the sun
};

struct RenderOptions {
    int width = 64;
    int height = 64;
    // Where the world origin lands, in output pixels.
    double foot_x = 32;
    double foot_y = 60;
    // Output pixels per world unit along the screen axes (35.36 is one cell at scale 1).
    double pixels_per_unit = 35.36;
    int supersample = 4;
    Light light;
    // Silhouette outline, in output pixels; 0 for none.
    double outline = 1.0;
    Rgb outline_color{0.06, 0.05, 0.06};
    // Inner creases: where depth jumps by more than this (world units) the surface is darkened.
    double crease_depth = 0.25;
    double crease_darken = 0.55;
    // A soft cast shadow on the ground plane z = 0 at this alpha; 0 for none.
    double shadow_alpha = 0.0;
    // Gamma-ish lift applied to the final colour (1 for none).
    double saturation = 1.0;
};

// Renders the mesh into an RGBA image of options.width by options.height. Pixels that no
// triangle, outline or shadow touches have alpha exactly 0.
vortana::Image render(const Mesh& mesh, const RenderOptions& options);

// Screen point (output pixels) of a world point under the options' camera.
struct ScreenPoint {
    double x = 0;
    double y = 0;
};
ScreenPoint project(Vec3 p, const RenderOptions& options);

}  // namespace art
