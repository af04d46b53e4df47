// The services' store as one object: the account and room sides on one backend, chosen by a
// setting. A PostgreSQL connection string ("postgresql://…" or "postgres://…") selects the
// server that several service instances share; anything else is the path of the embedded
// SQLite file, the default. The setting may hold a password: log only `store_label` of it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "account_store.hpp"
#include "room_store.hpp"

namespace vortana::services_host {

class ServiceStore : public AccountStore, public RoomStore {
  public:
    // Both sides keep their tables; one count answers for either.
    std::int64_t count_rows(std::string_view table) override = 0;
};

bool is_postgresql_setting(std::string_view setting);

// Opens or creates the store and its tables; nullptr with a reason (free of the password).
std::unique_ptr<ServiceStore> open_store(const std::string& setting, std::string* error);

// The setting as it may be shown: a connection string without its password.
std::string store_label(std::string_view setting);

}  // namespace vortana::services_host
