// Cross-team proxies: every team's own buildings, people on foot and surface ships mirrored
// into the other teams' models of the same planet, and the damage those models did to the
// mirrors passed back to the real entities at the end of the step.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/colony_worlds.hpp"
#include "core/bit_cast.hpp"
#include "online/online_match.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

bool own(const Dict& b) {
    return get_string_view(b, "owner", "player") == "player";
}
bool fighter(std::string_view role) {
    return role == "soldier" || role == "robot";
}

struct KeyParts {
    std::int64_t team = 0;
    std::int64_t planet = 0;
    std::string kind;
    std::int64_t id = 0;
};

bool parse_int(std::string_view text, std::int64_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// "team:planet:kind:id"; false unless it has exactly those four parts with whole numbers.
bool split_key(std::string_view key, KeyParts& parts) {
    std::array<std::string_view, 4> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t colon = key.find(':', start);
        if ((colon == std::string_view::npos) != (i == pieces.size() - 1)) return false;
        pieces[i] = key.substr(start, colon == std::string_view::npos ? colon : colon - start);
        start = colon + 1;
    }
    parts.kind = std::string(pieces[2]);
    return parse_int(pieces[0], parts.team) && parse_int(pieces[1], parts.planet) &&
           parse_int(pieces[3], parts.id);
}

// The identity a net_key names: owner team, world and id (the kind is the list's).
struct Identity {
    std::int64_t team = 0;
    std::int64_t planet = 0;
    std::int64_t id = 0;
    friend auto operator<=>(const Identity&, const Identity&) = default;
};

// What std::from_chars reads of a decimal whole number (an optional minus, then digits, in
// range), without its general machinery: every proxy's key is read at every synchronisation.
bool decimal(const char* at, const char* end, const char*& next, std::int64_t& n) {
    const bool negative = at != end && *at == '-';
    const char* p = negative ? at + 1 : at;
    const char* const first = p;
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (p == first) return false;
    n = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    next = p;
    return true;
}

// The same four parts split_key accepts, read without building the pieces.
bool identity_of(std::string_view key, Identity& out) {
    const char* at = key.data();
    const char* const end = at + key.size();
    const auto number = [&](std::int64_t& n, bool last) {
        const char* next = at;
        if (!decimal(at, end, next, n)) return false;
        if (last) return next == end;
        if (next == end || *next != ':') return false;
        at = next + 1;
        return true;
    };
    if (!number(out.team, false) || !number(out.planet, false)) return false;
    at = std::find(at, end, ':');
    if (at == end) return false;
    ++at;
    return number(out.id, true);
}

// Whether writing a deep copy of `from` over `to` would leave `to` as it is: the same type,
// bits, texts and, for containers, the same items and keys in the same order.
bool copy_would_match(const Value& to, const Value& from, int depth = 0) {
    constexpr int DEPTH = 16;  // deeper rows are simply copied again
    if (to.type() != from.type()) return false;
    switch (from.type()) {
        case ValueType::null:
            return true;
        case ValueType::boolean:
            return to.as_bool(false) == from.as_bool(false);
        case ValueType::integer:
            return to.as_int(0) == from.as_int(0);
        case ValueType::real:
            return vortana::bit_cast<std::uint64_t>(to.as_float(0.0)) ==
                   vortana::bit_cast<std::uint64_t>(from.as_float(0.0));
        case ValueType::string:
            return *to.string_ptr() == *from.string_ptr();
        case ValueType::array: {
            const Array& a = *to.array_ptr();
            const Array& b = *from.array_ptr();
            if (a.size() != b.size() || depth >= DEPTH) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!copy_would_match(a[i], b[i], depth + 1)) return false;
            return true;
        }
        case ValueType::dict: {
            const Dict& a = *to.dict_ptr();
            const Dict& b = *from.dict_ptr();
            if (a.size() != b.size() || depth >= DEPTH) return false;
            auto i = a.begin();
            for (const auto& [key, value] : b) {
                if (i->key() != key || !copy_would_match(i->value(), value, depth + 1))
                    return false;
                ++i;
            }
            return true;
        }
    }
    return false;
}

// Field names are short: compared in place rather than through a library call.
bool same_name(const std::string& key, std::string_view field) {
    if (key.size() != field.size()) return false;
    for (std::size_t i = 0; i < field.size(); ++i)
        if (key[i] != field[i]) return false;
    return true;
}

// Writes fields into a row in the order they usually stand there: each field is looked for
// at the entry after the last one written before the row is searched, and a value that is
// already there is left alone.
class RowWriter {
  public:
    explicit RowWriter(Dict& row) : row_(row), at_(row.begin()) {}

