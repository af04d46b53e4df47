/*
 * Checks where account_profiles puts its folders and how prepare() turns one older save into a
 * save for a single account. The fixture sends the install folder and the user data folder into a
 * temporary folder and fixes the clock, so paths and backup names can be compared exactly. The
 * migration table starts each row from an empty save folder, writes the files that row asks for,
 * runs prepare(), then checks the returned Dict against what is on disk. The last test blocks the
 * accounts' folder to see that a failure leaves the older save as it was.
 */
#include "services/account_profiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

constexpr const char* LEGACY = R"({"iron": 120, "account_id": 7, "year": 3})";

class AccountProfilesTest : public test::TempFolderTest {
  protected:
    // The base goes first, since root_ and at() come from it and both redirections are built on
    // them.
    void SetUp() override {
        TempFolderTest::SetUp();
        set_install_dir_override(root_.string());
        ::setenv("XDG_DATA_HOME", at("user").c_str(), 1);
    }
    // The environment variable belongs to the whole process, so leaving it set would reach tests
    // that run later.
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        set_install_dir_override(std::nullopt);
        TempFolderTest::TearDown();
    }
    // The half second shows up in backup names: 1'700'000'000.5 becomes "1700000000-5".
    ManualClock clock{0, 1'700'000'000.5};
    test::QuietLog quiet;
};

TEST_F(AccountProfilesTest, FoldersFollowTheBuildAndPathsComeFromTheIdAlone) {
    const account_profiles desktop(false, &clock);
    EXPECT_EQ(desktop.root_path, at("Kayitlar/Hesaplar"));
    EXPECT_EQ(desktop.legacy_path, at("Kayitlar/komutan-v05.json"));
    EXPECT_EQ(desktop.backup_root, at("Kayitlar/Yedekler"));
    EXPECT_EQ(desktop.path_for(42), at("Kayitlar/Hesaplar/42/koloni.json"));
    // Ids of zero or below have no save path, and the empty string says so.
    EXPECT_EQ(desktop.path_for(0), "");
    EXPECT_EQ(desktop.path_for(-3), "");

    const account_profiles exported(true, &clock);
    // With true as the first argument the root moves from the install folder to XDG_DATA_HOME,
    // which SetUp pointed at "user".
    EXPECT_EQ(exported.root_path, at("user/vortana/Hesaplar"));
    EXPECT_EQ(exported.legacy_path, at("user/vortana/komutan-v05.json"));
}

TEST_F(AccountProfilesTest, StampAndLowerCaseAreFixed) {
    EXPECT_EQ(account_profiles::stamp(1'700'000'000.0), "1700000000");
    // A quarter is exact in binary, so the digits after the dash do not depend on rounding.
    EXPECT_EQ(account_profiles::stamp(1'700'000'000.25), "1700000000-25");
    // The Turkish dotted capital and other non-ASCII letters stay as they are.
    EXPECT_EQ(account_profiles::ascii_lower("TORVİ"), "torvİ");
    EXPECT_EQ(account_profiles::ascii_lower("ToRvI"), "torvi");
}

struct MigrationCase {
    const char* name;
    std::int64_t id;
    const char* username;
    const char* legacy;        // null: no older save
    const char* account_save;  // null: none yet
    const char* error;         // null: ok
    bool migrated;
};

TEST_F(AccountProfilesTest, PrepareFollowsTheMigrationTable) {
    const MigrationCase cases[] = {
        {"id 0", 0, "torvi", LEGACY, nullptr, "invalid_account", false},
        {"legacy owner in capitals", 9, "TORVI", LEGACY, nullptr, nullptr, true},
        {"account save exists", 9, "torvi", LEGACY, R"({"account_id": 9})", nullptr, false},
        {"another name", 9, "ada", LEGACY, nullptr, nullptr, false},
        {"legacy array", 9, "Torvi", "[1, 2]", nullptr, "legacy_save", false},
        {"no older save", 9, "torvi", nullptr, nullptr, nullptr, false},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one temporary folder. Without this, the save migrated for id 9 would still be
        // there when "another name" expects none.
        std::filesystem::remove_all(at("Kayitlar"));
        const account_profiles profiles(false, &clock);
        if (c.legacy) {
            make_dirs(at("Kayitlar"));
            ASSERT_TRUE(write_file_atomic(profiles.legacy_path, c.legacy));
        }
        const std::string path = profiles.path_for(c.id);
        if (c.account_save) {
            make_dirs(std::filesystem::path(path).parent_path().string());
            ASSERT_TRUE(write_file_atomic(path, c.account_save));
        }
        const Dict result = profiles.prepare(Dict{{"id", c.id}, {"username", c.username}});
        EXPECT_EQ(get_bool(result, "ok", false), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(get_string_view(result, "error", ""), c.error);
            EXPECT_FALSE(dir_exists(profiles.backup_root)) << "nothing is written on failure";
            // An invalid id is refused before the accounts' folder is made; the legacy array fails
            // later, so its row makes no claim about that folder.
            if (c.id <= 0) {
                EXPECT_FALSE(dir_exists(profiles.root_path));
            }
        } else {
            EXPECT_EQ(get_string_view(result, "path", ""), path);
        }
        // The key's presence is what counts here, not its value.
        EXPECT_EQ(result.has("migrated"), c.migrated);
        if (c.legacy) {
            EXPECT_EQ(read_file(profiles.legacy_path), std::string(c.legacy));
        }
        if (c.account_save) {
            EXPECT_EQ(read_file(path), std::string(c.account_save));
        }
        if (c.migrated) {
            const std::string backup(get_string_view(result, "backup", ""));
            EXPECT_EQ(backup, profiles.backup_root + "/torvi-hesap-oncesi-1700000000-5.json");
            EXPECT_EQ(read_file(backup), std::string(LEGACY));
            const JsonResult save = parse_json(read_file(path).value_or(""));
            ASSERT_TRUE(save.value.is_dict());
            // The migrated save takes the new id, 9 instead of the 7 in LEGACY, while the iron
            // stays at 120.
            EXPECT_EQ(get_int(*save.value.dict_ptr(), "account_id", 0), c.id);
            EXPECT_EQ(get_int(*save.value.dict_ptr(), "iron", 0), 120);
            // A second preparation finds the save and leaves both files alone.
            const std::string first = read_file(path).value_or("");
            EXPECT_FALSE(
                profiles.prepare(Dict{{"id", c.id}, {"username", c.username}}).has("migrated"));
            EXPECT_EQ(read_file(path), first);
        } else if (!c.account_save) {
            EXPECT_FALSE(file_exists(path));
        }
    }
}

TEST_F(AccountProfilesTest, AnUnwritableRootFailsWithoutTouchingTheOlderSave) {
    make_dirs(at("Kayitlar"));
    const account_profiles profiles(false, &clock);
    ASSERT_TRUE(write_file_atomic(profiles.legacy_path, LEGACY));
    // A file where the accounts' folder should be: no folder can be made under it.
    ASSERT_TRUE(write_file_atomic(profiles.root_path, "not a folder"));
    // The name matches the older save's owner, so the blocked folder is the one thing that stops
    // this migration.
    const Dict result = profiles.prepare(Dict{{"id", 5}, {"username", "torvi"}});
    EXPECT_EQ(get_string_view(result, "error", ""), "save_directory");
    EXPECT_EQ(read_file(profiles.legacy_path), std::string(LEGACY));
    EXPECT_FALSE(dir_exists(profiles.backup_root));
}

}  // namespace
}  // namespace vortana
