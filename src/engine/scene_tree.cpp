/*
 * Drives a tree of nodes through frame steps and works out which nodes are drawn, receive input or
 * hold the keyboard focus. Each phase of step() works on a list copied or moved aside first,
 * because callbacks may add, remove or free nodes while it runs. Nodes remembered across callbacks
 * are held as NodeHandles and tested again just before use. The drawing order is computed anew on
 * each request, and input is routed along its reverse.
 */
#include "engine/scene_tree.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "core/log.hpp"

namespace vortana {

namespace {

// Frame times that add up to a timer's duration must fire it even when the floating-point
// sum falls a hair short (ten steps of 0.1 against 1.0).
constexpr double TIMER_SLACK = 1e-9;
// Exit hooks that keep freeing new nodes must not hang the frame.
constexpr int MAX_SWEEP_ROUNDS = 1000;

// NaN, infinities and negative values all become 0, so time_left_ can never turn into a value that
// the timer comparison fails to handle.
double sane_seconds(double s) {
    return (std::isfinite(s) && s > 0.0) ? s : 0.0;
}

// Collects parents before children. A node that fails the test cuts off its whole subtree, even
// where the descendants have processing on.
void collect_processing(Node& node, std::vector<NodeHandle<Node>>& out) {
    if (!node.is_processing() || node.is_queued_for_deletion()) return;
    out.emplace_back(&node);
    for (Node* c : node.children())
        collect_processing(*c, out);
}

struct DrawEntry {
    Node* node;
    std::size_t layer;
    std::int64_t order;
};

// `layer` is an index into layer_depths, not a depth, so two layers of equal depth stay apart.
// `order` adds up along the path inside a layer: a child with draw order 3 under a parent with 2
// is entered with 5.
void collect_drawn(Node& node, bool is_root, std::size_t layer, std::int64_t order,
                   std::vector<int>& layer_depths, std::vector<DrawEntry>& out) {
    if (!node.is_shown() || node.is_queued_for_deletion()) return;
    const auto* as_layer = is_root ? nullptr : dynamic_cast<const CanvasLayer*>(&node);
    if (as_layer) {
        layer = layer_depths.size();
        layer_depths.push_back(as_layer->depth());
        order = 0;  // a layer starts its own drawing order
    } else {
        order += node.draw_order();
    }
    out.push_back({&node, layer, order});
    for (Node* c : node.children())
        collect_drawn(*c, false, layer, order, layer_depths, out);
}

}  // namespace

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) {
    root_->enter_tree(*this);
}

SceneTree::~SceneTree() {
    // Set before the exit hooks run: a timer they create is still returned to them, but the
    // closing tree does not store it.
    closing_ = true;
    root_->exit_tree();
    root_.reset();
    graveyard_.clear();
}

void SceneTree::step(double dt) {
    if (stepping_) {
        log_warning("a frame step inside a frame step is refused");
        return;
    }
    stepping_ = true;
    dt = sane_seconds(dt);
    // Counted before any callback runs. A timer made during step 5 gets born_ 5 and is skipped by
    // that step; one made between steps 5 and 6 also has 5 and starts counting in step 6.
    const std::uint64_t this_step = ++steps_begun_;

    // 1. Processing over a snapshot, so that the callbacks may change the tree.
    std::vector<NodeHandle<Node>> order;
    collect_processing(*root_, order);
    for (const auto& h : order) {
        Node* n = h.get();
        // An earlier callback may have deleted, moved, paused or queued this node since the
        // snapshot, so every condition is checked again.
        if (!n || n->tree_ != this || !n->can_process() || n->is_queued_for_deletion()) continue;
        const Node::Running running(*n);
        n->process(dt);
    }

    // 2. Deferred calls queued so far; the ones they queue wait for the next frame.
    const std::vector<Deferred> calls = std::exchange(deferred_, {});
    for (const auto& d : calls) {
        if (d.owned && !d.owner.usable()) continue;
        d.call();
    }

    // 3. Timers: count down first, then fire in creation order, so a timeout that cancels
    // another timer due in this same step stops it.
    const std::vector<std::shared_ptr<TreeTimer>> timers = timers_;
    // The raw pointers in `due` stay valid because `timers` holds a shared reference to each one.
    // Timeouts may add to timers_ without disturbing this loop.
    std::vector<TreeTimer*> due;
    for (const auto& t : timers) {
        if (!t->is_pending() || t->born_ >= this_step) continue;
        t->time_left_ -= dt;
        if (t->time_left_ <= TIMER_SLACK) due.push_back(t.get());
    }
    for (TreeTimer* t : due) {
        if (t->cancelled_) continue;
        // Marked as fired before emitting, so a slot that asks the timer sees it finished with no
        // time left.
        t->time_left_ = 0.0;
        t->fired_ = true;
        t->timeout.emit();
    }
    std::erase_if(timers_, [](const std::shared_ptr<TreeTimer>& t) { return !t->is_pending(); });

    // 4. The free sweep.
    sweep();

    ++frames_;
    stepping_ = false;
}