    // The entry of the field, or nullptr when the row lacks it.
    Value* find(std::string_view field) {
        if (ordered_) {
            for (auto it = at_; it != row_.end(); ++it) {
                if (!same_name(it->key(), field)) continue;
                at_ = it;
                return &(at_++)->value();
            }
        }
        return row_.find(Key::runtime(field));
    }
    void put(std::string_view field, Value value) {
        if (Value* mine = find(field)) {
            *mine = std::move(value);
            return;
        }
        add(field, std::move(value));
    }
    // The same as put for a number, a flag or a text, without building a Value when the
    // row already holds exactly that.
    void put_float(std::string_view field, double x) {
        Value* mine = find(field);
        if (mine && mine->is_float() &&
            vortana::bit_cast<std::uint64_t>(mine->as_float(0.0)) == vortana::bit_cast<std::uint64_t>(x))
            return;
        put_found(mine, field, x);
    }
    void put_bool(std::string_view field, bool x) {
        Value* mine = find(field);
        if (mine && mine->is_bool() && mine->as_bool(!x) == x) return;
        put_found(mine, field, x);
    }
    void put_text(std::string_view field, std::string_view x) {
        Value* mine = find(field);
        if (mine && mine->is_string() && *mine->string_ptr() == x) return;
        put_found(mine, field, std::string(x));
    }
    // A deep copy of the source's value, made only when the row's differs from it.
    void copy(std::string_view field, const Value& from) {
        if (Value* mine = find(field)) {
            if (!copy_would_match(*mine, from)) *mine = from.duplicate_deep();
            return;
        }
        add(field, from.duplicate_deep());
    }

  private:
    void put_found(Value* mine, std::string_view field, Value value) {
        if (mine) {
            *mine = std::move(value);
            return;
        }
        add(field, std::move(value));
    }
    // A new key ends the row and moves its entries: the rest is looked up.
    void add(std::string_view field, Value value) {
        row_.set(Key::runtime(field), std::move(value));
        ordered_ = false;
    }
    Dict& row_;
    Dict::iterator at_;
    bool ordered_ = true;
};

// A person on foot as its proxies show it.
struct PersonView {
    std::int64_t id;
    double x, y, hp, max_hp;
    std::string role;
    bool working;
    Value walk;

    // Whether writing this view over a proxy that shows `before` leaves it as it is.
    bool shown_by(const PersonView& before) const {
        const auto same = [](double a, double b) {
            return vortana::bit_cast<std::uint64_t>(a) == vortana::bit_cast<std::uint64_t>(b);
        };
        // A container walk is copied anew each time: its copy could change in place.
        return same(x, before.x) && same(y, before.y) && same(hp, before.hp) &&
               same(max_hp, before.max_hp) && role == before.role &&
               working == before.working && !walk.is_array() && !walk.is_dict() &&
               walk.identical(before.walk);
    }
};

// What a damage reference takes of a row when the step begins.
struct RowFacts {
    double hp = 0.0;
    double charge = online_match::FULL_CHARGE;
    bool tower = false;  // kind "aa_tower"

    static RowFacts of(const Dict& row) {
        return {get_float(row, "hp", 0.0), get_float(row, "aa_charge", online_match::FULL_CHARGE),
                get_string_view(row, "kind", "") == "aa_tower"};
    }
};

// A row of a proxy list as a synchronisation last read or wrote it.
struct RememberedRow {
    Dict row;
    std::uint64_t revision = 0;  // the row's, right after that read or write
    bool keyed = false;          // it carries a net_key
    bool known = false;          // one with the four parts of an identity
    Identity identity;
    // A building proxy: the source row it was last copied from, at the revision the source had
    // then; only a source without containers, whose copy cannot change without the row's
    // revision moving.
    std::optional<Dict> source;
    std::uint64_t source_revision = 0;
    // A person proxy: the view last written into it.
    std::optional<PersonView> view;
    // The row's facts for the damage references, read at the row's revision facts_revision.
    std::optional<RowFacts> facts;
    std::uint64_t facts_revision = 0;

    explicit RememberedRow(const Dict& r) : row(r) { read(); }

    // What the row holds now; nothing of what was written into it before.
    void read() {
        revision = row.revision();
        keyed = known = false;
        if (const Value* key = std::as_const(row).find("net_key")) {
            keyed = true;
            known = identity_of(key->as_string_view(""), identity);
        }
        source.reset();
        view.reset();
    }
    bool unchanged() const { return row.revision() == revision; }
    bool copies(const Dict& b) const {
        return source && source->same(b) && source->revision() == source_revision;
    }
    // Read again only once the row has changed since they were read.
    const RowFacts& facts_now() {
        if (!facts || facts_revision != row.revision()) {
            facts = RowFacts::of(row);
            facts_revision = row.revision();
        }
        return *facts;
    }
};

// A row of a proxy list with an identity, by its position among the list's maps.
struct IndexEntry {
    Identity identity;
    std::size_t slot;
};

// The identities of a proxy list's rows as the last synchronisation left them, sorted; it
// holds while the memory of the list is the one it was built from, entry for entry, and no
// row of it has been read again with another identity.
struct IndexMemo {
    std::vector<IndexEntry> entries;
    std::size_t distinct = 0;       // identities among the entries
    std::size_t keyed_unknown = 0;  // rows with a net_key that names no identity
    bool valid = false;
};

