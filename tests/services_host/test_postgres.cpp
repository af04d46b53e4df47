#include "test_postgres.hpp"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vortana::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* PORT = "5432";
constexpr const char* SUPERUSER = "vortana";

// The newest installed server's bin folder, or "".
std::string server_bin() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "postgres", ec)) {
            found.push_back(bin);
        }
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) <
               std::atoi(b.parent_path().filename().c_str());
    });
    return found.empty() ? std::string() : found.back().string();
}

std::string tail_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

struct ServerUser {
    bool switch_user = false;
    std::string uid;
    std::string gid;
};

// Starts `argv` as the server's user with its output in `log`; the child ends with this
// process when `tied`.
pid_t spawn(const ServerUser& user, std::vector<std::string> argv, const std::string& log,
            bool tied) {
    if (user.switch_user) {
        std::vector<std::string> prefix{"setpriv", "--reuid=" + user.uid, "--regid=" + user.gid,
                                        "--clear-groups"};
        if (tied) {
            prefix.push_back("--pdeathsig=TERM");
        }
        prefix.push_back("--");
        argv.insert(argv.begin(), prefix.begin(), prefix.end());
    }
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (tied && !user.switch_user) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        }
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

std::unique_ptr<TestPostgres>& shared_server() {
    static std::unique_ptr<TestPostgres> server;
    return server;
}

}  // namespace

TestPostgres* TestPostgres::shared(std::string* why) {
    static bool tried = false;
    static std::string reason;
    if (!tried) {
        tried = true;
        std::unique_ptr<TestPostgres> server(new TestPostgres());
        if (server->start(&reason)) {
            shared_server() = std::move(server);
        }
    }
    if (why) {
        *why = reason;
    }
    return shared_server().get();
}

void TestPostgres::stop_shared() {
    shared_server().reset();
}

bool TestPostgres::start(std::string* why) {
    const std::string bin = server_bin();
    if (bin.empty()) {
        *why = "no PostgreSQL server in /usr/lib/postgresql/*/bin (scripts/setup installs it)";
        return false;
    }
    ServerUser user;
    if (::geteuid() == 0) {
        // The server refuses to run as root.
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            *why = "running as root and no user 'nobody' to run the PostgreSQL server as";
            return false;
        }
        user = ServerUser{true, std::to_string(nobody->pw_uid), std::to_string(nobody->pw_gid)};
    }
    std::string pattern = (fs::temp_directory_path() / "vortana-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        *why = "cannot make a temporary folder";
        return false;
    }
    dir_ = pattern;
    if (user.switch_user && ::chown(dir_.c_str(), static_cast<uid_t>(std::stoul(user.uid)),
                                    static_cast<gid_t>(std::stoul(user.gid))) != 0) {
        *why = "cannot give the temporary folder to the server's user";
        return false;
    }
    const std::string data = dir_ + "/data";
    const std::string init_log = dir_ + "/initdb.log";
    const pid_t init = spawn(user,
                             {bin + "/initdb", "-D", data, "-U", SUPERUSER, "-A", "trust",
                              "--no-sync", "--no-instructions", "-E", "UTF8", "--locale=C"},
                             init_log, false);
    int status = 0;
    if (init <= 0 || ::waitpid(init, &status, 0) != init || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        *why = "initdb failed: " + tail_of(init_log);
        return false;
    }
    // Only the socket in our folder; no fsync, so the tests stay quick.
    const std::string log = dir_ + "/server.log";
    pid_ = spawn(user,
                 {bin + "/postgres", "-D", data, "-k", dir_, "-p", PORT, "-F", "-c",
                  "listen_addresses=", "-c", "max_connections=40"},
                 log, true);
    const std::string ping = "host=" + dir_ + " port=" + PORT +
                             " dbname=postgres user=" + SUPERUSER + " connect_timeout=2";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PQping(ping.c_str()) != PQPING_OK) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            *why = "the PostgreSQL server ended at start: " + tail_of(log);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *why = "the PostgreSQL server did not answer in 30 s: " + tail_of(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TestPostgres::~TestPostgres() {
    if (pid_ > 0) {
        // Fast shutdown; killed if it takes too long.
        ::kill(pid_, SIGINT);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

std::string TestPostgres::admin_conninfo() const {
    return "postgresql:///postgres?host=" + dir_ + "&port=" + PORT + "&user=" + SUPERUSER;
}

std::string TestPostgres::fresh_store(std::string* error) {
    const std::string schema = "s" + std::to_string(++schemas_);
    PGconn* conn = PQconnectdb(admin_conninfo().c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, ("CREATE SCHEMA " + schema).c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok && error) {
        *error = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok ? admin_conninfo() + "&options=-c%20search_path%3D" + schema : std::string();
}

}  // namespace vortana::test
