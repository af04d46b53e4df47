// Injected time: game logic asks a Clock, so rules measured in seconds or hours run under
// synthetic time in tests and in the room server's fixed steps.
#pragma once

#include <cstdint>

namespace vortana {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual std::int64_t ticks_usec() const = 0;
    std::int64_t ticks_msec() const { return ticks_usec() / 1000; }
    // Seconds since the Unix epoch, wall-clock.
    virtual double unix_time() const = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock {
  public:
    std::int64_t ticks_usec() const override;
    double unix_time() const override;
    // One process-wide instance for code that is handed no clock of its own.
    static SystemClock& instance();
};

// Time that only moves when told to.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::int64_t start_usec = 0, double start_unix = 1'700'000'000.0)
        : usec_(start_usec), unix_(start_unix) {}

    std::int64_t ticks_usec() const override { return usec_; }
    double unix_time() const override { return unix_; }

    // Moves both the monotonic and the wall clock.
    void advance_seconds(double seconds);
    void advance_usec(std::int64_t usec);
    // Wall-clock jumps (a changed system time) leave the monotonic clock alone.
    void set_unix_time(double unix_seconds) { unix_ = unix_seconds; }

  private:
    std::int64_t usec_;
    double unix_;
};

// Measures the frame time between ticks of a Clock.
class FrameTimer {
  public:
    explicit FrameTimer(const Clock& clock) : clock_(&clock), last_(clock.ticks_usec()) {}

    // Seconds since the previous tick (or since construction); never negative.
    double tick();

  private:
    const Clock* clock_;
    std::int64_t last_;
};

}  // namespace vortana
