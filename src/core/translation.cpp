/*
 * Parses JSON catalogues into an ordered list of entries with a hash index, and answers lookups
 * from the catalogue of the current locale. CatalogueReader writes entries into the Catalogue
 * while the parser runs, so a failed load has to clear it again. Finished catalogues are held as
 * shared pointers to const in one State, where a mutex guards the locale, the map and the cached
 * current pointer. Code that changes the locale or the map must bring current up to date before it
 * releases the lock. Lookups return copies, so no caller keeps a pointer into a catalogue that may
 * be replaced.
 */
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
// The root object is level 1.
constexpr int kMaxDepth = 64;

struct State {
    std::mutex mutex;
    std::string locale = "tr";
    std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> catalogues;
    std::shared_ptr<const Catalogue> current;  // the catalogue of locale, if any

    // Call with the mutex held. A locale without a catalogue leaves current null, and the lookups
    // then return their source text.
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
    // Asked before fclose(), which ends the life of f; fread() gives 0 both at the end of the file
    // and on an error.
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


// Reads the catalogue's one object straight from the parser's events, so that a number keeps
// the form it is written in and nesting is counted by one rule (the root object is level 1).
class CatalogueReader : public nlohmann::json_sax<Json> {
  public:
    explicit CatalogueReader(Catalogue& out) : out_(out) {}

    bool too_deep = false;
    std::string error;
    std::string root_type;  // what the text is when it is not an object

