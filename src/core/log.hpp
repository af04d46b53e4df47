// A few lines of diagnostics on the standard streams, with a sink that tests can replace.
#pragma once

#include <functional>
#include <string_view>

namespace vortana {

enum class LogLevel { info, warning, error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Installs a sink for every later message and returns the one it replaces. An empty sink
// restores the default (info to stdout, warnings and errors to stderr).
LogSink set_log_sink(LogSink sink);

void log_message(LogLevel level, std::string_view text);
inline void log_info(std::string_view text) {
    log_message(LogLevel::info, text);
}
inline void log_warning(std::string_view text) {
    log_message(LogLevel::warning, text);
}
inline void log_error(std::string_view text) {
    log_message(LogLevel::error, text);
}

}  // namespace vortana
