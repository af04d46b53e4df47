// The services' store on both backends: every case runs on the SQLite file and on a PostgreSQL
// server of its own (skipped, with the reason, where no server can run).
#include "service_store.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <thread>

#include "core/json.hpp"
#include "pg_store.hpp"
#include "room_process.hpp"
#include "room_service.hpp"
#include "service_app.hpp"
#include "services_host/test_postgres.hpp"
#include "sqlite_store.hpp"

namespace vortana::services_host {
namespace {

constexpr std::int64_t T = 1'700'000'000;

enum class Backend { sqlite, postgresql };

class StoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        std::string error;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vortana-store-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
        if (GetParam() == Backend::sqlite) {
            setting_ = dir_ + "/services.sqlite3";
        } else {
            std::string why;
            test::TestPostgres* server = test::TestPostgres::shared(&why);
            if (!server) {
                GTEST_SKIP() << why;
            }
            setting_ = server->fresh_store(&error);
            ASSERT_FALSE(setting_.empty()) << error;
        }
        store_ = open_store(setting_, &error);
        ASSERT_TRUE(store_) << error;
    }
    void TearDown() override {
        store_.reset();
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // A second connection to the same store, as another service instance holds.
    std::unique_ptr<ServiceStore> another() {
        std::string error;
        auto store = open_store(setting_, &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::int64_t account(const std::string& name) {
        std::int64_t id = 0;
        EXPECT_EQ(store_->create_account(name, "key:" + name, "hash", T, &id),
                  CreateResult::created);
        return id;
    }
    static RoomRow room(const std::string& code, std::int64_t creator, std::int64_t slots = 2,
                        bool solo = false) {
        RoomRow r;
        r.code = code;
        r.room_id = "id-" + code;
        r.creator = creator;
        r.slots = slots;
        r.bots = 1;
        r.solo = solo;
        return r;
    }

    std::string dir_;
    std::string setting_;
    std::unique_ptr<ServiceStore> store_;
};

TEST_P(StoreTest, AccountsSessionsAndPreferences) {
    AccountStore& s = *store_;
    std::int64_t id = 0;
    ASSERT_EQ(s.create_account("Ayla", "ayla", "hash-1", T, &id), CreateResult::created);
    EXPECT_GT(id, 0);
    EXPECT_EQ(s.create_account("AYLA", "ayla", "hash-2", T, nullptr), CreateResult::taken);
    const auto found = s.find_account("ayla");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->username, "Ayla");
    EXPECT_EQ(found->password_hash, "hash-1");
    EXPECT_FALSE(s.find_account("bora"));

    EXPECT_TRUE(s.create_session("digest-a", id, T, T + 100));
    EXPECT_TRUE(s.create_session("digest-b", id, T, T + 10));
    EXPECT_FALSE(s.create_session("digest-a", id, T, T + 100)) << "a digest is unique";
    EXPECT_FALSE(s.create_session("digest-c", id + 99, T, T + 100)) << "no such account";
    ASSERT_TRUE(s.session_user("digest-a", T + 99));
    EXPECT_EQ(s.session_user("digest-a", T + 99)->username, "Ayla");
    EXPECT_FALSE(s.session_user("digest-a", T + 100)) << "expired at its expiry";
    s.delete_expired_sessions(T + 10);
    EXPECT_EQ(s.count_rows("sessions"), 1);
    EXPECT_TRUE(s.delete_session("digest-a"));
    EXPECT_FALSE(s.delete_session("digest-a"));

    EXPECT_FALSE(s.tutorial_hidden(id));
    EXPECT_TRUE(s.set_tutorial_hidden(id, true));
    EXPECT_TRUE(s.tutorial_hidden(id));
    EXPECT_TRUE(s.set_tutorial_hidden(id, false));
    EXPECT_FALSE(s.tutorial_hidden(id));
    EXPECT_EQ(s.count_rows("preferences"), 1);

    EXPECT_EQ(s.count_rows("accounts"), 1);
    EXPECT_EQ(s.count_rows("accounts; DROP TABLE accounts"), -1);
    EXPECT_TRUE(s.intact());
}

// Values travel as parameters: text that would be SQL, quotes and any script comes back as it
// went in, and finds only itself.
TEST_P(StoreTest, TextIsStoredAsText) {
    const std::vector<std::string> texts{
        "O'Brien",      "x'); DROP TABLE accounts; --", "\" OR 1=1 --", "$1 $2 ?1",
        "Çağrı Öztürk", "<script>alert(1)</script>",    "%_\\",
    };
    for (const std::string& text : texts) {
        std::int64_t id = 0;
        ASSERT_EQ(store_->create_account(text, text, text, T, &id), CreateResult::created) << text;
        const auto found = store_->find_account(text);
        ASSERT_TRUE(found) << text;
        EXPECT_EQ(found->id, id);
        EXPECT_EQ(found->username, text);
        EXPECT_EQ(found->password_hash, text);
    }
    EXPECT_FALSE(store_->find_account("%"));
    EXPECT_EQ(store_->count_rows("accounts"), static_cast<std::int64_t>(texts.size()));
}

TEST_P(StoreTest, RoomsAndTheirLife) {
    RoomStore& s = *store_;
    const std::int64_t ayla = account("Ayla");
    const std::int64_t bora = account("Bora");
    ASSERT_EQ(s.create_room(room("AAAAAA", ayla, 3), "Ayla", T), NewRoom::created);
    EXPECT_EQ(s.create_room(room("BBBBBB", ayla), "Ayla", T), NewRoom::existing)
        << "one unfinished room per creator";
    EXPECT_EQ(s.create_room(room("AAAAAA", bora), "Bora", T), NewRoom::code_taken);
    EXPECT_EQ(s.count_rows("rooms"), 1);

    const auto row = s.find_room("AAAAAA");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->room_id, "id-AAAAAA");
    EXPECT_EQ(row->creator, ayla);
    EXPECT_EQ(row->slots, 3);
    EXPECT_EQ(row->state, RoomState::open);
    EXPECT_EQ(row->created_at, T);
    ASSERT_EQ(s.members("AAAAAA").size(), 1u);
    EXPECT_EQ(s.members("AAAAAA")[0].name, "Ayla");

    // Listed while in the lobby; once started, only to its members.
    ASSERT_EQ(s.listed_rooms(bora).size(), 1u);
    EXPECT_EQ(s.listed_rooms(bora)[0].creator_name, "Ayla");
    EXPECT_EQ(s.listed_rooms(bora)[0].players, 1);
    EXPECT_TRUE(s.set_state("AAAAAA", RoomState::started, CloseReason::none, T + 1));
    EXPECT_TRUE(s.listed_rooms(bora).empty());
    EXPECT_EQ(s.listed_rooms(ayla).size(), 1u);

    EXPECT_TRUE(s.set_process("AAAAAA", 28501, 4242));
    ASSERT_EQ(s.recorded_processes().size(), 1u);
    EXPECT_EQ(s.recorded_processes()[0].port, 28501);
    EXPECT_EQ(s.recorded_processes()[0].pid, 4242);
    EXPECT_TRUE(s.set_process("AAAAAA", 0, 0));
    EXPECT_TRUE(s.recorded_processes().empty());
    EXPECT_TRUE(s.set_result("AAAAAA", R"({"winner":1})"));
    EXPECT_EQ(s.result("AAAAAA"), R"({"winner":1})");

    // A finished room frees its creator for the next.
    EXPECT_TRUE(s.set_state("AAAAAA", RoomState::finished, CloseReason::none, T + 2));
    EXPECT_EQ(s.create_room(room("BBBBBB", ayla), "Ayla", T + 3), NewRoom::created);
    EXPECT_EQ(s.live_rooms_of(ayla, false).size(), 1u);

    // Ranked bot matches: a new one replaces the creator's earlier one, and blocks nothing.
    EXPECT_EQ(s.create_room(room("CCCCCC", ayla, 1, true), "Ayla", T + 4), NewRoom::created);
    EXPECT_EQ(s.create_room(room("DDDDDD", ayla, 1, true), "Ayla", T + 5), NewRoom::created);
    const auto replaced = s.find_room("CCCCCC");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->state, RoomState::closed);
    EXPECT_EQ(replaced->reason, CloseReason::replaced);
    ASSERT_EQ(s.live_rooms_of(ayla, true).size(), 1u);
    EXPECT_EQ(s.live_rooms_of(ayla, true)[0].code, "DDDDDD");

