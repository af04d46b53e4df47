// vortana-services: the local stand-in of the game's web services.
//
//   vortana-services [--data DIR] [--port N] [--updates DIR] [--hash-cost strong|interactive|test]
//                    [--threads N] [--behind-proxy] [--register-per-hour N] [--quiet]
//                    [--room-bin PATH] [--room-ports LOW-HIGH] [--public-host HOST[:PORT]]
//                    [--store postgresql://…]   (or VORTANA_STORE; default DIR/services.sqlite3)
//   vortana-services [--data DIR] [--hash-cost ...] add-account NAME   (password on stdin)
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "agones_launcher.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "http_server.hpp"
#include "password_hash.hpp"
#include "room_service.hpp"
#include "service_app.hpp"
#include "service_store.hpp"

using namespace vortana;
using namespace vortana::services_host;

namespace {

constexpr unsigned short DEFAULT_PORT = 8091;

struct Options {
    std::string data_dir;
    std::string updates_dir;
    std::string room_bin;
    std::string room_ports;
    std::string public_host = "localhost:8443";
    // A PostgreSQL connection string, or empty for the SQLite file in the data folder.
    std::string store;
    unsigned short port = DEFAULT_PORT;
    HashCost cost = STRONG_COST;
    int threads = 4;
    int register_per_hour = 10;
    bool behind_proxy = false;
    bool quiet = false;
    // Arguments that do not begin with "--", in order; empty means run the server.
    std::vector<std::string> command;
};

// Returns 2 so that a caller can pass it straight on as the exit status; failures other than bad
// arguments or settings give 1.
int usage(std::string_view why) {
    std::cerr << "vortana-services: " << why << "\n"
              << "usage: vortana-services [--data DIR] [--port N] [--updates DIR]\n"
              << "         [--hash-cost strong|interactive|test] [--threads N] [--behind-proxy]\n"
              << "         [--register-per-hour N] [--quiet] [--room-bin PATH]\n"
              << "         [--room-ports LOW-HIGH] [--public-host HOST[:PORT]]\n"
              << "         [--store postgresql://USER@HOST/DB]\n"
              << "       vortana-services [--data DIR] add-account NAME  (password on stdin)\n";
    return 2;
}

// The whole text must be a number from low to high: "80x", "+80" and an empty text fail. On
// failure out keeps its old value.
bool parse_number(std::string_view text, int low, int high, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

// Nullopt-like: returns an error text, empty when the arguments were read.
std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Steps i past the value it takes, so the loop does not read that value as an option. Null
        // when the option is the last argument.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--data" || a == "--updates" || a == "--port" || a == "--hash-cost" ||
            a == "--threads" || a == "--register-per-hour" || a == "--room-bin" ||
            a == "--room-ports" || a == "--public-host" || a == "--store") {
            const char* v = value();
            if (!v) {
                return std::string(a) + " needs a value";
            }
            int n = 0;
            // Every other option in the condition above needs its own branch here; --hash-cost has
            // none and is what remains at the end, where v is compared with the cost names.
            if (a == "--data") {
                o.data_dir = v;
            } else if (a == "--room-bin") {
                o.room_bin = v;
            } else if (a == "--store") {
                o.store = v;
            } else if (a == "--room-ports") {
                o.room_ports = v;
            } else if (a == "--public-host") {
                o.public_host = v;
            } else if (a == "--updates") {
                o.updates_dir = v;
            } else if (a == "--port") {
                if (!parse_number(v, 0, 65535, n)) {
                    return "bad port";
                }
                o.port = static_cast<unsigned short>(n);
            } else if (a == "--register-per-hour") {
                if (!parse_number(v, 1, 1000000, n)) {
                    return "bad registration limit";
                }
                o.register_per_hour = n;
            } else if (a == "--threads") {
                if (!parse_number(v, 1, 64, n)) {
                    return "bad thread count";
                }
                o.threads = n;
            } else if (std::string_view(v) == "strong") {
                o.cost = STRONG_COST;
            } else if (std::string_view(v) == "interactive") {
                o.cost = INTERACTIVE_COST;
            } else if (std::string_view(v) == "test") {
                o.cost = TEST_COST;
            } else {
                return "unknown hash cost";
            }
        } else if (a == "--behind-proxy") {
            o.behind_proxy = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a.starts_with("--")) {
            // Known options were matched above, so a word that still begins with "--" is a
            // mistake. "-x" with one dash counts as a command word.
            return "unknown option " + std::string(a);
        } else {
            o.command.emplace_back(a);
        }
    }
    return {};
}

