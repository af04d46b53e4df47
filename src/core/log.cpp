/*
 * Routes each message to one process-wide sink, or to the standard streams when that sink is
 * empty. The sink and its mutex are function-local statics, built on first use. Access to the sink
 * goes through that mutex.
 */
#include "core/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace vortana {
namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

LogSink& current_sink() {
    static LogSink sink;
    return sink;
}

void default_sink(LogLevel level, std::string_view text) {
    std::FILE* out = level == LogLevel::info ? stdout : stderr;
    const char* prefix = level == LogLevel::info      ? ""
                         : level == LogLevel::warning ? "WARNING: "
                                                      : "ERROR: ";
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    std::fflush(out);
}

}  // namespace

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex());
    return std::exchange(current_sink(), std::move(sink));
}

void log_message(LogLevel level, std::string_view text) {
    LogSink sink;
    {
        // Copying under the lock lets the sink run unlocked, so it may log or replace the sink
        // itself without deadlock.
        std::lock_guard lock(sink_mutex());
        sink = current_sink();
    }
    if (sink) {
        sink(level, text);
    } else {
        default_sink(level, text);
    }
}

}  // namespace vortana