// The proxy rows of one list by identity, and which of them the synchronisation refreshed;
// the first row of an identity is its proxy. What the last synchronisation remembered of a
// row is kept while the list still holds that row unchanged; other rows are read again.
class ProxyIndex {
  public:
    ProxyIndex(const Array& list, std::vector<RememberedRow>& memory, IndexMemo& memo)
        : size_(list.size()), memory_(memory), memo_(memo) {
        if (!recall_in_place(list)) index_anew(list);
        seen_.assign(entries_->size(), 0);
    }

    // The proxy of the identity, made with a fresh id of the model when there is none yet.
    // Inline: it runs for every source row of every viewer.
    [[gnu::always_inline]] RememberedRow& take(const Identity& identity, Array& list,
                                               colony_model& m, Key id_key, bool& made) {
        if (const std::size_t found = find(identity); found != NONE) {
            if (!seen_[found]) {
                seen_[found] = 1;
                ++seen_count_;
            }
            return row((*entries_)[found].slot);
        }
        return make(identity, list, m, id_key, made);
    }

    bool seen(const Identity& identity) {
        const std::size_t found = find(identity);
        return (found != NONE && seen_[found]) || was_made(identity);
    }

    // Removes the rows whose net_key this synchronisation did not refresh (every row of an
    // identity stays when its proxy was refreshed); how many went. Rows made meanwhile stand
    // after the ones indexed. The memory then remembers the rows as they stand.
    std::size_t drop_unseen(Array& list) {
        // Every identity refreshed, no row with a key that names none, nothing made, and the
        // memory holds the list entry for entry: it already remembers the list as it stands.
        if (in_place_ && made_.empty() && memo_.keyed_unknown == 0 &&
            seen_count_ == memo_.distinct)
            return 0;
        if (rows_.empty() && direct_) {
            for (std::size_t slot = 0; slot < memory_.size(); ++slot) {
                rows_.push_back(&memory_[slot]);
                positions_.push_back(slot);
            }
        }
        const std::vector<IndexEntry>& entries = *entries_;
        // Rows without a net_key are not proxies and stay.
        std::vector<bool> keep(rows_.size());
        for (std::size_t slot = 0; slot < rows_.size(); ++slot)
            keep[slot] = !rows_[slot]->keyed;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const IndexEntry& e = entries[i];
            if (i > 0 && entries[i - 1].identity == e.identity) seen_[i] = seen_[i - 1];
            keep[e.slot] = seen_[i] || was_made(e.identity);
        }
        const bool all_kept = std::all_of(keep.begin(), keep.end(), [](bool k) { return k; });
        // Nothing moved: the memory already remembers the list as it stands.
        if (all_kept && in_place_ && made_.empty()) return 0;

