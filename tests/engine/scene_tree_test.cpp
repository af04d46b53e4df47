/*
 * Pins down what one SceneTree step does and in which order: process calls, deferred calls, due
 * timers, then the sweep that deletes marked nodes. Further cases cover the draw and input orders
 * and the closing of the tree. Probes log their process calls and exit hooks, and callbacks push
 * their own strings to the same log, so one list shows the order across all phases. Handles show
 * which nodes the sweep has deleted.
 */
#include "engine/scene_tree.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/signal.hpp"

namespace vortana {
namespace {

using Log = std::vector<std::string>;

// Logs its process calls and tree hooks; optional actions run inside them.
class Probe : public Node {
  public:
    // Process calls are logged as the bare name and exits with a prefix; entering a tree leaves no
    // entry.
    Probe(std::string name, Log& log) : Node(std::move(name)), log_(&log) {}

    std::function<void(Probe&)> on_process;
    std::function<void(Probe&)> on_exit;

    void process(double) override {
        // Logged before the action, so this entry precedes whatever the action sets off.
        log_->push_back(name());
        if (on_process) on_process(*this);
    }
    void on_exit_tree() override {
        log_->push_back("exit " + name());
        if (on_exit) on_exit(*this);
    }

  private:
    Log* log_;
};

class SceneTreeTest : public ::testing::Test {
  protected:
    // The parent owns the new node; the returned reference dangles once a sweep has deleted it.
    Probe& probe(Node& parent, const std::string& name) {
        return parent.emplace_child<Probe>(name, log);
    }

    Log log;  // outlives the tree, whose end runs the exit hooks
    SceneTree tree;
};

TEST_F(SceneTreeTest, ProcessRunsInTreeOrderAndTheSwitchSkipsWholeSubtrees) {
    Probe& a = probe(tree.root(), "a");
    probe(a, "a1");
    probe(probe(a, "a2"), "a2x");
    probe(tree.root(), "b");
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"a", "a1", "a2", "a2x", "b"}));

    log.clear();
    // Only a's own switch changes, yet a1, a2 and a2x fall silent with it.
    a.set_processing(false);
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"b"}));

    // A node switching off a later subtree in the same frame takes effect at once.
    log.clear();
    a.set_processing(true);
    Probe& b = *tree.root().find_child_as<Probe>("b");
    // b comes after a in tree order. The step must therefore look at the switch when it reaches a
    // node, not work from a list filtered at its start.
    a.on_process = [&](Probe&) { b.set_processing(false); };
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"a", "a1", "a2", "a2x"}));
}

TEST_F(SceneTreeTest, NodesAddedDuringProcessingWaitForTheNextFrame) {
    Probe& spawner = probe(tree.root(), "spawner");
    spawner.on_process = [&](Probe& self) {
        // Spawns in the first frame only, which keeps the second frame's log to one entry per
        // node.
        if (self.child_count() == 0) probe(self, "spawned");
    };
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"spawner"}));
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"spawner", "spawner", "spawned"}));
}

TEST_F(SceneTreeTest, ANodeFreedInsideItsOwnProcessIsNotTouchedAgainAndGoesAtTheSweep) {
    Probe& a = probe(tree.root(), "a");
    probe(a, "a1");
    probe(tree.root(), "b");
    const NodeHandle<Node> h = a.handle();
    a.on_process = [](Probe& self) {
        self.queue_free();
        // A second request must not queue the node again, or the sweep would meet a node it has
        // already deleted.
        self.queue_free();  // twice is once
        EXPECT_TRUE(self.is_queued_for_deletion());
    };
    tree.step(0.016);
    // a1 goes with its parent and is not processed after the mark.
    EXPECT_EQ(log, (Log{"a", "b", "exit a1", "exit a"}));
    EXPECT_TRUE(h.expired());
    EXPECT_EQ(tree.root().child_count(), 1U);
}

TEST_F(SceneTreeTest, ANodeFreedDuringASignalEmissionIsDeletedAtTheSweepOnly) {
    Signal<> clicked;
    Probe& sender = probe(tree.root(), "sender");
    Probe& victim = probe(tree.root(), "victim");
    const NodeHandle<Probe> h = handle_of(victim);
    int victim_slot = 0;
    // The first slot frees the victim; the victim's own slot still runs in this emission
    // (the node exists until the sweep) and must not crash, then never again.
    clicked.connect(sender.lifetime(), [&] {
        // Once the victim is gone the handle gives null, so the emission after the step passes
        // through here without effect.
        if (Probe* v = h.get()) v->queue_free();
    });
    clicked.connect(victim.lifetime(), [&] { ++victim_slot; });
    // Emits during the sender's process call, before the victim, its next sibling, has had its
    // turn.
    sender.on_process = [&](Probe&) { clicked.emit(); };
    tree.step(0.016);
    EXPECT_EQ(victim_slot, 1);
    EXPECT_EQ(log, (Log{"sender", "exit victim"}));  // not processed after being freed
    EXPECT_TRUE(h.expired());

    // The victim's connection ended with the node, so the sender's slot is the one that remains.
    clicked.emit();
    EXPECT_EQ(victim_slot, 1);
    EXPECT_EQ(clicked.connection_count(), 1U);
}

