/*
 * Loads the translations, settles the language at start and keeps language and bot count in one
 * small settings file. The constructor reads the file through language_in and bots_in, which share
 * the parser value_in. Both setters rewrite the whole file through settings_text, so each passes
 * the other's value along. set_language raises its signal last, when the locale is set and the
 * write has been tried.
 */
#include "shell/localization.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"

namespace vortana {
namespace {

constexpr std::string_view SECTION = "ui";
constexpr std::string_view KEY = "language";

std::string_view trimmed(std::string_view s) {
    // The carriage return counts as space, so files with Windows line ends read the same.
    constexpr std::string_view SPACE = " \t\r";
    const std::size_t first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// The value of `key` in the [ui] section, quotes taken off; none when missing.
std::optional<std::string> value_in(std::string_view settings, std::string_view key) {
    bool in_section = false;
    while (!settings.empty()) {
        const std::size_t end = settings.find('\n');
        const std::string_view line = trimmed(settings.substr(0, end));
        // A last line without a newline uses up the rest of the text; npos + 1 would be 0 and the
        // loop would not end.
        settings.remove_prefix(end == std::string_view::npos ? settings.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other header closes the section, so a "language" key under it is ignored.
            in_section = line == "[ui]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_section || equals == std::string_view::npos) continue;
        if (trimmed(line.substr(0, equals)) != key) continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends, where size - 2 would wrap.
        // Unquoted values are accepted as they are.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

constexpr std::string_view BOTS_KEY = "bots";
constexpr int MAX_BOTS = 4;

}  // namespace

Localization::Localization(const Options& options) {
    settings_path = options.tags.exported() ? join_path(user_data_dir(), USER_SETTINGS)
                                            : join_path(install_dir(), SETTINGS);

    const std::string catalogue_path = options.catalogue_path.empty()
                                           ? join_path(install_dir(), CATALOGUE)
                                           : options.catalogue_path;
    std::string why;
    if (!catalog_en.load_file(catalogue_path, &why)) {
        log_warning("the English catalogue is not loaded, texts stay Turkish: " + why);
    }
    Catalogue turkish;
    // Each source text maps to itself, so a lookup under "tr" gives back the text it was asked
    // for.
    for (const auto& [source, text] : catalog_en.entries())
        turkish.set(source, source);
    // Passed without a move, as source_for goes on searching catalog_en.
    set_catalogue("en", catalog_en);  // with its counted forms
    set_catalogue("tr", std::move(turkish));

    // If the file cannot be read, the fields keep their defaults, "tr" and 1 bot.
    if (const auto stored = read_file(settings_path)) {
        language = language_in(*stored);
        bots = bots_in(*stored);
    }
    if (options.tags.has(BuildTags::WEB) && options.page_parameter) {
        // The page's address wins over the stored choice, at every start.
        const std::string asked = options.page_parameter("lang");
        if (is_language(asked)) language = asked;
    }
    // language_in returns whatever the file holds, so an unknown code such as "de" becomes "tr"
    // only here, before the locale is set.
    if (!is_language(language)) language = "tr";
    set_locale(language);
}

void Localization::set_language(std::string_view locale) {
    if (!is_language(locale)) return;
    language = std::string(locale);
    set_locale(language);
    const std::size_t slash = settings_path.find_last_of('/');
    std::string why;
    // A failure to make the folder is not logged by itself; it shows up as the failed write below.
    if (slash != std::string::npos && slash > 0) make_dirs(settings_path.substr(0, slash), &why);
    if (!write_file_atomic(settings_path, settings_text(language, bots), &why)) {
        log_warning("the language choice was not stored: " + why);
    }
    language_changed.emit(language);
}

void Localization::set_bots(int count) {
    // An unchanged count returns before the file is touched, whereas set_language writes again
    // even for the same language.
    if (count < 1 || count > MAX_BOTS || count == bots) return;
    bots = count;
    const std::size_t slash = settings_path.find_last_of('/');
    std::string why;
    if (slash != std::string::npos && slash > 0) make_dirs(settings_path.substr(0, slash), &why);
    if (!write_file_atomic(settings_path, settings_text(language, bots), &why)) {
        log_warning("the bot count was not stored: " + why);
    }
}

int Localization::bots_in(std::string_view settings) {
    const std::optional<std::string> value = value_in(settings, BOTS_KEY);
    int n = 0;
    if (!value) return 1;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), n);
    // The whole value must be a number from 1 to 4: "3" gives 3, while "3x", "9" and an empty
    // value all give 1.
    if (error != std::errc{} || end != value->data() + value->size() || n < 1 || n > MAX_BOTS)
        return 1;
    return n;
}

std::string Localization::source_for(std::string_view text) const {
    if (const std::string* source = catalog_en.find_source(text)) return *source;
    return std::string(text);
}

std::string Localization::settings_text(std::string_view locale, int bots) {
    std::string text = "[";
    text += SECTION;
    text += "]\n";
    text += KEY;
    text += "=\"";
    text += locale;
    text += "\"\n";
    // For "en" and 3 bots the text ends with the line bots=3; for 1 bot that line is left out, and
    // bots_in reads its absence as 1.
    if (bots != 1) {
        text += BOTS_KEY;
        text += "=" + std::to_string(bots) + "\n";
    }
    return text;
}

std::string Localization::language_in(std::string_view settings) {
    return value_in(settings, KEY).value_or("tr");
}

}  // namespace vortana
