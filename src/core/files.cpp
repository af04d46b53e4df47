/*
 * Finds the installation and user data folders and wraps reading, copying, renaming, removing and
 * atomically replacing files. The functions that change files take an optional error string for
 * the failure text and call the registered listener once a change has been made. An atomic write
 * goes through a temporary file beside the target, whose name remove_stale_temp shares, so that a
 * leftover can be found again. The folder override sits behind a mutex and the listener in an
 * atomic pointer.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vortana {
namespace {

// Function-local, so the mutex exists on first use even when another file's static initialiser
// asks for the folder.
std::mutex& override_mutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& install_override() {
    static std::optional<std::string> dir;
    return dir;
}

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string errno_text(std::string_view what, const std::string& path, int code) {
    std::string s(what);
    s += " ";
    s += path;
    s += ": ";
    s += std::strerror(code);
    return s;
}

// write() may write less than asked; loop until all is written or it fails.
bool write_all(int fd, std::string_view data, int& code) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        // After 4 of 10 bytes, p stands at the fifth byte and left is 6.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string install_dir() {
    {
        // The override is copied out while the lock is held, and the lock is released before the
        // file system is asked.
        std::lock_guard lock(override_mutex());
        if (install_override()) return *install_override();
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Where the link to the executable cannot be read, the working directory stands in.
    if (ec) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

void set_install_dir_override(std::optional<std::string> dir) {
    std::lock_guard lock(override_mutex());
    install_override() = std::move(dir);
}

std::string user_data_dir() {
    static constexpr std::string_view LEAF = ".local/share/vortana";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is passed over, and the home folder is tried next.
    if (xdg && xdg[0] == '/') return join_path(xdg, "vortana");
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') return join_path(h, LEAF);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return join_path(pw->pw_dir, LEAF);
    }
    return join_path(".", LEAF);
}

std::string join_path(std::string_view a, std::string_view b) {
    // An empty piece adds no separator. Otherwise "a" with "b", "a/" with "b" and "a/" with "/b"
    // all give "a/b".
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    const bool a_sep = out.back() == '/';
    const bool b_sep = b.front() == '/';
    if (a_sep && b_sep) {
        out.append(b.substr(1));
    } else if (a_sep || b_sep) {
        out.append(b);
    } else {
        out.push_back('/');
        out.append(b);
    }
    return out;
}

std::optional<std::string> read_file(const std::string& path) {
    // A folder opens as a stream that reads as empty; it is not a file.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool dir_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

namespace {

std::atomic<FilesChangedListener>& changed_listener() {
    static std::atomic<FilesChangedListener> listener{nullptr};
    return listener;
}

void files_changed() {
    // Loaded once into a local: a listener removed by another thread after the test cannot turn
    // the call into a null call.
    if (const FilesChangedListener listener = changed_listener().load()) listener();
}

}  // namespace

void set_files_changed_listener(FilesChangedListener listener) {
    changed_listener().store(listener);
}

bool make_dirs(const std::string& path, std::string* error) {
    std::error_code ec;
    // False without an error when the folder already exists, so this value decides only whether
    // the listener is told, not whether the call succeeded.
    const bool made = fs::create_directories(path, ec);
    if (fs::is_directory(path)) {
        if (made) files_changed();
        return true;
    }
    set_error(error, "cannot create folder " + path + ": " + ec.message());
    return false;
}

bool write_file_atomic(const std::string& path, std::string_view data, std::string* error,
                       WriteStage* stage, FileAccess access) {
    // The stage is set before its step runs, so after a failure it names the step that failed. A
    // failed fsync or close still counts as write.
    const auto mark = [stage](WriteStage s) {
        if (stage) *stage = s;
    };
    mark(WriteStage::open);
    // The same folder means the same file system, as a rename needs to replace the target in one
    // step.
    const std::string tmp = atomic_temp_path(path);
    int fd = -1;
    if (access == FileAccess::owner_only) {
        ::unlink(tmp.c_str());
        // O_EXCL makes the open fail unless it creates the file itself, so the 0600 mode applies
        // from the first byte.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } else {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        set_error(error, errno_text("cannot open", tmp, errno));
        return false;
    }
    int code = 0;
    mark(WriteStage::write);
    bool ok = write_all(fd, data, code);
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on an empty or partial file.
    if (ok && ::fsync(fd) != 0) {
        code = errno;
        ok = false;
    }
    // Closed on failure too, so the descriptor does not leak; its error is kept only when no
    // earlier step failed.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (ok) mark(WriteStage::rename);
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        set_error(error, errno_text("cannot write", path, code));
        return false;
    }
    mark(WriteStage::done);
    // Make the rename itself durable where the folder can be opened.
    const fs::path parent = fs::path(path).parent_path();
    // By now the new file is in place, so a folder that cannot be opened does not make the write
    // fail.
    const int dir_fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    files_changed();
    return true;
}

std::string atomic_temp_path(const std::string& path) {
    return path + ".tmp";
}

bool remove_stale_temp(const std::string& path, std::string* error) {
    // Only a file: whatever else stands there was not written by us.
    const std::string tmp = atomic_temp_path(path);
    // A folder under the temporary name fails file_exists, so it is left alone and the answer is
    // true.
    return !file_exists(tmp) || remove_file(tmp, error);
}

bool copy_file(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        set_error(error, "cannot copy " + from + " to " + to + ": " + ec.message());
        return false;
    }
    files_changed();
    return true;
}

bool rename_file(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        set_error(error, "cannot rename " + from + " to " + to + ": " + ec.message());
        return false;
    }
    files_changed();
    return true;
}

bool remove_file(const std::string& path, std::string* error) {
    std::error_code ec;
    // A missing file gives false with no error: the function still returns true, but the listener
    // is not called.
    const bool removed = fs::remove(path, ec);
    if (ec) {
        set_error(error, "cannot remove " + path + ": " + ec.message());
        return false;
    }
    if (removed) files_changed();
    return true;
}

}  // namespace vortana
