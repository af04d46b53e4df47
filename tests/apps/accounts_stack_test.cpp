// The client against the whole local stack (scripts/services: nginx with TLS from its own CA in
// front of vortana-services) on free ports in a fresh data folder: an account made through the
// registration endpoint signs in from the menu by synthetic input, over the client's own
// transport with verification on, keeps its save under its id, signs out and in again, is
// resumed from the session file by the next run, and opens its local save offline once the
// stack is down.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/client.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "engine/input_event.hpp"
#include "engine/net/beast_websocket.hpp"
#include "engine/net/curl_http.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "online/online_client.hpp"
#include "services/account_portal.hpp"
#include "shell/main.hpp"
#include "shell/main_menu.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/tutorial.hpp"
#include "support/http_pump.hpp"

extern char** environ;

namespace vortana {
namespace {

// A name with letters beyond ASCII, typed as the window hands them over.
const std::string NAME = "Deniz Yıldız";
const std::string PASSWORD = "uzun bir parola 7";
const std::string SIGN_OUT = "HESAPTAN ÇIKIŞ YAP / HESAP DEĞİŞTİR";
constexpr auto GUARD = std::chrono::seconds(30);

std::string free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    std::string port;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
        port = std::to_string(ntohs(a.sin_port));
    }
    if (s >= 0) ::close(s);
    return port;
}

bool nginx_present() {
    return std::system(
               "{ [ -n \"${VORTANA_NGINX:-}\" ] || command -v nginx || "
               "[ -x /usr/sbin/nginx ]; } >/dev/null 2>&1") == 0;
}

// The processes whose command line names the folder: the services and nginx of this test.
std::vector<std::string> processes_naming(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::optional<std::string> line = read_file(entry.path().string() + "/cmdline");
        if (!line) continue;
        std::replace(line->begin(), line->end(), '\0', ' ');
        if (line->find(folder) != std::string::npos) found.push_back(pid + " " + *line);
    }
    return found;
}

// Stops the stack when this process ends, however it ends: a shell waits for the end of a pipe
// whose only writer is this process, then runs the stop.
class StackGuard {
  public:
    explicit StackGuard(const std::string& script) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        const char* argv[] = {"sh", "-c", "read -r _; exec \"$0\" stop >/dev/null 2>&1",
                              script.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        writer_ = ends[1];
    }
    ~StackGuard() { stop(); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    // The stop, now, and its end awaited.
    void stop() {
        if (writer_ >= 0) ::close(writer_);
        writer_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    int writer_ = -1;
};

// Every request of the client, recorded by address, on to the real transport.
class RecordingHttp final : public HttpClient {
  public:
    explicit RecordingHttp(HttpClient& inner) : inner_(inner) {}
    HttpRequestId start(HttpRequest request, HttpCallback done) override {
        urls.push_back(request.url);
        return inner_.start(std::move(request), std::move(done));
    }
    void cancel(HttpRequestId id) override { inner_.cancel(id); }
    void poll() override { inner_.poll(); }
    std::size_t active() const override { return inner_.active(); }
    std::vector<std::string> urls;

  private:
    HttpClient& inner_;
};

template <class T>
T* find_in(const Node& root, std::string_view name) {
    return root.find_child_as<T>(name, true);
}

Button* button_captioned(const Node& root, std::string_view caption) {
    for (Node* n : root.children()) {
        if (auto* b = dynamic_cast<Button*>(n); b && b->caption() == caption) return b;
        if (Button* inside = button_captioned(*n, caption)) return inside;
    }
    return nullptr;
}

// One run of the client: its transport trusting the local CA only, and the main scene in a
// headless tree, moved on frame by frame as the client's loop does.
struct ClientRun {
    explicit ClientRun(Localization& localization)
        : http(HttpTransportSettings{.ca_file = local_service_ca_file()}), recorded(http) {
        LaunchOptions options;
        options.http = &recorded;
        options.sockets = beast_websocket_factory(
            WebSocketTlsSettings{.ca_file = local_service_ca_file()});
        options.service_host = local_service_host();
        options.screen_size = {1280.0F, 900.0F};
        scene = tree.root().add_child(std::make_unique<main>(localization, options));
        frame();
    }
    // The tree goes first: the scene's calls end with it, then the transport.
    ~ClientRun() = default;
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    account_portal& portal() { return *scene->accounts; }
    void frame() {
        http.wait(2);
        recorded.poll();
        tree.step(1.0 / 60.0);
        lay_out_scene(tree.root());
    }
    template <class Done>
    bool frames_until(Done&& done) {
        const auto give_up = std::chrono::steady_clock::now() + GUARD;
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            frame();
        }
        return true;
    }
    // Until no call is under way and the replies have been handled.
    bool settle() {
        return frames_until([this] { return !portal().busy && recorded.active() == 0; }) &&
               (frame(), true);
    }
    void click(const Control& control) {
        const Point at = control.rect().position + control.rect().size * 0.5F;
        tree.push_input(
            MouseButtonEvent{.button = MouseButton::left, .pressed = true, .position = at});
        tree.push_input(
            MouseButtonEvent{.button = MouseButton::left, .pressed = false, .position = at});
        frame();
    }
    void type(const std::string& text) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t next = at + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0U) == 0x80U)
                ++next;
            tree.push_input(TextEvent{text.substr(at, next - at)});
            at = next;
        }
    }
    void enter() {
        tree.push_input(KeyEvent{.key = KeyCode::enter, .pressed = true});
        tree.push_input(KeyEvent{.key = KeyCode::enter, .pressed = false});
        frame();
    }
    int sent_to(std::string_view tail) const {
        int n = 0;
        for (const std::string& url : recorded.urls)
            n += url.ends_with(tail) ? 1 : 0;
        return n;
    }

    CurlHttpClient http;
    RecordingHttp recorded;
    SceneTree tree;
    main* scene = nullptr;
};

