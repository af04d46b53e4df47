// The headless node tree: named nodes with ordered children owned by their parent, per-frame
// processing, tree and input hooks, deferred frees, and weak handles that see a node's end.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/signal.hpp"
#include "engine/node_geometry.hpp"

namespace vortana {

class CanvasLayer;
class InputEvent;
class Node;
class SceneTree;

// A weak reference to a node that code which did not create it may keep: get() is null once
// the node is deleted, usable() already while it is being freed (queued for deletion, or inside
// a subtree that is). Resolve it afresh each time; never keep the raw pointer across frames.
template <class T>
class NodeHandle {
  public:
    NodeHandle() = default;
    explicit NodeHandle(T* node);

    T* get() const { return alive_.expired() ? nullptr : node_; }
    T* usable() const;
    bool expired() const { return alive_.expired(); }
    explicit operator bool() const { return !alive_.expired(); }  // the node still exists
    void reset() { *this = NodeHandle(); }

  private:
    std::weak_ptr<const void> alive_;
    T* node_ = nullptr;
};

// Ownership: a parent owns its children through std::unique_ptr and deletes them with itself;
// the SceneTree owns the root. Nodes are added with add_child/insert_child/emplace_child and
// leave with remove_child (which hands ownership back), reparent, detach_and_free or queue_free.
//
// Freeing: queue_free() only marks the node; the tree's sweep at the end of the frame deletes
// it with its children (see SceneTree::step). Until then it still exists, but the tree no longer
// processes it, routes input to it or lists it for drawing, and handles report it as not usable.
// A marked node outside any tree waits for the sweep of the tree it enters (or for its owner).
//
// Running callbacks: while the tree runs a node's process, handle_input, wants_mouse or tree
// hooks, remove_child refuses to hand out a subtree that holds that node (its caller could delete
// it under the running code); use queue_free, detach_and_free or reparent there instead.
class Node {
  public:
    static constexpr std::size_t END = std::numeric_limits<std::size_t>::max();

    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Names need not be unique; lookups take the first match in child order.
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    Node* parent() const { return parent_; }
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }

    std::size_t child_count() const { return children_.size(); }
    // Null out of range.
    Node* child(std::size_t index) const;
    std::vector<Node*> children() const;
    // The position among the parent's children; -1 without a parent.
    int index() const;
    // True for a proper ancestor (a parent, its parent ...), false for the node itself.
    bool is_ancestor_of(const Node& other) const;

    // Adds the child at `index` (END or anything past the end appends). Refused (null result,
    // the caller keeps the pointer) for a null child, a child that already has a parent, this
    // node itself or one of its ancestors. A child added to a node inside a tree enters it:
    // on_enter_tree runs on it and then on its subtree, parent before children.
    template <class T>
    T* insert_child(std::size_t index, std::unique_ptr<T>&& child) {
        if (!child || !can_adopt(*child)) return nullptr;
        T* raw = child.get();
        adopt(std::unique_ptr<Node>(child.release()), index);
        return raw;
    }
    template <class T>
    T* add_child(std::unique_ptr<T>&& child) {
        return insert_child(END, std::move(child));
    }
    // Makes a new child and appends it.
    template <class T, class... Args>
    T& emplace_child(Args&&... args) {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        adopt(std::unique_ptr<Node>(made.release()), END);
        return ref;
    }

    // Moves one of this node's children to `index` among them (past the end: last). False when
    // `child` is not a child of this node.
    bool move_child(Node& child, std::size_t index);

    // Takes a child out (on_exit_tree runs on its subtree, children before parents, last child
    // first) and returns ownership; null when `child` is not a child of this node, is already
    // leaving the tree, or its subtree is running a callback of the tree just now.
    std::unique_ptr<Node> remove_child(Node& child);
    // True while the tree runs a callback of this node or of one below it (remove_child
    // refuses such a subtree, so a rebuild waits for the callback's end).
    bool running_callback() const { return subtree_running(); }

    // Moves this node under `new_parent` at `index` without giving up ownership, so it is safe
    // inside the node's own callbacks. False for a node without a parent, a new parent that is
    // this node or inside it, or a node leaving the tree.
    bool reparent(Node& new_parent, std::size_t index = END);