    // A null member becomes an empty text, but inside a nested value it must stay "null" to keep
    // that text valid JSON.
    bool null() override { return scalar("null", depth_ > 1 ? "null" : ""); }
    bool boolean(bool v) override {
        const char* text = v ? "true" : "false";
        return scalar("boolean", text);
    }
    bool number_integer(number_integer_t v) override {
        return scalar("number", std::to_string(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar("number", std::to_string(v));
    }
    // Takes the digits as written rather than the parsed double, so 1.50 does not turn into 1.5.
    bool number_float(number_float_t, const string_t& written) override {
        return scalar("number", written);
    }
    bool string(string_t& v) override {
        // Depth 1 with root_type set means the root is an array, whose strings belong to no key.
        if (depth_ == 1 && !root_type.empty()) return true;
        if (depth_ == 1) {
            // A member's own text is stored raw; only strings inside a nested value are quoted and
            // escaped again.
            out_.set(std::move(key_), std::move(v));
            return true;
        }
        return scalar("string", quoted(v));
    }
    bool binary(binary_t&) override { return true; }  // JSON text has none
    bool start_object(std::size_t) override { return open('{', "object"); }
    // At depth 1 the key is held until its value arrives; deeper keys go straight into the nested
    // text.
    bool key(string_t& k) override {
        if (depth_ == 1) {
            key_ = std::move(k);
            return true;
        }
        if (!root_type.empty()) return true;
        separate();
        nested_ += quoted(k);
        nested_ += ':';
        after_key_ = true;
        return true;
    }
    bool end_object() override { return close('}'); }
    bool start_array(std::size_t) override { return open('[', "array"); }
    bool end_array() override { return close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

  private:
    static std::string quoted(const std::string& s) {
        // The replace handler makes dump() substitute invalid UTF-8 instead of throwing.
        return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // Runs before each key, value or opening bracket of a nested value. A value right after its
    // key needs no comma, and neither does the first item of a container. For {"x":[1,2]} the only
    // comma is the one written before 2.
    void separate() {
        if (after_key_) {
            after_key_ = false;
        } else if (!first_.empty()) {
            if (!first_.back()) nested_ += ',';
            first_.back() = false;
        }
    }
    // A value that is not a container: a member's text at the top, else a part of a nested one.
    bool scalar(const char* type, std::string text) {
        if (depth_ == 0) {
            root_type = type;
        } else if (!root_type.empty()) {
            // inside a root that is not an object: only checked for form
        } else if (depth_ == 1) {
            out_.set(std::move(key_), std::move(text));
        } else {
            separate();
            nested_ += text;
        }
        return true;
    }
    bool open(char bracket, const char* type) {
        // Level 64 is still accepted and level 65 stops the parse; returning false makes
        // sax_parse() fail without a parse_error() call.
        if (++depth_ > kMaxDepth) {
            too_deep = true;
            return false;
        }
        if (depth_ == 1) {
            if (bracket != '{') root_type = type;
            return true;
        }
        if (!root_type.empty()) return true;
        // Depth 2 is where a member's own array or object begins, so the text of the previous one
        // is dropped here.
        if (depth_ == 2) nested_.clear();
        separate();
        nested_ += bracket;
        first_.push_back(true);
        return true;
    }
    bool close(char bracket) {
        --depth_;
        // Returns before the pop because open() pushed nothing on first_ for the root or inside a
        // root that is not an object.
        if (depth_ == 0 || !root_type.empty()) return true;
        nested_ += bracket;
        first_.pop_back();
        if (depth_ == 1) member_done(bracket == '}');
        return true;
    }

    // A member's object of exactly "one" and "other" texts is a counted entry.
    void member_done(bool object) {
        if (object) {
            // The nested text is parsed again only to test its shape. If it is no counted entry,
            // nested_ itself is stored, which keeps its numbers as written.
            const Json forms = Json::parse(nested_, nullptr, false);
            const auto text_at = [&forms](const char* key) {
                const auto it = forms.find(key);
                return it != forms.end() && it->is_string();
            };
            // {"one": "1 ship", "other": "%d ships"} passes; a third member or a value that is not
            // a string makes it plain text.
            if (forms.size() == 2 && text_at("one") && text_at("other")) {
                out_.set_counted(std::move(key_), forms["one"].get<std::string>(),
                                 forms["other"].get<std::string>());
                return;
            }
        }
        out_.set(std::move(key_), std::move(nested_));
    }

    Catalogue& out_;
    int depth_ = 0;
    std::string key_;
    std::string nested_;       // the compact text of a member's array or object being read
    std::vector<bool> first_;  // per open nested container: nothing written in it yet
    bool after_key_ = false;
};

}  // namespace

bool Catalogue::load_json_text(std::string_view text, std::string* error) {
    clear();
    CatalogueReader reader(*this);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
    std::string why;
    // Tested before the general failure, since stopping for depth also makes parsed false and
    // leaves no parser message.
    if (reader.too_deep) {
        why = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    } else if (!parsed) {
        why = reader.error.empty() ? "malformed JSON" : reader.error;
    } else if (!reader.root_type.empty()) {
        why = "the catalogue is a JSON " + reader.root_type + ", not an object";
    }
    if (why.empty()) return true;
    // Removes the entries that were read before the error.
    clear();
    if (error) *error = why;
    return false;
}

bool Catalogue::load_file(const std::string& path, std::string* error) {
    clear();
    const auto text = read_whole_file(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // The reason is collected locally so that the path can be put in front of it, and *error stays
    // untouched on success.
    std::string why;
    if (load_json_text(*text, &why)) return true;
    if (error) *error = path + ": " + why;
    return false;
}

// entries_ and others_ run in parallel, and index_ maps a source to its position in both. Each
// change must keep the three in step.
void Catalogue::set(std::string source, std::string text) {
    if (auto it = index_.find(source); it != index_.end()) {
        entries_[it->second].second = std::move(text);
        // A plain text that replaces a counted entry must drop the old "other" form, or counts
        // other than 1 would still show it.
        others_[it->second].reset();
        return;
    }
    // The index copies source first, as the next line moves it away.
    index_.emplace(source, entries_.size());
    entries_.emplace_back(std::move(source), std::move(text));
    others_.emplace_back();
}

void Catalogue::set_counted(std::string source, std::string one, std::string other) {
    // The position is worked out before set(), which takes source over: a new entry lands at the
    // old size, a known one stays where it is. The "other" form goes in last because set() resets
    // it for a known source.
    const auto it = index_.find(source);
    const std::size_t at = it == index_.end() ? entries_.size() : it->second;
    set(std::move(source), std::move(one));
    others_[at] = std::move(other);
}

void Catalogue::clear() {
    entries_.clear();
    others_.clear();
    index_.clear();
}

// The pointer leads into entries_, so it holds only until the catalogue is next changed.
const std::string* Catalogue::find(std::string_view source) const {
    auto it = index_.find(source);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const std::string* Catalogue::find(std::string_view source, std::int64_t count) const {
    auto it = index_.find(source);
    if (it == index_.end()) return nullptr;
    const std::optional<std::string>& other = others_[it->second];
    // Counts such as 0, 2 and -1 take "other"; an entry without that form gives its single text
    // for any count.
    return count == 1 || !other ? &entries_[it->second].second : &*other;
}

// A linear scan that compares the main text only, so the "other" form of a counted entry is not
// matched.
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
    // Built before the lock is taken, so the mutex is held just for the swap.
    auto shared = std::make_shared<const Catalogue>(std::move(catalogue));
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.catalogues.insert_or_assign(std::string(locale), std::move(shared));
    // Needed even though the locale did not change: current may still point at the catalogue just
    // replaced.
    s.refresh_current();
}

bool load_catalogue_file(std::string_view locale, const std::string& path, std::string* error) {
    Catalogue catalogue;
    const bool ok = catalogue.load_file(path, error);
    // Runs on failure too: load_file() leaves the catalogue empty then, and registering it
    // displaces any earlier one.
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

// The text is copied while the lock is held, as another thread could replace the catalogue right
// after.
std::string tr(std::string_view source) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.current) {
        if (const std::string* text = s.current->find(source)) return *text;
    }
    return std::string(source);
}

std::string tr_counted(std::string_view source, std::int64_t count) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.current) {
        if (const std::string* text = s.current->find(source, count)) return *text;
    }
    return std::string(source);
}

std::string source_for(std::string_view english) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Looks in "en" whatever the current locale is.
    auto it = s.catalogues.find("en");
    if (it != s.catalogues.end()) {
        if (const std::string* source = it->second->find_source(english)) return *source;
    }
    return std::string(english);
}

// The qualified call is needed because the parameter hides the function of the same name. The old
// locale is read before the new one is set.
ScopedLocale::ScopedLocale(std::string_view locale) : previous_(vortana::locale()) {
    set_locale(locale);
}

ScopedLocale::~ScopedLocale() {
    set_locale(previous_);
}

// current is left out, since it follows from these two and is worked out again on restore.
struct ScopedTranslations::Saved {
    std::string locale;
    std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> catalogues;
};

ScopedTranslations::ScopedTranslations() : saved_(std::make_unique<Saved>()) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    saved_->locale = s.locale;
    // Copies the map but shares the catalogues, which works because they are const: later
    // registrations swap pointers and leave the saved ones as they were.
    saved_->catalogues = s.catalogues;
}

ScopedTranslations::~ScopedTranslations() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.locale = std::move(saved_->locale);
    s.catalogues = std::move(saved_->catalogues);
    // Comes after both members are back, so that current is looked up with the restored locale in
    // the restored map.
    s.refresh_current();
}

}  // namespace vortana