// Works in rounds, since deleting a node can queue or bury others. Whatever is still inside a
// running callback goes to `later` or `kept` and returns to the queues only after the loop;
// putting it back at once would keep the loop from ending.
void SceneTree::sweep() {
    std::vector<NodeHandle<Node>> later;
    std::vector<std::unique_ptr<Node>> kept;
    for (int round = 0; !free_queue_.empty() || !graveyard_.empty(); ++round) {
        if (round == MAX_SWEEP_ROUNDS) {
            log_error("freed nodes keep freeing new ones; the rest waits for the next frame");
            break;
        }
        const std::vector<NodeHandle<Node>> batch = std::exchange(free_queue_, {});
        for (const auto& h : batch) {
            Node* n = h.get();
            if (!n || n->tree_ != this || !n->marked_) continue;  // gone, or left the tree
            // The topmost marked node takes its marked descendants with it.
            Node* top = n;
            for (Node* p = n->parent_; p; p = p->parent_)
                if (p->marked_) top = p;
            // A node without a parent, such as the root, has no owner to take it from and is not
            // deleted here.
            if (!top->parent_) continue;
            if (top->subtree_running()) {
                later.push_back(h);  // a sweep reached from inside a callback: not this one
                continue;
            }
            std::unique_ptr<Node> owned = top->parent_->take_child(*top);
            owned.reset();
        }
        std::vector<std::unique_ptr<Node>> dead = std::exchange(graveyard_, {});
        for (auto& d : dead) {
            if (d->subtree_running()) {
                kept.push_back(std::move(d));
            } else {
                d.reset();
            }
        }
    }
    free_queue_.insert(free_queue_.end(), later.begin(), later.end());
    for (auto& k : kept)
        graveyard_.push_back(std::move(k));
}

void SceneTree::call_deferred(std::function<void()> call) {
    if (!call) return;
    deferred_.push_back({std::move(call), {}, false});
}

void SceneTree::call_deferred(const Node& owner, std::function<void()> call) {
    if (!call) return;
    deferred_.push_back({std::move(call), NodeHandle<const Node>(&owner), true});
}

std::shared_ptr<TreeTimer> SceneTree::create_timer(double seconds) {
    std::shared_ptr<TreeTimer> timer(new TreeTimer(sane_seconds(seconds), steps_begun_));
    // The tree's own reference is what keeps the timer counting when the caller drops the handle.
    if (!closing_) timers_.push_back(timer);
    return timer;
}

bool SceneTree::deliver(Node& node, const InputEvent& event, const std::optional<Point>& mouse_at) {
    const Node::Running running(node);
    if (mouse_at && !node.wants_mouse(*mouse_at)) return false;
    return node.handle_input(event);
}

bool SceneTree::push_input(const InputEvent& event) {
    const std::optional<Point> mouse_at =
        event.is_mouse() ? event.position() : std::optional<Point>();
    std::vector<NodeHandle<Node>> order;
    for (Node* n : input_order())
        order.emplace_back(n);

    Node* focus = nullptr;
    // The focus owner gets the first chance and is then skipped in the loop below, so it does not
    // see the same event twice.
    if (event.is_keyboard()) {
        focus = focus_owner();
        if (focus && focus->is_shown_in_tree() && deliver(*focus, event, std::nullopt)) return true;
    }
    for (const auto& h : order) {
        Node* n = h.usable();
        if (!n || n == focus || n->tree_ != this || !n->is_shown_in_tree()) continue;
        if (deliver(*n, event, mouse_at)) return true;
    }
    return false;
}

bool SceneTree::set_focus_owner(Node* node) {
    if (node && (node->tree_ != this || node->is_queued_for_deletion())) return false;
    // Asking for the current owner succeeds without a signal. Otherwise focus_ is updated before
    // the signal, so slots that call focus_owner() see the new state.
    if (focus_owner() == node) return true;
    focus_ = node ? NodeHandle<Node>(node) : NodeHandle<Node>();
    focus_changed.emit(node);
    return true;
}

Node* SceneTree::focus_owner() const {
    Node* n = focus_.usable();
    return (n && n->tree_ == this) ? n : nullptr;
}

void SceneTree::node_exiting(Node& node) {
    // Uses get() rather than usable(), so a node already queued for deletion still matches and its
    // loss of focus is announced.
    if (focus_.get() != &node) return;
    focus_.reset();
    focus_changed.emit(nullptr);
}

std::vector<Node*> SceneTree::draw_order() {
    std::vector<int> layer_depths{0};  // the base layer
    std::vector<DrawEntry> entries;
    collect_drawn(*root_, true, 0, 0, layer_depths, entries);

    // Layers by depth; equal depths keep tree order (the base layer first among depth 0).
    std::vector<std::size_t> layers(layer_depths.size());
    std::iota(layers.begin(), layers.end(), std::size_t{0});
    std::stable_sort(layers.begin(), layers.end(), [&](std::size_t a, std::size_t b) {
        return layer_depths[a] < layer_depths[b];
    });
    // Inverts the sorted list so that a layer index gives its place. Depths {0, 5, -1} sort to
    // layers {2, 0, 1}, which gives ranks {1, 2, 0}: the layer at -1 is drawn first and the one at
    // 5 last.
    std::vector<std::size_t> rank(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
        rank[layers[i]] = i;

    // The sort must be stable: entries were collected in tree order, and that order decides
    // between equal keys.
    std::stable_sort(entries.begin(), entries.end(), [&](const DrawEntry& a, const DrawEntry& b) {
        if (rank[a.layer] != rank[b.layer]) return rank[a.layer] < rank[b.layer];
        return a.order < b.order;
    });
    std::vector<Node*> out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        out.push_back(e.node);
    return out;
}

std::vector<Node*> SceneTree::input_order() {
    std::vector<Node*> out = draw_order();
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace vortana