class AccountsOnTheLocalStack : public test::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
#if !defined(VORTANA_SERVICES_BIN) || !defined(VORTANA_SERVICES_SCRIPT)
        GTEST_SKIP() << "vortana-services is not part of this build";
#else
        if (!nginx_present()) GTEST_SKIP() << "nginx is missing (scripts/setup installs it)";
        script_ = VORTANA_SERVICES_SCRIPT;
        // The newcomer's setting: the stack's data folder is the client's per-user folder, so
        // the client finds the CA and the stack's port where scripts/services puts them.
        for (const auto& [name, value] :
             std::map<std::string, std::string>{{"VORTANA_HTTPS_PORT", free_port()},
                                                {"VORTANA_SERVICES_PORT", free_port()},
                                                {"VORTANA_SERVICES_BIN", VORTANA_SERVICES_BIN},
                                                {"VORTANA_HASH_COST", "test"}}) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::unsetenv("VORTANA_DATA");
        const std::string room_port = free_port();
        ::setenv("VORTANA_ROOM_PORTS", (room_port + "-" + room_port).c_str(), 1);
        data_ = user_data_dir();
        previous_sink_ = set_log_sink(
            [this](LogLevel, std::string_view line) { log_.append(line).append("\n"); });
        guard_ = std::make_unique<StackGuard>(script_);
        ASSERT_TRUE(services("start")) << read_file(at("services.out")).value_or("");
