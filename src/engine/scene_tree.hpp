// The scene tree: the root node, the frame step (processing, deferred calls, timers, the free
// sweep), one-shot timers on frame time, screen layers by depth and the routing of input events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/signal.hpp"
#include "engine/input_event.hpp"
#include "engine/node.hpp"

namespace vortana {

// A screen layer: its subtree is drawn above every layer of lower depth and below every layer
// of higher depth, whatever their places in the tree. Nodes outside any layer form the base
// layer at depth 0; among layers of equal depth the one earlier in the tree is lower. A layer
// nested in another is a layer of its own (its depth does not add to the outer one's).
class CanvasLayer : public Node {
  public:
    explicit CanvasLayer(std::string name = {}, int depth = 1)
        : Node(std::move(name)), depth_(depth) {}

    int depth() const { return depth_; }
    void set_depth(int depth) { depth_ = depth; }
    // A hidden layer draws nothing and receives no input.
    void set_visible(bool visible) { visible_ = visible; }
    bool is_visible() const { return visible_; }
    bool is_shown() const override { return visible_; }

  private:
    int depth_;
    bool visible_ = true;
};

// A one-shot timer of a SceneTree: `timeout` is emitted once, in the frame step in which the
// frame times since its creation add up to its duration. The tree keeps it until then, so
// dropping the handle does not stop it; cancel() does.
class TreeTimer {
  public:
    Signal<> timeout;

    double time_left() const { return time_left_; }
    bool has_fired() const { return fired_; }
    bool is_pending() const { return !fired_ && !cancelled_; }
    void cancel() { cancelled_ = true; }

  private:
    friend class SceneTree;
    TreeTimer(double seconds, std::uint64_t born) : time_left_(seconds), born_(born) {}

    double time_left_;
    std::uint64_t born_;  // the number of steps begun when it was made
    bool fired_ = false;
    bool cancelled_ = false;
};

class SceneTree {
  public:
    SceneTree();
    // Every node leaves the tree (exit hooks run) before the nodes are deleted.
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node& root() { return *root_; }
    const Node& root() const { return *root_; }

    // One frame, in this order:
    //  1. process(dt) of every node whose processing is on, in tree order (parent, then its
    //     children first to last); nodes added during this phase wait for the next frame, and
    //     nodes removed, hidden from processing or marked for deletion meanwhile are skipped;
    //  2. the deferred calls queued before this phase, in the order queued; calls they queue
    //     run in the next frame;
    //  3. the timers made before this step began count down by dt; those that reach zero fire,
    //     in the order they were made;
    //  4. the free sweep: nodes marked by queue_free are deleted with their subtrees, and so
    //     are the nodes freed by the exit hooks this runs, until none are left.
    // A negative or non-finite dt counts as 0. A step started inside a step is refused.
    void step(double dt);
    // Frame steps completed.
    std::uint64_t frame() const { return frames_; }

    // Runs `call` once at the end of the current frame (phase 2 above); between frames, at the
    // end of the next one.
    void call_deferred(std::function<void()> call);
    // As above, skipped when `owner` is deleted or being freed by then.
    void call_deferred(const Node& owner, std::function<void()> call);
    std::size_t deferred_count() const { return deferred_.size(); }

    // A timer of `seconds` (negative or non-finite: 0, which fires in the next step) counted
    // in frame time only. Connect its `timeout` with a receiver's lifetime.
    std::shared_ptr<TreeTimer> create_timer(double seconds);
    std::size_t timer_count() const { return timers_.size(); }

    // Routes one event and tells whether a node handled it:
    //  - keys and text go first to the focus owner, then to every node in input order;
    //  - mouse buttons, motion and wheel go only to nodes whose wants_mouse(position) is true,
    //    in input order;
    //  - touch and drag go to every node in input order.
    // The first node whose handle_input returns true stops the event. Nodes added while an
    // event is routed do not receive it; nodes removed, hidden or freed meanwhile are skipped.
    bool push_input(const InputEvent& event);

    // The keyboard focus: a node in this tree that is not being freed, or null to clear it.
    // False (focus unchanged) for any other node. Leaving the tree clears a node's focus.
    bool set_focus_owner(Node* node);
    Node* focus_owner() const;
    // Emitted with the new owner (null when cleared) whenever the owner changes.
    Signal<Node*> focus_changed;

    // The shown nodes in drawing order, bottom first: layers by depth (the base layer at 0),
    // inside a layer by drawing order (Node::set_draw_order) and then tree order (parents before
    // children). Hidden subtrees and nodes being freed are left out.
    std::vector<Node*> draw_order();
    // The order input reaches nodes: the reverse of drawing order (the topmost layer first,
    // children before parents, last child first).
    std::vector<Node*> input_order();

  private:
    friend class Node;

    struct Deferred {
        std::function<void()> call;
        NodeHandle<const Node> owner;
        bool owned = false;
    };

    bool deliver(Node& node, const InputEvent& event, const std::optional<Point>& mouse_at);
    void sweep();
    void node_exiting(Node& node);

    std::unique_ptr<Node> root_;
    std::vector<Deferred> deferred_;
    std::vector<std::shared_ptr<TreeTimer>> timers_;
    std::vector<NodeHandle<Node>> free_queue_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    NodeHandle<Node> focus_;
    std::uint64_t steps_begun_ = 0;
    std::uint64_t frames_ = 0;
    bool stepping_ = false;
    bool closing_ = false;
};

}  // namespace vortana
