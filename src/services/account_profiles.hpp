// Per-account campaign saves: one folder per account id, and the one-time move of an older
// version's single save into the account of the legacy owner's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

class Clock;

class account_profiles {
  public:
    // The older version's single save belongs to the account of this name (ASCII letters in any
    // case). Whoever registers the name on the service gets that save: a known risk we keep,
    // because the older version had no accounts to tell its owner by.
    static constexpr std::string_view LEGACY_OWNER = "torvi";
    static constexpr std::string_view SAVE_NAME = "koloni.json";

    // Exported builds (web, Android, standalone) keep their files in the per-user data folder,
    // others under "Kayitlar" of the installation folder. Null clock: the system clock.
    explicit account_profiles(bool exported = false, const Clock* clock = nullptr);

    std::string root_path;
    std::string legacy_path;
    std::string backup_root;

    // The account's save file; empty for an id of 0 or less. Built from the integer alone, so
    // nothing a service sends can reach another folder.
    std::string path_for(std::int64_t id) const;

    // {"ok", "error"} or {"ok", "path", "migrated", "backup"}. Never changes the older save or
    // an existing account save.
    Dict prepare(const Dict& user) const;

    // The Unix time in shortest fixed notation, its decimal point as "-" ("1700000000-25").
    static std::string stamp(double unix_time);
    // Lower case in ASCII only, so no locale turns another name into the legacy owner's.
    static std::string ascii_lower(std::string_view text);

  private:
    const Clock* clock_;
};

}  // namespace vortana
