// Process-wide project settings: a few named switches that the build or the starting program sets
// once (the room server, for instance, turns on server authority). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

namespace project_settings {

// True on the room server: nothing that needs art, sound or a display is loaded there.
inline constexpr std::string_view SERVER_AUTHORITY = "vortana/server_authority";

// A null value when the key is unset.
Value get(std::string_view key);
// The setting read as a bool (numbers as "not zero"); def when unset or of another type.
bool get_bool(std::string_view key, bool def);
// Setting null is the same as clear().
void set(std::string_view key, Value value);
void clear(std::string_view key);

inline bool server_authority() {
    return get_bool(SERVER_AUTHORITY, false);
}

}  // namespace project_settings

// Sets a setting for the lifetime of the object and then puts back what was there before (an
// unset key is unset again). For tests.
class ScopedProjectSetting {
  public:
    ScopedProjectSetting(std::string_view key, Value value);
    ~ScopedProjectSetting();
    ScopedProjectSetting(const ScopedProjectSetting&) = delete;
    ScopedProjectSetting& operator=(const ScopedProjectSetting&) = delete;

  private:
    std::string key_;
    Value old_;
};

}  // namespace vortana
