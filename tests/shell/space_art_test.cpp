// The space models: the hull's winding, the fighter table in both palettes and the command
// ship, the station's beacons, and the planet's seamless noise for seed 427.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/mesh_shapes.hpp"
#include "engine/noise_image.hpp"
#include "shell/space_art.hpp"

namespace vortana {
namespace {

// Counts box meshes at every depth below `n`, but not `n` itself. A child that is no box adds
// nothing, though its own children are still visited.
int count_boxes(const Node& n) {
    int boxes = 0;
    for (const Node* c : n.children()) {
        const auto* m = dynamic_cast<const MeshInstance3D*>(c);
        if (m != nullptr && m->mesh.kind == MeshKind::box) ++boxes;
        boxes += count_boxes(*c);
    }
    return boxes;
}

// The reference points into the ship's tree, so the ship must be kept alive while the piece is in
// use.
const MeshInstance3D& piece(const Node& ship, const char* name) {
    const auto* m = ship.find_child_as<MeshInstance3D>(name);
    EXPECT_NE(m, nullptr) << name;
    return *m;
}

TEST(SpaceArt, HullFacesPointOutward) {
    // The mean of the four corners lies inside the hull, which makes it a reference for "outward":
    // a face's normal must point the same way as the line from this centre to the middle of the
    // face.
    const Vec3 center = (space_art::HULL[0] + space_art::HULL[1] + space_art::HULL[2] +
                         space_art::HULL[3]) /
                        4.0F;
    const auto ship = space_art::ship(false);
    const auto mesh = mesh_data(piece(*ship, "Hull").mesh);
    // Four triangles with three vertices each. Corners are not shared between faces, so each face
    // can carry its own flat normal and the loops can step by three.
    ASSERT_EQ(mesh->vertices.size(), 12U);
    for (std::size_t i = 0; i < 12; i += 3) {
        const Vec3 mid = (mesh->vertices[i].position + mesh->vertices[i + 1].position +
                          mesh->vertices[i + 2].position) /
                         3.0F;
        EXPECT_GT(dot(mesh->vertices[i].normal, mid - center), 0.0F) << "face " << i / 3;
    }
    // Under the command ship's stretch the normals, carried by the inverse transpose, stay
    // outward and perpendicular to the stretched faces.
    const Basis boss = Basis::from_scale(space_art::BOSS_SCALE);
    for (std::size_t i = 0; i < 12; i += 3) {
        const Vec3 a = boss * mesh->vertices[i].position;
        const Vec3 b = boss * mesh->vertices[i + 1].position;
        const Vec3 c = boss * mesh->vertices[i + 2].position;
        // Multiplying a normal by the stretch itself would tilt it off its face. For a stretch of
        // (2, 1, 1), the edge (1, -1, 0) becomes (2, -1, 0); the old normal (1, 1, 0) gives a dot
        // product of 1 with it, while the inverse transpose gives (0.5, 1, 0) and a dot product of
        // 0.
        const Vec3 n = boss.normal_matrix() * mesh->vertices[i].normal;
        // Both vectors are normalized so that the tolerance applies to the cosine of the angle and
        // does not depend on the size of the ship. Two edges from the same corner fix the plane of
        // the face.
        EXPECT_NEAR(dot(normalized(n), normalized(b - a)), 0.0F, 1e-5F);
        EXPECT_NEAR(dot(normalized(n), normalized(c - a)), 0.0F, 1e-5F);
        // The stretch is linear, so the stretched centre is still the mean of the stretched
        // corners and serves as the inside point again.
        EXPECT_GT(dot(n, (a + b + c) / 3.0F - boss * center), 0.0F);
    }
}

TEST(SpaceArt, ShipTableGivesScaleBoxesAndAccent) {
    struct Case {
        bool boss, friendly;
        Vec3 scale;
        int boxes;  // canopy, 10 a side, and the dorsal block of the command ship
        Color accent;
    };
    const Case cases[] = {
        {false, false, {1, 1, 1}, 21, space_art::HOSTILE.accent},
        {false, true, {1, 1, 1}, 21, space_art::FRIENDLY.accent},
        {true, false, space_art::BOSS_SCALE, 22, space_art::HOSTILE.accent},
        {true, true, space_art::BOSS_SCALE, 22, space_art::FRIENDLY.accent},
    };
    // Size and palette are independent choices, so all four combinations are tried: `boss` decides
    // the scale and the extra block, `friendly` the accent colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "boss " << c.boss << " friendly " << c.friendly);
        const auto ship = space_art::ship(c.boss, c.friendly);
        EXPECT_EQ(ship->scale(), c.scale);
        EXPECT_EQ(count_boxes(*ship), c.boxes);
        const Material3D& glow = *piece(*ship, "EngineGlow").material;
        EXPECT_EQ(glow.albedo.r, c.accent.r);
        EXPECT_EQ(glow.albedo.g, c.accent.g);
        // The engine glow ignores the lights while the wing stripe is shaded by them, so the two
        // pieces must not be given the same kind of material.
        EXPECT_EQ(glow.shading, Shading::unshaded);
        EXPECT_EQ(piece(*ship, "WingStripe").material->shading, Shading::lit);
        EXPECT_EQ(ship->find_child("DorsalBlock") != nullptr, c.boss);
    }
    // The sides mirror: the right wing turns the other way and sits at +x.
    const auto ship = space_art::ship(false);
    // Both wings carry the same name, so a search by name could not tell them apart. They are
    // collected in child order, which puts the left one, at x = -1.7, first.
    std::vector<const MeshInstance3D*> wings;
    for (const Node* n : ship->children()) {
        if (n->name() == "Wing") wings.push_back(dynamic_cast<const MeshInstance3D*>(n));
    }
    ASSERT_EQ(wings.size(), 2U);
    EXPECT_NEAR(wings[0]->position().x, -1.7F, 1e-6F);
    EXPECT_NEAR(wings[0]->rotation().y, 0.22F, 1e-5F);
    EXPECT_NEAR(wings[1]->rotation().y, -0.22F, 1e-5F);
}

TEST(SpaceArt, MaterialRule) {
    // Blue is 1.0, so the blue emission reads directly as the share of the colour that is emitted:
    // 0.12 for a lit material and the full 1.0 for a glowing one.
    const Color c{0.5F, 0.2F, 1.0F, 1};
    const auto lit = space_art::material(c);
    EXPECT_EQ(lit->shading, Shading::lit);
    EXPECT_FLOAT_EQ(lit->metallic, 0.48F);
    EXPECT_FLOAT_EQ(lit->roughness, 0.48F);
    EXPECT_FLOAT_EQ(lit->emission.b, 0.12F);
    const auto glow = space_art::material(c, true);
    EXPECT_EQ(glow->shading, Shading::unshaded);
    EXPECT_FLOAT_EQ(glow->emission.b, 1.0F);
    // The comparison is between pointers, not colours: changing one piece's material must not
    // alter another piece of the same colour.
    EXPECT_NE(lit, space_art::material(c));  // a new material every call
}

TEST(SpaceArt, StationBeaconsDifferAndSitOnEitherSide) {
    const auto station = space_art::station();
    // The number in the name is the sign of the side: -1 stands at x = -7 and 1 at x = 7.
    const auto* left = station->find_child_as<OmniLight3D>("DockBeacon-1");
    const auto* right = station->find_child_as<OmniLight3D>("DockBeacon1");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->position(), (Vec3{-7, 4, 0}));
    EXPECT_EQ(right->position(), (Vec3{7, 4, 0}));
    EXPECT_GT(left->color.b, left->color.r);    // cyan
    EXPECT_GT(right->color.r, right->color.b);  // amber
    EXPECT_FLOAT_EQ(left->range, 30.0F);
    EXPECT_EQ(count_boxes(*station), 2 + 1 + 16);
}