    std::vector<std::string> unclosed;
    for (const RoomRow& r : s.unclosed_rooms()) {
        unclosed.push_back(r.code);
    }
    EXPECT_EQ(unclosed, (std::vector<std::string>{"AAAAAA", "BBBBBB", "DDDDDD"}));
}

TEST_P(StoreTest, SeatsByCase) {
    RoomStore& s = *store_;
    const std::int64_t ayla = account("Ayla");
    const std::int64_t bora = account("Bora");
    const std::int64_t cem = account("Cem");
    ASSERT_EQ(s.create_room(room("OPEN22", ayla, 2), "Ayla", T), NewRoom::created);
    ASSERT_EQ(s.create_room(room("SOLO11", bora, 1, true), "Bora", T), NewRoom::created);
    ASSERT_EQ(s.create_room(room("START2", cem, 3), "Cem", T), NewRoom::created);
    s.set_state("START2", RoomState::started, CloseReason::none, T);

    struct Case {
        const char* what;
        std::string code;
        std::int64_t account;
        Seat seat;
    };
    const std::vector<Case> cases{
        {"a free seat", "OPEN22", bora, Seat::seated},
        {"a member again", "OPEN22", bora, Seat::seated},
        {"the creator", "OPEN22", ayla, Seat::seated},
        {"no seat left", "OPEN22", cem, Seat::full},
        {"a ranked bot match", "SOLO11", ayla, Seat::full},
        {"a started room's member", "START2", cem, Seat::seated},
        {"a started room's stranger", "START2", ayla, Seat::started},
        {"no such room", "NONE00", ayla, Seat::gone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.take_seat(c.code, c.account, "name", T), c.seat) << c.what;
    }
    std::vector<std::int64_t> order;
    for (const RoomMemberRow& m : s.members("OPEN22")) {
        order.push_back(m.account);
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{ayla, bora}));

    s.set_state("OPEN22", RoomState::finished, CloseReason::none, T);
    EXPECT_EQ(s.take_seat("OPEN22", bora, "Bora", T), Seat::gone) << "even for a member";
    s.set_state("OPEN22", RoomState::closed, CloseReason::idle, T);
    EXPECT_EQ(s.take_seat("OPEN22", bora, "Bora", T), Seat::gone);

    // A started room keeps only its seats.
    ASSERT_EQ(s.create_room(room("KEEP33", bora, 3), "Bora", T), NewRoom::created);
    s.take_seat("KEEP33", ayla, "Ayla", T);
    s.take_seat("KEEP33", cem, "Cem", T);
    EXPECT_TRUE(s.keep_members("KEEP33", {cem, bora}));
    order.clear();
    for (const RoomMemberRow& m : s.members("KEEP33")) {
        order.push_back(m.account);
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{bora, cem}));
}

