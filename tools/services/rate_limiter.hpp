// Counts attempts per key (an account or an address) in a sliding window. An attempt is
// booked before the work it guards, so attempts made at the same time cannot all slip under
// the limit; a success may forgive the key's earlier attempts.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/clock.hpp"

namespace vortana::services_host {

struct RateLimit {
    std::size_t attempts;
    double window_seconds;
};

class RateLimiter {
  public:
    RateLimiter(RateLimit limit, const Clock& clock) : limit_(limit), clock_(clock) {}

    // Books one attempt and returns true, or returns false (booking nothing) when the key
    // already holds the limit within the window.
    bool try_acquire(std::string_view key);
    // Forgets the key's attempts.
    void forgive(std::string_view key);

    // Keys are dropped once their window has passed; past this many keys the oldest are
    // swept on the next booking so the table cannot grow without bound.
    static constexpr std::size_t SWEEP_AT_KEYS = 4096;

  private:
    void sweep(double now);

    RateLimit limit_;
    const Clock& clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<double>> attempts_;
};

}  // namespace vortana::services_host
