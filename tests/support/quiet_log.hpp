// Keeps the log out of a test's output while it lives, and counts the lines it kept out.
#pragma once

#include <string_view>

#include "core/log.hpp"

namespace vortana::test {

class QuietLog {
  public:
    QuietLog() : previous_(set_log_sink([this](LogLevel, std::string_view) { ++lines; })) {}
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
    ~QuietLog() { set_log_sink(previous_); }
    int lines = 0;

  private:
    LogSink previous_;
};

}  // namespace vortana::test
