/*
 * Maps an account id to its own save file and readies its folder, copying the older single save
 * into it when the account bears the legacy owner's name. The constructor fixes the root, legacy
 * and backup paths, and prepare works from them in a set order: id, folder, migration test, parse,
 * backup, write. A step that fails ends the call with an error code, so later steps can rely on
 * the earlier ones.
 */
#include "services/account_profiles.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "core/clock.hpp"
#include "core/files.hpp"
#include "core/float_chars.hpp"
#include "core/json.hpp"
#include "core/log.hpp"

namespace vortana {
namespace {

Dict failure(std::string_view code) {
    return Dict{{"ok", false}, {"error", code}};
}

}  // namespace

account_profiles::account_profiles(bool exported, const Clock* clock)
    : clock_(clock ? clock : &SystemClock::instance()) {
    const std::string base = exported ? user_data_dir() : join_path(install_dir(), "Kayitlar");
    root_path = join_path(base, "Hesaplar");
    legacy_path = join_path(base, "komutan-v05.json");
    backup_root = join_path(base, "Yedekler");
}

std::string account_profiles::path_for(std::int64_t id) const {
    if (id <= 0) return {};
    return join_path(join_path(root_path, std::to_string(id)), SAVE_NAME);
}

std::string account_profiles::stamp(double unix_time) {
    char digits[64];
    const auto [end, ec] =
        float_chars::shortest_fixed(std::begin(digits), std::end(digits), unix_time);
    // A failed conversion yields "0", so the backup file still gets a usable name.
    std::string text = ec == std::errc() ? std::string(digits, end) : std::string("0");
    std::replace(text.begin(), text.end(), '.', '-');
    return text;
}

std::string account_profiles::ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Dict account_profiles::prepare(const Dict& user) const {
    const std::int64_t id = get_int(user, "id", 0);
    const std::string path = path_for(id);
    if (path.empty()) return failure("invalid_account");
    std::string why;
    if (!make_dirs(std::filesystem::path(path).parent_path().string(), &why)) {
        log_warning("the account's save folder cannot be made: " + why);
        return failure("save_directory");
    }
    Dict ready{{"ok", true}, {"path", path}};
    // Once the account save has been written, the file_exists(path) test ends later calls here, so
    // the copy is made once and newer progress is not overwritten.
    if (ascii_lower(get_string_view(user, "username", "")) != LEGACY_OWNER || file_exists(path) ||
        !file_exists(legacy_path)) {
        return ready;
    }

    const std::optional<std::string> text = read_file(legacy_path);
    const JsonResult parsed = text ? parse_json(*text) : JsonResult{};
    if (!text || !parsed.ok() || !parsed.value.is_dict()) return failure("legacy_save");
    const std::string backup =
        join_path(backup_root, "torvi-hesap-oncesi-" + stamp(clock_->unix_time()) + ".json");
    // The backup has to succeed before the account save is written. If it fails, the account still
    // has no save and the next call tries the migration again.
    if (!make_dirs(backup_root, &why) || !copy_file(legacy_path, backup, &why)) {
        log_warning("the older save was not backed up: " + why);
        return failure("legacy_backup");
    }
    Dict save = parsed.value.as_dict().duplicate();
    save.set("account_id", id);
    if (!write_file_atomic(path, to_json(Value(save)), &why)) {
        log_warning("the migrated save was not written: " + why);
        return failure("save_directory");
    }
    ready.set("migrated", true);
    ready.set("backup", backup);
    return ready;
}

}  // namespace vortana
