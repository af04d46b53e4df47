/*
 * Numbers each host from a process-wide counter and hands delayed callbacks to the timers of its
 * node's tree.
 */
#include "shell/scene_browser_host.hpp"

#include <atomic>
#include <utility>

#include "engine/node.hpp"
#include "engine/scene_tree.hpp"

namespace vortana {

namespace {

std::uint64_t next_host_id() {
    static std::atomic<std::uint64_t> last{0};
    // The increment comes before the read, so ids start at 1.
    return ++last;
}

}  // namespace

SceneBrowserHost::SceneBrowserHost(Node& node, const Clock& clock)
    : node_(&node), clock_(&clock), id_(next_host_id()) {}

void SceneBrowserHost::after(double seconds, std::function<void()> then) {
    SceneTree* tree = node_->tree();
    if (!tree) return;
    tree->create_timer(seconds)->timeout.connect(lifetime_, std::move(then));
}

}  // namespace vortana
