// The headless 3D scene: Euler order, transforms through parents, look_at, slerp, normals under
// non-uniform scale, the primitives' winding, and how a frame batches, sorts and culls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/math3d.hpp"
#include "engine/mesh_shapes.hpp"
#include "engine/scene3d.hpp"
#include "engine/scene3d_frame.hpp"

namespace vortana {
namespace {

constexpr float EPS = 1e-4F;

// Compares each component by absolute difference, so larger coordinates get no extra allowance.
void expect_near(Vec3 got, Vec3 want, float eps = EPS) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST(Math3d, EulerAnglesTurnYawThenPitchThenRollAndRoundTrip) {
    // Pitching up by 90 degrees, then yawing left by 90 degrees: the view (-z) ends straight up
    // whatever the yaw; the yaw shows in where the node's x axis went.
    const Basis b = Basis::from_euler({1.5707963F, 1.5707963F, 0});
    // Pitch comes first and carries -z onto +y, the axis of the yaw, which then cannot move it.
    expect_near(b * Vec3{0, 0, -1}, {0, 1, 0});
    // The x axis is the pitch axis, so the pitch leaves it alone and the yaw takes it to -z.
    expect_near(b * Vec3{1, 0, 0}, {0, 0, -1});
    const Vec3 cases[] = {{0, 0, 0}, {0.3F, -1.2F, 0.5F}, {-1.4F, 3.0F, -2.0F}, {0.01F, 0, 3.1F}};
    for (const Vec3 e : cases) {
        const Vec3 back = Basis::from_euler(e).euler();
        // Equal rotations, not necessarily equal angles (yaw ±π is the same turn).
        const Basis again = Basis::from_euler(back);
        // The columns are the images of the three axes, so equal columns mean equal rotations.
        for (int c = 0; c < 3; ++c)
            expect_near(again.col[c], Basis::from_euler(e).col[c]);
        // The limit is strict, so the case with a yaw of 3.0 is compared only as a rotation, not
        // angle by angle.
        if (std::abs(e.y) < 3.0F) expect_near(back, e);
    }
}

TEST(Math3d, SlerpKeepsEndsHalvesTheAngleAndTakesTheShortWay) {
    // The default quaternion is the identity: with weight 0 the x axis stays where it is.
    const Quat a{};
    const Quat b = Quat::axis_angle({0, 1, 0}, 2.0F);
    expect_near(slerp(a, b, 0).rotate({1, 0, 0}), {1, 0, 0});
    expect_near(slerp(a, b, 1).rotate({1, 0, 0}), b.rotate({1, 0, 0}));
    expect_near(slerp(a, b, 0.5F).rotate({1, 0, 0}),
                Quat::axis_angle({0, 1, 0}, 1.0F).rotate({1, 0, 0}));
    const Quat minus_b{-b.x, -b.y, -b.z, -b.w};  // the same turn written the other way
    // Negating all four parts leaves the rotation unchanged. Without picking the nearer sign, the
    // blend would go round the long way and halfway would be about -2.14 radians instead of 1.
    expect_near(slerp(a, minus_b, 0.5F).rotate({1, 0, 0}),
                Quat::axis_angle({0, 1, 0}, 1.0F).rotate({1, 0, 0}));
}

TEST(Math3d, NormalMatrixKeepsNormalsPerpendicularUnderNonUniformScale) {
    // Scale is applied first, then the turn. With unequal factors, multiplying a normal by m
    // itself would tilt it off the face, which is what normal_matrix() has to correct.
    const Basis m = Basis::from_euler({0.4F, 0.9F, -0.2F}) * Basis::from_scale({2.5F, 2, 3});
    // A slanted face: two edges in it and its normal.
    const Vec3 e1{1, 0.5F, 0};
    const Vec3 e2{0, 0.3F, 1};
    const Vec3 n = cross(e1, e2);
    const Vec3 moved = m.normal_matrix() * n;
    EXPECT_NEAR(dot(moved, m * e1), 0, EPS);
    EXPECT_NEAR(dot(moved, m * e2), 0, EPS);
    // Being perpendicular leaves the sign open. All scale factors are positive, so the cross
    // product of the moved edges still points to the original side and settles it.
    EXPECT_GT(dot(moved, cross(m * e1, m * e2)), 0);  // and still on the outer side
}

TEST(Node3D, TransformsComposeThroughParentsAndRoundTrip) {
    Node3D root("Root");
    root.set_position({10, 0, 0});
    root.set_rotation({0, 1.5707963F, 0});  // x turns to -z
    root.set_scale({2, 2, 2});
    // A plain node between them passes its parent's frame through.
    auto& mid = *root.add_child(std::make_unique<Node>("Mid"));
    auto& child = mid.emplace_child<Node3D>("Child");
    child.set_position({1, 0, 0});
    // The local (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 0, -2) and moved by the root's 10
    // along x.
    expect_near(child.global_position(), {10, 0, -2});

    // The setter has to undo the parent's frame. Less the root's position the target is (-6, 5,
    // 6), and undoing the turn and the scale gives a local position of (-3, 2.5, -3).
    child.set_global_position({4, 5, 6});
    expect_near(child.global_position(), {4, 5, 6});

    Node3D n("N");
    n.set_position({1, 2, 3});
    n.set_rotation({0.3F, -0.7F, 0.2F});
    n.set_scale({1.5F, 0.5F, 2});
    Node3D copy("Copy");
    // Splits the matrix back into position, angles and scale. The factors are positive and the
    // pitch is below 90 degrees, so the same numbers must come back.
    copy.set_transform(n.transform());
    expect_near(copy.position(), n.position());
    expect_near(copy.rotation(), n.rotation());
    expect_near(copy.scale(), n.scale());
}

TEST(Node3D, LookAtPointsMinusZAtTheTargetAndKeepsScale) {
    Node3D parent("Parent");
    // A turned parent makes look_at() convert the world direction into the parent's frame; with an
    // unturned one a missing conversion would go unnoticed.
    parent.set_rotation({0.2F, 1.1F, -0.4F});
    parent.set_position({3, -2, 1});
    auto& n = parent.emplace_child<Node3D>("N");
    n.set_position({1, 1, 1});
    n.set_scale({2, 2, 2});
    const Vec3 targets[] = {{0, 0, -10}, {5, 3, 2}, {-4, 8, 1}};
    for (const Vec3 t : targets) {
        n.look_at(t);
        const Transform3D g = n.global_transform();
        // The scale of 2 stretches the transformed vector, so both sides are normalised and only
        // directions are compared.
        expect_near(normalized(g.apply_vector({0, 0, -1})), normalized(t - g.origin));
        EXPECT_GT(g.apply_vector({0, 1, 0}).y, 0.0F);  // not upside down
        expect_near(n.scale(), {2, 2, 2});
    }
    // Degenerate targets change nothing.
    const Quat before = n.quaternion();
    // The node's own position gives no direction at all, and a point straight above gives a view
    // parallel to the up axis, which leaves the roll undecided. Both calls must keep the old
    // orientation.
    n.look_at(n.global_position());
    n.look_at(n.global_position() + Vec3{0, 5, 0});
    // For unit quaternions a dot product of 1 means the same orientation.
    EXPECT_NEAR(dot(before, n.quaternion()), 1.0F, EPS);
}

TEST(MeshShapes, EveryPrimitiveWindsOutwardWithAgreeingNormals) {
    struct Case {
        const char* name;
        MeshShape shape;
    };
    const Case cases[] = {
        {"box", MeshShape::box({2, 1, 3})},
        {"sphere", MeshShape::sphere(1.5F, 3, 12, 6)},
        {"ellipsoid", MeshShape::sphere(1, 4, 16, 8)},
        {"torus", MeshShape::torus(5, 7, 32, 12)},
        {"cylinder", MeshShape::cylinder(0.17F, 0.17F, 3.2F, 8)},
        {"cone", MeshShape::cylinder(0.0F, 1.0F, 2.0F, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = mesh_data(c.shape);
        ASSERT_FALSE(mesh->vertices.empty());
        // Vertices come as plain triples, one per triangle, without an index list. The loop reads
        // i + 2 and relies on this.
        ASSERT_EQ(mesh->vertices.size() % 3, 0U);
        for (std::size_t i = 0; i < mesh->vertices.size(); i += 3) {
            const MeshVertex& a = mesh->vertices[i];
            const MeshVertex& b = mesh->vertices[i + 1];
            const MeshVertex& d = mesh->vertices[i + 2];
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise. Both checks below are strict, so a triangle of zero area fails as
            // well, for instance one collapsed at the cone's tip.
            const Vec3 face = cross(b.position - a.position, d.position - a.position);
            ASSERT_GT(dot(face, a.normal + b.normal + d.normal), 0.0F) << "triangle " << i / 3;
            // Outward from the solid's core (the ring's centre line for the torus).
            const Vec3 mid = (a.position + b.position + d.position) / 3.0F;
            Vec3 core{};
            // The centre line of the 5 to 7 ring has radius 6. Flattening the triangle's middle
            // onto y = 0 and scaling it to length 6 finds the nearest point of that line. The
            // other solids surround the origin, which serves as their core.
            if (c.shape.kind == MeshKind::torus) core = normalized(Vec3{mid.x, 0, mid.z}) * 6.0F;
            ASSERT_GT(dot(face, mid - core), 0.0F) << "triangle " << i / 3;
        }
    }
    // Six faces of two triangles with three vertices each make 36.
    EXPECT_EQ(mesh_data(MeshShape::box({1, 1, 1}))->vertices.size(), 36U);
    // Equal dimensions must give equal keys, and a change in one dimension must change the key.
    EXPECT_EQ(MeshShape::box({1, 2, 3}).key(), MeshShape::box({1, 2, 3}).key());
    EXPECT_NE(MeshShape::box({1, 2, 3}).key(), MeshShape::box({1, 2, 4}).key());
}

// Gives each test a fresh scene with a camera, and a builder that writes into frame. Tests add
// meshes first and read frame after build(); there is no SceneTree, so nothing is swept.
class Frame : public ::testing::Test {
  protected:
    Frame() {
        camera = &root.emplace_child<Camera3D>("Camera");  // at the origin, looking along -z
    }
    void build() { builder.build(root, {1280, 720}, frame); }
    // The returned reference points to a node owned by root. Leaving out m passes a null material,
    // and such meshes are still expected in the frame.
    MeshInstance3D& mesh(MeshShape shape, Vec3 at, std::shared_ptr<Material3D> m = {}) {
        auto& n = root.emplace_child<MeshInstance3D>("Mesh", std::move(shape), std::move(m));
        n.set_position(at);
        return n;
    }

    Node3D root{"Root"};
    Camera3D* camera = nullptr;
    SceneFrameBuilder builder;
    SceneFrame frame;
};

TEST_F(Frame, BoxesAndSpheresOfAnySizeAndColourShareOneBatch) {
    for (int i = 0; i < 50; ++i) {
        auto m = std::make_shared<Material3D>();
        m->albedo = {static_cast<float>(i) / 50.0F, 0.5F, 0.2F, 1};
        mesh(MeshShape::box({1.0F + static_cast<float>(i), 1, 0.5F}), {0, 0, -20}, m);
        mesh(MeshShape::sphere(0.1F * static_cast<float>(i + 1), 0.2F * static_cast<float>(i + 1),
                               12, 6),
             {2, 0, -20}, m);
    }
    build();
    // A hundred meshes with fifty separate materials come down to one batch for each kind of
    // shape, so neither size nor colour may split a batch.
    ASSERT_EQ(frame.opaque.size(), 2U);
    EXPECT_EQ(frame.opaque[0].instances.size(), 50U);
    EXPECT_EQ(frame.opaque[1].instances.size(), 50U);
    // The size lives in the instance: the box of width 3 has an x axis of length 3.
    const auto& model = frame.opaque[0].instances[2].model;
    // Instance 2 was made with i = 2, hence a width of 1 + 2 = 3. The first three values of the
    // matrix are its x axis.
    EXPECT_NEAR(std::hypot(model[0], model[1], model[2]), 3.0F, EPS);
}

TEST_F(Frame, HiddenFreedAndOutOfViewMeshesAreLeftOut) {
    mesh(MeshShape::box({1, 1, 1}), {0, 0, -10});
    mesh(MeshShape::box({1, 1, 1}), {0, 0, 10});            // behind the camera
    mesh(MeshShape::box({1, 1, 1}), {0, 0, -9000});         // past the far plane
    mesh(MeshShape::box({1, 1, 1}), {0, 0, -5}).set_visible(false);
    // Without a tree this only sets the mark. The node still hangs under root, so the builder
    // itself has to skip it.
    mesh(MeshShape::box({1, 1, 1}), {0, 0, -6}).queue_free();
    // The centre lies 2.5 behind the camera, but a radius of 3 reaches to z = -0.5. Culling by the
    // centre alone would drop this sphere and leave a count of 1 instead of 2.
    mesh(MeshShape::sphere(3, 6, 12, 6), {0, 0, 2.5F});     // behind, but reaching into view
    build();
    EXPECT_EQ(frame.instance_count(), 2U);
}

TEST_F(Frame, TransparentMeshesComeBackToFrontAndLightsNearestFirst) {
    auto glass = std::make_shared<Material3D>();
    glass->transparent = true;
    // Added neither in ascending nor in descending depth, so an unsorted list cannot pass.
    for (const float z : {-5.0F, -30.0F, -12.0F})
        mesh(MeshShape::box({1, 1, 1}), {0, 0, z}, glass);
    for (int i = 0; i < 8; ++i) {
        auto& light = root.emplace_child<OmniLight3D>("Light");
        light.range = 5;
        // Positions run from -80 for the first light to -10 for the last, so scene order is the
        // opposite of the expected order. The sixth nearest is then at -60.
        light.set_position({0, 0, -10.0F * static_cast<float>(8 - i)});
    }
    build();
    std::vector<float> depths;
    // Walks batches and their instances in stored order, because grouping into batches must not
    // break the back-to-front order. Entry 14 of the matrix is the z translation; negated, it is
    // the distance in front of the camera.
    for (const MeshBatch& b : frame.transparent) {
        for (const InstanceData& d : b.instances)
            depths.push_back(-d.model[14]);
    }
    EXPECT_EQ(depths, (std::vector<float>{30, 12, 5}));
    ASSERT_EQ(frame.point_lights.size(), SceneFrame::MAX_POINT_LIGHTS);
    EXPECT_NEAR(frame.point_lights[0].position.z, -10.0F, EPS);
    EXPECT_NEAR(frame.point_lights[5].position.z, -60.0F, EPS);
}

}  // namespace
}  // namespace vortana
