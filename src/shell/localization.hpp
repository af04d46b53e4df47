// The client's one language service: it picks the interface language at start, loads the
// English catalogue, keeps the player's choice in a small settings file and announces every
// switch through `language_changed`, which the screens answer by rebuilding their texts.
// The core's raw set_locale stays apart from it: the room switches locales per command and
// must raise nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/signal.hpp"
#include "core/translation.hpp"
#include "shell/build_tags.hpp"

namespace vortana {

class Localization {
  public:
    // In the installation folder, for builds without an exported-build tag.
    static constexpr std::string_view SETTINGS = "Kayitlar/dil.cfg";
    // In the per-user data folder, for exported builds.
    static constexpr std::string_view USER_SETTINGS = "dil.cfg";
    static constexpr std::string_view CATALOGUE = "assets/i18n/en.json";

    struct Options {
        BuildTags tags;
        // Empty: CATALOGUE in the installation folder.
        std::string catalogue_path;
        // Web builds: a query parameter of the page's address ("" when absent). Null until the
        // browser page is reachable.
        std::function<std::string(std::string_view name)> page_parameter;
    };

    // Start-up: the settings path, both catalogues, the stored choice, the page's "lang" in
    // web builds, the fall-back to "tr", and the locale set.
    explicit Localization(const Options& options);
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Always "tr" or "en".
    std::string language = "tr";
    // Where the choice is written; the main scene replaces it for visual checks.
    std::string settings_path;
    // Turkish source text to English, in the file's order.
    Catalogue catalog_en;

    // Raised after every accepted switch, also to the language already shown.
    Signal<std::string> language_changed;

    // "tr" or "en"; anything else changes nothing. Writes the settings file anew (a failed
    // write only costs the choice at the next start) and raises language_changed.
    void set_language(std::string_view locale);
    // The bot count last chosen in the menu (1 to 4), kept in the same file beside the
    // language so a restart offers it again. Out of range changes nothing.
    int bots = 1;
    void set_bots(int count);

    // The first source in catalogue order whose English is exactly `text`; `text` otherwise.
    std::string source_for(std::string_view text) const;

    static bool is_language(std::string_view locale) { return locale == "tr" || locale == "en"; }

    // The settings file's text for a language, and the language a file's text holds
    // ("tr" when the key is missing).
    // The bot count adds a line when it is not the default 1.
    static std::string settings_text(std::string_view locale, int bots = 1);
    static std::string language_in(std::string_view settings);
    // 1 when the key is missing or out of range.
    static int bots_in(std::string_view settings);
};

}  // namespace vortana