#endif
    }
    void TearDown() override {
        if (guard_) {
            guard_->stop();
            const std::vector<std::string> left = processes_naming(root_.string());
            EXPECT_TRUE(left.empty()) << "left running: " << left.front();
            for (const std::string& p : left)
                ::kill(std::stoi(p), SIGKILL);
        }
        if (previous_sink_) set_log_sink(previous_sink_);
        for (const char* name : {"VORTANA_HTTPS_PORT", "VORTANA_SERVICES_PORT",
                                 "VORTANA_SERVICES_BIN", "VORTANA_HASH_COST",
                                 "VORTANA_ROOM_PORTS"}) {
            ::unsetenv(name);
        }
        ShellTest::TearDown();
    }

    // scripts/services with this test's settings; its output in services.out.
    bool services(const std::string& command) {
        const std::string line = "timeout 120 '" + script_ + "' " + command + " >'" +
                                 at("services.out") + "' 2>&1 </dev/null";
        return std::system(line.c_str()) == 0;
    }

    // The registration endpoint, as the start page calls it; the new account's id.
    std::int64_t register_account() {
        CurlHttpClient http(HttpTransportSettings{.ca_file = local_service_ca_file()});
        HttpRequest r;
        r.method = HttpMethod::post;
        r.url = local_service_host() + "/api/index.php?action=register";
        r.headers = {{"Content-Type", "application/json"}, {"X-VG-Client", "pelvo"}};
        r.body = to_json(Value(Dict{{"username", NAME}, {"password", PASSWORD}}));
        const HttpReply reply = test::run_request(http, r);
        EXPECT_EQ(reply.status, 201) << reply.body;
        const std::optional<Value> object = json_object_reply(reply);
        return object ? get_int(object->as_dict().get("user").as_dict(), "id", 0) : 0;
    }

    // The account's status through `me`, with the given session token.
    int me_status(const std::string& token) {
        CurlHttpClient http(HttpTransportSettings{.ca_file = local_service_ca_file()});
        HttpRequest r;
        r.url = local_service_host() + "/api/index.php?action=me";
        r.headers = {{"X-VG-Client", "pelvo"}, {"X-VG-Session", token}};
        return test::run_request(http, r).status;
    }

    void sign_in_by_input(ClientRun& run) {
        Control& menu = *run.scene->main_menu;
        auto* name = find_in<TextField>(menu, "AccountUsername");
        ASSERT_NE(name, nullptr) << "the menu shows no sign-in fields";
        run.click(*name);
        run.type(NAME);
        run.enter();
        auto* password = find_in<TextField>(menu, "AccountPassword");
        ASSERT_NE(password, nullptr);
        ASSERT_EQ(run.tree.focus_owner(), password) << "Enter in the name goes to the password";
        run.type(PASSWORD);
        run.enter();
        ASSERT_TRUE(run.settle()) << "the sign-in never ended";
        ASSERT_TRUE(run.portal().online_ready()) << run.portal().status;
    }

    std::string session_file() const {
        return join_path(data_, account_portal::SESSION_FILE);
    }

    std::string script_;
    std::string data_;
    std::string log_;
    LogSink previous_sink_;
    std::unique_ptr<StackGuard> guard_;
};