TEST_F(SceneTreeTest, ParentAndChildFreedTogetherAreDeletedOnceInEitherOrder) {
    // Both rounds share one tree, so each must leave the root empty for the next.
    for (const bool child_first : {true, false}) {
        log.clear();
        Probe& parent = probe(tree.root(), "parent");
        Probe& child = probe(parent, "child");
        probe(parent, "sibling");
        const NodeHandle<Node> hp = parent.handle();
        const NodeHandle<Node> hc = child.handle();
        if (child_first) {
            child.queue_free();
            parent.queue_free();
        } else {
            parent.queue_free();
            child.queue_free();
        }
        tree.step(0.0);
        // The order follows the parent's subtree, not the order of the requests. Had the child
        // been deleted on its own first, "exit child" would stand before "exit sibling".
        EXPECT_EQ(log, (Log{"exit sibling", "exit child", "exit parent"})) << child_first;
        EXPECT_TRUE(hp.expired());
        EXPECT_TRUE(hc.expired());
        EXPECT_EQ(tree.root().child_count(), 0U);
    }
}

TEST_F(SceneTreeTest, NodesFreedByExitHooksDuringTheSweepGoInTheSameFrame) {
    Probe& first = probe(tree.root(), "first");
    Probe& second = probe(tree.root(), "second");
    Probe& third = probe(tree.root(), "third");
    // A chain that grows during the sweep: first's exit marks second, and second's exit detaches
    // third. The sweep has to go on until nothing marked is left, not just work off the nodes
    // queued when it began.
    first.on_exit = [&](Probe&) { second.queue_free(); };
    second.on_exit = [&](Probe&) { third.detach_and_free(); };
    // With processing off, the log holds exit entries alone.
    first.set_processing(false);
    second.set_processing(false);
    third.set_processing(false);
    first.queue_free();
    tree.step(0.0);
    EXPECT_EQ(log, (Log{"exit first", "exit second", "exit third"}));
    EXPECT_EQ(tree.root().child_count(), 0U);
}

TEST_F(SceneTreeTest, AMarkedNodeOutsideTheTreeWaitsForTheTreeItEnters) {
    auto loose = std::make_unique<Probe>("loose", log);
    loose->set_processing(false);
    loose->queue_free();
    // The tree does not know the loose node yet, so this sweep leaves it alone.
    tree.step(0.0);
    const NodeHandle<Node> h = loose->handle();
    // Entering carries the mark into the tree but deletes nothing inside add_child(); the next
    // step's sweep does that.
    tree.root().add_child(std::move(loose));
    EXPECT_FALSE(h.expired());
    tree.step(0.0);
    EXPECT_TRUE(h.expired());

    // The root is never freed.
    tree.root().queue_free();
    tree.root().detach_and_free();
    tree.step(0.0);
    // Both requests on the root are ignored and leave no mark behind.
    EXPECT_FALSE(tree.root().is_queued_for_deletion());
}

TEST_F(SceneTreeTest, FrameStepOrderIsProcessDeferredTimersSweep) {
    Probe& node = probe(tree.root(), "node");
    auto timer = tree.create_timer(0.0);  // made between frames: fires in the next step
    timer->timeout.connect([&] { log.push_back("timer"); });
    node.on_process = [&](Probe& self) {
        // Queued during processing and run later in the same step. It marks the node before the
        // timers run, yet "exit node" comes last because the sweep closes the step.
        tree.call_deferred([&] {
            log.push_back("deferred");
            self.queue_free();
        });
    };
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"node", "deferred", "timer", "exit node"}));
    EXPECT_EQ(tree.frame(), 1U);
}

TEST_F(SceneTreeTest, DeferredCallsRunOnceInOrderAndTheirOwnCallsWaitAFrame) {
    tree.call_deferred([&] {
        log.push_back("A");
        // Queued while the deferred calls are running, so it belongs to the next step. Otherwise a
        // call that queues itself again would never let the step end.
        tree.call_deferred([&] { log.push_back("C"); });
    });
    tree.call_deferred([&] { log.push_back("B"); });
    tree.call_deferred(std::function<void()>());  // an empty call is dropped
    EXPECT_EQ(tree.deferred_count(), 2U);
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"A", "B"}));
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"A", "B", "C"}));
    tree.step(0.016);
    EXPECT_EQ(log.size(), 3U);
}