    // Takes this node out of its parent now (so lookups no longer find it) and deletes it at
    // the next sweep; outside any tree it is deleted at once. What remove_child followed by
    // queue_free would do where the caller can't hold the node meanwhile.
    void detach_and_free();

    // Marks the node for deletion at the end of the frame (the root of a tree refuses).
    void queue_free();
    // True once this node or one of its ancestors is marked, or after detach_and_free.
    bool is_queued_for_deletion() const;

    // The first child called `name`; with `recursive`, the first at any depth (depth-first, in
    // child order).
    Node* find_child(std::string_view name, bool recursive = false) const;
    template <class T>
    T* find_child_as(std::string_view name, bool recursive = false) const {
        return dynamic_cast<T*>(find_child(name, recursive));
    }
    // A path of names separated by "/", with "." for the node itself and ".." for its parent;
    // a leading "/" starts at the topmost ancestor (the tree's root). Null when a step fails.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    // The absolute path that get_node resolves back to this node: "/" for the topmost ancestor,
    // "/Screen/Panel" below it.
    std::string path() const;

    // The processing switch of a subtree: a node with processing off skips its own process
    // and its whole subtree's. can_process() is the effective state (every ancestor on too).
    void set_processing(bool on) { processing_ = on; }
    bool is_processing() const { return processing_; }
    bool can_process() const;

    // Drawing order inside the node's screen layer: added to the parent's, so a subtree moves
    // together. Higher is drawn later (on top) and receives input earlier; ties keep tree order.
    void set_draw_order(int order) { draw_order_ = order; }
    int draw_order() const { return draw_order_; }
    // Hidden nodes (is_shown false) and their subtrees are left out of drawing and input.
    // Controls and layers answer with their visibility; a plain node is always shown.
    virtual bool is_shown() const { return true; }
    bool is_shown_in_tree() const;
    // The screen layer the node is drawn on: the node itself when it is a layer, else its
    // nearest layer ancestor; null for the tree's base layer.
    CanvasLayer* canvas_layer() const;

    bool has_focus() const;

    // Signal connections made with this lifetime end when the node is deleted.
    const Lifetime& lifetime() const { return lifetime_; }
    NodeHandle<Node> handle() { return NodeHandle<Node>(this); }

    // Called once a frame for nodes in a tree whose processing is on, parents before children.
    virtual void process(double dt) { (void)dt; }
    // After the node joined a tree (its parent is set; its children have not entered yet).
    virtual void on_enter_tree() {}
    // Before the node leaves the tree (its children have left already).
    virtual void on_exit_tree() {}
    // An input event routed to this node; true marks it handled and stops its propagation.
    virtual bool handle_input(const InputEvent& event) {
        (void)event;
        return false;
    }
    // Whether mouse events at `position` (screen pixels) may be routed to this node; controls
    // answer from their rectangle and mouse filter.
    virtual bool wants_mouse(Point position) const {
        (void)position;
        return false;
    }

  private:
    friend class SceneTree;
    template <class T>
    friend class NodeHandle;

    // Counts callbacks of this node that the tree is running right now.
    struct Running {
        explicit Running(Node& n) : node(n) { ++node.running_; }
        ~Running() { --node.running_; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        Node& node;
    };

    bool can_adopt(const Node& child) const;
    void adopt(std::unique_ptr<Node> child, std::size_t index);
    // Unlinks a child, running the exit hooks first; no check of running callbacks.
    std::unique_ptr<Node> take_child(Node& child);
    bool subtree_running() const;
    Node& topmost();
    void enter_tree(SceneTree& tree);
    void exit_tree();

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    Lifetime lifetime_;
    int draw_order_ = 0;
    int running_ = 0;
    bool processing_ = true;
    bool marked_ = false;
    bool exiting_ = false;
};

template <class T>
NodeHandle<T>::NodeHandle(T* node) : node_(node) {
    if (node) alive_ = static_cast<const Node*>(node)->alive_;
}

template <class T>
T* NodeHandle<T>::usable() const {
    T* n = get();
    return (n && !static_cast<const Node*>(n)->is_queued_for_deletion()) ? n : nullptr;
}

// A handle of the node's own type: handle_of(button) is a NodeHandle<Button>.
template <class T>
NodeHandle<T> handle_of(T& node) {
    return NodeHandle<T>(&node);
}

}  // namespace vortana
