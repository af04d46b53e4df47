// One frame of the 3D scene as a renderer needs it: the camera, environment and lights, the
// visible meshes grouped into instanced batches (equal meshes with the standard surface share
// one batch whatever their colours; boxes, spheres and round cylinders of any size share their
// unit mesh), the transparent ones sorted back to front, and the labels. Headless.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.hpp"
#include "engine/math3d.hpp"
#include "engine/mesh_shapes.hpp"
#include "engine/scene3d.hpp"

namespace vortana {

// One instance as the GPU reads it.
struct InstanceData {
    std::array<float, 16> model;   // column-major
    std::array<float, 9> normal;   // the inverse transpose of the model's basis, by columns
    std::array<float, 4> albedo;   // sRGB with alpha
    std::array<float, 4> emission; // sRGB colour, a the energy (0: none)
    std::array<float, 4> params;   // metallic, roughness, 1 when unshaded, 0
};

struct MeshBatch {
    std::uint64_t mesh_key = 0;
    std::shared_ptr<const MeshData> mesh;
    // The material of a custom surface (its shader and texture); null for the standard one.
    std::shared_ptr<const Material3D> custom;
    bool transparent = false;
    std::vector<InstanceData> instances;
};

struct PointLightData {
    Vec3 position;
    Color color;
    float energy = 1.0F;
    float range = 0.0F;
    float attenuation = 1.0F;
};

struct LabelDraw {
    Vec3 position;
    float pixel_size = 0.0F;  // scene units per font pixel, with the node's scale
    float font_size = 0.0F;
    float outline_size = 0.0F;
    Color color;
    Color outline_color;
    std::string text;
    std::shared_ptr<const Font> font;
    float depth = 0.0F;  // distance in front of the camera
};

struct SceneFrame {
    static constexpr std::size_t MAX_POINT_LIGHTS = 6;

    bool has_camera = false;
    Transform3D camera;  // the camera's place and turn, without scale
    float fov_y = 0.0F;
    float near = 0.05F;
    float far = 4000.0F;
    float aspect = 1.0F;
    Mat4 view;
    Mat4 projection;

    Color background = Color::black();
    std::shared_ptr<const Image> sky;
    Color ambient = Color::black();
    float ambient_energy = 0.0F;

    bool has_sun = false;
    Vec3 sun_direction{0, 0, -1};  // the way the light travels
    Color sun_color = Color::black();
    float sun_energy = 0.0F;
    std::vector<PointLightData> point_lights;  // the nearest to the camera first, at most 6

    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> transparent;  // in drawing order, back to front
    std::vector<LabelDraw> labels;       // back to front

    std::size_t instance_count() const;
};

class SceneFrameBuilder {
  public:
    // Refills `frame` from the shown nodes under `root` for a viewport of this size. Meshes
    // wholly outside the view are left out.
    void build(const Node& root, ImageSize viewport, SceneFrame& frame);

  private:
    struct Pending {
        const MeshInstance3D* node;
        Transform3D world;
    };
    struct Transparent {
        float depth;
        std::uint64_t key;
        std::shared_ptr<const MeshData> mesh;
        InstanceData data;
    };
    void walk(const Node& node, const Transform3D& parent, SceneFrame& frame);
    void add_mesh(const MeshInstance3D& mesh, const Transform3D& world, SceneFrame& frame);

    std::vector<const OmniLight3D*> omni_nodes_;
    std::vector<Transform3D> omni_worlds_;
    std::vector<Pending> meshes_;
    std::vector<Transparent> transparent_;
    std::array<std::array<float, 4>, 6> planes_{};  // the view's half-spaces in scene space
    bool found_camera_ = false;
    bool found_environment_ = false;
};

}  // namespace vortana
