/*
 * Builds the arena's fixed scenery once and mirrors the fight's records as 3D nodes. On each
 * `sync` the pilot and camera are posed, the depot is checked, and all models are marked unseen;
 * going through the arena's lists then creates or moves a model for each record and marks it seen,
 * and what stays unmarked is removed. Models of all lists share one map keyed by id, so ids must
 * be distinct across enemies, shots, pickups, hazards, effects and escorts. The depot is kept
 * apart from the map, with an id of its own.
 */
#include "shell/orbit_scene.hpp"

#include <cmath>
#include <utility>

#include "campaign/campaign.hpp"
#include "colony_screen/combat_visuals.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"
#include "shell/orbit_depot.hpp"
#include "shell/space_art.hpp"

namespace vortana {
namespace {

constexpr float DEG = 0.017453292F;
constexpr Color STAR{0.65F, 0.8F, 1.0F, 1};
constexpr Color ROCK{0.12F, 0.13F, 0.16F, 1};
constexpr Color BLAST{1.0F, 0.38F, 0.07F, 1};
constexpr Color SALVAGE{0.1F, 0.85F, 1.0F, 1};
constexpr Color DEPOSIT{0.28F, 0.37F, 0.21F, 1};
constexpr Color MARKER{0.7F, 0.95F, 1.0F, 1};
constexpr Color ESCORT_GREEN{0.35F, 1.0F, 0.5F, 1};
constexpr Color ESCORT_HURT{1.0F, 0.35F, 0.2F, 1};
constexpr Vec3 CARGO_STRETCH{1.6F, 1.3F, 2.0F};

// Draws again when the vector is shorter than 0.01, because a vector near zero has no usable
// direction to normalise.
Vec3 random_direction(Pcg32& rng) {
    for (;;) {
        const Vec3 v{static_cast<float>(rng.randf_range(-1, 1)),
                     static_cast<float>(rng.randf_range(-1, 1)),
                     static_cast<float>(rng.randf_range(-1, 1))};
        if (dot(v, v) > 1e-4F) return normalized(v);
    }
}

float uniform(Pcg32& rng, double lo, double hi) {
    return static_cast<float>(rng.randf_range(lo, hi));
}

std::unique_ptr<Node3D> hazard_model(int kind) {
    auto root = std::make_unique<Node3D>("Hazard");
    if (kind == OrbitHazard::black_hole) {
        // The core ends up 3.85 in radius. The second sphere is flattened into a disc 7.5 in
        // radius and 0.6 to each side, so it shows as a ring around the core.
        auto core = orbit_scene::sphere(3.5F, {0.015F, 0.01F, 0.025F, 1}, true);
        core->set_scale({1.1F, 1.1F, 1.1F});
        root->add_child(std::move(core));
        auto disc = orbit_scene::sphere(5.0F, {0.9F, 0.35F, 0.08F, 1}, true);
        disc->set_scale({1.5F, 0.12F, 1.5F});
        root->add_child(std::move(disc));
        return root;
    }
    const Color core = kind == OrbitHazard::comet ? Color{0.35F, 0.55F, 0.65F, 1}
                                                  : Color{0.25F, 0.22F, 0.2F, 1};
    root->add_child(orbit_scene::sphere(2.5F, core, false));
    if (kind == OrbitHazard::comet) {
        for (int i = 1; i <= 6; ++i) {
            // Six glowing spheres shrink from radius 2.2 to 0.7 while their centres run from z 2.5
            // to 15, which gives a tapering tail.
            auto tail = orbit_scene::sphere(2.5F - 0.3F * static_cast<float>(i),
                                            {0.2F, 0.55F, 0.8F, 1}, true);
            tail->set_position({0, 0, 2.5F * static_cast<float>(i)});
            root->add_child(std::move(tail));
        }
    }
    return root;
}

}  // namespace

// Each call makes a new material, so share the returned pointer where many meshes should look
// alike, as the stars and rocks do.
std::shared_ptr<Material3D> orbit_scene::material(Color color, bool glowing) {
    auto m = std::make_shared<Material3D>();
    m->albedo = color;
    if (glowing) {
        // A glowing surface is unshaded and emits its own colour, so the scene's lights do not
        // alter it.
        m->metallic = 0.0F;
        m->shading = Shading::unshaded;
        m->emission_enabled = true;
        m->emission = color;
    } else {
        // The arena's own surfaces; space_art's ships keep their 0.48 metal.
        m->metallic = 0.55F;
        m->roughness = 0.48F;
    }
    return m;
}

// The mesh shape takes a full height, hence twice the radius; 12 by 6 segments keep the many small
// spheres cheap.
std::unique_ptr<MeshInstance3D> orbit_scene::sphere(float radius, Color color, bool glowing) {
    return std::make_unique<MeshInstance3D>("Sphere", MeshShape::sphere(radius, 2 * radius, 12, 6),
                                            material(color, glowing));
}

// Everything random is drawn from the caller's generator, so adding, removing or reordering draws
// changes the scenery that follows and the state the generator is left in.
orbit_scene::orbit_scene(Pcg32& rng, std::shared_ptr<const Image> sky) : Node3D("OrbitWorld") {
    auto& env = emplace_child<Environment3D>("Environment");
    env.background = {0.003F, 0.007F, 0.024F, 1};
    env.sky = std::move(sky);
    env.ambient_color = {0.62F, 0.7F, 0.82F, 1};
    env.ambient_energy = 1.35F;

    auto& sun = emplace_child<DirectionalLight3D>("Sun");
    sun.set_rotation({-35.0F * DEG, -35.0F * DEG, 0});
    sun.color = {0.68F, 0.8F, 1.0F, 1};
    sun.energy = 2.0F;

    pilot = &emplace_child<Node3D>("Pilot");
    // The camera hangs under the pilot: the pilot node carries position and heading, the camera
    // just the pitch. The search light and the ship's nose are children of the camera, so they
    // tilt with the view.
    camera = &pilot->emplace_child<Camera3D>("Camera");
    camera->fov_y = FOV_DEGREES * DEG;
    auto& search = camera->emplace_child<OmniLight3D>("ShipSearchLight");
    search.color = {0.72F, 0.84F, 1, 1};
    search.energy = 3.0F;
    search.range = 180.0F;
    search.attenuation = 0.7F;

    // One material serves all 700 stars; only the mesh size and the place differ.
    const auto star = material(STAR, true);
    for (int i = 0; i < STARS; ++i) {
        const float r = uniform(rng, 0.35, 1.1);
        auto& s = emplace_child<MeshInstance3D>("Star", MeshShape::sphere(r, 2 * r, 12, 6), star);
        // Stars lie 500 to 780 from the scene's origin, well outside the box of rocks. They are
        // fixed in the world and do not follow the pilot.
        s.set_position(random_direction(rng) * uniform(rng, 500, 780));
    }
    auto planet = space_art::planet();
    planet->set_position({160, -90, -340});
    add_child(std::move(planet));

    auto nose = space_art::ship(false, true);
    nose->set_position({0, -1.65F, -3.5F});
    nose->set_scale({0.6F, 0.6F, 0.6F});
    camera->add_child(std::move(nose));

    const auto rock = material(ROCK, false);
    for (int i = 0; i < ROCKS; ++i) {
        const float r = uniform(rng, 1.5, 5.0);
        auto& s = emplace_child<MeshInstance3D>("Rock", MeshShape::sphere(r, 2 * r, 12, 6), rock);
        // Each draw has its own statement, so the generator is read in a plain order: radius,
        // three scales, then three coordinates.
        const float sx = uniform(rng, 0.7, 1.5);
        const float sy = uniform(rng, 0.6, 1.2);
        const float sz = uniform(rng, 0.7, 1.4);
        s.set_scale({sx, sy, sz});
        const float x = uniform(rng, -180, 180);
        const float y = uniform(rng, -120, 120);
        const float z = uniform(rng, -240, 80);
        s.set_position({x, y, z});
    }
    // Fight models hang under this one node, apart from the scenery, so `clear` can drop them
    // without touching stars or rocks.
    fight_ = &emplace_child<Node3D>("Fight");
}

// Gives null for an id without a model. The pointer is borrowed and lasts until the record leaves
// the arena and `sync` runs, or until `clear`.
Node3D* orbit_scene::model(std::uint64_t id) const {
    const auto it = models_.find(id);
    return it == models_.end() ? nullptr : it->second.node;
}

// Finds or creates the model of a record. `make` runs just the first time an id is seen, so
// whatever it sets (shape, colour, starting rotation) stays fixed unless `sync` sets it again
// later. Marking the model as seen is what saves it from the sweep at the end of `sync`.
orbit_scene::Model& orbit_scene::model_for(std::uint64_t id,
                                           const std::function<std::unique_ptr<Node3D>()>& make) {
    Model& m = models_[id];
    if (!m.node) m.node = fight_->add_child(make());
    m.seen = true;
    return m;
}

void orbit_scene::clear() {
    for (auto& [id, m] : models_)
        fight_->remove_child(*m.node);
    models_.clear();
    if (depot_) fight_->remove_child(*depot_);
    depot_ = nullptr;
    depot_marker_ = nullptr;
    // Together with the null `depot_`, this makes the next `sync` build the depot again if the
    // arena still has one.
    depot_id_ = 0;
}

void orbit_scene::sync_depot(const OrbitArena& a, const campaign& c) {
    // Rebuilds when the id changed or when the site appeared or vanished; otherwise it returns at
    // once. The depot's place and shape are therefore set at building time, and a changed site
    // needs a new id to show.
    if (depot_id_ == a.fuel_site.id && (depot_ != nullptr) == a.fuel_site.exists) return;
    if (depot_) fight_->remove_child(*depot_);
    depot_ = nullptr;
    // The marker is a child of the removed site, so its pointer must be dropped too, or
    // `retranslate` would write to a freed label.
    depot_marker_ = nullptr;
    depot_id_ = a.fuel_site.id;
    if (!a.fuel_site.exists) return;
    std::unique_ptr<Node3D> site;
    if (a.fuel_site.rock) {
        site = sphere(5.0F, DEPOSIT, false);
    } else {
        site = space_art::station();
    }
    site->set_name("FuelSite");
    site->set_scale({orbit_depot::SITE_SCALE, orbit_depot::SITE_SCALE, orbit_depot::SITE_SCALE});
    site->set_position(a.fuel_site.position);
    auto& marker = site->emplace_child<Label3D>("FuelMarker");
    marker.text = orbit_depot::marker_text(c);
    marker.set_position({0, 8, 0});
    marker.font_size = 32;
    marker.pixel_size = 0.018F;
    marker.outline_size = 10;
    marker.modulate = MARKER;
    depot_marker_ = &marker;
    depot_ = fight_->add_child(std::move(site));
}

// Just the depot marker needs this. Enemy labels notice a new language through their signature,
// and escort labels are written on every `sync`.
void orbit_scene::retranslate(const campaign& c) {
    if (depot_marker_) depot_marker_->text = orbit_depot::marker_text(c);
}

void orbit_scene::sync(OrbitArena& a, const campaign& c) {
    pilot->set_position(a.pilot_position);
    pilot->set_quaternion(a.pilot_rotation);
    camera->set_rotation({a.pitch, 0, 0});
    sync_depot(a, c);
    // Start of the mark and sweep: a model not claimed by one of the loops below is removed at the
    // end.
    for (auto& [id, m] : models_)
        m.seen = false;

    for (OrbitEnemy& e : a.enemies) {
        Model& m = model_for(e.id, [&e] {
            auto n = e.station_form ? space_art::station() : space_art::ship(e.boss);
            n->set_name("Enemy");
            return n;
        });
        m.node->set_position(e.position);
        // A station-shaped enemy keeps the orientation it was built with; ships turn with their
        // record.
        if (!e.station_form) m.node->set_quaternion(e.rotation);
        if (!m.label) m.label = &combat_visuals::add_enemy_label(*m.node);
        // The label changes only when its percent, level or language does.
        const double ratio = e.max_hp > 0.0 ? std::clamp(e.hp / e.max_hp, 0.0, 1.0) : 0.0;
        const auto percent = static_cast<std::int64_t>(std::lround(ratio * 100.0));
        // At level 3, 45 of 120 hit points is 37.5 percent, rounded to 38, so the signature starts
        // "38/3/". A drop to 44.9 gives 37 and rewrites the label, while smaller changes within
        // one percent do not. The signature is stored on the enemy, which is why `sync` takes the
        // arena as non-const.
        std::string signature = format("%d/%d/%s", percent, e.level, locale());
        if (e.marker_signature != signature) {
            const auto status = combat_visuals::enemy_status(ratio, e.level);
            m.label->text = status.text;
            m.label->modulate = status.color;
            e.marker_signature = std::move(signature);
        }
    }
    for (const OrbitShot& s : a.shots) {
        // The bolt gets its direction and its side's look from the velocity and owner at creation;
        // afterwards it is just moved.
        Model& m = model_for(
            s.id, [&s] { return combat_visuals::laser(s.velocity, s.player ? "player" : "enemy"); });
        m.node->set_position(s.position);
    }
    for (const SalvagePickup& p : a.pickups) {
        Model& m = model_for(p.id, [] { return sphere(0.8F, SALVAGE, true); });
        m.node->set_position(p.position);
        m.node->set_rotation({0, p.spin, 0});
    }
    for (const OrbitHazard& h : a.hazards) {
        // The heading is set once at creation. A hazard with zero velocity has no direction to
        // look along, so it keeps the default rotation.
        Model& m = model_for(h.id, [&h] {
            auto n = hazard_model(h.kind);
            // Meteors and comets fly along +z of their model, toward the ship.
            if (dot(h.velocity, h.velocity) > 0.0F)
                n->set_quaternion(Transform3D{}.looking_at(-h.velocity).basis.rotation());
            return n;
        });
        m.node->set_position(h.position);
    }
    for (const BlastEffect& b : a.effects) {
        // The mesh has the radius `size` and the node is scaled each frame: size 5 at scale 0.5
        // shows a ball of radius 2.5.
        Model& m = model_for(b.id, [&b] { return sphere(b.size, BLAST, true); });
        m.node->set_position(b.position);
        m.node->set_scale({b.scale, b.scale, b.scale});
    }
    for (const OrbitEscort& e : a.escorts) {
        Model& m = model_for(e.id, [&e] {
            auto n = space_art::ship(false);
            n->set_name("Escort");
            if (get_string_view(e.ship, "type", "") == "cargo") n->set_scale(CARGO_STRETCH);
            return n;
        });
        // A lost escort stays in the arena's list, so its model is hidden rather than swept, and
        // its label disappears with it.
        m.node->set_visible(!e.lost);
        m.node->set_position(e.position);
        m.node->set_quaternion(e.rotation);
        // The label is made on the first pass and kept in the model; text and colour are refreshed
        // each time, since hit points may have changed.
        if (!m.label) {
            auto& label = m.node->emplace_child<Label3D>("EscortLabel");
            label.set_position({0, 5, 0});
            label.font_size = 48;
            m.label = &label;
        }
        m.label->text = orbit_depot::escort_label(e);
        m.label->modulate = orbit_depot::escort_healthy(e) ? ESCORT_GREEN : ESCORT_HURT;
    }

    // The node is removed before its map entry, which holds the pointer to it. `erase` returns the
    // next valid iterator, so the loop advances by itself only for models that stay.
    for (auto it = models_.begin(); it != models_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        fight_->remove_child(*it->second.node);
        it = models_.erase(it);
    }
}

}  // namespace vortana
