/*
 * Builds the arena's models as node trees, with the box helper and the shared material recipe
 * doing most of the work. A ship is a hull made from four triangles plus a table of side pieces,
 * which is walked once for each side with x and the turns mirrored. The station is a torus around
 * a column, with modules set on the ring by angle. The planet is a sphere whose look comes from a
 * shader that reads one noise image, cached on first use and shared by later planets.
 */
#include "shell/space_art.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace vortana {

namespace {

// Metal and accent are looked up in the ship's palette, so they differ between friendly and
// hostile ships; fixed takes the piece's own colour, the same on both.
enum class Tint : std::uint8_t { metal, accent, fixed };

// One row of a fighter's side: repeated `count` times with `step` between copies; x is
// mirrored to each side, turns are signed by the side.
struct SidePiece {
    const char* name;
    Vec3 size;
    Vec3 pos;
    Tint tint;
    Color color;  // for Tint::fixed
    bool glow;
    float yaw;    // about y, times the side
    float roll;   // about z, times the side
    int count;
    // Added once per copy and not mirrored, so an x part would shift the copies the same way on
    // both sides.
    Vec3 step;
};

constexpr Color POD{0.1F, 0.12F, 0.14F, 1};
constexpr Color VENT{0.4F, 0.42F, 0.45F, 1};
constexpr Color CANOPY{0.025F, 0.1F, 0.15F, 1};

constexpr SidePiece SIDE_PIECES[] = {
    {"Wing", {2.6F, 0.14F, 1.4F}, {1.7F, -0.18F, 0.6F}, Tint::metal, {}, false, -0.22F, 0, 1, {}},
    {"EnginePod", {0.45F, 0.48F, 2.0F}, {2.5F, -0.05F, 0.8F}, Tint::fixed, POD, false, 0, 0, 1, {}},
    {"EngineGlow", {0.21F, 0.21F, 0.12F}, {2.5F, -0.05F, 1.86F}, Tint::accent, {}, true, 0, 0, 1,
     {}},
    {"Cannon", {0.12F, 0.12F, 1.6F}, {2.7F, -0.05F, -0.8F}, Tint::metal, {}, false, 0, 0, 1, {}},
    {"WingStripe", {0.12F, 0.04F, 0.9F}, {1.65F, -0.08F, 0.55F}, Tint::accent, {}, false, 0, 0, 1,
     {}},
    {"Vent", {0.36F, 0.05F, 0.06F}, {2.5F, 0.22F, 0.2F}, Tint::fixed, VENT, false, 0, 0, 4,
     {0, 0, 0.25F}},
    {"TailFin", {0.12F, 0.8F, 0.8F}, {0.75F, 0.5F, 1.2F}, Tint::metal, {}, false, 0, -0.35F, 1, {}},
};

struct Beacon {
    const char* name;
    // Sign of the x position: the beacons stand at x = -7 and x = 7.
    float side;
    Color color;
};
constexpr Beacon BEACONS[] = {
    {"DockBeacon-1", -1.0F, {0.35F, 0.8F, 1.0F, 1}},
    {"DockBeacon1", 1.0F, {1.0F, 0.68F, 0.28F, 1}},
};
constexpr float BEACON_ENERGY = 3.5F;
constexpr float BEACON_RANGE = 30.0F;
constexpr Color RING{0.23F, 0.27F, 0.31F, 1};
constexpr Color COLUMN{0.13F, 0.17F, 0.2F, 1};
constexpr Color MODULE{0.3F, 0.32F, 0.35F, 1};
constexpr Color STRIP{1.0F, 0.25F, 0.05F, 1};

constexpr float MATERIAL_METALLIC = 0.48F;
constexpr float MATERIAL_ROUGHNESS = 0.48F;
// Share of a lit material's own colour that it also emits, so faces turned away from the lights do
// not go fully black. A red of 0.5 emits 0.06.
constexpr float SELF_LIGHT = 0.12F;

// The planet's surface: height and cloud layers of the noise, oceans, land, clouds, polar caps
// and a thin blue glow along the limb. Colours are linear.
constexpr const char* PLANET_SURFACE = R"(
void surface(vec2 uv, vec3 normal, vec3 view, inout vec3 albedo, inout float roughness,
             inout float metallic, inout vec3 emission) {
    float h = texture(u_texture, vec2(2.0 * uv.x, uv.y)).r;
    float c = texture(u_texture, vec2(3.0 * uv.x + 0.21, 2.0 * uv.y + 0.17)).r;
    vec3 land = mix(vec3(0.07, 0.12, 0.075), vec3(0.22, 0.18, 0.12), h);
    vec3 s = mix(vec3(0.012, 0.055, 0.11), land, smoothstep(0.49, 0.54, h));
    s = mix(s, vec3(0.62, 0.68, 0.7), 0.8 * smoothstep(0.58, 0.76, c));
    float ice = smoothstep(0.35, 0.48, abs(uv.y - 0.5));
    albedo = mix(s, vec3(0.7, 0.77, 0.8), ice);
    roughness = 0.82;
    float rim = pow(clamp(1.0 - dot(normal, view), 0.0, 1.0), 3.5);
    emission = vec3(0.04, 0.13, 0.25) * rim;
}
)";

}  // namespace

std::shared_ptr<Material3D> space_art::material(Color color, bool glow) {
    auto m = std::make_shared<Material3D>();
    m->albedo = color;
    m->metallic = MATERIAL_METALLIC;
    m->roughness = MATERIAL_ROUGHNESS;
    // A glowing material skips lighting and emits its full colour, so it looks equally bright from
    // every side.
    m->shading = glow ? Shading::unshaded : Shading::lit;
    m->emission_enabled = true;
    m->emission = glow ? color : Color{color.r * SELF_LIGHT, color.g * SELF_LIGHT,
                                       color.b * SELF_LIGHT, 1};
    return m;
}