        std::vector<Value>& items = list.items();
        std::vector<bool> drop(size_, false);
        for (std::size_t slot = 0; slot < rows_.size(); ++slot)
            drop[positions_[slot]] = !keep[slot];
        std::size_t out = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i < size_ && drop[i]) continue;
            if (out != i) items[out] = std::move(items[i]);
            ++out;
        }
        const std::size_t gone = items.size() - out;
        items.resize(out);

        std::vector<RememberedRow> now;
        now.reserve(rows_.size() + made_.size());
        for (std::size_t slot = 0; slot < rows_.size(); ++slot)
            if (keep[slot]) now.push_back(std::move(*rows_[slot]));
        for (RememberedRow& r : made_)
            now.push_back(std::move(r));
        memory_.swap(now);
        // The identities were indexed by the old memory's entries.
        memo_.valid = false;
        return gone;
    }

  private:
    RememberedRow& make(const Identity& identity, Array& list, colony_model& m, Key id_key,
                        bool& made) {
        Dict row{{id_key, m.next_id++}};
        list.push_back(row);
        RememberedRow& fresh = made_.emplace_back(row);
        fresh.keyed = fresh.known = true;
        fresh.identity = identity;
        made = true;
        return fresh;
    }

    // Rows removed since are passed over, as far as a few places ahead.
    static constexpr std::size_t LOOKAHEAD = 4;
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    RememberedRow& row(std::size_t slot) { return direct_ ? memory_[slot] : *rows_[slot]; }

    // The list holds the memory's rows, every item a map in the memory's order: the memory's
    // entries are the rows, read again where a row changed, and the identities are the
    // memo's unless such a row now has another.
    bool recall_in_place(const Array& list) {
        if (list.size() != memory_.size()) return false;
        const std::vector<Value>& items = list.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Dict* r = items[i].dict_ptr();
            if (!r || !memory_[i].row.same(*r)) return false;
        }
        bool same_identities = memo_.valid;
        for (RememberedRow& r : memory_) {
            if (r.unchanged()) continue;
            const bool keyed = r.keyed, known = r.known;
            const Identity identity = r.identity;
            r.read();
            same_identities = same_identities && r.keyed == keyed && r.known == known &&
                              (!known || r.identity == identity);
        }
        direct_ = in_place_ = true;
        if (!same_identities) {
            memo_.entries.clear();
            for (std::size_t slot = 0; slot < memory_.size(); ++slot)
                add_entry(memory_[slot], slot, memo_.entries);
            finish(memo_);
        }
        entries_ = &memo_.entries;
        return true;
    }

    void index_anew(const Array& list) {
        rows_.reserve(list.size());
        positions_.reserve(list.size());
        std::size_t next = 0;  // where in the memory the next row is expected
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Dict* r = list[i].dict_ptr();
            if (!r) continue;
            const std::size_t kept = recall(next, *r);
            in_place_ = in_place_ && kept == rows_.size();
            rows_.push_back(kept != NONE ? &memory_[kept] : &fresh_.emplace_back(*r));
            positions_.push_back(i);
        }
        in_place_ = in_place_ && rows_.size() == memory_.size();
        // Slots are the memory's own only in place: then the memo holds for the next time.
        IndexMemo& target = in_place_ ? memo_ : local_;
        target.entries.clear();
        for (std::size_t slot = 0; slot < rows_.size(); ++slot)
            add_entry(*rows_[slot], slot, target.entries);
        finish(target);
        entries_ = &target.entries;
    }

    static void add_entry(const RememberedRow& r, std::size_t slot,
                          std::vector<IndexEntry>& entries) {
        if (r.keyed && r.known) entries.push_back({r.identity, slot});
    }
    // Sorts the entries and counts what drop_unseen needs of them.
    void finish(IndexMemo& target) {
        std::vector<IndexEntry>& entries = target.entries;
        // Proxies stand in the order they were made, which is mostly the order sought.
        const auto before = [](const IndexEntry& a, const IndexEntry& b) {
            return a.identity < b.identity;
        };
        if (!std::is_sorted(entries.begin(), entries.end(), before))
            std::stable_sort(entries.begin(), entries.end(), before);
        target.distinct = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (i == 0 || entries[i - 1].identity != entries[i].identity) ++target.distinct;
        target.keyed_unknown = 0;
        const std::size_t rows = direct_ ? memory_.size() : rows_.size();
        for (std::size_t slot = 0; slot < rows; ++slot) {
            const RememberedRow& r = row(slot);
            if (r.keyed && !r.known) ++target.keyed_unknown;
        }
        target.valid = true;
    }

    // Where the memory holds the row, read again when the row has changed since; else NONE.
    std::size_t recall(std::size_t& next, const Dict& r) {
        const std::size_t last = std::min(memory_.size(), next + LOOKAHEAD);
        for (std::size_t j = next; j < last; ++j) {
            RememberedRow& remembered = memory_[j];
            if (!remembered.row.same(r)) continue;
            next = j + 1;
            if (!remembered.unchanged()) remembered.read();
            return j;
        }
        return NONE;
    }
    // The position among the entries of the identity's first, or NONE.
    // Inline where the hint holds: sources are mostly visited in the order their proxies stand.
    [[gnu::always_inline]] std::size_t find(const Identity& identity) {
        const std::vector<IndexEntry>& entries = *entries_;
        if (hint_ < entries.size() && entries[hint_].identity == identity &&
            (hint_ == 0 || entries[hint_ - 1].identity != identity))
            return hint_++;
        return search(identity);
    }
    std::size_t search(const Identity& identity) {
        const std::vector<IndexEntry>& entries = *entries_;
        const auto it = std::lower_bound(
            entries.begin(), entries.end(), identity,
            [](const IndexEntry& e, const Identity& wanted) { return e.identity < wanted; });
        if (it == entries.end() || it->identity != identity) return NONE;
        hint_ = static_cast<std::size_t>(it - entries.begin()) + 1;
        return hint_ - 1;
    }
    bool was_made(const Identity& identity) const {
        return std::any_of(made_.begin(), made_.end(),
                           [&](const RememberedRow& r) { return r.identity == identity; });
    }

    std::size_t size_;  // of the list as it was indexed
    std::vector<RememberedRow>& memory_;
    IndexMemo& memo_;
    IndexMemo local_;  // the identities when they are not the memory's own
    // The list's rows that are maps, in order: entries of the memory, else read anew; left
    // empty when they are the memory's entries one for one (direct_).
    std::vector<RememberedRow*> rows_;
    std::vector<std::size_t> positions_;  // of each in the list
    bool direct_ = false;
    bool in_place_ = true;  // the rows are the memory itself, entry for entry
    // Lists: their entries stay put, and an empty one allocates nothing.
    std::list<RememberedRow> fresh_;
    const std::vector<IndexEntry>* entries_ = nullptr;
    std::vector<char> seen_;  // by entry
    std::size_t seen_count_ = 0;
    std::size_t hint_ = 0;
    std::list<RememberedRow> made_;
};

}  // namespace

std::string online_match::identity_key(std::int64_t team, std::int64_t planet, std::int64_t id,
                                       std::string_view kind) {
    std::string key = std::to_string(team);
    key += ':';
    key += std::to_string(planet);
    key += ':';
    key += kind;
    key += ':';
    key += std::to_string(id);
    return key;
}

Dict online_match::enemy_copy(const colony_model& m, std::string_view key) {
    for (const Value& v : m.attackers) {
        const Dict* row = v.dict_ptr();
        if (row && has(*row, "net_key") && get_string_view(*row, "net_key", "") == key)
            return *row;
    }
    return Dict{};
}