TEST_F(SceneTreeTest, DeferredCallsOfAFreedOwnerAreSkipped) {
    Node& kept = tree.root().emplace_child<Node>("kept");
    Node& freed = tree.root().emplace_child<Node>("freed");
    tree.call_deferred(kept, [&] { log.push_back("kept"); });
    tree.call_deferred(freed, [&] { log.push_back("freed"); });
    tree.call_deferred(kept, [&] { log.push_back("kept again"); });
    // The owner is marked but not yet deleted when the deferred calls run, as the sweep comes
    // later. Skipping must therefore go by the mark, not only by whether the owner still exists.
    freed.queue_free();
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"kept", "kept again"}));
}

TEST_F(SceneTreeTest, TimersFireOnceAfterTheirTimeInFrameSteps) {
    int fired = 0;
    auto timer = tree.create_timer(1.0);
    timer->timeout.connect([&] { ++fired; });
    for (int i = 0; i < 3; ++i)
        tree.step(0.25);
    // Three steps of 0.25 make 0.75, which leaves 0.25 to go; the fourth step reaches the full
    // second.
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(timer->time_left(), 0.25, 1e-12);
    tree.step(0.25);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->has_fired());
    EXPECT_FALSE(timer->is_pending());
    tree.step(5.0);
    EXPECT_EQ(fired, 1);
    // A timer that has fired is dropped by the tree, even while the test still holds its pointer.
    EXPECT_EQ(tree.timer_count(), 0U);

    // Ten steps of 0.1 make one second even though the float sum falls a hair short.
    int tenths = 0;
    // The tree keeps pending timers alive itself, so letting go of the returned pointer does not
    // cancel one.
    tree.create_timer(1.0)->timeout.connect([&] { ++tenths; });  // the handle is dropped
    for (int i = 0; i < 9; ++i)
        tree.step(0.1);
    EXPECT_EQ(tenths, 0);
    // Adding 0.1 ten times in doubles gives 0.9999999999999999. Without some tolerance the timer
    // would fire one step late.
    tree.step(0.1);
    EXPECT_EQ(tenths, 1);

    // One long frame fires it once; bad frame times count as nothing.
    int long_frame = 0;
    tree.create_timer(2.0)->timeout.connect([&] { ++long_frame; });
    // Taken at face value, a negative time would lengthen the wait, and a NaN would spoil the
    // remaining time for good.
    tree.step(-3.0);
    tree.step(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(long_frame, 0);
    // Five times the delay passes in one step, and the timer still fires once, not five times.
    tree.step(10.0);
    EXPECT_EQ(long_frame, 1);
}

TEST_F(SceneTreeTest, TimerMadeDuringAStepCountsFromTheNextStep) {
    Probe& node = probe(tree.root(), "node");
    std::shared_ptr<TreeTimer> timer;
    node.on_process = [&](Probe& self) {
        // process() runs in each step, so this keeps the first timer from being replaced.
        if (timer) return;
        timer = tree.create_timer(0.5);
        timer->timeout.connect(self.lifetime(), [&] { log.push_back("timeout"); });
    };
    // The step is longer than the delay of 0.5, so the timer would fire here if its own frame
    // counted.
    tree.step(1.0);  // the frame it was made in does not count
    EXPECT_TRUE(timer->is_pending());
    tree.step(0.5);
    // The probe's own process entries are in the log too, so only the last entry is checked.
    EXPECT_EQ(log.back(), "timeout");

    // A timer made in a timeout waits for a later step as well.
    log.clear();
    int chained = 0;
    tree.create_timer(0.0)->timeout.connect(
        [&] { tree.create_timer(0.0)->timeout.connect([&] { ++chained; }); });
    // Fires the outer timer, which creates the inner one. Even with no delay, the inner one waits
    // for the next step.
    tree.step(1.0);
    EXPECT_EQ(chained, 0);
    tree.step(0.0);
    EXPECT_EQ(chained, 1);
}