MeshInstance3D& space_art::box(Node3D& parent, Vec3 size, Vec3 pos, Color color, bool glow) {
    auto& b = parent.emplace_child<MeshInstance3D>("Box", MeshShape::box(size),
                                                   material(color, glow));
    b.set_position(pos);
    return b;
}

// Expands the indexed faces into a plain list, 4 faces of 3 corners giving 12 points. The order
// within a face must stay as it is in the table, because it decides which side faces outward.
std::vector<Vec3> space_art::hull_triangles() {
    std::vector<Vec3> corners;
    for (const auto& face : HULL_FACES) {
        for (const int i : face)
            corners.push_back(HULL[static_cast<std::size_t>(i)]);
    }
    return corners;
}

std::unique_ptr<Node3D> space_art::ship(bool boss, bool friendly) {
    const Palette& p = friendly ? FRIENDLY : HOSTILE;
    auto root = std::make_unique<Node3D>(boss ? "CommandShip" : "Fighter");
    root->emplace_child<MeshInstance3D>("Hull", MeshShape::triangles(hull_triangles()),
                                        material(p.metal));
    box(*root, {0.65F, 0.22F, 1.0F}, {0, 0.59F, -0.25F}, CANOPY).set_name("Canopy");
    // The side is a factor of -1 or 1. The wing, for example, sits at x = 1.7 with a yaw of -0.22
    // on one side and at x = -1.7 with a yaw of 0.22 on the other.
    for (const float s : {-1.0F, 1.0F}) {
        for (const SidePiece& piece : SIDE_PIECES) {
            const Color c = piece.tint == Tint::metal    ? p.metal
                            : piece.tint == Tint::accent ? p.accent
                                                         : piece.color;
            // The first copy sits at the piece's own position. The four vents step by 0.25 along
            // z, from 0.2 through 0.45 and 0.7 to 0.95.
            for (int j = 0; j < piece.count; ++j) {
                const Vec3 at = Vec3{piece.pos.x * s, piece.pos.y, piece.pos.z} +
                                piece.step * static_cast<float>(j);
                MeshInstance3D& b = box(*root, piece.size, at, c, piece.glow);
                b.set_name(piece.name);
                // Pieces with neither turn keep the rotation they were created with.
                if (piece.yaw != 0.0F || piece.roll != 0.0F)
                    b.set_rotation({0, piece.yaw * s, piece.roll * s});
            }
        }
    }
    if (boss) {
        root->set_scale(BOSS_SCALE);
        // The block's size and place are given in the ship's unscaled units, since it hangs under
        // the root that carries the boss scale.
        box(*root, {1.8F, 0.45F, 2.0F}, {0, 0.6F, 0.65F}, p.metal).set_name("DorsalBlock");
    }
    return root;
}

std::shared_ptr<const Image> space_art::planet_texture() {
    // A function-local static is built on the first call and only once, even when threads race for
    // it. The image is const because all callers share it.
    static const std::shared_ptr<const Image> texture =
        std::make_shared<const Image>(seamless_noise_image(PLANET_NOISE));
    return texture;
}

std::unique_ptr<MeshInstance3D> space_art::planet() {
    auto m = std::make_shared<Material3D>();
    m->roughness = 0.82F;
    m->metallic = 0.0F;
    m->emission_enabled = true;
    // Only a starting value: the surface shader assigns its own emission, the glow along the limb.
    m->emission = Color::black();
    m->surface_shader = PLANET_SURFACE;
    m->texture = planet_texture();
    // The height passed is the diameter, 160 for a radius of 80, which keeps the sphere round.
    return std::make_unique<MeshInstance3D>(
        "Planet", MeshShape::sphere(PLANET_RADIUS, 2.0F * PLANET_RADIUS, 96, 48), std::move(m));
}

std::unique_ptr<Node3D> space_art::station() {
    auto root = std::make_unique<Node3D>("Station");
    for (const Beacon& b : BEACONS) {
        const Vec3 at{7.0F * b.side, 4.0F, 0.0F};
        auto& light = root->emplace_child<OmniLight3D>(b.name);
        light.color = b.color;
        light.energy = BEACON_ENERGY;
        light.range = BEACON_RANGE;
        light.set_position(at);
        // The lamp is the visible box at the same point as the light and in the same colour, so
        // the glow seems to come from it.
        box(*root, {0.6F, 0.6F, 0.6F}, at, b.color, true).set_name("BeaconLamp");
    }
    root->emplace_child<MeshInstance3D>("Ring", MeshShape::torus(5.0F, 7.0F, 32, 12),
                                        material(RING));
    box(*root, {3.0F, 9.0F, 3.0F}, {}, COLUMN).set_name("Column");
    // Eight modules stand 45 degrees apart at radius 6, midway between the ring's radii of 5 and
    // 7. For i = 2 the angle is a quarter turn and the module lands at about (0, 0, 6).
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0F;
        const Vec3 p{6.0F * std::cos(a), 0.0F, 6.0F * std::sin(a)};
        box(*root, {2.0F, 2.6F, 2.0F}, p, MODULE).set_name("Module");
        // The module reaches 1.3 above its centre and the strip starts at 1.325, so the strip
        // floats just clear of the top and their faces do not overlap.
        box(*root, {0.8F, 0.15F, 0.2F}, p + Vec3{0, 1.4F, 0}, STRIP, true).set_name("Strip");
    }
    return root;
}

}  // namespace vortana
