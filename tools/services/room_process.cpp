/*
 * Forks and execs a room binary, watches its log for the ready line, and ends it by signal. The
 * exit status travels one way: poll_room_exit takes it from waitpid, exit_of turns it into a
 * RoomExit, and whoever polled receives it. wait_room_ready and stop_room_process both poll
 * through that method every POLL_STEP, so the call that reaps the child is the one that learns how
 * it ended. end_stray_room deals with a process that is not a child, so it goes by /proc instead
 * of waitpid.
 */
#include "room_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "core/files.hpp"

extern char** environ;

namespace vortana::services_host {

namespace {

constexpr auto POLL_STEP = std::chrono::milliseconds(10);

// Fills one field at most: an exit with code 3 gives {3, 0}, a death by SIGTERM gives {0, 15}.
RoomExit exit_of(int status) {
    RoomExit e;
    if (WIFEXITED(status)) {
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    return e;
}

bool log_has_ready_line(const std::string& path) {
    const auto text = read_file(path);
    if (!text) {
        return false;
    }
    // Only a whole line counts, so a line still being written is not taken for ready.
    std::size_t at = 0;
    // The marker must open the text or follow a newline, so a log line that merely quotes it
    // further along is passed over and the search goes on.
    while ((at = text->find(ROOM_READY_LINE, at)) != std::string::npos) {
        if ((at == 0 || (*text)[at - 1] == '\n') && text->find('\n', at) != std::string::npos) {
            return true;
        }
        at += ROOM_READY_LINE.size();
    }
    return false;
}

}  // namespace

pid_t start_room_process(const RoomLaunch& launch, std::string* error) {
    // O_TRUNC empties the log, so a ready line left by an earlier run cannot satisfy
    // wait_room_ready.
    const int log_fd =
        ::open(launch.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log_fd < 0) {
        if (error) {
            *error = std::string("cannot open the room log: ") + std::strerror(errno);
        }
        return -1;
    }
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> env_text;
    for (char** e = environ; e && *e; ++e) {
        env_text.emplace_back(*e);
    }
    for (const std::string& extra : launch.environment) {
        // The name keeps its '=', so "A=1" replaces "A=0" but leaves "AB=2" alone.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env_text, [&](const std::string& e) { return e.starts_with(name); });
        env_text.push_back(extra);
    }
    // These pointers reach into the strings of env_text, which must not change from here until
    // execve.
    std::vector<char*> envp;
    for (std::string& e : env_text) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string binary = launch.binary;
    std::string flag = "--config";
    std::string config = launch.config_path;
    char* argv[] = {binary.data(), flag.data(), config.data(), nullptr};
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The room ends with the service rather than holding its port as an orphan.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal will not come any more; a
        // changed parent pid reveals that case.
        if (::getppid() != parent) {
            ::_exit(126);
        }
        ::setpgid(0, 0);
        // The signal mask survives execve. A SIGTERM blocked in the calling thread would otherwise
        // stay blocked in the room, and stopping it would have to wait for SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(null_fd >= 0 ? null_fd : log_fd, STDIN_FILENO);
        ::dup2(log_fd, STDOUT_FILENO);
        ::dup2(log_fd, STDERR_FILENO);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    // Kept now because the close calls below may overwrite errno.
    const int fork_errno = errno;
    ::close(log_fd);
    if (null_fd >= 0) {
        ::close(null_fd);
    }
    if (pid < 0) {
        if (error) {
            *error = std::string("cannot start the room: ") + std::strerror(fork_errno);
        }
        return -1;
    }
    return pid;
}

ReadyWait wait_room_ready(pid_t pid, const std::string& log_path, std::chrono::milliseconds timeout,
                          RoomExit* exit) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (log_has_ready_line(log_path)) {
            return ReadyWait::ready;
        }
        if (const auto ended = poll_room_exit(pid)) {
            if (exit) {
                *exit = *ended;
            }
            // A line written just before the exit still counts as the exit.
            return ReadyWait::exited;
        }
        // Checked last, so even a zero timeout gets one look at the log and the process. On a
        // timeout the process is left running.
        if (std::chrono::steady_clock::now() >= until) {
            return ReadyWait::timed_out;
        }
        std::this_thread::sleep_for(POLL_STEP);
    }
}

// waitpid returns 0 while the child runs, which gives nullopt. An exit is reported once; a later
// call gets ECHILD and so {0, SIGKILL}, which counts as crashed.
std::optional<RoomExit> poll_room_exit(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
        return exit_of(status);
    }
    if (r < 0 && errno == ECHILD) {
        // Not (or no longer) our child: count it as gone.
        return RoomExit{0, SIGKILL};
    }
    return std::nullopt;
}

void stop_room_process(pid_t pid, std::chrono::milliseconds grace) {
    // kill reads 0 and negative pids as process groups, or as every process for -1.
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < until) {
        if (poll_room_exit(pid)) {
            return;
        }
        std::this_thread::sleep_for(POLL_STEP);
    }
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait may block; it also clears the zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void end_stray_room(pid_t pid, const std::string& config_path, std::chrono::milliseconds grace) {
    if (pid <= 1) {
        return;
    }
    // Read afresh on each call, because the pid can pass to another process during the wait. A
    // process that is gone counts as no match.
    const auto matches = [&] {
        const auto line = read_file("/proc/" + std::to_string(pid) + "/cmdline");
        return line && line->find(config_path) != std::string::npos;
    };
    if (!matches()) {
        return;
    }
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < until && matches()) {
        std::this_thread::sleep_for(POLL_STEP);
    }
    if (matches()) {
        ::kill(pid, SIGKILL);
    }
}

bool port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Lets the bind succeed while old connections linger in TIME_WAIT; a listening socket still
    // makes it fail.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind is the whole test. The socket is closed again, so the port is not reserved for the
    // caller.
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

}  // namespace vortana::services_host