// A person of a model as the last synchronisation read it for the proxies elsewhere.
struct RememberedPerson {
    Dict row;
    std::uint64_t revision;
    std::optional<PersonView> view;  // none for one aboard or dead, who has no proxy

    explicit RememberedPerson(const Dict& p) : row(p) { read(); }

    // The fields are picked up in one pass over the row rather than looked up one by one: a
    // key stands once in a map, so each is the value a lookup would find.
    void read() {
        revision = row.revision();
        const Value *aboard = nullptr, *hp_field = nullptr, *role_field = nullptr,
                    *max_hp = nullptr, *id = nullptr, *x = nullptr, *y = nullptr, *job = nullptr,
                    *walk = nullptr;
        for (const auto& [key, value] : std::as_const(row)) {
            switch (key.size()) {
                case 1:
                    if (key[0] == 'x') x = &value;
                    if (key[0] == 'y') y = &value;
                    break;
                case 2:
                    if (same_name(key, "hp")) hp_field = &value;
                    if (same_name(key, "id")) id = &value;
                    break;
                case 3:
                    if (same_name(key, "job")) job = &value;
                    break;
                case 4:
                    if (same_name(key, "role")) role_field = &value;
                    if (same_name(key, "walk")) walk = &value;
                    break;
                case 6:
                    if (same_name(key, "aboard")) aboard = &value;
                    if (same_name(key, "max_hp")) max_hp = &value;
                    break;
                default:
                    break;
            }
        }
        const auto number = [](const Value* v, double def) { return v ? v->as_float(def) : def; };
        const double hp = number(hp_field, 100.0);
        if ((aboard && aboard->as_bool(false)) || !(hp > 0.0)) {
            view.reset();
            return;
        }
        const std::string_view role = role_field ? role_field->as_string_view("") : "";
        view = PersonView{id ? id->as_int(-1) : -1,
                          number(x, 0.0),
                          number(y, 0.0),
                          hp,
                          number(max_hp, std::max(hp, role == "robot" ? 200.0 : 100.0)),
                          std::string(role),
                          job && job->as_string_view("") == "work",
                          walk ? *walk : Value()};
    }
};

// A row of a model's buildings as the proxies elsewhere see it: whether it is one of the
// owner's own buildings, which other models mirror, and its id; read at the row's revision.
struct SourceBuilding {
    Dict row;
    std::uint64_t revision = 0;
    bool mirrored = false;
    std::int64_t id = -1;

    explicit SourceBuilding(const Dict& b) : row(b) { read(); }
    void read() {
        revision = row.revision();
        const Dict& b = row;
        mirrored = !has(b, "net_key") && own(b);
        id = get_int(b, "id", -1);
    }
};

// One of a model's own buildings that other models mirror.
struct MirroredBuilding {
    const Dict* row;
    std::int64_t id;
};

struct online_match::ProxyMemory {
    // The model's proxy lists.
    std::vector<RememberedRow> buildings, attackers, transports;
    // Their identities, as the last synchronisation indexed them.
    IndexMemo buildings_index, attackers_index, transports_index;
    // The model's own people, in list order, as its proxies in other models show them.
    std::vector<RememberedPerson> people;
    // The model's buildings (the maps among them, in list order) as its proxies elsewhere see
    // them.
    std::vector<SourceBuilding> sources;
    // The mirrored ones among them as one synchronisation last listed them, from this list
    // at this revision: they point into it.
    std::vector<MirroredBuilding> mirrored;
    std::optional<Array> mirrored_list;
    std::uint64_t mirrored_revision = 0;
};

// The people of each owner's model of a planet as the proxies show them, read once however
// many teams view them and, between synchronisations, again only where a person changed. A
// synchronisation changes no one's people but through the new paths of a model whose mirrored
// buildings changed, which forgets that model's views.
struct online_match::ProxySources {
    explicit ProxySources(online_match& match) : match_(match) {}

    std::set<std::pair<std::int64_t, std::int64_t>> read;
    // The models whose mirrored buildings this synchronisation listed.
    std::set<std::pair<std::int64_t, std::int64_t>> listed;

    const std::vector<RememberedPerson>& people_of(std::int64_t team, std::int64_t planet,
                                                   const colony_model& s) {
        std::vector<RememberedPerson>& people = match_.memory_of(team, planet).people;
        if (!read.insert({team, planet}).second) return people;
        // Kept entry for entry while the list holds the same rows; else read again in full.
        std::size_t n = 0;
        bool same_rows = true;
        for (const Value& v : s.people) {
            const Dict* p = v.dict_ptr();
            if (!p) continue;
            same_rows = same_rows && n < people.size() && people[n].row.same(*p);
            ++n;
        }
        if (!same_rows || n != people.size()) {
            people.clear();
            people.reserve(n);
            for (const Value& v : s.people)
                if (const Dict* p = v.dict_ptr()) people.emplace_back(*p);
            return people;
        }
        for (RememberedPerson& p : people)
            if (p.row.revision() != p.revision) p.read();
        return people;
    }

