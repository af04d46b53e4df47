/*
 * Picks the storage backend from one setting string, opens it, and renders the same string for
 * display. A single prefix test decides both which backend opens and whether the text is treated
 * as a connection string, so opening and display agree on what a setting is.
 */
#include "service_store.hpp"

#include "pg_store.hpp"
#include "sqlite_store.hpp"

namespace vortana::services_host {

bool is_postgresql_setting(std::string_view setting) {
    return setting.starts_with("postgresql://") || setting.starts_with("postgres://");
}

std::unique_ptr<ServiceStore> open_store(const std::string& setting, std::string* error) {
    if (is_postgresql_setting(setting)) {
        return PgStore::open(setting, error);
    }
    return SqliteStore::open(setting, error);
}

std::string store_label(std::string_view setting) {
    if (!is_postgresql_setting(setting)) {
        return std::string(setting);
    }
    const std::size_t scheme_end = setting.find("://") + 3;
    std::string_view rest = setting.substr(scheme_end);
    std::string out(setting.substr(0, scheme_end));
    // user:password@host…: the password ends at the last '@' of the authority.
    const std::size_t authority_end = std::min(rest.find_first_of("/?"), rest.size());
    const std::size_t at = rest.substr(0, authority_end).rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user_info = rest.substr(0, at);
        // With no ':' the find gives npos and substr keeps the whole user name.
        out += user_info.substr(0, user_info.find(':'));
        out += '@';
        rest.remove_prefix(at + 1);
    }
    const std::size_t query = rest.find('?');
    out += rest.substr(0, query);
    if (query == std::string_view::npos) {
        return out;
    }
    // Query parameters are shown but for the password's value.
    std::string_view params = rest.substr(query + 1);
    // '?' goes before the first parameter only; the loop switches to '&' once it has written one.
    char separator = '?';
    while (!params.empty()) {
        const std::size_t amp = params.find('&');
        const std::string_view param = params.substr(0, amp);
        params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
        out += separator;
        separator = '&';
        out += param.starts_with("password=") ? std::string_view("password=***") : param;
    }
    return out;
}

}  // namespace vortana::services_host
