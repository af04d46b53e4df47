// Mesh descriptors of the 3D scene (box, UV sphere, torus, cylinder, triangle arrays) and the
// triangles they make, built once per distinct descriptor and shared. Headless: renderers upload
// the triangles, tests read them. Front faces wind counter-clockwise seen from outside, and
// every normal points out of the solid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math3d.hpp"

namespace vortana {

enum class MeshKind : std::uint8_t { box, sphere, torus, cylinder, triangles };

struct MeshShape {
    MeshKind kind = MeshKind::box;
    Vec3 size{1, 1, 1};          // box
    float radius = 0.5F;         // sphere
    float height = 1.0F;         // sphere (the poles' distance) and cylinder
    int radial_segments = 64;    // sphere and cylinder: steps around the y axis
    int rings = 32;              // sphere: bands from pole to pole; torus: steps around the ring
    float inner_radius = 0.5F;   // torus, in the plane y = 0
    float outer_radius = 1.0F;
    int ring_segments = 32;      // torus: steps around the tube
    float top_radius = 0.5F;     // cylinder, along the y axis and centred on the origin
    float bottom_radius = 0.5F;
    // Triangle corners, three per face, with flat normals from their winding.
    std::shared_ptr<const std::vector<Vec3>> corners;

    static MeshShape box(Vec3 size);
    static MeshShape sphere(float radius, float height, int radial_segments, int rings);
    static MeshShape torus(float inner_radius, float outer_radius, int rings, int ring_segments);
    static MeshShape cylinder(float top_radius, float bottom_radius, float height, int sides);
    static MeshShape triangles(std::vector<Vec3> corners);

    // Equal for descriptors that make the same triangles (triangle arrays by their contents),
    // so equal meshes share one upload and one instanced draw.
    std::uint64_t key() const;
};

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    float u = 0.0F;
    float v = 0.0F;
};

struct MeshData {
    std::vector<MeshVertex> vertices;  // three per triangle
    float bounding_radius = 0.0F;      // around the local origin
};

// The triangles of a descriptor, made on first use and cached for the process (thread-safe).
std::shared_ptr<const MeshData> mesh_data(const MeshShape& shape);

}  // namespace vortana