std::string env_or(const char* name, std::string_view fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? std::string(v) : std::string(fallback);
}

// The SQLite file in the data folder unless a PostgreSQL server is named.
std::unique_ptr<ServiceStore> open_service_store(const Options& o) {
    std::string error;
    // The data folder is needed with a PostgreSQL store too, since the rooms folder lies in it.
    if (!make_dirs(o.data_dir, &error)) {
        std::cerr << "vortana-services: cannot make " << o.data_dir << ": " << error << "\n";
        return nullptr;
    }
    ::chmod(o.data_dir.c_str(), 0700);
    // --store wins over VORTANA_STORE; with neither, the text is empty and SQLite is used.
    const std::string setting = o.store.empty() ? env_or("VORTANA_STORE", "") : o.store;
    if (is_postgresql_setting(setting)) {
        auto store = open_store(setting, &error);
        if (!store) {
            std::cerr << "vortana-services: cannot open the store: " << error << "\n";
        } else {
            // The label is printed and not the setting, which can hold a password.
            std::cerr << "vortana-services: store " << store_label(setting) << "\n";
        }
        return store;
    }
    // Any other text is refused, so a mistyped address does not quietly open the SQLite file
    // instead.
    if (!setting.empty()) {
        std::cerr << "vortana-services: the store must be a postgresql:// address\n";
        return nullptr;
    }
    const std::string path = join_path(o.data_dir, "services.sqlite3");
    auto store = open_store(path, &error);
    if (!store) {
        std::cerr << "vortana-services: cannot open the database: " << error << "\n";
        return nullptr;
    }
    // The umask covers only files made in this run, so files from an earlier run are narrowed
    // here. chmod() fails for a file that is not there, and that is ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod((path + suffix).c_str(), 0600);
    }
    return store;
}

// The password is the first line of standard input, without its line end.
int add_account(const Options& o, std::string_view name) {
    auto store = open_service_store(o);
    if (!store) {
        return 1;
    }
    // Typed at a terminal, the password is not echoed.
    termios saved{};
    // Both calls must succeed: saved is what the terminal is set back to after the password is
    // read. With piped input no prompt is shown.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::cerr << "Şifre (password): " << std::flush;
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    // getline() drops the '\n' only, so a line ended by "\r\n" would leave '\r' in the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    ServiceConfig config;
    config.hash_cost = o.cost;
    ServiceApp app(static_cast<AccountStore&>(*store), config, SystemClock::instance());
    const Registration r = app.register_account(name, password);
    std::fill(password.begin(), password.end(), '\0');
    if (!r.error.empty()) {
        std::cerr << "vortana-services: account not made: " << r.error << "\n";
        return 1;
    }
    std::cout << "account " << r.id << " made: " << r.username << "\n";
    return 0;
}

// vortana-room beside this program, as the build places both.
std::string default_room_bin() {
    // The link leads to the running program whatever the working directory is. If it cannot be
    // read, the bare name is returned.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("vortana-room") : (self.parent_path() / "vortana-room").string();
}

// A host name with an optional port: what a WebSocket address may name, nothing more.
bool host_shape(std::string_view host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Calls supervise() about once a second until stopped.
class Supervisor {
  public:
    // The thread starts here and refers to rooms, which must outlive this object. supervise() runs
    // at once, then again about a second after each run ends, and without the lock, so the
    // destructor can set stopping_ meanwhile.
    explicit Supervisor(RoomService& rooms)
        : thread_([this, &rooms] {
              std::unique_lock lock(mutex_);
              while (!stopping_) {
                  lock.unlock();
                  rooms.supervise();
                  lock.lock();
                  // Testing stopping_ under the lock means a stop is not missed just before the
                  // wait, and a spurious wake-up does not shorten it.
                  wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
              }
          }) {}
    ~Supervisor() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for a supervise() that is still running, so none runs after the destructor
        // returns.
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    // Declared last: members are made in this order, and the thread uses the other three as soon
    // as it starts.
    std::thread thread_;
};

}  // namespace

