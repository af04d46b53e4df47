/*
 * Exercises a node tree through its public calls: order and ownership of children, lookup by name
 * and path, enter and exit hooks, handles, the processing switch, and changes to the tree made
 * while a frame step is running. The cases start either from a detached tree or from a SceneTree,
 * where adding a node below the root brings it into the tree. Probe writes its hook calls to a Log
 * held by the test, so hook order is checked by comparing lists of strings. Handles are how a test
 * learns that a node is gone without touching freed memory.
 */
#include "engine/node.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {
namespace {

using Log = std::vector<std::string>;

// Records its tree hooks; optional actions run inside them.
class Probe : public Node {
  public:
    // The log is borrowed, and null turns recording off while the optional actions still run.
    Probe(std::string name, Log* log) : Node(std::move(name)), log_(log) {}

    std::function<void(Probe&)> on_enter;
    std::function<void(Probe&)> on_exit;
    std::function<void(Probe&)> on_process;

    // The entry is written before the action runs, so nodes the action creates appear after this
    // one in the log.
    void on_enter_tree() override {
        if (log_) log_->push_back("enter " + name());
        if (on_enter) on_enter(*this);
    }
    void on_exit_tree() override {
        if (log_) log_->push_back("exit " + name());
        if (on_exit) on_exit(*this);
    }
    void process(double) override {
        if (on_process) on_process(*this);
    }

