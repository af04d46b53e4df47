#include "core/translation.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

namespace vortana {
namespace {

using Json = nlohmann::ordered_json;

// A catalogue is flat; this only bounds what a hostile file can make us build and print.
constexpr int kMaxDepth = 64;

std::string value_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct State {
    std::mutex mutex;
    std::string locale = "tr";
    std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> catalogues;
    std::shared_ptr<const Catalogue> current;  // the catalogue of locale, if any

    void refresh_current() {
        auto it = catalogues.find(locale);
        current = it == catalogues.end() ? nullptr : it->second;
    }
};

std::optional<std::string> read_whole_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buf[8192];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return text;
}

// Never destroyed, so tr() stays usable from other objects' destructors at exit.
State& state() {
    static State* s = new State;
    return *s;
}

}  // namespace

bool Catalogue::load_json_text(std::string_view text, std::string* error) {
    clear();
    bool too_deep = false;
    const Json::parser_callback_t limit = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth > kMaxDepth) {
            too_deep = true;
            return false;  // drops the container without building it
        }
        return true;
    };
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), limit);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    if (too_deep) {
        if (error) *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (!root.is_object()) {
        if (error)
            *error = std::string("the catalogue is a JSON ") + root.type_name() + ", not an object";
        return false;
    }
    entries_.reserve(root.size());
    for (const auto& [key, value] : root.items())
        set(key, value_text(value));
    return true;
}

bool Catalogue::load_file(const std::string& path, std::string* error) {
    clear();
    const auto text = read_whole_file(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (load_json_text(*text, &why)) return true;
    if (error) *error = path + ": " + why;
    return false;
}

void Catalogue::set(std::string source, std::string text) {
    if (auto it = index_.find(source); it != index_.end()) {
        entries_[it->second].second = std::move(text);
        return;
    }
    index_.emplace(source, entries_.size());
    entries_.emplace_back(std::move(source), std::move(text));
}

void Catalogue::clear() {
    entries_.clear();
    index_.clear();
}

const std::string* Catalogue::find(std::string_view source) const {
    auto it = index_.find(source);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const std::string* Catalogue::find_source(std::string_view text) const {
    for (const auto& [source, translated] : entries_) {
        if (translated == text) return &source;
    }
    return nullptr;
}

void set_locale(std::string_view locale) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.locale = locale;
    s.refresh_current();
}

std::string locale() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.locale;
}

void set_catalogue(std::string_view locale, Catalogue catalogue) {
    auto shared = std::make_shared<const Catalogue>(std::move(catalogue));
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.catalogues.insert_or_assign(std::string(locale), std::move(shared));
    s.refresh_current();
}

bool load_catalogue_file(std::string_view locale, const std::string& path, std::string* error) {
    Catalogue catalogue;
    const bool ok = catalogue.load_file(path, error);
    set_catalogue(locale, std::move(catalogue));
    return ok;
}

void reset_translations() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.catalogues.clear();
    s.locale = "tr";
    s.current = nullptr;
}

std::string tr(std::string_view source) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.current) {
        if (const std::string* text = s.current->find(source)) return *text;
    }
    return std::string(source);
}

std::string source_for(std::string_view english) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.catalogues.find("en");
    if (it != s.catalogues.end()) {
        if (const std::string* source = it->second->find_source(english)) return *source;
    }
    return std::string(english);
}

ScopedLocale::ScopedLocale(std::string_view locale) : previous_(vortana::locale()) {
    set_locale(locale);
}

ScopedLocale::~ScopedLocale() {
    set_locale(previous_);
}

struct ScopedTranslations::Saved {
    std::string locale;
    std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> catalogues;
};

ScopedTranslations::ScopedTranslations() : saved_(std::make_unique<Saved>()) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    saved_->locale = s.locale;
    saved_->catalogues = s.catalogues;
}

ScopedTranslations::~ScopedTranslations() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.locale = std::move(saved_->locale);
    s.catalogues = std::move(saved_->catalogues);
    s.refresh_current();
}

}  // namespace vortana
