/*
 * Flattens a node tree into a SceneFrame: batched meshes, lights, labels, camera and background.
 * build() first walks the tree, since the camera may come after the meshes it must cull, then
 * derives the view planes, and only then passes the collected meshes to add_mesh(). That function
 * culls, batches opaque meshes at once and sets transparent ones aside for sorting. Lights and
 * labels are ordered last, by their place relative to the eye. The builder's member lists are
 * scratch space that build() clears, so one builder serves one frame at a time.
 */
#include "engine/scene3d_frame.hpp"

#include <algorithm>

namespace vortana {

namespace {

struct Canonical {
    MeshShape shape;
    Vec3 scale{1, 1, 1};
};

// Sizes that a scale can carry move into the instance's transform, so that boxes, spheres and
// round cylinders of any size share one unit mesh.
Canonical canonical(const MeshShape& s) {
    switch (s.kind) {
        case MeshKind::box: return {MeshShape::box({1, 1, 1}), s.size};
        case MeshKind::sphere:
            // The unit sphere is 2 high, hence half the height: radius 0.5 and height 1 give a
            // scale of 0.5 on each axis.
            return {MeshShape::sphere(1.0F, 2.0F, s.radial_segments, s.rings),
                    {s.radius, s.height * 0.5F, s.radius}};
        case MeshKind::cylinder:
            // Equal radii only: a cone's ratio of top to bottom cannot be made by scaling one
            // shared mesh.
            if (s.top_radius == s.bottom_radius) {
                return {MeshShape::cylinder(1.0F, 1.0F, 1.0F, s.radial_segments),
                        {s.top_radius, s.height, s.top_radius}};
            }
            return {s, {1, 1, 1}};
        case MeshKind::torus:
        case MeshKind::triangles: return {s, {1, 1, 1}};
    }
    return {s, {1, 1, 1}};
}

std::array<float, 4> rgba(Color c) {
    return {c.r, c.g, c.b, c.a};
}

InstanceData instance(const Transform3D& world, const Material3D* m) {
    InstanceData d{};
    d.model = Mat4::from_transform(world).m;
    // Normals need their own matrix, because under uneven scale the model matrix would tilt them
    // off the surface.
    const Basis n = world.basis.normal_matrix();
    d.normal = {n.col[0].x, n.col[0].y, n.col[0].z, n.col[1].x, n.col[1].y,
                n.col[1].z, n.col[2].x, n.col[2].y, n.col[2].z};
    if (m == nullptr) {
        d.albedo = {1, 1, 1, 1};
        // Without a material: metallic 0, roughness 1, lit.
        d.params = {0, 1, 0, 0};
        return d;
    }
    d.albedo = rgba(m->albedo);
    if (m->emission_enabled) {
        d.emission = {m->emission.r, m->emission.g, m->emission.b, m->emission_energy};
    }
    d.params = {m->metallic, m->roughness, m->shading == Shading::unshaded ? 1.0F : 0.0F, 0};
    return d;
}

Transform3D without_scale(const Transform3D& t) {
    return {Basis::from_quat(t.basis.rotation()), t.origin};
}

}  // namespace

std::size_t SceneFrame::instance_count() const {
    std::size_t n = 0;
    for (const auto* list : {&opaque, &transparent}) {
        for (const MeshBatch& b : *list)
            n += b.instances.size();
    }
    return n;
}

void SceneFrameBuilder::walk(const Node& node, const Transform3D& parent, SceneFrame& frame) {
    // Returning here drops the whole subtree, so children of a hidden node are not visited either.
    if (!node.is_shown() || node.is_queued_for_deletion()) return;
    Transform3D world = parent;
    if (const auto* n3 = dynamic_cast<const Node3D*>(&node)) {
        world = parent * n3->transform();
        if (const auto* mesh = dynamic_cast<const MeshInstance3D*>(n3)) {
            meshes_.push_back({mesh, world});
        } else if (const auto* omni = dynamic_cast<const OmniLight3D*>(n3)) {
            omni_nodes_.push_back(omni);
            omni_worlds_.push_back(world);
        } else if (const auto* sun = dynamic_cast<const DirectionalLight3D*>(n3)) {
            if (!frame.has_sun) {
                frame.has_sun = true;
                frame.sun_direction = normalized(world.apply_vector({0, 0, -1}));
                frame.sun_color = sun->color;
                frame.sun_energy = sun->energy;
            }
        } else if (const auto* cam = dynamic_cast<const Camera3D*>(n3)) {
            if (!found_camera_ && cam->current) {
                found_camera_ = true;
                frame.has_camera = true;
                frame.camera = without_scale(world);
                frame.fov_y = cam->fov_y;
                frame.near = cam->near;
                frame.far = cam->far;
            }
        } else if (const auto* label = dynamic_cast<const Label3D*>(n3)) {
            if (!label->text.empty()) {
                const Vec3 s = world.basis.scale();
                LabelDraw d;
                d.position = world.origin;
                // A label has one pixel size, so the three axis scales are averaged: 0.005 under a
                // scale of (1, 2, 3) gives 0.01.
                d.pixel_size = label->pixel_size * (s.x + s.y + s.z) / 3.0F;
                d.font_size = label->font_size;
                d.outline_size = label->outline_size;
                d.color = label->modulate;
                d.outline_color = label->outline_modulate;
                d.text = label->text;
                d.font = label->font;
                frame.labels.push_back(std::move(d));
            }
        }
    } else if (const auto* env = dynamic_cast<const Environment3D*>(&node)) {
        if (!found_environment_) {
            found_environment_ = true;
            frame.background = env->background;
            frame.sky = env->sky;
            frame.ambient = env->ambient_color;
            frame.ambient_energy = env->ambient_energy;
        }
    }
    for (std::size_t i = 0; i < node.child_count(); ++i)
        walk(*node.child(i), world, frame);
}

void SceneFrameBuilder::add_mesh(const MeshInstance3D& node, const Transform3D& world,
                                 SceneFrame& frame) {
    const Canonical c = canonical(node.mesh);
    const Transform3D placed{world.basis * Basis::from_scale(c.scale), world.origin};
    const std::shared_ptr<const MeshData> mesh = mesh_data(c.shape);
    if (mesh->vertices.empty()) return;
    // Culled by the bounding sphere against the view's six half-spaces.
    const Vec3 s = placed.basis.scale();
    // The largest axis scale keeps the sphere around the mesh even when it is stretched one way.
    const float radius = mesh->bounding_radius * std::max({s.x, s.y, s.z});
    for (const auto& p : planes_) {
        if (p[0] * placed.origin.x + p[1] * placed.origin.y + p[2] * placed.origin.z + p[3] <
            -radius) {
            return;
        }
    }
    const Material3D* m = node.material.get();
    const std::uint64_t key = c.shape.key();
    InstanceData data = instance(placed, m);
    if (m != nullptr && m->transparent) {
        // Distance along the view direction, not straight-line distance; build() sorts by it.
        const float depth = dot(placed.origin - frame.camera.origin,
                                frame.camera.apply_vector({0, 0, -1}));
        transparent_.push_back({depth, key, mesh, data});
        return;
    }
    std::shared_ptr<const Material3D> custom;
    if (m != nullptr && !m->surface_shader.empty()) custom = node.material;
    // Plain materials leave custom null and share a batch by mesh alone, since their colours
    // travel per instance. Shader materials match by pointer, so two equal but separate ones get
    // two batches.
    auto it = std::find_if(frame.opaque.begin(), frame.opaque.end(), [&](const MeshBatch& b) {
        return b.mesh_key == key && b.custom == custom;
    });
    if (it == frame.opaque.end()) {
        frame.opaque.push_back({key, mesh, custom, false, {}});
        it = frame.opaque.end() - 1;
    }
    it->instances.push_back(data);
}

void SceneFrameBuilder::build(const Node& root, ImageSize viewport, SceneFrame& frame) {
    frame = SceneFrame{};
    meshes_.clear();
    omni_nodes_.clear();
    omni_worlds_.clear();
    transparent_.clear();
    found_camera_ = false;
    found_environment_ = false;
    walk(root, {}, frame);

    frame.aspect = viewport.height > 0 ? static_cast<float>(viewport.width) /
                                             static_cast<float>(viewport.height)
                                       : 1.0F;
    if (frame.has_camera) {
        frame.view = Mat4::from_transform(frame.camera.inverse());
        frame.projection = Mat4::perspective(frame.fov_y, frame.aspect, frame.near, frame.far);
        const Mat4 vp = frame.projection * frame.view;
        const auto row = [&](int r) {
            return std::array<float, 4>{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]};
        };
        const auto w = row(3);
        for (int i = 0; i < 3; ++i) {
            const auto a = row(i);
            for (int sign = 0; sign < 2; ++sign) {
                std::array<float, 4> p{};
                // A point in view satisfies -w <= a <= w for each of the three rows, so a row
                // added to or subtracted from the w row gives a plane whose inside is positive.
                for (int k = 0; k < 4; ++k)
                    p[k] = sign == 0 ? w[k] + a[k] : w[k] - a[k];
                // Scaled to a unit normal, so that add_mesh() can compare the plane's result with
                // a radius in scene units.
                const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                for (float& v : p)
                    v /= n > 0.0F ? n : 1.0F;
                planes_[i * 2 + sign] = p;
            }
        }
    } else {
        // All-zero planes pass the test in add_mesh(), as 0 is not below -radius.
        planes_ = {};  // no camera: nothing is culled (and nothing is drawn)
    }