// Exit status is 0 after success, 1 for a failure and 2 for bad arguments or settings. The objects
// below are declared so that each outlives those that refer to it: store and launcher, then rooms,
// app and server.
int main(int argc, char** argv) {
    // The database and its WAL files hold password hashes: readable by this user only.
    ::umask(077);
    Options o;
    if (const std::string error = parse(argc, argv, o); !error.empty()) {
        return usage(error);
    }
    if (o.data_dir.empty()) {
        o.data_dir = user_data_dir();
    }
    // Comes after the data folder is settled, because the default lies inside it.
    if (o.updates_dir.empty()) {
        o.updates_dir = join_path(o.data_dir, "updates");
    }
    // Before the command branch, as add-account hashes a password too.
    if (!crypto_ready()) {
        std::cerr << "vortana-services: libsodium cannot start\n";
        return 1;
    }
    if (!o.command.empty()) {
        if (o.command[0] == "add-account" && o.command.size() == 2) {
            return add_account(o, o.command[1]);
        }
        return usage("unknown command");
    }
    auto store = open_service_store(o);
    if (!store) {
        return 1;
    }
    RoomServiceConfig room_config;
    {
        std::error_code ec;
        room_config.rooms_dir = std::filesystem::absolute(join_path(o.data_dir, "rooms"), ec);
        room_config.room_binary =
            o.room_bin.empty() ? env_or("VORTANA_ROOM_BIN", default_room_bin()) : o.room_bin;
        const std::string ports =
            o.room_ports.empty() ? env_or("VORTANA_ROOM_PORTS", "28501-28504") : o.room_ports;
        const auto range = parse_port_range(ports);
        if (!range) {
            return usage("bad room port range (LOW-HIGH)");
        }
        room_config.port_low = range->first;
        room_config.port_high = range->second;
        if (!host_shape(o.public_host)) {
            return usage("bad public host");
        }
        room_config.public_host = o.public_host;
        if (!make_dirs(room_config.rooms_dir, nullptr)) {
            std::cerr << "vortana-services: cannot make " << room_config.rooms_dir << "\n";
            return 1;
        }
    }
    // Local processes, or GameServers of an Agones fleet for rooms across machines.
    std::unique_ptr<RoomLauncher> launcher;
    // For "local" the launcher stays null and RoomService gets the null pointer. An unknown kind
    // stops the start instead of falling back.
    if (const std::string kind = env_or("VORTANA_ROOM_LAUNCHER", "local"); kind == "agones") {
        std::string why;
        const auto agones = agones_settings_from_env(&why);
        if (!agones) {
            return usage(why);
        }
        launcher = std::make_unique<AgonesRoomLauncher>(*agones, curl_kube_call(agones->ca_file));
    } else if (kind != "local") {
        return usage("VORTANA_ROOM_LAUNCHER must be local or agones");
    }
    RoomService rooms(*store, room_config, SystemClock::instance(), launcher.get());
    // Runs before the supervisor thread and the listener exist, so nothing else uses rooms yet.
    rooms.recover();

    ServiceConfig config;
    config.hash_cost = o.cost;
    config.updates_dir = o.updates_dir;
    config.trust_proxy_address = o.behind_proxy;
    // A count and a window in seconds: --register-per-hour 10 gives 10 in 3600.
    config.register_per_address = {static_cast<std::size_t>(o.register_per_hour), 3600};
    ServiceApp app(static_cast<AccountStore&>(*store), config, SystemClock::instance(), &rooms);

    ServerOptions server_options;
    server_options.port = o.port;
    server_options.worker_threads = o.threads;
    server_options.body_limit = config.body_limit;
    server_options.access_log = !o.quiet;
    // Workers call app.handle() at the same time, up to --threads of them, so it must allow that.
    // app is declared first and outlives the server, whose destructor joins the workers.
    HttpServer server(server_options, [&app](const HttpRequest& r) { return app.handle(r); });
    std::string error;
    if (!server.listen(&error)) {
        std::cerr << "vortana-services: " << error << "\n";
        return 1;
    }
    // Printed only after listen(), so a program that waits for this line can connect at once;
    // std::endl flushes it through a pipe. With --port 0 it shows the port the system chose.
    std::cout << "VORTANA SERVICES READY 127.0.0.1:" << server.port() << std::endl;
    {
        // The inner block ends the supervisor thread before stop_all(), so supervise() cannot act
        // on rooms while they are being stopped.
        Supervisor supervisor(rooms);
        server.run();
    }
    rooms.stop_all();
    std::cout << "vortana-services: stopped" << std::endl;
    return 0;
}
