// The accounts' side of the services' store: accounts, sessions (by token digest) and tutorial
// preferences. An interface, so the same service runs on the embedded SQLite file or on a
// PostgreSQL server shared by several instances (service_store chooses). Every implementation
// binds parameters, never splices them into SQL text, and may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vortana::services_host {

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
    // The SQLite store on `path` (made with its tables if missing); nullptr with a reason.
    static std::unique_ptr<AccountStore> open(const std::string& path, std::string* error);
    virtual ~AccountStore() = default;

    // `key` is the unique form of the name (account_rules' username_key); of two callers
    // racing for one key, on any instance, one gets `taken`.
    virtual CreateResult create_account(std::string_view username, std::string_view key,
                                        std::string_view password_hash, std::int64_t now,
                                        std::int64_t* id = nullptr) = 0;
    virtual std::optional<StoredAccount> find_account(std::string_view key) = 0;

    virtual bool create_session(std::string_view token_digest, std::int64_t account_id,
                                std::int64_t now, std::int64_t expires_at) = 0;
    // The account of a session that has not expired at `now`.
    virtual std::optional<SessionUser> session_user(std::string_view token_digest,
                                                    std::int64_t now) = 0;
    // True when a session was removed.
    virtual bool delete_session(std::string_view token_digest) = 0;
    virtual void delete_expired_sessions(std::int64_t now) = 0;

    virtual bool tutorial_hidden(std::int64_t account_id) = 0;
    virtual bool set_tutorial_hidden(std::int64_t account_id, bool hidden) = 0;

    // Row counts of the store's known tables (-1 for any other name), for checks and tests.
    virtual std::int64_t count_rows(std::string_view table) = 0;
    // The store's own consistency check passes.
    virtual bool intact() = 0;

  protected:
    AccountStore() = default;
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;
};

}  // namespace vortana::services_host
