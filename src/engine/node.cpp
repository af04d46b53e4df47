/*
 * Keeps a tree of nodes in which each parent owns its children, and runs the hooks as subtrees
 * join or leave a SceneTree. Additions go through adopt, which links the child and then calls
 * enter_tree; removals go through take_child, which calls exit_tree and then unlinks. Hooks may
 * change the tree while it is being walked, so the walks use weak handles and check the links
 * again after each hook. A node freed while its own code may be running goes to the tree's
 * graveyard or free queue instead of being deleted on the spot.
 */
#include "engine/node.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/log.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {

namespace {

// A snapshot for walks that run hooks: a hook may insert, remove or delete children, which would
// invalidate iterators into the live vector, while a handle to a deleted child merely yields null.
std::vector<NodeHandle<Node>> handles_of(const std::vector<std::unique_ptr<Node>>& nodes) {
    std::vector<NodeHandle<Node>> out;
    out.reserve(nodes.size());
    for (const auto& n : nodes)
        out.emplace_back(n.get());
    return out;
}

}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    if (running_ > 0) log_error("node '" + name_ + "' deleted while one of its callbacks runs");
    // Handles and connections see the end before the children go, so nothing reaches this
    // half-destroyed node from their destructors.
    alive_.reset();
    lifetime_.reset();
    // Children go last to first, and each is out of the vector with its parent link cleared before
    // its destructor runs at the end of the iteration.
    while (!children_.empty()) {
        std::unique_ptr<Node> last = std::move(children_.back());
        children_.pop_back();
        last->parent_ = nullptr;
    }
}

Node* Node::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (const auto& c : children_)
        out.push_back(c.get());
    return out;
}

int Node::index() const {
    if (!parent_) return -1;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Climbs from the other node, so the cost is its depth and not the size of this subtree.
bool Node::is_ancestor_of(const Node& other) const {
    for (const Node* p = other.parent_; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

// Both checks protect single ownership: a child with a parent already has an owner, and a node
// placed below itself would form a ring of owners that nothing outside holds. The root of this
// node's own branch has no parent, so only the second check catches it.
bool Node::can_adopt(const Node& child) const {
    if (child.parent_) {
        log_warning("node '" + child.name_ + "' already has a parent; not added");
        return false;
    }
    if (&child == this || child.is_ancestor_of(*this)) {
        log_warning("node '" + child.name_ + "' can't be added inside itself");
        return false;
    }
    return true;
}

// Does no checks of its own, so callers must have ruled out a second parent and cycles. The link
// is complete before enter_tree runs, so the hooks can already see the parent and siblings.
void Node::adopt(std::unique_ptr<Node> child, std::size_t index) {
    Node& c = *child;
    const std::size_t at = std::min(index, children_.size());
    c.parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    // A node that is leaving the tree takes no newcomers into it.
    if (tree_ && !exiting_) c.enter_tree(*tree_);
}

bool Node::move_child(Node& child, std::size_t index) {
    if (child.parent_ != this) return false;
    const auto from = static_cast<std::size_t>(child.index());
    // The child itself is in the list, so size() - 1 can't wrap around. The index is the final
    // position after the move.
    const std::size_t to = std::min(index, children_.size() - 1);
    auto begin = children_.begin();
    if (from < to) {
        // With A B C D, moving A from 0 to 2 rotates the first three entries and gives B C A D;
        // the others keep their order.
        std::rotate(begin + static_cast<std::ptrdiff_t>(from),
                    begin + static_cast<std::ptrdiff_t>(from) + 1,
                    begin + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (to < from) {
        // The mirror case: moving D from 3 to 1 in A B C D gives A D B C.
        std::rotate(begin + static_cast<std::ptrdiff_t>(to),
                    begin + static_cast<std::ptrdiff_t>(from),
                    begin + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return true;
}

bool Node::subtree_running() const {
    if (running_ > 0) return true;
    return std::any_of(children_.begin(), children_.end(),
                       [](const std::unique_ptr<Node>& c) { return c->subtree_running(); });
}

std::unique_ptr<Node> Node::remove_child(Node& child) {
    if (child.parent_ != this) return nullptr;
    if (child.subtree_running()) {
        log_warning("node '" + child.name_ +
                    "' is running a callback and can't be removed now; use queue_free, "
                    "detach_and_free or reparent");
        return nullptr;
    }
    return take_child(child);
}

std::unique_ptr<Node> Node::take_child(Node& child) {
    if (child.parent_ != this) return nullptr;
    // Set while exit_tree runs on the child, so a hook that tries to take it again is refused and
    // can't unlink it midway.
    if (child.exiting_) {
        log_warning("node '" + child.name_ + "' is already leaving the tree");
        return nullptr;
    }
    // The hooks run while the child is still linked, so they can use its parent and path. Its
    // position is looked up only afterwards, because they may have shifted the siblings.
    if (child.tree_) child.exit_tree();
    // The exit hooks may not take the child away (it refuses while exiting), but stay safe.
    if (child.parent_ != this) return nullptr;
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const std::unique_ptr<Node>& c) { return c.get() == &child; });
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

bool Node::reparent(Node& new_parent, std::size_t index) {
    if (!parent_) {
        log_warning("node '" + name_ + "' has no parent; add it with add_child");
        return false;
    }
    if (&new_parent == this || is_ancestor_of(new_parent)) {
        log_warning("node '" + name_ + "' can't be moved inside itself");
        return false;
    }
    if (exiting_) {
        log_warning("node '" + name_ + "' is leaving the tree and can't be moved");
        return false;
    }
    // Under the same parent this is a mere reorder: the node never leaves the tree and no hooks
    // run.
    if (parent_ == &new_parent) return parent_->move_child(*this, index);

    // Leaving clears tree_, so the old tree has to be remembered for the fallback below.
    SceneTree* old_tree = tree_;
    // The exit hooks can delete the new parent, so it is held weakly and both it and the cycle
    // check are looked at again before adopting.
    const NodeHandle<Node> target(&new_parent);
    std::unique_ptr<Node> owned = parent_->take_child(*this);
    if (!owned) return false;
    Node* np = target.get();
    if (np && np != this && !is_ancestor_of(*np)) {
        np->adopt(std::move(owned), index);
        return true;
    }
    // An exit hook deleted the new parent or moved it inside this node.
    log_warning("node '" + name_ + "' lost its new parent while moving; it is freed");
    marked_ = true;
    if (old_tree) {
        old_tree->graveyard_.push_back(std::move(owned));
    } else {
        (void)owned.release();  // a leak, not a crash, should it be running now
    }
    return false;
}

void Node::detach_and_free() {
    if (!parent_) {
        if (tree_) {
            log_warning("the root of a tree can't be freed");
            return;
        }
        queue_free();  // its owner holds it
        return;
    }
    // Read before take_child, which clears tree_ on the way out.
    SceneTree* tree = tree_;
    // Marked before the exit hooks run, so handles already report the node as not usable to them.
    marked_ = true;
    std::unique_ptr<Node> owned = parent_->take_child(*this);
    if (!owned) return;
    // The graveyard takes ownership because this call may come from the node's own callback, which
    // still needs the object when it returns.
    if (tree) {
        tree->graveyard_.push_back(std::move(owned));
    } else if (subtree_running()) {
        log_error("node '" + name_ + "' is running a callback outside any tree; it is left");
        (void)owned.release();
    } else {
        owned.reset();  // deletes this node: nothing below may touch it
    }
}

void Node::queue_free() {
    // Repeated calls stop here, so they add no second queue entry.
    if (marked_) return;
    if (tree_ && &tree_->root() == this) {
        log_warning("the root of a tree can't be freed");
        return;
    }
    marked_ = true;
    // Outside a tree just the mark is set, and enter_tree queues the node later. The queue holds a
    // handle, so a node deleted before the sweep leaves no dangling pointer.
    if (tree_) tree_->free_queue_.push_back(handle());
}

bool Node::is_queued_for_deletion() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->marked_) return true;
    return false;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : children_) {
        // Each child's subtree is searched before the next sibling. With children A and X, where A
        // also holds an X, a recursive search finds the inner X and a plain one the outer.
        if (c->name_ == name) return c.get();
        if (recursive) {
            if (Node* found = c->find_child(name, true)) return found;
        }
    }
    return nullptr;
}

Node& Node::topmost() {
    Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return *n;
}

Node* Node::get_node(std::string_view path) const {
    // Lookups don't change the tree; the result is non-const like the children themselves.
    Node* cur = const_cast<Node*>(this);
    if (path.starts_with('/')) {
        cur = &cur->topmost();
        path.remove_prefix(1);
    }
    // "/Screen//Panel" starts at the topmost node, steps to Screen, skips the empty step and ends
    // at Panel. An empty path yields this node, and ".." at the top fails with null.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (step.empty() || step == ".") continue;
        cur = step == ".." ? cur->parent_ : cur->find_child(step);
        if (!cur) return nullptr;
    }
    return cur;
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    // Collected from the node upwards without the topmost one, then read backwards: Panel, Screen
    // becomes "/Screen/Panel".
    for (const Node* n = this; n->parent_; n = n->parent_)
        chain.push_back(n);
    if (chain.empty()) return "/";
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out += "/" + (*it)->name_;
    return out;
}

bool Node::can_process() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->processing_) return false;
    return true;
}

