// The orbital arena's 3D scene: the sky, lights, the pilot and its camera with the ship's nose,
// stars, rocks and the planet, built once; and the models of the fight (enemies with their
// status labels, bolts, salvage, hazards, fireballs, escorts and the fuel depot) kept in step
// with the rule fields of OrbitArena by `sync`, which makes, moves and frees them by id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/pcg32.hpp"
#include "engine/image.hpp"
#include "engine/scene3d.hpp"
#include "shell/orbit_combat.hpp"

namespace vortana {

class Label3D;

class orbit_scene : public Node3D {
  public:
    static constexpr int STARS = 700;
    static constexpr int ROCKS = 35;
    static constexpr float FOV_DEGREES = 76.0F;

    // Draws the scenery from `rng`; without a sky the plain background colour stays.
    orbit_scene(Pcg32& rng, std::shared_ptr<const Image> sky);

    Node3D* pilot = nullptr;
    Camera3D* camera = nullptr;

    // The arena's material: metallic 0.55 and roughness 0.48, or glowing: unshaded, emitting.
    static std::shared_ptr<Material3D> material(Color color, bool glowing = false);
    static std::unique_ptr<MeshInstance3D> sphere(float radius, Color color, bool glowing = false);

    // Follows the rules: the pilot's place and the camera's tilt, every model by its record.
    // Writes each enemy's label signature.
    void sync(OrbitArena& a, const campaign& c);
    // Drops every model of the fight (not the scenery).
    void clear();
    // Rewrites the texts on the models in the current language.
    void retranslate(const campaign& c);

    std::size_t model_count() const { return models_.size(); }
    Node3D* model(std::uint64_t id) const;

  private:
    struct Model {
        Node3D* node = nullptr;
        Label3D* label = nullptr;
        bool seen = false;
    };
    Model& model_for(std::uint64_t id, const std::function<std::unique_ptr<Node3D>()>& make);
    void sync_depot(const OrbitArena& a, const campaign& c);

    Node3D* fight_ = nullptr;
    std::unordered_map<std::uint64_t, Model> models_;
    Node3D* depot_ = nullptr;
    Label3D* depot_marker_ = nullptr;
    std::uint64_t depot_id_ = 0;
};

}  // namespace vortana
