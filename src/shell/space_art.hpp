// The 3D models of the orbital arena, built in code from primitives: the standard material, a
// placed box, the fighter ship in both palettes (and the command ship), the shaded planet with
// its generated noise texture, and the orbital station. Every call makes new nodes for the
// caller to place and own.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/color.hpp"
#include "engine/image.hpp"
#include "engine/math3d.hpp"
#include "engine/noise_image.hpp"
#include "engine/scene3d.hpp"

namespace vortana {

class space_art {
  public:
    struct Palette {
        Color metal;
        Color accent;
    };
    static constexpr Palette FRIENDLY{{0.42F, 0.49F, 0.57F, 1}, {0.1F, 0.7F, 1.0F, 1}};
    static constexpr Palette HOSTILE{{0.5F, 0.53F, 0.58F, 1}, {1.0F, 0.24F, 0.06F, 1}};
    static constexpr Vec3 BOSS_SCALE{2.5F, 2.0F, 3.0F};
    // The hull's corners: the nose, the two rear corners below and the spine's top.
    static constexpr std::array<Vec3, 4> HULL{
        Vec3{0, 0, -3.3F}, Vec3{-0.95F, -0.35F, 1.7F}, Vec3{0.95F, -0.35F, 1.7F},
        Vec3{0, 0.75F, 0.7F}};
    // Its faces as corner indices, each wound counter-clockwise seen from outside.
    static constexpr std::array<std::array<int, 3>, 4> HULL_FACES{
        {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}}};

    static constexpr float PLANET_RADIUS = 80.0F;
    static constexpr NoiseOptions PLANET_NOISE{
        .width = 1024, .height = 512, .seed = 427, .frequency = 0.007, .octaves = 6};

    // Lit with a faint self-light of the colour, or (glowing) unshaded emitting it.
    static std::shared_ptr<Material3D> material(Color color, bool glow = false);
    // A box of that size with material(color, glow), placed at `pos` under `parent`.
    static MeshInstance3D& box(Node3D& parent, Vec3 size, Vec3 pos, Color color,
                               bool glow = false);
    // A fighter with its nose along -z; the command ship (`boss`) is scaled up with a dorsal
    // block. Hostile colours unless `friendly`.
    static std::unique_ptr<Node3D> ship(bool boss, bool friendly = false);
    static std::unique_ptr<MeshInstance3D> planet();
    static std::unique_ptr<Node3D> station();

    // The planet's grey noise, generated once for the process.
    static std::shared_ptr<const Image> planet_texture();
    // The hull's triangles, three corners per face.
    static std::vector<Vec3> hull_triangles();
};

}  // namespace vortana