    // The model's own buildings that the proxies mirror, valid until its list next changes.
    // What was read of a row is kept while the list holds that row at the same revision. A
    // synchronisation writes no model's own buildings but through the new grounds of a model
    // whose mirrored buildings changed, which forgets that model's list; so within one, the
    // list stands while the list itself has not changed.
    const std::vector<MirroredBuilding>& buildings_of(std::int64_t team, std::int64_t planet,
                                                      const colony_model& s) {
        ProxyMemory& memory = match_.memory_of(team, planet);
        std::vector<MirroredBuilding>& list = memory.mirrored;
        if (listed.count({team, planet}) && memory.mirrored_list &&
            memory.mirrored_list->same(s.buildings) &&
            memory.mirrored_revision == s.buildings.revision())
            return list;
        std::vector<SourceBuilding>& known = memory.sources;
        list.clear();
        std::size_t n = 0;
        for (const Value& v : s.buildings) {
            const Dict* b = v.dict_ptr();
            if (!b) continue;
            if (n == known.size()) {
                known.emplace_back(*b);
            } else if (!known[n].row.same(*b)) {
                known[n].row = *b;
                known[n].read();
            } else if (known[n].revision != b->revision()) {
                known[n].read();
            }
            if (known[n].mirrored) list.push_back({b, known[n].id});
            ++n;
        }
        known.erase(known.begin() + static_cast<std::ptrdiff_t>(n), known.end());
        memory.mirrored_list = s.buildings;
        memory.mirrored_revision = s.buildings.revision();
        listed.insert({team, planet});
        return list;
    }

  private:
    online_match& match_;
};

online_match::ProxyMemory& online_match::memory_of(std::int64_t team, std::int64_t planet) {
    std::shared_ptr<ProxyMemory>& memory = proxy_memory_[{team, planet}];
    if (!memory) memory = std::make_shared<ProxyMemory>();
    return *memory;
}

void online_match::pin_damage_refs() {
    for (DamageRef& ref : damage_refs)
        if (!ref.own) ref.own = *ref.remembered;
}

void online_match::sync_proxies() {
    // The memory the references point into changes below.
    pin_damage_refs();
    ProxySources sources(*this);
    for (auto& [team, player] : players) {
        for (auto& [planet, record] : player.campaign->worlds->records) {
            if (record.model)
                sync_world(team, planet, *record.model, sources, memory_of(team, planet));
        }
    }
}

