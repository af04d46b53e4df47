// The page of a web build as the online client's visibility hook reaches it: start installs
// the page's start and stop functions and runs the tick, which calls back with the page's
// hidden flag once at once, at every change of visibility and every 250 ms while hidden; a
// second start stops the first. Web builds bring the real page; elsewhere there is none.
#pragma once

#include <functional>

namespace vortana {

class PageHost {
  public:
    static constexpr int HIDDEN_POLL_MS = 250;

    virtual ~PageHost() = default;
    virtual void start(std::function<void(bool hidden)> tick) = 0;
    // Removes the visibility listener and the timer; a stopped hook never calls back.
    virtual void stop() = 0;
};

}  // namespace vortana
