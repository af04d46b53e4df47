// The orbital arena's scene at full load, shared by the space benchmarks and the review
// pictures: the sky, lights and pilot camera, 700 stars, 35 rocks, the planet, the station, the
// player's ship nose, 19 fighters and a command ship with their status labels, 20 further
// markers, and a volley of bolts.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "colony_screen/combat_visuals.hpp"
#include "core/pcg32.hpp"
#include "core/value.hpp"
#include "engine/scene3d.hpp"
#include "shell/space_art.hpp"

namespace vortana::bench {

// root owns the whole tree, while pilot and camera only point into it, so they are valid as long
// as root lives. Moving the struct keeps them good, because the nodes themselves do not move.
struct SpaceScene {
    std::unique_ptr<Node3D> root;
    Node3D* pilot = nullptr;
    Camera3D* camera = nullptr;
    // Counts the 19 fighters and the command ship, not the player's nose, so it ends at 20.
    int ships = 0;
    // Ends at 41: one on the station, 20 on ships and 20 waypoints.
    int labels = 0;
};

inline Vec3 random_direction(Pcg32& rng) {
    for (;;) {
        // Braces evaluate left to right, so x, y and z take their draws from rng in a fixed order.
        const Vec3 v{static_cast<float>(rng.randf_range(-1, 1)),
                     static_cast<float>(rng.randf_range(-1, 1)),
                     static_cast<float>(rng.randf_range(-1, 1))};
        // The limit is on the squared length, so a point closer than 0.01 to the origin is drawn
        // again; normalizing it would divide by almost nothing.
        if (dot(v, v) > 1e-4F) return normalized(v);
    }
}

inline std::shared_ptr<Material3D> plain(Color c, bool glow) {
    return space_art::material(c, glow);
}

inline SpaceScene make_space_scene(std::shared_ptr<const Image> sky, std::uint64_t seed = 7) {
    // All placement draws from this one generator, so adding or removing a draw shifts whatever is
    // placed after it.
    Pcg32 rng(seed);
    SpaceScene s;
    s.root = std::make_unique<Node3D>("World");
    Node3D& world = *s.root;

    auto& env = world.emplace_child<Environment3D>("Environment");
    env.background = {0.003F, 0.007F, 0.024F, 1};
    env.sky = std::move(sky);
    env.ambient_color = {0.62F, 0.7F, 0.82F, 1};
    env.ambient_energy = 1.35F;

    auto& sun = world.emplace_child<DirectionalLight3D>("Sun");
    // Angles are in radians: 0.0174533 is one degree, so -35 degrees becomes about -0.611.
    sun.set_rotation({-35.0F * 0.0174533F, -35.0F * 0.0174533F, 0});
    sun.color = {0.68F, 0.8F, 1.0F, 1};
    sun.energy = 2.0F;

    s.pilot = &world.emplace_child<Node3D>("Pilot");
    // The camera hangs under the pilot, and the search light and ship nose under the camera, so
    // turning the pilot carries all of them along.
    s.camera = &s.pilot->emplace_child<Camera3D>("Camera");
    s.camera->fov_y = 76.0F * 0.0174533F;
    auto& search = s.camera->emplace_child<OmniLight3D>("ShipSearchLight");
    search.color = {0.72F, 0.84F, 1, 1};
    search.energy = 3.0F;
    search.range = 180.0F;
    search.attenuation = 0.7F;

    // Made once and shared by the 700 stars, though each star still gets a mesh of its own radius.
    const auto star_material = plain({0.65F, 0.8F, 1.0F, 1}, true);
    for (int i = 0; i < 700; ++i) {
        const auto r = static_cast<float>(rng.randf_range(0.35, 1.1));
        auto& star = world.emplace_child<MeshInstance3D>(
            "Star", MeshShape::sphere(r, 2 * r, 12, 6), star_material);
        // At 500 or more from the origin the stars stay behind the rocks, whose furthest possible
        // centre is about 323 away.
        star.set_position(random_direction(rng) * static_cast<float>(rng.randf_range(500, 780)));
    }

    auto planet = space_art::planet();
    planet->set_position({160, -90, -340});
    world.add_child(std::move(planet));

    auto nose = space_art::ship(false, true);
    nose->set_position({0, -1.65F, -3.5F});
    nose->set_scale({0.6F, 0.6F, 0.6F});
    s.camera->add_child(std::move(nose));

    for (int i = 0; i < 35; ++i) {
        const auto r = static_cast<float>(rng.randf_range(1.5, 5.0));
        auto& rock = world.emplace_child<MeshInstance3D>(
            "Rock", MeshShape::sphere(r, 2 * r, 12, 6), plain({0.12F, 0.13F, 0.16F, 1}, false));
        // Uneven factors turn the sphere into a lump: radius 2 scaled by 1.5, 0.6 and 1.4 gives
        // half-widths of 3, 1.2 and 2.8.
        rock.set_scale({static_cast<float>(rng.randf_range(0.7, 1.5)),
                        static_cast<float>(rng.randf_range(0.6, 1.2)),
                        static_cast<float>(rng.randf_range(0.7, 1.4))});
        // The view runs down negative z, so a rock with z up to 80 can lie behind the pilot.
        rock.set_position({static_cast<float>(rng.randf_range(-180, 180)),
                           static_cast<float>(rng.randf_range(-120, 120)),
                           static_cast<float>(rng.randf_range(-240, 80))});
    }

    auto station = space_art::station();
    station->set_scale({0.8F, 0.8F, 0.8F});
    station->set_position({16, 0, -65});
    auto& marker = station->emplace_child<Label3D>("FuelMarker");
    marker.text = "YAKIT DEPOSU\nYaklaş: 12 m • E basılı: ikmal / çal";
    // The offset is in the station's own space, so its 0.8 scale puts the label 6.4 above the
    // station's centre.
    marker.set_position({0, 8, 0});
    marker.font_size = 32;
    marker.pixel_size = 0.018F;
    marker.outline_size = 10;
    marker.modulate = {0.7F, 0.95F, 1, 1};
    world.add_child(std::move(station));
    ++s.labels;

    for (int i = 0; i < 20; ++i) {
        const bool boss = i == 19;
        auto ship = space_art::ship(boss);
        const Vec3 at = boss ? Vec3{-30, 18, -150}
                             : Vec3{static_cast<float>(rng.randf_range(-38, 38)),
                                    static_cast<float>(rng.randf_range(-25, 25)),
                                    -static_cast<float>(rng.randf_range(45, 115))};
        ship->set_position(at);
        Node3D& placed = *world.add_child(std::move(ship));
        // Needs the position set above: the ship turns from where it stands towards the origin,
        // where the pilot is.
        placed.look_at({0, 0, 0});
        Label3D& label = combat_visuals::add_enemy_label(placed);
        Dict enemy;
        const double max_hp = boss ? 900.0 : 60.0;
        // Between 5 and 100 percent of full health, so 3 to 60 for a fighter and 45 to 900 for the
        // command ship.
        enemy.set("hp", max_hp * (0.05 + 0.95 * rng.randf()));
        enemy.set("max_hp", max_hp);
        enemy.set("level", static_cast<std::int64_t>(boss ? 4 : 1 + i % 3));
        combat_visuals::update_enemy(enemy, label);
        ++s.ships;
        ++s.labels;
    }

    for (int i = 0; i < 20; ++i) {
        auto& tag = world.emplace_child<Label3D>("Waypoint");
        tag.text = "NAV " + std::to_string(i + 1);
        tag.font_size = 28;
        tag.pixel_size = 0.05F;
        tag.outline_size = 6;
        tag.modulate = {0.6F, 0.8F, 1.0F, 0.8F};
        // A sphere of radius 220 centred 120 ahead encloses the pilot, so tags lie anywhere from
        // 100 behind to 340 ahead.
        tag.set_position(random_direction(rng) * 220.0F + Vec3{0, 0, -120});
        ++s.labels;
    }

    for (int i = 0; i < 12; ++i) {
        const bool player = i % 2 == 0;
        const Vec3 from{static_cast<float>(rng.randf_range(-20, 20)),
                        static_cast<float>(rng.randf_range(-12, 12)),
                        -static_cast<float>(rng.randf_range(15, 70))};
        // An enemy bolt's velocity covers the way to the origin in half a second: from (10, 4,
        // -50) it is (-20, -8, 100).
        const Vec3 velocity = player ? Vec3{0, 0, -110} : (Vec3{0, 0, 0} - from) * 2.0F;
        auto bolt = combat_visuals::laser(velocity, player ? "player" : "enemy");
        bolt->set_position(from);
        world.add_child(std::move(bolt));
    }
    return s;
}

}  // namespace vortana::bench