void online_match::sync_world(std::int64_t team, std::int64_t planet, colony_model& m,
                              ProxySources& sources, ProxyMemory& memory) {
    bool changed = false;
    ProxyIndex buildings(m.buildings, memory.buildings, memory.buildings_index),
        people(m.attackers, memory.attackers, memory.attackers_index),
        ships(m.defense.transports, memory.transports, memory.transports_index);

    for (auto& [other, owner] : players) {
        if (other == team) continue;
        WorldRecord* source_record = owner.campaign->worlds->find(planet);
        if (!source_record || !source_record->model) continue;
        const colony_model& s = *source_record->model;

        for (const auto& [b, source_id] : sources.buildings_of(other, planet, s)) {
            bool made = false;
            RememberedRow& proxy =
                buildings.take({other, planet, source_id}, m.buildings, m, "id", made);
            changed = changed || made;
            // Neither the source nor its copy has changed since it was written.
            if (!made && proxy.unchanged() && proxy.copies(*b)) continue;
            Dict& row = proxy.row;
            // Every field of the source but its id; the owner fields are the proxy's.
            RowWriter write(row);
            bool has_owner = false, has_owner_id = false, flat = true;
            for (const auto& [field, value] : *b) {
                if (same_name(field, "id")) continue;
                if (same_name(field, "owner")) {
                    write.put(field, "enemy");
                    has_owner = true;
                } else if (same_name(field, "owner_id")) {
                    write.put(field, other);
                    has_owner_id = true;
                } else {
                    write.copy(field, value);
                    flat = flat && !value.is_array() && !value.is_dict();
                }
            }
            if (!has_owner) write.put("owner", "enemy");
            if (!has_owner_id) write.put("owner_id", other);
            // The source's own buildings carry none of these, so they stay as first set.
            if (made) {
                row.set("net_owner_name", owner.name);
                row.set("net_key", identity_key(other, planet, source_id, "b"));
                row.set("net_source", source_id);
                row.set("net_team", other);
            }
            proxy.revision = row.revision();
            if (flat) {
                proxy.source = *b;
                proxy.source_revision = b->revision();
            } else {
                proxy.source.reset();
            }
        }

        for (const RememberedPerson& person : sources.people_of(other, planet, s)) {
            if (!person.view) continue;
            const PersonView& p = *person.view;
            bool made = false;
            RememberedRow& proxy =
                people.take({other, planet, p.id}, m.attackers, m, "uid", made);
            // Unchanged since the last write, the row still holds that view: only what differs
            // from it is written.
            const PersonView* was =
                !made && proxy.unchanged() && proxy.view ? &*proxy.view : nullptr;
            if (was && p.shown_by(*was)) continue;
            // Facts read of the row as it stands still hold after the write below for all but
            // the hit points it writes.
            const bool facts_held = proxy.facts && proxy.facts_revision == proxy.row.revision();
            const auto differs = [](double a, double b) {
                return bit_cast<std::uint64_t>(a) != bit_cast<std::uint64_t>(b);
            };
            Dict& row = proxy.row;
            RowWriter write(row);
            if (!was || differs(p.x, was->x)) write.put_float("x", p.x);
            if (!was || differs(p.y, was->y)) write.put_float("y", p.y);
            if (!was || differs(p.hp, was->hp)) write.put_float("hp", p.hp);
            if (!was || differs(p.max_hp, was->max_hp)) write.put_float("max_hp", p.max_hp);
            if (!was || p.role != was->role) {
                write.put_text("role", p.role);
                write.put_text("weapon", fighter(p.role) ? "laser" : "none");
                write.put_bool("civilian", !fighter(p.role));
            }
            if (!was || p.working != was->working) write.put_bool("working", p.working);
            if (p.walk.is_float()) {
                write.put_float("walk", p.walk.as_float(0.0));
            } else {
                write.put("walk", p.walk.duplicate_deep());
            }
            // Nothing else writes these on a proxy: they are set once, when it is made.
            if (made) {
                row.set("owner_id", other);
                row.set("origin", owner.home);
                row.set("kind", "colonial");
                row.set("net_passive", true);
                row.set("net_key", identity_key(other, planet, p.id, "p"));
                row.set("net_source", p.id);
                row.set("net_team", other);
            }
            proxy.revision = row.revision();
            proxy.view = p;
            if (facts_held) {
                proxy.facts->hp = p.hp;
                proxy.facts_revision = row.revision();
            }
        }

        for (const Value& v : source_record->ships) {
            const Dict* ship = v.dict_ptr();
            if (!ship || !(get_float(*ship, "hp", 0.0) > 0.0)) continue;
            const std::int64_t source_id = get_int(*ship, "id", -1);
            const std::string key = identity_key(other, planet, source_id, "s");
            bool made = false;
            RememberedRow& proxy =
                ships.take({other, planet, source_id}, m.defense.transports, m, "uid", made);
            Dict& row = proxy.row;
            Vec2 at{8.0, 8.0};
            const Dict pad = s.get_building(get_int(*ship, "pad_id", -1));
            if (!pad.empty()) at = point_of(pad);
            double height = 0.0;
            for (const Value& mv : s.air.missions) {
                const Dict* mission = mv.dict_ptr();
                if (!mission || get_int(*mission, "ship", -2) != source_id) continue;
                at = point_of(*mission);
                height = get_float(*mission, "height", 0.0);
            }
            const Dict pilot = s.get_person(get_int(*ship, "pilot", -1));
            RowWriter write(row);
            write.put("x", at.x);
            write.put("y", at.y);
            write.put("hp", get_float(*ship, "hp", 0.0));
            write.put("max_hp", get_float(*ship, "max_hp", get_float(*ship, "hp", 0.0)));
            write.put("type", get_string_view(*ship, "type", "scout"));
            write.put("aggression_left", get_float(*ship, "aggression_left", 0.0));
            write.put("fired_at_ship", get_int(*ship, "fired_at_ship", -1));
            write.put("fired_at_team", get_int(*ship, "fired_at_team", -1));
            write.put("height_m", height);
            write.put("lift", height / 180.0);
            write.put("elapsed", 0.0);
            write.put("phase", "parked");
            write.put("net_passive", true);
            write.put("armed", !pilot.empty() && get_bool(pilot, "aboard", false));
            write.put("origin", owner.home);
            write.put("owner_id", other);
            write.put("hold", Dict{});
            write.put("crew", Array{});
            write.put("net_key", key);
            write.put("net_source", source_id);
            write.put("net_team", other);
            proxy.revision = row.revision();
        }
    }

    if (buildings.drop_unseen(m.buildings) > 0) changed = true;
    people.drop_unseen(m.attackers);
    ships.drop_unseen(m.defense.transports);

    // A sortie whose building target is gone stops waiting for it; one whose key names no
    // known building keeps waiting.
    for (const Value& v : m.air.missions) {
        const Dict* found = v.dict_ptr();
        if (!found) continue;
        Dict mission = *found;
        if (get_string_view(mission, "target_kind", "") != "structure") continue;
        const std::string key = get_string(mission, "target_key", "");
        KeyParts parts;
        if (key.empty() || !split_key(key, parts)) continue;
        if (parts.kind == "b" && buildings.seen({parts.team, parts.planet, parts.id})) continue;
        const WorldRecord* owner_record = record_of(parts.team, planet);
        if (!owner_record || !owner_record->model) continue;
        const Dict target = owner_record->model->get_building(parts.id);
        if (target.empty() || !(get_float(target, "hp", 0.0) > 0.0) || !own(target))
            mission.set("order_resolved", true);
    }

    if (changed) {
        m.rebuild_lakes();
        m.rebuild_paths();
        // New paths may move this team's own people, which later viewers mirror.
        sources.read.erase({team, planet});
        sources.listed.erase({team, planet});
    }
}

