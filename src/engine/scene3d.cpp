/*
 * Composes, splits and solves Node3D transforms. The world transform is worked out on each call by
 * recursion through the nearest 3D ancestor, with nothing cached, so a moved parent takes effect
 * at once; setters given scene coordinates go back through that ancestor to local values.
 */
#include "engine/scene3d.hpp"

namespace vortana {

namespace {

Transform3D parent_global(const Node& node) {
    for (const Node* p = node.parent(); p != nullptr; p = p->parent()) {
        if (const auto* n3 = dynamic_cast<const Node3D*>(p)) return n3->global_transform();
    }
    return {};
}

}  // namespace

Transform3D Node3D::transform() const {
    Transform3D t;
    t.basis = Basis::from_quat(rotation_) * Basis::from_scale(scale_);
    t.origin = position_;
    return t;
}

void Node3D::set_transform(const Transform3D& t) {
    position_ = t.origin;
    rotation_ = t.basis.rotation();
    // Undoing the turn leaves the scale on the diagonal; the entries off it, which hold shear, are
    // dropped.
    const Basis unturned = Basis::from_quat(rotation_.conjugate()) * t.basis;
    scale_ = {unturned.col[0].x, unturned.col[1].y, unturned.col[2].z};
}

Transform3D Node3D::global_transform() const {
    return parent_global(*this) * transform();
}

void Node3D::set_global_position(Vec3 p) {
    position_ = parent_global(*this).inverse().apply(p);
}

void Node3D::look_at(Vec3 target, Vec3 up) {
    const Transform3D parent = parent_global(*this);
    const Transform3D global = parent * transform();
    const Transform3D turned = global.looking_at(target, up);
    if (turned.basis.col == global.basis.col) return;
    // The new turn in the parent's frame; this node's own scale stays as it was.
    const Quat parent_turn = parent.basis.rotation();
    rotation_ = (parent_turn.conjugate() * turned.basis.rotation()).normalized();
}

}  // namespace vortana
