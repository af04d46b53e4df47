// Two online clients with their game screens against the real room program on a loopback
// port: both are admitted, the creator starts the match, both get their first state and build
// the game screen, and a command issued on one screen comes back as its numbered result.
// The room listens in plain WebSocket behind the TLS front; the test's connection speaks plain
// WebSocket to it under the wss:// address the client checks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/sha256.hpp"
#include "engine/scene_tree.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "support/plain_websocket.hpp"

// POSIX leaves this declaration to the program. RoomProcess reads it because posix_spawn takes the
// child's whole environment, not just the changes.
extern char** environ;

namespace vortana {
namespace {

// The room program, killed and awaited however the test ends.
class RoomProcess {
  public:
    RoomProcess(const std::string& config, const std::string& log, int port) {
        // The variable holds a range, so a single port is written as both ends: 40123 becomes
        // 40123-40123.
        const std::string ports = "VORTANA_ROOM_PORTS=" + std::to_string(port) + "-" + std::to_string(port);
        std::vector<std::string> env_text;
        // An inherited value is left out, since with two entries of one name it would be unclear
        // which the child reads.
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("VORTANA_ROOM_PORTS=")) env_text.emplace_back(*e);
        env_text.push_back(ports);
        env_text.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        // The pointers are taken only once env_text is complete, because a growing vector may move
        // its strings and leave earlier pointers dangling.
        std::vector<char*> env;
        for (std::string& s : env_text)
            env.push_back(s.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order added: stdout is opened on the log first, then stderr is
        // duplicated from it, so both write to the one file the test searches.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // argv wants writable char pointers, so the arguments are copied into local strings that
        // outlive the spawn call.
        std::string program = VORTANA_ROOM_BIN;
        std::string flag = "--config";
        std::string path = config;
        char* argv[] = {program.data(), flag.data(), path.data(), nullptr};
        // posix_spawn returns an error number on failure. Setting pid_ to 0 then makes started()
        // false and the destructor do nothing.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RoomProcess() {
        // kill with pid 0 would signal the test's own process group, so a failed spawn must stop
        // here. For a real child, waitpid after the kill reaps it.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would kill and await the same pid a second time.
    RoomProcess(const RoomProcess&) = delete;
    RoomProcess& operator=(const RoomProcess&) = delete;
    // Tells only that the spawn succeeded; whether the room is ready is read from its log.
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

// The tree owns the client node. client and screen are plain pointers that stay null until those
// objects are made, and the waits below test them for that.
struct Player {
    std::int64_t account = 0;
    std::string name;
    std::string ticket;
    SceneTree tree;
    online_client* client = nullptr;
    online_game_screen* screen = nullptr;
};

TEST(OnlineRoomTest, TwoMembersPlayAndACommandComesBackAsItsResult) {
    // The process id in the name keeps test processes running at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vortana-room-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const int port = test::free_loopback_port();
    const std::string host = "127.0.0.1:" + std::to_string(port);

    std::vector<std::unique_ptr<Player>> players;
    for (const auto& [account, name, mark] : {std::tuple{101, "Ada", 'a'}, std::tuple{102, "Bora", 'b'}}) {
        auto p = std::make_unique<Player>();
        p->account = account;
        p->name = name;
        p->ticket = std::string(64, mark);
        players.push_back(std::move(p));
    }
    // The config names each ticket by its SHA-256 only, while the player keeps the plain text to
    // present on joining. Tickets expire 600 seconds from now.
    Dict tickets;
    for (const auto& p : players)
        tickets.set(Key::runtime(sha256_hex(p->ticket)), Dict{{"id", p->account},
                                                {"name", p->name},
                                                {"expires", SystemClock::instance().unix_time() + 600.0}});
    const std::string config = (folder / "room.json").string();
    // Creator 101 is Ada, players[0], which is why the start button is awaited on that client. Two
    // slots and no bots leave both seats to the two players.
    ASSERT_TRUE(write_file_atomic(config, to_json(Value(Dict{{"port", port},
                                                            {"id", "R1"},
                                                            {"slots", 2},
                                                            {"bots", 0},
                                                            {"creator", 101},
                                                            {"tickets", tickets}}))));
    const std::string log = (folder / "room.log").string();
    RoomProcess room(config, log, port);
    ASSERT_TRUE(room.started());
    // A log that cannot be read yet counts as not ready.
    const auto ready = [&] {
        const std::optional<std::string> text = read_file(log);
        return text && text->find("VORTANA ROOM READY") != std::string::npos;
    };
    // The clients' trees advance only inside this wait, so every step that needs a reply goes
    // through it. Players without a client are skipped, which lets it also await the room's start.
    // done is called once more after the loop, so it must be free to repeat.
    const auto until = [&](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            for (const auto& p : players)
                if (p->client) p->tree.step(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    ASSERT_TRUE(until(ready, 30.0)) << read_file(log).value_or("");

    for (const auto& p : players) {
        online_client::Options o;
        o.service_host = "https://" + host;
        o.sockets = [](const WebSocketOptions&) -> std::unique_ptr<WebSocketClient> {
            return std::make_unique<test::PlainWebSocket>();
        };
        // Each Player sits behind a unique_ptr, so this address holds while the callbacks keep it;
        // they capture the pointer by value because p ends with the loop pass.
        Player* me = p.get();
        // The game is built and the plain pointer noted before ownership passes to the caller.
        o.make_screen = [me](online_client& c) -> std::unique_ptr<ClientScreen> {
            auto s = std::make_unique<online_game_screen>(c, online_game_screen::Options{});
            s->build_game();
            me->screen = s.get();
            return s;
        };
        auto& client = p->tree.root().emplace_child<online_client>(o);
        client.set_rect({{0, 0}, {1280, 720}});
        // The room service's admission; the socket speaks plain WebSocket to the same port.
        client.request_override = [me, host](const std::string& action, const Dict&) {
            // Requests other than join get an empty room list.
            if (action != "join") return Dict{{"ok", true}, {"rooms", Array{}}};
            return Dict{{"ok", true}, {"code", "R1"}, {"ws", "wss://" + host + "/vortana/ws/R1"}, {"ticket", me->ticket}};
        };
        p->client = &client;
        client.join_room("R1");
    }
    // The button is tested for null first, as it may not exist until the client has been admitted.
    ASSERT_TRUE(until([&] { return players[0]->client->start_button() && players[0]->client->is_creator; }, 20.0))
        << read_file(log).value_or("");
    players[0]->client->start_button()->press();
    ASSERT_TRUE(until([&] { return players[0]->screen && players[1]->screen; }, 30.0))
        << read_file(log).value_or("");
    ASSERT_TRUE(until([&] { return players[0]->client->connection_ready; }, 10.0));

    online_game_screen& screen = *players[0]->screen;
    const std::int64_t number = screen.issue(Dict{{"op", "orbit_refuel"}});
    // A number of 0 would match a screen that has had no reply, and the wait below would pass at
    // once.
    ASSERT_GT(number, 0);
    ASSERT_TRUE(until([&] { return screen.last_reply_sequence == number; }, 20.0))
        << read_file(log).value_or("");
    // The room's refusal (Mars has no orbital station) reaches the screen's notice.
    EXPECT_FALSE(screen.ui()->local_notice.empty());
    EXPECT_TRUE(screen.ui()->local_notice_error);
    // Still 0: the result went to the issuing screen alone.
    EXPECT_EQ(players[1]->screen->last_reply_sequence, 0);

    for (const auto& p : players)
        p->client = nullptr;
    // Destroys the trees with their clients while the room still runs; the room is killed when the
    // test returns.
    players.clear();
    std::error_code ec;
    // The error_code form keeps a failed cleanup from throwing. A failed ASSERT returns before
    // this, so the folder and its log stay behind.
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace vortana