TEST_P(StoreTest, TicketsReplaceAndExpire) {
    RoomStore& s = *store_;
    const std::int64_t ayla = account("Ayla");
    const std::int64_t bora = account("Bora");
    ASSERT_EQ(s.create_room(room("TICKET", ayla), "Ayla", T), NewRoom::created);
    EXPECT_TRUE(s.put_ticket("TICKET", TicketRow{"d1", ayla, "Ayla", T + 120}));
    EXPECT_TRUE(s.put_ticket("TICKET", TicketRow{"d2", ayla, "Ayla", T + 130}));
    EXPECT_TRUE(s.put_ticket("TICKET", TicketRow{"d3", bora, "Bora", T + 60}));
    auto live = s.live_tickets("TICKET", T);
    ASSERT_EQ(live.size(), 2u) << "a new ticket takes the place of the account's last";
    EXPECT_EQ(live[0].digest, "d2");
    EXPECT_EQ(live[0].expires, T + 130);
    EXPECT_EQ(live[1].digest, "d3");
    live = s.live_tickets("TICKET", T + 61);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(s.count_rows("room_tickets"), 1) << "expired ones are removed";
    EXPECT_TRUE(s.clear_tickets("TICKET"));
    EXPECT_TRUE(s.live_tickets("TICKET", T).empty());
}

