// Translation lookup: catalogues from Turkish source texts to other languages, and the one
// process-wide current locale that tr() reads (switched raw, without any event).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/format.hpp"

namespace vortana {

// Source text -> translated text, in the order of the file.
class Catalogue {
  public:
    // The text is one JSON object: keys are the source texts exactly as the program writes them,
    // values the translations. A value that is not text is converted: numbers as written in the
    // file ("1.50" stays "1.50", "1e2" stays "1e2"; only a whole -0 reads as "0"), true/false,
    // null as "", an array or object as its compact JSON text (numbers in it as written). A
    // repeated key keeps its first position and its last value.
    // A counted text is an object of exactly two texts, {"one": "...", "other": "..."}: the
    // form for a count of 1 and for any other count (the English rule; find() gives "one").
    // Malformed JSON, a non-object or nesting deeper than 64 levels (the root object is level 1)
    // gives false and leaves the catalogue empty; the reason goes to *error.
    bool load_json_text(std::string_view text, std::string* error = nullptr);
    bool load_file(const std::string& path, std::string* error = nullptr);

    // Adds or replaces one entry (a new source goes to the end).
    void set(std::string source, std::string text);
    // Likewise, a counted entry: `one` for a count of 1, `other` for every other count.
    void set_counted(std::string source, std::string one, std::string other);
    void clear();

    // The translation of source, or nullptr when it has none.
    const std::string* find(std::string_view source) const;
    // The translation for a count: a counted entry's form for it, else as find().
    const std::string* find(std::string_view source, std::int64_t count) const;
    // The first source (in file order) whose translation is exactly text, or nullptr.
    const std::string* find_source(std::string_view text) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::pair<std::string, std::string>> entries_;
    std::vector<std::optional<std::string>> others_;  // per entry, a counted entry's "other"
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

// --- The process-wide facility. Main thread in practice; calls are guarded anyway. -----------

// Sets the current locale as given (no check, no event). A locale with no catalogue, "tr"
// included, makes tr() the identity. Starts as "tr".
void set_locale(std::string_view locale);
std::string locale();

// Registers the catalogue of a locale, replacing any earlier one.
void set_catalogue(std::string_view locale, Catalogue catalogue);
// Loads a catalogue file for a locale. On failure the locale gets an empty catalogue (every text
// shows its source) and false is returned.
bool load_catalogue_file(std::string_view locale, const std::string& path,
                         std::string* error = nullptr);
// Forgets every catalogue and sets the locale back to "tr".
void reset_translations();

// The current locale's text for source, or source itself when there is none.
std::string tr(std::string_view source);

// The current locale's text for source said of `count` things (a counted entry's form for it),
// filled with args as trf() does. The count picks the form only; pass it again to print it:
// trn("%d gemi", n, n). The room and the client pick the same form from the same catalogue.
std::string tr_counted(std::string_view source, std::int64_t count);
template <class... Args>
std::string trn(std::string_view fmt, std::int64_t count, const Args&... args) {
    return format(tr_counted(fmt, count), args...);
}

// The source whose English ("en" catalogue) text is exactly english, first in file order;
// english itself when no entry has it (a Turkish text maps to itself).
std::string source_for(std::string_view english);

// Translated first, filled afterwards; with no arguments the translation is kept verbatim.
template <class... Args>
std::string trf(std::string_view fmt, const Args&... args) {
    return format(tr(fmt), args...);
}

// Marks a literal for translation later (tables of display names) so the catalogue check sees
// it; the value is the literal itself.
constexpr const char* N_(const char* s) {
    return s;
}
constexpr std::string_view N_(std::string_view s) {
    return s;
}

// Sets a locale for one scope and puts the previous one back.
class ScopedLocale {
  public:
    explicit ScopedLocale(std::string_view locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    std::string previous_;
};

// Saves the whole facility (locale and catalogues) and restores it at the end of the scope, so a
// test can install its own catalogues without leaking them into the next.
class ScopedTranslations {
  public:
    ScopedTranslations();
    ~ScopedTranslations();
    ScopedTranslations(const ScopedTranslations&) = delete;
    ScopedTranslations& operator=(const ScopedTranslations&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace vortana
