/*
 * Checks the file helpers on a real file system. At the centre is write_file_atomic, which writes
 * to the path with ".tmp" added and then renames that over the target, so the failure tests check
 * that the old content still stands. The rest covers folders, copies, the change listener and the
 * lookup of the data and install folders. The size limit, the listener and the install override
 * are process-wide, so a test that sets one takes it back before it ends.
 */
#include "core/files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace vortana {
namespace {

using FilesTest = test::TempFolderTest;

TEST_F(FilesTest, AtomicWriteReplacesAndLeavesNoTemporary) {
    const std::string path = at("save.json");
    ASSERT_TRUE(write_file_atomic(path, "first"));
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "sec".
    ASSERT_TRUE(write_file_atomic(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(read_file(path), std::string("sec\0ond", 7));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// A write that stops half-way (here: the file size limit) must not touch the old file.
TEST_F(FilesTest, TornWriteLeavesOldFileByteIdentical) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the web build's file system has no file size limit to tear a write with";
#endif
    const std::string path = at("save.json");
    const std::string old_bytes = "{\"schema\": 11, \"iron\": 40}";
    ASSERT_TRUE(write_file_atomic(path, old_bytes));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write call fails with an error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again. The 100,000 bytes below
    // run into it part-way.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    const bool ok = write_file_atomic(path, std::string(100'000, 'x'), &error);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit is lifted, so that the default action is not active while the limit
    // is. Both are back before the checks, which read and report without the limit.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(FilesTest, FailedOpenOrRenameKeepsOldFile) {
    const std::string path = at("a.json");
    ASSERT_TRUE(write_file_atomic(path, "keep"));
    fs::create_directory(path + ".tmp");  // the temporary cannot be opened
    EXPECT_FALSE(write_file_atomic(path, "new"));
    EXPECT_EQ(read_file(path), "keep");

    // Starts as done, so the open seen below must have been stored by the call.
    WriteStage stage = WriteStage::done;
    EXPECT_FALSE(write_file_atomic(path, "new", nullptr, &stage));
    EXPECT_EQ(stage, WriteStage::open);
    fs::remove(path + ".tmp");

    const std::string dir_target = at("folder");
    fs::create_directories(dir_target + "/inside");  // rename over a non-empty folder fails
    // The temporary was written in full and only the last step failed; the writer then removes it.
    EXPECT_FALSE(write_file_atomic(dir_target, "x", nullptr, &stage));
    EXPECT_EQ(stage, WriteStage::rename);
    EXPECT_TRUE(fs::is_directory(dir_target + "/inside"));
    EXPECT_FALSE(fs::exists(dir_target + ".tmp"));

    // The writer does not create missing parent folders; make_dirs is there for that.
    EXPECT_FALSE(write_file_atomic(at("missing/sub/file.json"), "x"));
}

TEST_F(FilesTest, FolderHelpers) {
    const std::string deep = at("Hesaplar/42/Yedekler");
    EXPECT_TRUE(make_dirs(deep));
    EXPECT_TRUE(make_dirs(deep));  // already there
    EXPECT_TRUE(dir_exists(deep));
    ASSERT_TRUE(write_file_atomic(at("plain"), "x"));
    // A plain file stands where a parent folder would have to be.
    EXPECT_FALSE(make_dirs(at("plain/below")));

    EXPECT_TRUE(copy_file(at("plain"), at("copy")));
    EXPECT_EQ(read_file(at("copy")), "x");
    EXPECT_TRUE(rename_file(at("copy"), at("moved")));
    EXPECT_FALSE(file_exists(at("copy")));
    EXPECT_TRUE(remove_file(at("moved")));
    // Removing what is already gone counts as success, though the listener test below shows that
    // it is not reported as a change.
    EXPECT_TRUE(remove_file(at("moved")));
    EXPECT_FALSE(read_file(at("moved")).has_value());
    EXPECT_FALSE(read_file(deep).has_value());  // a folder is not an empty file
    EXPECT_FALSE(copy_file(at("nothing"), at("x2")));
}

// The listener is a plain function without state of its own, so its count lives out here.
int files_changes = 0;
void count_files_change() {
    ++files_changes;
}

TEST_F(FilesTest, ChangesAreHeardOnlyWhenTheFilesChanged) {
    files_changes = 0;
    set_files_changed_listener(count_files_change);
    // The steps build on each other, so their order matters: f goes into the folder of the first
    // step, g is copied from f, renamed to h, and h is removed. Each call returns true when the
    // step went as planned, which is why the failed write is negated.
    const struct {
        const char* what;
        std::function<bool()> call;
        // Changes expected from this step alone. The first make_dirs creates both d and d/e and
        // still counts as one.
        int heard;
    } steps[] = {
        {"new folder", [this] { return make_dirs(at("d/e")); }, 1},
        {"folder already there", [this] { return make_dirs(at("d/e")); }, 0},
        {"write", [this] { return write_file_atomic(at("d/f"), "x"); }, 1},
        {"failed write", [this] { return !write_file_atomic(at("none/f"), "x"); }, 0},
        {"copy", [this] { return copy_file(at("d/f"), at("d/g")); }, 1},
        {"rename", [this] { return rename_file(at("d/g"), at("d/h")); }, 1},
        {"remove", [this] { return remove_file(at("d/h")); }, 1},
        {"remove of nothing", [this] { return remove_file(at("d/h")); }, 0},
    };
    for (const auto& step : steps) {
        const int before = files_changes;
        EXPECT_TRUE(step.call()) << step.what;
        EXPECT_EQ(files_changes - before, step.heard) << step.what;
    }
    set_files_changed_listener(nullptr);
    ASSERT_TRUE(write_file_atomic(at("d/f"), "y"));
    // One each for the folder, write, copy, rename and remove makes 5; the write after the
    // listener was taken away adds nothing.
    EXPECT_EQ(files_changes, 5);
}

// One slash stands between two parts, however many the parts bring along, and an empty part adds
// none.
TEST(Files, JoinPath) {
    EXPECT_EQ(join_path("a", "b"), "a/b");
    EXPECT_EQ(join_path("a/", "b"), "a/b");
    EXPECT_EQ(join_path("a/", "/b"), "a/b");
    EXPECT_EQ(join_path("", "b"), "b");
    EXPECT_EQ(join_path("a", ""), "a");
}

TEST(Files, UserDataDirFollowsXdgThenHome) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate the text that getenv points to. The old
    // pointers are later only compared with null.
    const std::string keep_xdg = old_xdg ? old_xdg : "";
    const std::string keep_home = old_home ? old_home : "";

    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(user_data_dir(), "/data/x/vortana");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/p", 1);
    // A relative XDG_DATA_HOME is ignored as if unset, so the folder comes from HOME.
    EXPECT_EQ(user_data_dir(), "/home/p/.local/share/vortana");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(user_data_dir(), "/home/p/.local/share/vortana");

    if (old_xdg) ::setenv("XDG_DATA_HOME", keep_xdg.c_str(), 1);
    if (old_home) ::setenv("HOME", keep_home.c_str(), 1);
}

TEST(Files, InstallDirIsTheExecutablesFolderUnlessOverridden) {
    const std::string real = install_dir();
    EXPECT_TRUE(dir_exists(real));
#ifndef __EMSCRIPTEN__
    // The web build's executable is a page script, with no file of its own to find.
    EXPECT_TRUE(fs::exists(fs::path(real) / "core_tests"));
#endif
    set_install_dir_override("/tmp/elsewhere");
    EXPECT_EQ(install_dir(), "/tmp/elsewhere");
    // An empty optional clears the override and brings the executable's own folder back.
    set_install_dir_override(std::nullopt);
    EXPECT_EQ(install_dir(), real);
}

}  // namespace
}  // namespace vortana
