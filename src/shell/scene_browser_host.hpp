// What the main scene lends the page requests of web builds: its tree's timers, its clock and a
// number of its own. Timers still pending when the host goes never call back.
#pragma once

#include <cstdint>
#include <functional>

#include "core/clock.hpp"
#include "core/signal.hpp"
#include "services/browser_session.hpp"

namespace vortana {

class Node;

class SceneBrowserHost final : public BrowserHost {
  public:
    // The node must outlive the host; its tree runs the timers.
    SceneBrowserHost(Node& node, const Clock& clock);

    std::uint64_t instance_id() const override { return id_; }
    std::int64_t ticks_usec() const override { return clock_->ticks_usec(); }
    // Outside a tree there are no timers: `then` is dropped.
    void after(double seconds, std::function<void()> then) override;

  private:
    Node* node_;
    const Clock* clock_;
    std::uint64_t id_;
    Lifetime lifetime_;
};

}  // namespace vortana