void online_match::record_damage_refs() {
    for (auto& [team, player] : players) {
        for (auto& [planet, record] : player.campaign->worlds->records) {
            if (!record.model) continue;
            colony_model& m = *record.model;
            ProxyMemory& memory = memory_of(team, planet);
            const std::array<std::pair<const Array*, std::vector<RememberedRow>*>, 3> lists = {
                {{&m.buildings, &memory.buildings},
                 {&m.attackers, &memory.attackers},
                 {&m.defense.transports, &memory.transports}}};
            for (const auto& [rows, remembered] : lists) {
                // The last synchronisation remembers the list's rows in order; a row it does
                // not hold as it stands now is read here.
                std::size_t next = 0;
                for (const Value& v : *rows) {
                    const Dict* row = v.dict_ptr();
                    if (!row) continue;
                    RememberedRow* r = nullptr;
                    if (next < remembered->size() && (*remembered)[next].row.same(*row))
                        r = &(*remembered)[next++];
                    const bool keyed = r && r->unchanged() ? r->keyed : has(*row, "net_key");
                    if (!keyed) continue;
                    const RowFacts facts = r ? r->facts_now() : RowFacts::of(*row);
                    DamageRef& ref = damage_refs.emplace_back();
                    ref.team = team;
                    ref.planet = planet;
                    if (r) {
                        ref.remembered = &r->row;
                    } else {
                        ref.own = *row;
                    }
                    ref.hp = facts.hp;
                    ref.charge = facts.charge;
                    ref.revision = row->revision();
                    ref.tower = facts.tower;
                }
            }
        }
    }
}

void online_match::transfer_damage() {
    for (const DamageRef& ref : damage_refs) {
        const Dict& row = ref.row();
        const bool unchanged = row.revision() == ref.revision;
        const double damage = unchanged ? 0.0 : std::max(0.0, ref.hp - get_float(row, "hp", 0.0));
        // Only a hit or a tower's spent charge has anything to pass back.
        const bool tower = unchanged ? ref.tower : get_string_view(row, "kind", "") == "aa_tower";
        if (!(damage > 0.0) && !tower) continue;
        if (!has(row, "net_key")) continue;
        const std::int64_t owner_team = get_int(row, "net_team", -1);
        WorldRecord* owner_record = record_of(owner_team, ref.planet);
        if (!owner_record || !owner_record->model) continue;
        colony_model& owner_model = *owner_record->model;
        const std::string_view key = get_string_view(row, "net_key", "");
        const std::int64_t source = get_int(row, "net_source", -1);
        const bool building = key.find(":b:") != std::string_view::npos;
        const bool person = key.find(":p:") != std::string_view::npos;
        Dict entity = building ? owner_model.get_building(source)
                      : person ? owner_model.get_person(source)
                               : find_ship(owner_record->ships, source);
        if (entity.empty()) continue;

        const double hp = get_float(entity, "hp", 0.0);
        if (damage > 0.0 && hp > 0.0) {
            entity.set("hp", std::max(0.0, hp - damage));
            entity.set("last_attacker_team", ref.team);
            owner_model.attack_warning = ATTACK_WARNING;
            if (!building && !person && !(get_float(entity, "hp", 0.0) > 0.0) &&
                !get_bool(entity, "wreck_resolved", false)) {
                // The hold of a downed ship falls to the team that shot it down.
                if (WorldRecord* viewer = record_of(ref.team, ref.planet)) {
                    for (const auto& [good, amount] : get_dict(entity, "hold")) {
                        viewer->stock.set(Key::runtime(good),
                                          get_float(viewer->stock, Key::runtime(good), 0.0) +
                                              amount.as_float(0.0));
                    }
                }
                entity.set("hold", Dict{});
                entity.set("height_m", get_float(row, "height_m", 0.0));
                entity.set("x", get_float(row, "x", 0.0));
                entity.set("y", get_float(row, "y", 0.0));
                const auto viewer_player = players.find(ref.team);
                const std::int64_t winner_origin =
                    viewer_player != players.end() ? viewer_player->second.home : -1;
                owner_model.wrecks.resolve_friendly(owner_model, owner_model, entity, "enemy",
                                                    winner_origin);
                std::erase_if(owner_record->ships.items(), [&entity](const Value& v) {
                    const Dict* s = v.dict_ptr();
                    return s && s->same(entity);
                });
            }
        }

        if (building && get_string_view(entity, "kind", "") == "aa_tower") {
            const double spent =
                std::max(0.0, ref.charge - get_float(row, "aa_charge", FULL_CHARGE));
            entity.set("aa_charge",
                       std::max(0.0, get_float(entity, "aa_charge", FULL_CHARGE) - spent));
            entity.set("aim_angle",
                       get_float(row, "aim_angle", get_float(entity, "aim_angle", 0.0)));
            entity.set("aim_pitch",
                       get_float(row, "aim_pitch", get_float(entity, "aim_pitch", 1.0)));
        }
    }
    damage_refs.clear();
}

}  // namespace vortana