// Opening again finds the tables and their rows: nothing is made twice or lost.
TEST_P(StoreTest, TablesAreMadeOnceAndKept) {
    const std::int64_t ayla = account("Ayla");
    ASSERT_EQ(store_->create_room(room("KEPT00", ayla), "Ayla", T), NewRoom::created);
    store_.reset();
    auto again = another();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->find_account("key:Ayla"));
    EXPECT_TRUE(again->find_room("KEPT00"));
    EXPECT_EQ(again->count_rows("room_members"), 1);
}

// A connection the server dropped (a restart, a failover) fails the one call that finds it
// broken; the next call connects again and finds everything kept.
TEST_P(StoreTest, ADroppedConnectionIsMadeAgain) {
    if (GetParam() != Backend::postgresql) {
        GTEST_SKIP() << "a SQLite file has no connection to lose";
    }
    const std::int64_t ayla = account("Ayla");
    std::string why;
    PGconn* admin = PQconnectdb(test::TestPostgres::shared(&why)->admin_conninfo().c_str());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    PGresult* r = PQexec(admin,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> "
                         "pg_backend_pid() AND backend_type = 'client backend'");
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_GE(PQntuples(r), 1);
    PQclear(r);
    PQfinish(admin);
    store_->find_account("key:Ayla");  // may fail: the link is found broken here
    const auto found = store_->find_account("key:Ayla");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, ayla);
    EXPECT_EQ(store_->take_seat("NONE00", ayla, "Ayla", T), Seat::gone);
}

// Two instances' connections, several callers each: every decision still goes to one caller.
TEST_P(StoreTest, ConnectionsRacingDecideOnce) {
    constexpr int CALLERS = 8;
    std::vector<std::unique_ptr<ServiceStore>> stores;
    stores.push_back(another());
    stores.push_back(another());
    ASSERT_TRUE(stores[0] && stores[1]);
    const auto race = [&](const std::function<void(ServiceStore&, int)>& call) {
        std::latch ready(CALLERS);
        std::vector<std::thread> threads;
        for (int i = 0; i < CALLERS; ++i) {
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                call(*stores[static_cast<std::size_t>(i % 2)], i);
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    };

    std::atomic<int> created{0}, taken{0};
    race([&](ServiceStore& s, int) {
        switch (s.create_account("Eda", "eda", "hash", T, nullptr)) {
            case CreateResult::created:
                ++created;
                break;
            case CreateResult::taken:
                ++taken;
                break;
            case CreateResult::failed:
                break;
        }
    });
    EXPECT_EQ(created, 1);
    EXPECT_EQ(taken, CALLERS - 1);

    std::vector<std::int64_t> players;
    for (int i = 0; i < CALLERS; ++i) {
        players.push_back(account("player" + std::to_string(i)));
    }
    const std::int64_t host = account("host");
    for (int round = 0; round < 6; ++round) {
        const std::string code = "LAST0" + std::to_string(round);
        ASSERT_EQ(store_->create_room(room(code, host, 2), "host", T), NewRoom::created);
        std::atomic<int> seated{0}, full{0};
        race([&](ServiceStore& s, int i) {
            const Seat seat = s.take_seat(code, players[static_cast<std::size_t>(i)], "player", T);
            seated += seat == Seat::seated;
            full += seat == Seat::full;
        });
        EXPECT_EQ(seated, 1) << "round " << round;
        EXPECT_EQ(full, CALLERS - 1) << "round " << round;
        EXPECT_EQ(store_->members(code).size(), 2u);
        store_->set_state(code, RoomState::closed, CloseReason::idle, T);
    }

    std::atomic<int> rooms_made{0}, existing{0};
    race([&](ServiceStore& s, int i) {
        const NewRoom made = s.create_room(room("MINE0" + std::to_string(i), host, 2), "host", T);
        rooms_made += made == NewRoom::created;
        existing += made == NewRoom::existing;
    });
    EXPECT_EQ(rooms_made, 1);
    EXPECT_EQ(existing, CALLERS - 1);

    race([&](ServiceStore& s, int i) {
        EXPECT_EQ(s.create_room(room("SOLO0" + std::to_string(i), host, 1, true), "host", T),
                  NewRoom::created);
    });
    EXPECT_EQ(store_->live_rooms_of(host, true).size(), 1u) << "one saved match per account";
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest,
                         ::testing::Values(Backend::sqlite, Backend::postgresql),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                             return backend.param == Backend::sqlite ? "sqlite" : "postgresql";
                         });