TEST_F(SceneTreeTest, CancelledTimersAndTimersOfFreedNodesDoNotReachThem) {
    int calls = 0;
    auto cancelled = tree.create_timer(0.1);
    cancelled->timeout.connect([&] { ++calls; });
    cancelled->cancel();

    // The first timeout cancels a second one due in the same step.
    std::shared_ptr<TreeTimer> second;
    // The slot reads second when it runs, so assigning it on the next line is early enough. Delays
    // of 0.05 and 0.1 both run out in the one-second step, so a cancel has to count even while due
    // timers are being fired.
    tree.create_timer(0.05)->timeout.connect([&] { second->cancel(); });
    second = tree.create_timer(0.1);
    second->timeout.connect([&] { ++calls; });

    // A timer outliving the node it was connected with.
    Node& owner = tree.root().emplace_child<Node>("owner");
    // The connection is bound to the owner's lifetime. The zero step sweeps the owner, and the
    // timer later runs out with nobody left to call.
    tree.create_timer(0.5)->timeout.connect(owner.lifetime(), [&] { ++calls; });
    owner.queue_free();
    tree.step(0.0);

    tree.step(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(second->has_fired());
    // Fired and cancelled timers alike have left the tree.
    EXPECT_EQ(tree.timer_count(), 0U);
}

TEST_F(SceneTreeTest, AStepInsideAStepIsRefused) {
    Probe& node = probe(tree.root(), "node");
    // If the inner call were carried out, it would process this node again and recurse without
    // end. The frame count below shows that the refused step is not counted either.
    node.on_process = [&](Probe&) { tree.step(0.016); };
    tree.step(0.016);
    EXPECT_EQ(log, (Log{"node"}));
    EXPECT_EQ(tree.frame(), 1U);
}

TEST(SceneTreeLifetime, DestroyingTheTreeRunsEveryExitHook) {
    Log log;
    {
        // The inner scope ends the tree while the log is still there to be checked.
        SceneTree tree;
        Probe& a = tree.root().emplace_child<Probe>("a", log);
        a.emplace_child<Probe>("a1", log);
        tree.root().emplace_child<Probe>("b", log);
        // Hooks that reach for the tree while it closes are harmless.
        a.on_exit = [&tree](Probe&) {
            // Calls and timers requested during closing must not run any more: the log holds
            // nothing but the exits.
            tree.call_deferred([] {});
            (void)tree.create_timer(1.0);
        };
    }
    // Closing uses the same order as removal, children before parents and the last sibling first.
    EXPECT_EQ(log, (Log{"exit b", "exit a1", "exit a"}));
}

TEST_F(SceneTreeTest, DrawOrderFollowsLayerDepthThenDrawingOrderThenTreeOrder) {
    probe(tree.root(), "base1");
    auto& top = tree.root().emplace_child<CanvasLayer>("top", 10);
    probe(top, "top1");
    auto& under = tree.root().emplace_child<CanvasLayer>("under", -1);
    probe(under, "under1");
    auto& panel = tree.root().emplace_child<CanvasLayer>("panel", 10);  // ties: tree order
    Probe& popup = probe(panel, "popup");
    probe(panel, "later");
    // Moves popup behind later within panel's list only; the order of the layers is not affected.
    popup.set_draw_order(5);  // drawn over its later sibling, with its subtree
    probe(popup, "popup_child");
    // A layer nested in ordinary content is drawn at its own depth, 3, and so after everything in
    // the root's content rather than right behind base2.
    auto& nested = probe(tree.root(), "base2").emplace_child<CanvasLayer>("nested", 3);
    probe(nested, "nested1");
    auto& hidden = tree.root().emplace_child<CanvasLayer>("hidden", 50);
    probe(hidden, "hidden1");
    hidden.set_visible(false);
    // Marked but not yet swept, so the draw order itself has to leave it out.
    probe(tree.root(), "freed").queue_free();

    std::vector<std::string> names;
    for (Node* n : tree.draw_order())
        names.push_back(n->name());
    // The layers sort as -1 for under, then the root's own content, 3 for nested, and 10 for top
    // and panel. The hidden layer is missing together with its child.
    EXPECT_EQ(names, (std::vector<std::string>{"under", "under1", "root", "base1", "base2",
                                               "nested", "nested1", "top", "top1", "panel", "later",
                                               "popup", "popup_child"}));
    std::vector<std::string> reversed;
    for (Node* n : tree.input_order())
        reversed.push_back(n->name());
    // Input goes the opposite way, so the node drawn last, on top of the others, is asked first.
    EXPECT_EQ(reversed, std::vector<std::string>(names.rbegin(), names.rend()));

    // Gives the nearest enclosing layer; a layer answers with itself, and a node outside any layer
    // gets null.
    EXPECT_EQ(popup.find_child("popup_child")->canvas_layer(), &panel);
    EXPECT_EQ(panel.canvas_layer(), &panel);
    EXPECT_EQ(tree.root().find_child("base1")->canvas_layer(), nullptr);
}

}  // namespace
}  // namespace vortana