bool Node::is_shown_in_tree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->is_shown()) return false;
    return true;
}

CanvasLayer* Node::canvas_layer() const {
    for (Node* n = const_cast<Node*>(this); n; n = n->parent_)
        if (auto* layer = dynamic_cast<CanvasLayer*>(n)) return layer;
    return nullptr;
}

bool Node::has_focus() const {
    return tree_ && tree_->focus_owner() == this;
}

void Node::enter_tree(SceneTree& tree) {
    tree_ = &tree;
    // Held until the children have entered too, so remove_child refuses this node for the whole
    // walk and not just during its own hook.
    const Running running(*this);
    if (marked_) tree.free_queue_.push_back(handle());
    on_enter_tree();
    if (tree_ != &tree || exiting_) return;  // it left again in its own hook
    for (const auto& h : handles_of(children_)) {
        if (tree_ != &tree || exiting_) return;
        Node* c = h.get();
        // Children added by the hook above have entered through adopt already, and others may have
        // moved away; both are skipped, so none enters twice.
        if (c && c->parent_ == this && !c->tree_) c->enter_tree(tree);
    }
}

void Node::exit_tree() {
    if (!tree_ || exiting_) return;
    SceneTree& tree = *tree_;
    // Set before any hook: from here adopt brings no newcomers into the tree and take_child
    // refuses this node.
    exiting_ = true;
    const Running running(*this);
    const auto snapshot = handles_of(children_);
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        Node* c = it->get();
        if (c && c->parent_ == this && c->tree_ == &tree) c->exit_tree();
    }
    on_exit_tree();
    tree.node_exiting(*this);
    // Cleared only after the hook and node_exiting, so the hook can still reach the tree.
    // Resetting exiting_ as well lets the node enter a tree again, as reparent needs.
    tree_ = nullptr;
    exiting_ = false;
}

}  // namespace vortana