// Two service instances on one store, each with its own connection, locks and rooms, as
// several vortana-services behind one nginx: the callers racing on them get one decision.
class TwoInstancesTest : public StoreTest {
  protected:
    struct Instance {
        std::unique_ptr<ServiceStore> store;
        std::unique_ptr<RoomService> rooms;
        std::unique_ptr<ServiceApp> app;
    };

    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ::unsetenv("FAKE_ROOM_MODE");
        const int base = free_port_run(8);
        ASSERT_GT(base, 0);
        for (int i = 0; i < 2; ++i) {
            Instance instance;
            instance.store = another();
            ASSERT_TRUE(instance.store);
            RoomServiceConfig rooms;
            rooms.rooms_dir = dir_ + "/rooms-" + std::to_string(i);
            rooms.room_binary = FAKE_ROOM;
            rooms.port_low = base + 4 * i;
            rooms.port_high = base + 4 * i + 3;
            rooms.stop_grace = std::chrono::milliseconds(2000);
            instance.rooms = std::make_unique<RoomService>(*instance.store, rooms, clock_);
            ServiceConfig config;
            config.hash_cost = TEST_COST;
            config.register_per_address = {1000, 3600};
            config.login_per_address = {1000, 900};
            instance.app = std::make_unique<ServiceApp>(static_cast<AccountStore&>(*instance.store),
                                                        config, clock_, instance.rooms.get());
            instances_.push_back(std::move(instance));
        }
    }
    void TearDown() override {
        instances_.clear();
        release_.set_value();
        for (std::thread& t : parked_) {
            t.join();
        }
        StoreTest::TearDown();
    }

    // Below the system's ephemeral range, where another test's outgoing connection could take
    // one of them meanwhile.
    static int free_port_run(int count) {
        const int slots = 10000 / count;
        for (int i = 0; i < slots; ++i) {
            const int base = 10000 + ((::getpid() + i) % slots) * count;
            bool all = true;
            for (int p = base; p < base + count; ++p) {
                all = all && port_free(p);
            }
            if (all) {
                return base;
            }
        }
        return 0;
    }

    std::pair<int, Dict> post(int instance, const std::string& target, Dict body,
                              const std::string& token = "") {
        HttpRequest r;
        r.method = "POST";
        r.target = target;
        r.peer = "127.0.0.1";
        r.headers = {{"content-type", "application/json"}, {"x-vg-client", "vortana"}};
        if (!token.empty()) {
            r.headers.emplace_back("x-vg-session", token);
            body.set("version", std::string(GAME_VERSION));
        }
        r.body = to_json(body);
        const HttpResponse raw = instances_[static_cast<std::size_t>(instance)].app->handle(r);
        return {raw.status, parse_json(raw.body).value.as_dict()};
    }
    std::pair<int, Dict> register_name(int instance, const std::string& name) {
        return post(instance, "/api/index.php?action=register",
                    Dict{{"username", name}, {"password", "correct horse"}});
    }
    std::string login(int instance, const std::string& name) {
        EXPECT_EQ(register_name(instance, name).first, 201) << name;
        return get_string(post(instance, "/api/index.php?action=login",
                               Dict{{"username", name}, {"password", "correct horse"}})
                              .second,
                          "token", "");
    }
    // Runs `call(i)` for every caller at once. The callers' threads live on to the test's end,
    // as a server's workers do: a room process ends with the thread that started it.
    std::vector<std::pair<int, Dict>> at_once(
        int callers, const std::function<std::pair<int, Dict>(int)>& call) {
        auto out =
            std::make_shared<std::vector<std::pair<int, Dict>>>(static_cast<std::size_t>(callers));
        auto ready = std::make_shared<std::latch>(callers);
        auto done = std::make_shared<std::latch>(callers);
        for (int i = 0; i < callers; ++i) {
            parked_.emplace_back([&call, out, ready, done, i, release = released_] {
                ready->arrive_and_wait();
                (*out)[static_cast<std::size_t>(i)] = call(i);
                done->count_down();
                release.wait();
            });
        }
        done->wait();
        return *out;
    }
    static std::map<std::string, int> tally(const std::vector<std::pair<int, Dict>>& replies) {
        std::map<std::string, int> out;
        for (const auto& [status, body] : replies) {
            ++out[std::to_string(status) + " " + get_string(body, "error", "")];
        }
        return out;
    }

    ManualClock clock_{0,
                       static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count())};
    std::vector<Instance> instances_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::vector<std::thread> parked_;
};

