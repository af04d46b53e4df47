// The room process's frame times, summed up for a periodic log line an operator reads: how
// long the frames that stepped the match took (the tick) in wall and CPU time, and how long
// every frame took. Wall time above CPU time is time the process waited for a core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vortana {

class room_frame_stats {
  public:
    // The environment setting that turns the line on: seconds of room time between lines.
    static constexpr const char* SETTING = "VORTANA_ROOM_FRAME_LOG";

    struct Summary {
        std::size_t count = 0;
        double p50 = 0.0;
        double p99 = 0.0;
        double max = 0.0;
    };

    // interval <= 0 keeps the stats off: add() then records nothing and line() stays empty.
    explicit room_frame_stats(double interval_seconds) : interval_(interval_seconds) {}

    // The interval read from the setting's text; 0 (off) when absent or not a positive number.
    static double interval_of(const char* setting);

    // Nearest-rank percentiles in milliseconds; all zero for no samples.
    static Summary summarize(std::vector<double> samples_ms);

    // One frame's work of ms milliseconds (cpu_ms of them on a core) over dt seconds of room
    // time, in which the match took `steps` steps (a tick when more than none; more than one
    // when the room fell behind). Returns the line to log when the interval is complete, else
    // an empty text; the samples start over after a line.
    std::string add(double ms, double cpu_ms, std::int64_t steps, double dt);

  private:
    double interval_;
    double clock_ = 0.0;
    std::int64_t steps_ = 0;
    std::vector<double> ticks_;
    std::vector<double> tick_cpu_;
    std::vector<double> frames_;
};

}  // namespace vortana