TEST_F(AccountsOnTheLocalStack, AnAccountSignsInFromTheMenuKeepsItsSaveResumesAndOpensOffline) {
    const std::int64_t id = register_account();
    ASSERT_GT(id, 0);
    const std::string save = at("Kayitlar/Hesaplar/" + std::to_string(id) + "/koloni.json");
    std::string token;

    {
        ClientRun run(*localization_);
        ASSERT_TRUE(run.settle());
        EXPECT_FALSE(run.portal().authenticated);
        EXPECT_TRUE(run.recorded.urls.empty()) << "no session file, nothing is asked";

        ASSERT_NO_FATAL_FAILURE(sign_in_by_input(run));
        EXPECT_EQ(run.portal().user_id(), id);
        EXPECT_EQ(run.portal().user.get("username").as_string(""), NAME);
        EXPECT_EQ(run.scene->campaign->save_path, save);
        EXPECT_EQ(run.scene->campaign->account_id, id);
        token = run.portal().token;
        ASSERT_EQ(token.size(), account_portal::TOKEN_LENGTH);
        struct stat file {};
        ASSERT_EQ(::stat(session_file().c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777U, 0600U);

        // A new account is offered the tutorial; it asks not to see it again.
        ASSERT_TRUE(run.frames_until([&] { return run.scene->tutorial_panel.usable(); }));
        tutorial& offered = *run.scene->tutorial_panel.usable();
        Button& finish = *find_in<Button>(offered, "Finish");
        run.click(*find_in<CheckBox>(offered, "NoAgain"));
        ASSERT_TRUE(run.frames_until([&] { return !finish.is_disabled(); }));
        run.click(finish);
        ASSERT_TRUE(run.frames_until([&] { return !run.scene->tutorial_panel.usable(); }))
            << "the choice was not stored";
        const int asked = run.sent_to("/vortana/service/preferences");

        Button* sign_out = button_captioned(*run.scene->main_menu, SIGN_OUT);
        ASSERT_NE(sign_out, nullptr);
        run.click(*sign_out);
        EXPECT_FALSE(run.portal().authenticated);
        EXPECT_FALSE(file_exists(session_file()));
        EXPECT_FALSE(file_exists(save)) << "an account that never played leaves no save";
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(me_status(token), 401) << "sign-out ended the session on the service";

        ASSERT_NO_FATAL_FAILURE(sign_in_by_input(run));
        EXPECT_EQ(run.portal().user_id(), id);
        EXPECT_EQ(run.scene->campaign->save_path, save);
        EXPECT_NE(run.portal().token, token);
        token = run.portal().token;
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(run.sent_to("/vortana/service/preferences"), asked) << "once per account";

        // The window closes: the account's campaign is written under its id.
        run.scene->close_requested();
        const std::optional<std::string> text = read_file(save);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(get_int(parse_json(*text).value.as_dict(), "account_id", 0), id);
    }

    {
        // The next run resumes from the session file, and the stored choice holds.
        ClientRun run(*localization_);
        ASSERT_TRUE(run.frames_until([&] { return run.portal().authenticated; }));
        ASSERT_TRUE(run.settle());
        EXPECT_TRUE(run.portal().online_ready());
        EXPECT_EQ(run.portal().user_id(), id);
        EXPECT_EQ(run.portal().token, token);
        EXPECT_EQ(run.scene->campaign->save_path, save);
        EXPECT_EQ(run.scene->campaign->account_id, id);
        EXPECT_FALSE(run.scene->campaign->save_refused());
        EXPECT_EQ(run.sent_to("/vortana/service/preferences"), 1);
        EXPECT_EQ(run.scene->tutorial_panel.usable(), nullptr);
    }

    ASSERT_TRUE(services("stop"));
    {
        // Without the service: the last verified account's local save, and nothing online.
        ClientRun run(*localization_);
        ASSERT_TRUE(run.frames_until([&] { return run.portal().authenticated; }));
        ASSERT_TRUE(run.settle());
        EXPECT_TRUE(run.portal().offline);
        EXPECT_EQ(run.portal().status,
                  "Çevrimdışı: son doğrulanmış hesabın bu bilgisayardaki kaydı açıldı.");
        EXPECT_EQ(run.scene->campaign->save_path, save);
        EXPECT_EQ(run.scene->campaign->account_id, id);
        EXPECT_FALSE(run.scene->campaign->save_refused());
        Button* online = find_in<Button>(*run.scene->main_menu, "HumanMixedGame");
        ASSERT_NE(online, nullptr);
        run.click(*online);
        EXPECT_FALSE(run.scene->main_menu->error_text.empty());
        EXPECT_EQ(run.recorded.urls,
                  std::vector<std::string>{local_service_host() + "/api/index.php?action=me"});
    }

    // Neither secret reached the client's log or the stack's.
    std::string logs = log_;
    for (const char* file : {"stack/access.log", "stack/error.log", "stack/services.log"})
        logs += read_file(join_path(data_, file)).value_or("");
    EXPECT_EQ(logs.find(PASSWORD), std::string::npos);
    EXPECT_EQ(logs.find(token), std::string::npos);
}

// The way a player goes to a ranked match against bots: the menu's button after signing in, the
// game service's ticket, the room the services start, the client's own verified WSS connection
// through nginx to that room, the first state and the game screen built on it.
TEST_F(AccountsOnTheLocalStack, ARankedBotMatchOpensThroughTheStackAndItsRoom) {
    ASSERT_GT(register_account(), 0);
    ClientRun run(*localization_);
    ASSERT_TRUE(run.settle());
    ASSERT_NO_FATAL_FAILURE(sign_in_by_input(run));
    ASSERT_TRUE(run.settle());
    // The menu is built again once the account's saved matches are listed.
    Button* ranked = nullptr;
    ASSERT_TRUE(run.frames_until([&] {
        ranked = find_in<Button>(*run.scene->main_menu, "RankedBots");
        return ranked && !ranked->is_disabled();
    }));
    // Pressed as a click on it does.
    ranked->press();
    run.frame();
    auto* client = dynamic_cast<online_client*>(run.scene->online_panel.get());
    ASSERT_NE(client, nullptr) << "the ranked button opens the online panel: "
                               << run.scene->main_menu->error_text;
    EXPECT_TRUE(run.frames_until([&] { return client->screen && client->connection_ready; }))
        << log_ << read_file(at("services.out")).value_or("");
}

}  // namespace
}  // namespace vortana