  private:
    Log* log_;
};

// Takes direct children only, in child order, so one comparison checks membership and position
// together.
std::vector<std::string> names_of(const Node& n) {
    std::vector<std::string> out;
    for (Node* c : n.children())
        out.push_back(c->name());
    return out;
}

// root: A, B, C
std::unique_ptr<Node> abc() {
    // This root belongs to no SceneTree, so tests built on it see structure without any sweep.
    auto root = std::make_unique<Node>("root");
    for (const char* name : {"A", "B", "C"})
        root->emplace_child<Node>(name);
    return root;
}

TEST(NodeChildren, AddInsertAndIndices) {
    auto root = abc();
    // Index 1 gives A, X, B, C. Appending Z and then putting F in front shifts X by one, which is
    // why its index is 2 further down.
    Node* x = root->insert_child(1, std::make_unique<Node>("X"));
    ASSERT_NE(x, nullptr);
    root->insert_child(99, std::make_unique<Node>("Z"));  // past the end appends
    root->insert_child(0, std::make_unique<Node>("F"));
    EXPECT_EQ(names_of(*root), (std::vector<std::string>{"F", "A", "X", "B", "C", "Z"}));
    EXPECT_EQ(x->index(), 2);
    EXPECT_EQ(x->parent(), root.get());
    // A node without a parent has no position among siblings and reports -1.
    EXPECT_EQ(root->index(), -1);
    // Six children fill indices 0 to 5, so 6 is the first one out of range and yields null.
    EXPECT_EQ(root->child(6), nullptr);
    EXPECT_TRUE(root->is_ancestor_of(*x));
    EXPECT_FALSE(x->is_ancestor_of(*x));
}

TEST(NodeChildren, MoveChildToIndex) {
    struct Case {
        const char* moved;
        std::size_t to;
        std::vector<std::string> expected;
    };
    // The target is the position in the finished list, counted with the child already taken out: A
    // to 1 gives B, A, C. Counting before the removal would leave A where it was. Indices past the
    // end, Node::END among them, mean the last place.
    const std::vector<Case> cases = {
        {"A", 2, {"B", "C", "A"}},         {"C", 0, {"C", "A", "B"}}, {"A", 1, {"B", "A", "C"}},
        {"C", 1, {"A", "C", "B"}},         {"B", 1, {"A", "B", "C"}}, {"A", 50, {"B", "C", "A"}},
        {"B", Node::END, {"A", "C", "B"}},
    };
    for (const auto& c : cases) {
        auto root = abc();
        ASSERT_TRUE(root->move_child(*root->find_child(c.moved), c.to));
        EXPECT_EQ(names_of(*root), c.expected) << c.moved << " to " << c.to;
    }
    auto root = abc();
    Node stranger("S");
    EXPECT_FALSE(root->move_child(stranger, 0));
}

TEST(NodeChildren, RemoveHandsBackOwnershipAndRefusesStrangers) {
    auto root = abc();
    Node* b = root->find_child("B");
    // The returned pointer is now the sole owner, so b stays valid only as long as taken, or
    // whoever takes over from it, keeps the node.
    std::unique_ptr<Node> taken = root->remove_child(*b);
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(names_of(*root), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(root->remove_child(*b), nullptr);  // no longer its child

    // A node that already has a parent, and an ancestor added below itself, are refused and
    // stay with their owners.
    auto other = std::make_unique<Node>("other");
    EXPECT_EQ(other->add_child(std::move(taken)), b);
    // For a moment two owners claim A. The refused call must leave the pointer in again, so that
    // release() can give up this second claim; otherwise A would be deleted twice.
    auto again = std::unique_ptr<Node>(root->find_child("A"));
    EXPECT_EQ(other->add_child(std::move(again)), nullptr);
    EXPECT_NE(again, nullptr);
    (void)again.release();  // it still belongs to root
    // other is b's parent here, so accepting it would close a cycle of nodes owning each other,
    // with no owner outside it.
    EXPECT_EQ(b->add_child(std::move(other)), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(b->child_count(), 0U);
    // A null child is refused as well and leaves no empty slot.
    EXPECT_EQ(other->add_child(std::unique_ptr<Node>()), nullptr);
}

TEST(NodeLookup, FindByNameAndPath) {
    // root: A(B(C), X), X(Deep(X)), B
    auto root = std::make_unique<Node>("root");
    Node& a = root->emplace_child<Node>("A");
    Node& b = a.emplace_child<Node>("B");
    Node& c = b.emplace_child<Node>("C");
    Node& ax = a.emplace_child<Node>("X");
    Node& x = root->emplace_child<Node>("X");
    Node& deep_x = x.emplace_child<Node>("Deep").emplace_child<Node>("X");
    Node& top_b = root->emplace_child<Node>("B");

    // A's own B comes earlier in a depth-first walk, so this would return b if the plain search
    // went deeper than one level.
    EXPECT_EQ(root->find_child("B"), &top_b);  // direct children only
    EXPECT_EQ(root->find_child("C"), nullptr);
    EXPECT_EQ(root->find_child("C", true), &c);
    // Depth first in child order: A's subtree comes before the later direct child X.
    EXPECT_EQ(root->find_child("X", true), &ax);
    // The search starts below x, so x itself does not match although it has the right name.
    EXPECT_EQ(x.find_child("X", true), &deep_x);
    EXPECT_EQ(root->find_child_as<Node>("A"), &a);

    struct Case {
        const Node* from;
        const char* path;
        const Node* expected;
    };
    // A leading slash starts at the topmost node, other paths start at the node asked. "A/B/../X"
    // goes down to B, back to A and then to the X under A. An empty path or "." stays put, and a
    // doubled slash counts as one. A missing name, or a step above the top, gives null.
    const std::vector<Case> cases = {
        {root.get(), "A/B/C", &c},
        {root.get(), "A/B/../X", &ax},
        {&c, "..", &b},
        {&c, "../..", &a},
        {&c, ".", &c},
        {&c, "", &c},
        {&c, "/X/Deep/X", &deep_x},
        {&c, "/", root.get()},
        {root.get(), "..", nullptr},
        {root.get(), "A/Q", nullptr},
        {root.get(), "A/B/C/D", nullptr},
        {root.get(), "A//B", &b},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.from->get_node(k.path), k.expected) << k.path;

    // The topmost node's name is left out, so the result can be passed to get_node() from any node
    // of the same tree.
    EXPECT_EQ(c.path(), "/A/B/C");
    EXPECT_EQ(root->path(), "/");
    EXPECT_EQ(deep_x.get_node(c.path()), &c);
}

TEST(NodeHooks, EnterParentFirstExitChildrenFirstLastChildFirst) {
    Log log;  // outlives the tree, whose end runs the exit hooks
    SceneTree tree;
    auto panel = std::make_unique<Probe>("panel", &log);
    panel->emplace_child<Probe>("a", &log).emplace_child<Probe>("a1", &log);
    panel->emplace_child<Probe>("b", &log);
    EXPECT_TRUE(log.empty());  // not in a tree yet

    // The whole subtree enters within this call, each parent before its children and siblings in
    // order.
    Probe* p = tree.root().add_child(std::move(panel));
    EXPECT_EQ(log, (Log{"enter panel", "enter a", "enter a1", "enter b"}));
    EXPECT_TRUE(p->find_child("a1", true)->is_inside_tree());

    log.clear();
    // Leaving runs in exactly the reverse order, so a node's children have left before its own
    // exit hook runs. The subtree stays alive in out, which keeps p usable below.
    std::unique_ptr<Node> out = tree.root().remove_child(*p);
    EXPECT_EQ(log, (Log{"exit b", "exit a1", "exit a", "exit panel"}));
    EXPECT_FALSE(p->find_child("a1", true)->is_inside_tree());
    EXPECT_EQ(p->tree(), nullptr);
}

TEST(NodeHooks, ChildrenMadeInsideEnterHookEnterOnce) {
    Log log;  // outlives the tree, whose end runs the exit hooks
    SceneTree tree;
    auto screen = std::make_unique<Probe>("screen", &log);
    // The child is added while its parent is still entering. Both the add itself and the walk over
    // the parent's children could enter it, and the log must show that only one does. The
    // find_child() check keeps a later re-entry from building a second one.
    screen->on_enter = [&log](Probe& self) {
        if (!self.find_child("built")) self.emplace_child<Probe>("built", &log);
    };
    tree.root().add_child(std::move(screen));
    EXPECT_EQ(log, (Log{"enter screen", "enter built"}));
}

TEST(NodeHooks, ChildrenAddedWhileLeavingStayOutOfTheTree) {
    Log log;
    SceneTree tree;
    Probe& screen = tree.root().emplace_child<Probe>("screen", &log);
    Node* farewell = nullptr;
    // Runs inside remove_child(), when screen is already on its way out. The new child therefore
    // gets neither an enter nor an exit call, and the log holds screen's two entries alone.
    screen.on_exit = [&](Probe& self) { farewell = &self.emplace_child<Probe>("farewell", &log); };
    std::unique_ptr<Node> out = tree.root().remove_child(screen);
    ASSERT_NE(farewell, nullptr);
    EXPECT_FALSE(farewell->is_inside_tree());
    EXPECT_EQ(log, (Log{"enter screen", "exit screen"}));
}

TEST(NodeHandles, ExpireOnDeletionAndTurnUnusableWhenFreed) {
    auto root = abc();
    Node& a = *root->find_child("A");
    Node& a1 = a.emplace_child<Node>("a1");
    NodeHandle<Node> ha = a.handle();
    NodeHandle<Node> ha1 = handle_of(a1);
    NodeHandle<Node> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);

    a.queue_free();  // outside a tree: only the mark
    EXPECT_TRUE(a.is_queued_for_deletion());
    EXPECT_TRUE(a1.is_queued_for_deletion());  // goes with its parent
    // get() tells whether the node still exists; usable() also demands that neither it nor an
    // ancestor is marked. a1 was never marked directly, yet its handle is unusable too.
    EXPECT_EQ(ha.get(), &a);
    EXPECT_EQ(ha.usable(), nullptr);
    EXPECT_EQ(ha1.usable(), nullptr);

    int calls = 0;
    Signal<> ping;
    ping.connect(a1.lifetime(), [&] { ++calls; });
    // The mark alone does not cut connections: a1 still exists, so its slot runs.
    ping.emit();
    EXPECT_EQ(calls, 1);

    // remove_child() hands over the ownership and reset() deletes a, taking a1 along.
    root->remove_child(a).reset();
    EXPECT_TRUE(ha.expired());
    EXPECT_EQ(ha1.get(), nullptr);
    ping.emit();  // a1's connection ended with it
    EXPECT_EQ(calls, 1);
}

TEST(NodeProcessingSwitch, EffectiveStateFollowsAncestors) {
    auto root = abc();
    Node& a = *root->find_child("A");
    Node& a1 = a.emplace_child<Node>("a1");
    EXPECT_TRUE(a1.can_process());
    a.set_processing(false);
    // is_processing() reports the node's own switch, while can_process() also asks its ancestors.
    // Since a1's switch was never changed, turning a back on is enough to restore it.
    EXPECT_TRUE(a1.is_processing());
    EXPECT_FALSE(a1.can_process());
    a.set_processing(true);
    EXPECT_TRUE(a1.can_process());
}

TEST(NodeRunning, RemoveIsRefusedUnderRunningCodeButReparentAndDetachWork) {
    Log log;  // outlives the tree, whose end runs the exit hooks
    SceneTree tree;
    Node& shelf = tree.root().emplace_child<Node>("shelf");
    Node& other = tree.root().emplace_child<Node>("other");
    Probe& screen = shelf.emplace_child<Probe>("screen", &log);
    Probe& button = screen.emplace_child<Probe>("button", &log);
    std::unique_ptr<Node> taken;
    bool moved = false;
    // Drops the enter entries of the setup, so only what the step causes is compared.
    log.clear();
    button.on_process = [&](Probe& self) {
        // Handing out the screen here would let the caller delete the running button.
        taken = shelf.remove_child(screen);
        moved = self.reparent(other);
        // Keeps the second step from running this action again.
        self.set_processing(false);
    };
    tree.step(0.016);
    EXPECT_EQ(taken, nullptr);
    EXPECT_TRUE(moved);
    EXPECT_EQ(button.parent(), &other);
    // Reparenting goes through exit and enter even when both parents are in the same tree.
    EXPECT_EQ(log, (Log{"exit button", "enter button"}));

    const NodeHandle<Node> hs = screen.handle();
    // Unlinks the node whose process() is running. Deletion has to wait for the end of the step,
    // because this very function object belongs to the node.
    screen.on_process = [](Probe& self) { self.detach_and_free(); };
    tree.step(0.016);
    EXPECT_TRUE(hs.expired());
    EXPECT_EQ(shelf.child_count(), 0U);
}

TEST(NodeRunning, DetachAndFreeLeavesLookupsAtOnceAndDeletesAtTheSweep) {
    SceneTree tree;
    Node& screen = tree.root().emplace_child<Node>("screen");
    screen.emplace_child<Node>("label");
    const NodeHandle<Node> h = screen.handle();
    screen.detach_and_free();
    EXPECT_EQ(tree.root().find_child("screen"), nullptr);
    // Between the detach and the sweep the node exists but cannot be found: get() still returns
    // it, while usable() and lookups by name do not.
    EXPECT_NE(h.get(), nullptr);
    EXPECT_EQ(h.usable(), nullptr);
    // A new screen of the same name may be built in the same frame.
    Node& again = tree.root().emplace_child<Node>("screen");
    EXPECT_EQ(tree.root().get_node("screen"), &again);
    // A step of zero seconds still sweeps. It must delete the old screen and leave its namesake
    // alone.
    tree.step(0.0);
    EXPECT_TRUE(h.expired());
    EXPECT_EQ(tree.root().get_node("screen"), &again);

    // Outside any tree there is no sweep to wait for.
    auto loose = std::make_unique<Node>("loose");
    const NodeHandle<Node> hl = loose->emplace_child<Node>("child").handle();
    // Deletes the child before returning, so the raw pointer is dead afterwards and only the
    // handle may be asked.
    hl.get()->detach_and_free();
    EXPECT_TRUE(hl.expired());
    EXPECT_EQ(loose->child_count(), 0U);
}

}  // namespace
}  // namespace vortana
