// The services' database: accounts, sessions (by token digest) and tutorial preferences, in
// one SQLite file in WAL mode, which also holds the rooms' tables (room_store). Every statement
// is prepared once with bound parameters; one connection is shared under a lock, so callers on
// any thread may use it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vortana::services_host {

class SqlStatement;

struct StoredAccount {
    std::int64_t id = 0;
    std::string username;
    std::string password_hash;
};

struct SessionUser {
    std::int64_t id = 0;
    std::string username;
};

enum class CreateResult { created, taken, failed };

class AccountStore {
  public:
    // Opens or creates the file and its tables; nullptr with a reason on failure.
    static std::unique_ptr<AccountStore> open(const std::string& path, std::string* error);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // `key` is the unique form of the name (account_rules' username_key).
    CreateResult create_account(std::string_view username, std::string_view key,
                                std::string_view password_hash, std::int64_t now,
                                std::int64_t* id = nullptr);
    std::optional<StoredAccount> find_account(std::string_view key);

    bool create_session(std::string_view token_digest, std::int64_t account_id, std::int64_t now,
                        std::int64_t expires_at);
    // The account of a session that has not expired at `now`.
    std::optional<SessionUser> session_user(std::string_view token_digest, std::int64_t now);
    // True when a session was removed.
    bool delete_session(std::string_view token_digest);
    void delete_expired_sessions(std::int64_t now);

    bool tutorial_hidden(std::int64_t account_id);
    bool set_tutorial_hidden(std::int64_t account_id, bool hidden);

    // Row counts, for checks and tests.
    std::int64_t count_rows(std::string_view table);
    // PRAGMA integrity_check gives "ok".
    bool intact();

  private:
    AccountStore() = default;
    bool prepare_all(std::string* error);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqlStatement>> statements_;
};

}  // namespace vortana::services_host
