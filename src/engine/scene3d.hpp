// The headless 3D scene: transform nodes in the node tree, mesh instances with their materials,
// lights, the camera, the environment and billboard labels. Nodes hold plain state; a renderer
// reads a frame of it (scene3d_frame), so rules that move nodes are testable without a window.
#pragma once

#include <memory>
#include <string>

#include "engine/color.hpp"
#include "engine/image.hpp"
#include "engine/math3d.hpp"
#include "engine/mesh_shapes.hpp"
#include "engine/node.hpp"

namespace vortana {

class Font;

// A node with a place in 3D: position, rotation and non-uniform scale in its parent's frame.
// Ancestors that are not 3D nodes count as the identity.
class Node3D : public Node {
  public:
    explicit Node3D(std::string name = {}) : Node(std::move(name)) {}

    Vec3 position() const { return position_; }
    void set_position(Vec3 p) { position_ = p; }
    // Euler angles, yaw (y) then pitch (x) then roll (z).
    Vec3 rotation() const { return Basis::from_quat(rotation_).euler(); }
    void set_rotation(Vec3 euler) { rotation_ = Quat::from_euler(euler); }
    Quat quaternion() const { return rotation_; }
    void set_quaternion(Quat q) { rotation_ = q.normalized(); }
    Vec3 scale() const { return scale_; }
    void set_scale(Vec3 s) { scale_ = s; }
    // Turns by `angle` about an axis of the parent's frame, after the present rotation.
    void rotate(Vec3 axis, float angle) {
        rotation_ = (Quat::axis_angle(axis, angle) * rotation_).normalized();
    }

    Transform3D transform() const;
    // Rotation and scale are taken from the basis (any shear is lost).
    void set_transform(const Transform3D& t);
    Transform3D global_transform() const;
    Vec3 global_position() const { return global_transform().origin; }
    void set_global_position(Vec3 p);

    // Turns the node so that its -z axis points at `target` (scene coordinates) with +y
    // leaning toward `up`; nothing changes when the target is where the node is or lies
    // straight along `up`.
    void look_at(Vec3 target, Vec3 up = {0, 1, 0});

    bool visible() const { return visible_; }
    void set_visible(bool v) { visible_ = v; }
    bool is_shown() const override { return visible_; }

  private:
    Vec3 position_;
    Quat rotation_;
    Vec3 scale_{1, 1, 1};
    bool visible_ = true;
};

enum class Shading : std::uint8_t { lit, unshaded };

// Surface parameters. Colours are as the eye sees them (sRGB), as are emission colours; the
// renderer lights in linear space.
struct Material3D {
    Color albedo = Color::white();
    float metallic = 0.0F;
    float roughness = 1.0F;
    Shading shading = Shading::lit;
    bool emission_enabled = false;
    Color emission = Color::black();
    float emission_energy = 1.0F;
    // Blended by albedo alpha, drawn after the opaque meshes from back to front.
    bool transparent = false;
    // A surface function in the GLSL ES 3.00 subset that may change the standard inputs:
    //   void surface(vec2 uv, vec3 normal, vec3 view, inout vec3 albedo,
    //                inout float roughness, inout float metallic, inout vec3 emission)
    // with `u_texture` bound to `texture` (repeating, filtered). Its colours are linear (the
    // material's own arrive converted). Empty: the standard surface.
    std::string surface_shader;
    std::shared_ptr<const Image> texture;
};

class MeshInstance3D : public Node3D {
  public:
    explicit MeshInstance3D(std::string name = {}) : Node3D(std::move(name)) {}
    MeshInstance3D(std::string name, MeshShape shape, std::shared_ptr<Material3D> surface)
        : Node3D(std::move(name)), mesh(std::move(shape)), material(std::move(surface)) {}

    MeshShape mesh;
    std::shared_ptr<Material3D> material;  // shared between instances; null draws white
};

// Lights shine with colour × energy. Only the first shown directional light counts.
class DirectionalLight3D : public Node3D {
  public:
    explicit DirectionalLight3D(std::string name = {}) : Node3D(std::move(name)) {}
    Color color = Color::white();
    float energy = 1.0F;
    // The light travels along the node's -z axis.
};

// A point light: brightness falls as (1 - d / range) ^ attenuation and ends at `range`.
class OmniLight3D : public Node3D {
  public:
    explicit OmniLight3D(std::string name = {}) : Node3D(std::move(name)) {}
    Color color = Color::white();
    float energy = 1.0F;
    float range = 5.0F;
    float attenuation = 1.0F;
};

class Camera3D : public Node3D {
  public:
    explicit Camera3D(std::string name = {}) : Node3D(std::move(name)) {}
    float fov_y = 1.3089969F;  // vertical field of view in radians (75 degrees)
    float near = 0.05F;
    float far = 4000.0F;
    // The frame uses the first shown current camera in tree order.
    bool current = true;
};

// The background and the light that reaches everything. Only the first one in the tree counts.
class Environment3D : public Node {
  public:
    explicit Environment3D(std::string name = {}) : Node(std::move(name)) {}
    Color background = Color::black();
    // An equirectangular panorama drawn behind everything in place of the colour; null: none.
    std::shared_ptr<const Image> sky;
    Color ambient_color = Color::black();
    float ambient_energy = 1.0F;
};

// Text in the scene, centred on the node, always facing the camera and hidden by nearer
// geometry. Sizes are in font pixels; pixel_size gives scene units per font pixel.
class Label3D : public Node3D {
  public:
    explicit Label3D(std::string name = {}) : Node3D(std::move(name)) {}
    std::string text;  // lines split at '\n', each centred
    float font_size = 32.0F;
    float pixel_size = 0.005F;
    float outline_size = 12.0F;
    Color modulate = Color::white();  // the tint of the text
    Color outline_modulate = Color::black();
    std::shared_ptr<const Font> font;  // null: the renderer's default font
};

}  // namespace vortana
