/*
 * Keeps the settings in one map for the whole process, built on first use and reached by each
 * function through settings(). Writes go through set(), which turns a null into a removal, and a
 * scoped override saves the old value first and writes it back the same way.
 */
#include "core/project_settings.hpp"

#include <map>
#include <utility>

namespace vortana {
namespace {

using Settings = std::map<std::string, Value, std::less<>>;

// Never destroyed, so objects torn down at exit may still read it.
Settings& settings() {
    static Settings* s = new Settings;
    return *s;
}

}  // namespace

namespace project_settings {

Value get(std::string_view key) {
    const Settings& s = settings();
    const auto it = s.find(key);
    return it == s.end() ? Value() : it->second;
}

bool get_bool(std::string_view key, bool def) {
    return get(key).as_bool(def);
}

// Keeps null out of the map, so a key that is found there holds a real value.
void set(std::string_view key, Value value) {
    if (value.is_null()) {
        clear(key);
        return;
    }
    Settings& s = settings();
    if (const auto it = s.find(key); it != s.end()) {
        it->second = std::move(value);
    } else {
        s.emplace(std::string(key), std::move(value));
    }
}

void clear(std::string_view key) {
    Settings& s = settings();
    if (const auto it = s.find(key); it != s.end()) s.erase(it);
}

}  // namespace project_settings

ScopedProjectSetting::ScopedProjectSetting(std::string_view key, Value value)
    : key_(key), old_(project_settings::get(key)) {
    project_settings::set(key_, std::move(value));
}

ScopedProjectSetting::~ScopedProjectSetting() {
    project_settings::set(key_, std::move(old_));
}

}  // namespace vortana