// The largest step between neighbouring texels inside the image, and across its wrap.
struct Steps {
    float inside = 0.0F;
    float across = 0.0F;
};
// Values are stored row by row, so the texel (x, y) is at `y * w + x`. With `columns` set it
// compares neighbours along x, and the wrap is the last column against the first; otherwise it
// does the same along y. A row of 0.1, 0.2, 0.3, 0.2 has a largest inside step of 0.1 and a wrap
// step of 0.1.
Steps steps(const std::vector<float>& v, int w, int h, bool columns) {
    Steps s;
    auto at = [&](int x, int y) { return v[static_cast<std::size_t>(y * w + x)]; };
    if (columns) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x + 1 < w; ++x)
                s.inside = std::max(s.inside, std::abs(at(x + 1, y) - at(x, y)));
            s.across = std::max(s.across, std::abs(at(0, y) - at(w - 1, y)));
        }
    } else {
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y + 1 < h; ++y)
                s.inside = std::max(s.inside, std::abs(at(x, y + 1) - at(x, y)));
            s.across = std::max(s.across, std::abs(at(x, 0) - at(x, h - 1)));
        }
    }
    return s;
}

TEST(SpaceArt, PlanetNoiseIsDeterministicAndSeamless) {
    const NoiseOptions& o = space_art::PLANET_NOISE;
    EXPECT_EQ(o.seed, 427U);
    const auto texture = space_art::planet_texture();
    ASSERT_EQ(texture->size(), (ImageSize{1024, 512}));
    // The same pointer comes back from a second call, so the noise is not computed again for each
    // planet.
    EXPECT_EQ(space_art::planet_texture(), texture);  // made once
    const std::vector<float> values = seamless_noise(o);
    for (const int x : {0, 1, 511, 1023}) {
        for (const int y : {0, 255, 511}) {
            const float v = values[static_cast<std::size_t>(y * 1024 + x)];
            // A noise value from 0 to 1 becomes a byte by rounding, not by cutting off: 0.5 gives
            // 127.5 and is stored as 128. The samples include the outermost columns and rows.
            EXPECT_EQ(texture->pixel(x, y).r, std::lround(v * 255.0F)) << x << "," << y;
        }
    }
    EXPECT_NE(seamless_noise({.width = 1024, .height = 512, .seed = 428, .frequency = 0.007,
                              .octaves = 6}),
              values);
    for (const bool columns : {true, false}) {
        const Steps s = steps(values, 1024, 512, columns);
        // The step over the seam may be no larger than the largest step found elsewhere in the
        // image. The limit on `inside` gives this meaning, since a field of wild jumps would hide
        // a visible seam.
        EXPECT_LE(s.across, s.inside) << (columns ? "columns 0 and 1023" : "rows 0 and 511");
        EXPECT_LT(s.inside, 0.1F);
    }
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // Exact equality holds only if the noise is stretched over its full range, so that its lowest
    // value becomes 0 and its highest 1.
    EXPECT_EQ(*lo, 0.0F);
    EXPECT_EQ(*hi, 1.0F);
    // About as much sea as land around the coast threshold.
    const auto land = std::count_if(values.begin(), values.end(), [](float v) { return v > 0.52F; });
    // Of the 524288 texels, more than 104857 and fewer than 419430 must be land, so a change to
    // the noise cannot quietly drown or dry out the planet.
    EXPECT_GT(land, static_cast<long>(values.size() / 5));
    EXPECT_LT(land, static_cast<long>(values.size() * 4 / 5));
}

TEST(SpaceArt, PlanetIsTheShadedSphere) {
    const auto planet = space_art::planet();
    EXPECT_EQ(planet->mesh.kind, MeshKind::sphere);
    EXPECT_EQ(planet->mesh.radius, 80.0F);
    // The height is the full diameter, twice the radius of 80; another value would flatten or
    // stretch the sphere.
    EXPECT_EQ(planet->mesh.height, 160.0F);
    EXPECT_EQ(planet->mesh.radial_segments, 96);
    EXPECT_EQ(planet->mesh.rings, 48);
    // The shader is checked as text, without running it. The expression is 0 while `uv.y` is
    // within 0.35 of the middle and reaches 1 at 0.48 from it, for example at `uv.y` = 0.02.
    EXPECT_NE(planet->material->surface_shader.find("smoothstep(0.35, 0.48, abs(uv.y - 0.5))"),
              std::string::npos);
    EXPECT_EQ(planet->material->texture, space_art::planet_texture());
}

}  // namespace
}  // namespace vortana
