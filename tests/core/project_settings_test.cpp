/*
 * Runs the shared settings store through unset reads, replacement, clearing and nested scoped
 * overrides. The store outlives each test, so a key left set would leak into later ones; the tests
 * finish with their key unset.
 */
#include "core/project_settings.hpp"

#include <gtest/gtest.h>

namespace vortana {
namespace {

constexpr std::string_view KEY = "test/project_settings_key";

TEST(ProjectSettings, UnsetReadsNullAndDefaults) {
    project_settings::clear(KEY);
    EXPECT_TRUE(project_settings::get(KEY).is_null());
    EXPECT_TRUE(project_settings::get_bool(KEY, true));
    EXPECT_FALSE(project_settings::get_bool(KEY, false));
}

TEST(ProjectSettings, SetReplaceAndClear) {
    project_settings::set(KEY, 3);
    EXPECT_EQ(project_settings::get(KEY), Value(3));
    EXPECT_TRUE(project_settings::get_bool(KEY, false));  // a number counts as "not zero"
    project_settings::set(KEY, "text");
    EXPECT_EQ(project_settings::get(KEY), Value("text"));
    EXPECT_FALSE(project_settings::get_bool(KEY, false));  // other types give the default
    project_settings::set(KEY, nullptr);                   // null clears
    EXPECT_TRUE(project_settings::get(KEY).is_null());
    project_settings::set(KEY, true);
    project_settings::clear(KEY);
    EXPECT_TRUE(project_settings::get(KEY).is_null());
}

TEST(ProjectSettings, ScopedSettingRestoresOldValueOrUnset) {
    // The checks below expect the flag to start unset. If it were already on, the overrides would
    // prove nothing, so this assert is fatal.
    ASSERT_FALSE(project_settings::server_authority());
    {
        ScopedProjectSetting on(project_settings::SERVER_AUTHORITY, true);
        EXPECT_TRUE(project_settings::server_authority());
        {
            ScopedProjectSetting off(project_settings::SERVER_AUTHORITY, false);
            EXPECT_FALSE(project_settings::server_authority());
        }
        EXPECT_TRUE(project_settings::server_authority());
    }
    // Null rather than false: the outer scope found no value, so it has to remove the key instead
    // of writing a default back.
    EXPECT_TRUE(project_settings::get(project_settings::SERVER_AUTHORITY).is_null());
}

}  // namespace
}  // namespace vortana