TEST_P(TwoInstancesTest, OneNameOneRoomAndTheLastSeatGoOnce) {
    const auto names = at_once(8, [&](int i) { return register_name(i % 2, "Fatma"); });
    EXPECT_EQ(tally(names), (std::map<std::string, int>{{"201 ", 1}, {"409 username_taken", 7}}));

    std::map<std::string, std::string> tokens;
    for (const char* name : {"Ayla", "Bora", "Cem", "Deniz", "Eda"}) {
        tokens[name] = login(0, name);
    }
    // The same creator on both instances at once: one room.
    const auto made = at_once(2, [&](int i) {
        return post(i, "/vortana/service/create",
                    Dict{{"slots", 2}, {"bots", 1}, {"cooperative", false}}, tokens["Ayla"]);
    });
    EXPECT_EQ(tally(made), (std::map<std::string, int>{{"200 ", 1}, {"409 existing_room", 1}}));

    // The room's one free seat, asked for by four players on both instances, goes to one.
    std::string code;
    for (const auto& [status, body] : made) {
        if (status == 200) {
            code = get_string(body, "code", "");
        }
    }
    ASSERT_FALSE(code.empty());
    const std::vector<std::string> joiners{"Bora", "Cem", "Deniz", "Eda"};
    const auto joins = at_once(4, [&](int i) {
        return post(i % 2, "/vortana/service/join", Dict{{"code", code}},
                    tokens[joiners[static_cast<std::size_t>(i)]]);
    });
    EXPECT_EQ(tally(joins), (std::map<std::string, int>{{"200 ", 1}, {"409 room_full", 3}}));
    EXPECT_EQ(store_->members(code).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoInstancesTest,
                         ::testing::Values(Backend::sqlite, Backend::postgresql),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                             return backend.param == Backend::sqlite ? "sqlite" : "postgresql";
                         });

TEST(StoreSetting, LabelsNeverShowThePassword) {
    struct Case {
        std::string setting;
        std::string label;
    };
    const std::vector<Case> cases{
        {"/data/services.sqlite3", "/data/services.sqlite3"},
        {"postgresql://vortana:s3cr3t@db.local:5432/vortana",
         "postgresql://vortana@db.local:5432/vortana"},
        {"postgres://u:p%40ss@h/db?sslmode=require", "postgres://u@h/db?sslmode=require"},
        {"postgresql://u:a@b@h/db", "postgresql://u@h/db"},
        {"postgresql:///db?host=/run/pg&password=hunter2&user=u",
         "postgresql:///db?host=/run/pg&password=***&user=u"},
        {"postgresql://h/db", "postgresql://h/db"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store_label(c.setting), c.label) << c.setting;
    }
    EXPECT_TRUE(is_postgresql_setting("postgres://h/db"));
    EXPECT_FALSE(is_postgresql_setting("services.sqlite3"));
}

TEST(StoreSetting, AnUnreachableServerIsAReasonWithoutThePassword) {
    std::string error;
    auto store =
        open_store("postgresql://vortana:s3cr3t@127.0.0.1:1/vortana?connect_timeout=2", &error);
    EXPECT_FALSE(store);
    EXPECT_NE(error.find("cannot connect to postgresql://vortana@127.0.0.1:1/vortana"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << error;
}

class PostgresEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { test::TestPostgres::stop_shared(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

}  // namespace
}  // namespace vortana::services_host