    for (const Pending& p : meshes_)
        add_mesh(*p.node, p.world, frame);
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
    // Only neighbours in depth order are merged, to keep that order: meshes A, A, B, A become
    // three batches.
    for (Transparent& t : transparent_) {
        if (frame.transparent.empty() || frame.transparent.back().mesh_key != t.key)
            frame.transparent.push_back({t.key, t.mesh, nullptr, true, {}});
        frame.transparent.back().instances.push_back(t.data);
    }

    const Vec3 eye = frame.camera.origin;
    const Vec3 forward = frame.camera.apply_vector({0, 0, -1});
    for (std::size_t i = 0; i < omni_nodes_.size(); ++i) {
        const OmniLight3D& o = *omni_nodes_[i];
        frame.point_lights.push_back(
            {omni_worlds_[i].origin, o.color, o.energy, o.range, o.attenuation});
    }
    // The lights that reach closest to the eye win the few places.
    std::stable_sort(frame.point_lights.begin(), frame.point_lights.end(),
                     [&](const PointLightData& a, const PointLightData& b) {
                         // Distance less range: a light 10 away with range 8 scores 2 and goes
                         // before one 5 away with range 1, which scores 4.
                         return length(a.position - eye) - a.range <
                                length(b.position - eye) - b.range;
                     });
    if (frame.point_lights.size() > SceneFrame::MAX_POINT_LIGHTS)
        frame.point_lights.resize(SceneFrame::MAX_POINT_LIGHTS);

    for (LabelDraw& l : frame.labels)
        l.depth = dot(l.position - eye, forward);
    // Labels behind the eye have negative depth, so this removes them as well as those closer than
    // the near distance.
    std::erase_if(frame.labels, [&](const LabelDraw& l) { return l.depth <= frame.near; });
    std::stable_sort(frame.labels.begin(), frame.labels.end(),
                     [](const LabelDraw& a, const LabelDraw& b) { return a.depth > b.depth; });
}

}  // namespace vortana
