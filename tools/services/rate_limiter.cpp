/*
 * Decides each attempt from the booking times its key still holds inside the window, with one
 * mutex guarding the table.
 */
#include "rate_limiter.hpp"

namespace vortana::services_host {

bool RateLimiter::try_acquire(std::string_view key) {
    const double now = clock_.unix_time();
    std::lock_guard lock(mutex_);
    if (attempts_.size() >= SWEEP_AT_KEYS) {
        sweep(now);
    }
    auto& times = attempts_[std::string(key)];
    // With a 60 s window, a booking made at 100 still counts at 159 and is dropped at 160.
    while (!times.empty() && now - times.front() >= limit_.window_seconds) {
        times.pop_front();
    }
    if (times.size() >= limit_.attempts) {
        return false;
    }
    times.push_back(now);
    return true;
}

void RateLimiter::forgive(std::string_view key) {
    std::lock_guard lock(mutex_);
    attempts_.erase(std::string(key));
}

// Runs under the caller's lock; the mutex is not recursive, so locking again here would deadlock.
void RateLimiter::sweep(double now) {
    for (auto it = attempts_.begin(); it != attempts_.end();) {
        if (it->second.empty() || now - it->second.back() >= limit_.window_seconds) {
            it = attempts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vortana::services_host
