#include "online/online_delta.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json.hpp"
#include "core/value_marks.hpp"

namespace vortana {
namespace {

// The JSON-value copy that writing the view as text and reading it back would give, without
// the text: non-finite numbers become null, containers past the depth limit null.
Value json_copy(const Value& v, int depth) {
    switch (v.type()) {
        case ValueType::real:
            return std::isfinite(v.as_float(0.0)) ? v : Value();
        case ValueType::array: {
            if (depth >= MAX_VALUE_DEPTH) return Value();
            const Array& in = *v.array_ptr();
            Array out;
            out.reserve(in.size());
            for (const Value& item : in)
                out.push_back(json_copy(item, depth + 1));
            return out;
        }
        case ValueType::dict: {
            if (depth >= MAX_VALUE_DEPTH) return Value();
            const Dict& in = *v.dict_ptr();
            Dict::Loader out(in.size());
            for (const auto& [key, item] : in)
                out.add(key, json_copy(item, depth + 1));
            return out.finish();
        }
        default:
            return v;
    }
}

// A number or text as a key: whole numbers without a decimal point, as the rows' ids are
// written; nothing for any other type.
std::optional<std::string> key_text(const Value& v) {
    switch (v.type()) {
        case ValueType::string:
            return *v.string_ptr();
        case ValueType::integer:
            return std::to_string(v.as_int(0));
        case ValueType::real: {
            const double x = v.as_float(0.0);
            if (!std::isfinite(x)) return std::nullopt;
            if (x == std::floor(x) && std::fabs(x) < 9.0e15) {
                return std::to_string(static_cast<std::int64_t>(x));
            }
            return to_json(v);
        }
        default:
            return std::nullopt;
    }
}

Dict keyed_table(const Value& list) {
    Dict table;
    const Array* rows = list.array_ptr();
    if (!rows) return table;
    for (const Value& row : *rows) {
        std::optional<std::string> key;
        if (const Dict* record = row.dict_ptr()) {
            if (const Value* id = record->find("id")) key = key_text(*id);
            if (!key) {
                if (const Value* uid = record->find("uid")) key = key_text(*uid);
            }
        }
        if (!key) key = std::to_string(table.size());
        table.insert_or_assign(std::move(*key), row);
    }
    return table;
}

// The view with the model's entity lists keyed, sharing every row and value with the view.
Dict keyed_view(const Value& view) {
    const Dict* in = view.dict_ptr();
    if (!in) return Dict();
    Dict out = in->duplicate();
    if (const Dict* model_in = out.get("model").dict_ptr()) {
        Dict model = model_in->duplicate();
        for (const char* list : online_delta::ENTITY_LISTS) {
            const Key key = Key::runtime(list);
            model.set(key, keyed_table(model.get(key)));
        }
        out.set("model", model);
    }
    return out;
}

template <class T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Keys and the texts of fields are short: compared a word at a time (the first and the last
// word, which overlap for a text shorter than two) rather than through memcmp.
bool same_key(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        if (n > 16) return std::memcmp(p, q, n) == 0;
        return load<std::uint64_t>(p) == load<std::uint64_t>(q) &&
               load<std::uint64_t>(p + n - 8) == load<std::uint64_t>(q + n - 8);
    }
    if (n >= 4) {
        return load<std::uint32_t>(p) == load<std::uint32_t>(q) &&
               load<std::uint32_t>(p + n - 4) == load<std::uint32_t>(q + n - 4);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

static_assert(ValueType::array > ValueType::string && ValueType::dict > ValueType::array,
              "the containers are the last types");
bool is_container(const Value& v) {
    return v.type() >= ValueType::array;
}

// Whether `stored` (a JSON-value copy) equals what json_copy would make of `raw`; dicts in any
// key order, as Value's own comparison.
// Two fields of one plain type, the usual case, compared without Value's general comparison;
// nothing when that does not settle it.
std::optional<bool> plain_equal(const Value& stored, const Value& raw) {
    if (stored.type() != raw.type()) return std::nullopt;
    switch (raw.type()) {
        case ValueType::real: {
            const double x = raw.as_float(0.0);
            return std::isfinite(x) && stored.as_float(0.0) == x;
        }
        case ValueType::integer:
            return stored.as_int(0) == raw.as_int(0);
        case ValueType::string:
            return same_key(*stored.string_ptr(), *raw.string_ptr());
        case ValueType::boolean:
            return stored.as_bool(false) == raw.as_bool(false);
        case ValueType::null:
            return true;
        default:
            return std::nullopt;
    }
}

bool json_equal(const Value& stored, const Value& raw, int depth) {
    if (const std::optional<bool> plain = plain_equal(stored, raw)) return *plain;
    switch (raw.type()) {
        case ValueType::real:
            return std::isfinite(raw.as_float(0.0)) ? stored == raw : stored.is_null();
        case ValueType::array: {
            if (depth >= MAX_VALUE_DEPTH) return stored.is_null();
            const Array* s = stored.array_ptr();
            const Array& r = *raw.array_ptr();
            if (!s || s->size() != r.size()) return false;
            for (std::size_t i = 0; i < r.size(); ++i) {
                const Value& mine = (*s)[i];
                // Lists of whole numbers (cells, ids) are the long ones: compare those directly.
                if (mine.is_int() && r[i].is_int()) {
                    if (mine.as_int(0) != r[i].as_int(0)) return false;
                } else if (!json_equal(mine, r[i], depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        case ValueType::dict: {
            if (depth >= MAX_VALUE_DEPTH) return stored.is_null();
            const Dict* s = stored.dict_ptr();
            const Dict& r = *raw.dict_ptr();
            if (!s || s->size() != r.size()) return false;
            // Usually the same keys in the same order, paired without a lookup; a key at the
            // same place with another value is a difference whatever the order of the rest.
            auto mine = s->begin();
            bool aligned = true;
            for (const auto& [key, value] : r) {
                if (!same_key(mine->key(), key)) {
                    aligned = false;
                    break;
                }
                if (!json_equal(mine->value(), value, depth + 1)) return false;
                ++mine;
            }
            if (aligned) return true;
            for (const auto& [key, value] : r) {
                const Value* found = s->find(Key::runtime(key));
                if (!found || !json_equal(*found, value, depth + 1)) return false;
            }
            return true;
        }
        default:
            return stored == raw;
    }
}

// json_equal for two values that are not containers, the usual field, in line.
bool leaf_equal(const Value& stored, const Value& raw, int depth) {
    if (const std::optional<bool> plain = plain_equal(stored, raw)) return *plain;
    return json_equal(stored, raw, depth);
}

Value detached(const Value& v) {
    return v.is_array() || v.is_dict() ? v.duplicate_deep() : v;
}

// What a packet carries of the encoder's state: the encoder changes its tables in place but
// only ever replaces an array whole, so arrays may be shared; tables are copied.
Value for_packet(const Value& v) {
    return v.is_dict() ? v.duplicate_deep() : v;
}

// The walk keeps its path as views of the keys of the two states; only what it emits becomes
// an Array.
class Walk {
  public:
    Walk(const Array& root, Array& changes, Array& removed)
        : root_(root), changes_(changes), removed_(removed) {}

    void tables(const Dict& before, const Dict& after) {
        for (const auto& [key, value] : before) {
            if (!after.has(Key::runtime(key))) removed_.push_back(path_to(key));
        }
        const std::size_t child_length = root_.size() + keys_.size() + 1;
        for (const auto& [key, value] : after) {
            const Value* old = before.find(Key::runtime(key));
            if (!old) {
                changes_.push_back(Array{Value(path_to(key)), detached(value)});
                continue;
            }
            const Dict* old_table = old->dict_ptr();
            const Dict* new_table = value.dict_ptr();
            if (old_table && new_table && child_length < online_delta::MAX_PATH) {
                keys_.push_back(key);
                tables(*old_table, *new_table);
                keys_.pop_back();
            } else if (!(*old == value)) {
                changes_.push_back(Array{Value(path_to(key)), detached(value)});
            }
        }
    }

  private:
    Array path_to(std::string_view last) const {
        Array path = root_.duplicate();
        path.reserve(root_.size() + keys_.size() + 1);
        for (std::string_view k : keys_)
            path.push_back(k);
        path.push_back(last);
        return path;
    }

    const Array& root_;
    Array& changes_;
    Array& removed_;
    std::vector<std::string_view> keys_;
};

// The key keyed_table gives a row that has an "id" or a "uid"; nothing for a row that would take
// its place in the table as its key.
std::optional<std::string> row_key(const Value& row) {
    const Dict* record = row.dict_ptr();
    if (!record) return std::nullopt;
    std::optional<std::string> key;
    if (const Value* id = record->find("id")) key = key_text(*id);
    if (!key) {
        if (const Value* uid = record->find("uid")) key = key_text(*uid);
    }
    return key;
}

// A view's model whose four entity lists are all lists, so that their tables can be walked
// from the rows as they stand.
bool lists_as_rows(const Dict& model) {
    for (const char* list : online_delta::ENTITY_LISTS) {
        const Value* rows = model.find(Key::runtime(list));
        if (!rows || !rows->is_array()) return false;
    }
    return true;
}

bool lists_as_tables(const Dict& model) {
    for (const char* list : online_delta::ENTITY_LISTS) {
        const Value* table = model.find(Key::runtime(list));
        if (!table || !table->is_dict()) return false;
    }
    return true;
}

int entity_list(std::string_view key) {
    for (int i = 0; i < 4; ++i) {
        if (key == online_delta::ENTITY_LISTS[i]) return i;
    }
    return -1;
}

// A value of more containers than this is walked rather than checked mark by mark.
constexpr std::size_t MARK_LIMIT = 4096;

}  // namespace

// What one entry of the encoder's state was last made equal to.
struct online_delta::Seen {
    // The view's container and its marks then; no marks, no skipping.
    Value source;
    ValueMarks marks;
    // A table walked key by key: its entries in the state's order.
    std::vector<Seen> entries;
    // The path last sent for this entry; sent again while it names the same keys.
    Value path;

    // What visit leaves of an entry that is not a container, whatever it was before.
    void forget() {
        if (!entries.empty()) entries.clear();
        if (!source.is_null()) source = Value();
        if (!marks.empty()) marks.clear();
    }
    // An entity table: the view's rows in the view's order, each with its key.
    struct Row {
        Value source;
        ValueMarks marks;
        std::string key;
        // The paths last sent for the row's fields, by the field's place in the row.
        std::vector<Value> paths;
    };
    std::vector<Row> rows;
    // The walk's own lists for the rows, kept from one packet to the next.
    std::vector<const std::string*> keys;
    std::vector<std::string> made_keys;
    std::vector<char> same;
    // The state's table holds, entry by entry, the keys of `rows` in their order.
    bool in_step = false;
};

namespace {

// The encoder's walk: the difference from the state last sent (owned by the encoder, JSON
// values only) to the caller's view, bringing that state up to date as it goes, so that only
// what changed is copied. It emits what Walk would emit between the state and wire(view).
// Parts of the view that are the containers the state was made equal to last time, unchanged
// since (their marks), are equal still and are passed over.
class Update {
  public:
    using Seen = online_delta::Seen;

    Update(std::vector<Value>& changes, Array& removed) : changes_(changes), removed_(removed) {}

    void root(Dict& state, const Value& view, Seen& seen) {
        const Dict* in = view.dict_ptr();
        const Dict* model = in ? in->get("model").dict_ptr() : nullptr;
        const Dict* state_model = state.get("model").dict_ptr();
        // The usual view: its entity lists are walked as the tables they become, row by row,
        // without making the tables.
        rows_ = model && state_model && lists_as_rows(*model) && lists_as_tables(*state_model);
        if (rows_) {
            tables(state, *in, &seen);
        } else {
            seen = Seen();
            tables(state, keyed_view(view), nullptr);
        }
    }

    // `paths`, when given and no `seen` is, holds the paths last sent for the entries of the
    // table by their place.
    void tables(Dict& state, const Dict& view, Seen* seen, std::vector<Value>* paths = nullptr) {
        const int depth = static_cast<int>(keys_.size()) + 1;
        const bool recurse = keys_.size() + 1 < online_delta::MAX_PATH;
        // The usual case: the same keys in the same order, paired without a lookup.
        if (state.size() == view.size()) {
            auto mine = state.begin();
            bool aligned = true;
            for (const auto& entry : view) {
                if (!same_key(mine->key(), entry.key())) {
                    aligned = false;
                    break;
                }
                ++mine;
            }
            if (aligned) {
                if (seen) {
                    seen->entries.resize(state.size());
                } else if (paths) {
                    paths->resize(state.size());
                }
                mine = state.begin();
                std::size_t i = 0;
                for (const auto& [key, value] : view) {
                    Value& old = mine->value();
                    if (!is_container(old) && !is_container(value)) {
                        // A field: compared here, without the walk's calls.
                        Value* memo = nullptr;
                        if (seen) {
                            seen->entries[i].forget();
                            memo = &seen->entries[i].path;
                        } else if (paths) {
                            memo = &(*paths)[i];
                        }
                        if (!leaf_equal(old, value, depth)) {
                            old = json_copy(value, depth);
                            emit(key, memo, old);
                        }
                    } else if (seen) {
                        visit(old, key, value, depth, recurse, seen->entries[i]);
                    } else {
                        compare(old, key, value, depth, recurse, nullptr,
                                paths ? &(*paths)[i] : nullptr);
                    }
                    ++mine;
                    ++i;
                }
                return;
            }
        }
        // Keys came or went: what was seen is dropped here and taken again next time.
        std::vector<Seen> fresh;
        std::vector<std::string> gone;
        for (const auto& [key, value] : state) {
            if (!view.has(Key::runtime(key))) {
                removed_.push_back(path_to(key));
                gone.push_back(key);
            }
        }
        for (const std::string& key : gone)
            state.erase(Key::runtime(key));
        for (const auto& [key, value] : view) {
            if (Value* old = state.find(Key::runtime(key))) {
                compare(*old, key, value, depth, recurse, nullptr);
            } else {
                Value copy = json_copy(value, depth);
                emit(key, nullptr, for_packet(copy));
                state.insert_or_assign(key, std::move(copy));
            }
        }
        if (seen) {
            seen->entries.clear();
            seen->entries.resize(state.size());
        }
    }

  private:
    bool in_model() const { return rows_ && keys_.size() == 1 && keys_[0] == "model"; }

    void visit(Value& old, std::string_view key, const Value& value, int depth, bool recurse,
               Seen& seen) {
        if (seen.source.identical(value) && seen.marks.unchanged()) return;
        compare(old, key, value, depth, recurse, &seen, &seen.path);
        // A table walked key by key is passed over part by part, through its entries.
        const bool walked =
            (in_model() && entity_list(key) >= 0) || (recurse && value.is_dict() && old.is_dict());
        if (!walked && (value.is_array() || value.is_dict()) &&
            seen.marks.record(value, MARK_LIMIT)) {
            seen.source = value;
        } else {
            seen.source = Value();
            seen.marks.clear();
        }
    }

    // `seen`, when given, is what was seen of this entry; it is brought up to date below it.
    // `path` holds the path last sent for the entry, `fields` those of its entries when it is a
    // table walked without `seen`.
    void compare(Value& old, std::string_view key, const Value& value, int depth, bool recurse,
                 Seen* seen, Value* path = nullptr, std::vector<Value>* fields = nullptr) {
        if (in_model() && entity_list(key) >= 0) {
            Seen none;
            keys_.push_back(key);
            rows(old, *value.array_ptr(), seen ? *seen : none);
            keys_.pop_back();
        } else if (recurse && old.is_dict() && value.is_dict()) {
            keys_.push_back(key);
            tables(*old.dict_ptr(), *value.dict_ptr(), seen, fields);
            keys_.pop_back();
        } else {
            if (seen) seen->entries.clear();
            if (!json_equal(old, value, depth)) {
                old = json_copy(value, depth);
                emit(key, path, for_packet(old));
            }
        }
    }

    // An entity table of the state against the rows it is made of in the view.
    void rows(Value& slot, const Array& view_rows, Seen& list) {
        const int depth = static_cast<int>(keys_.size()) + 1;
        const bool recurse = keys_.size() + 1 < online_delta::MAX_PATH;
        Dict& table = *slot.dict_ptr();
        const std::size_t n = view_rows.size();
        std::vector<Seen::Row>& seen = list.rows;
        // A row that stands has the key it had, at the place it had: its key needs no check.
        const bool in_step = list.in_step && seen.size() == n;
        list.in_step = false;
        seen.resize(n);
        list.keys.assign(n, nullptr);
        list.made_keys.resize(n);
        list.same.assign(n, 0);
        bool keyed = true;
        bool aligned = std::as_const(table).size() == n;
        auto entry = std::as_const(table).begin();
        for (std::size_t i = 0; i < n && keyed; ++i) {
            const Value& row = view_rows[i];
            if (seen[i].source.identical(row) && seen[i].marks.unchanged()) {
                list.same[i] = 1;
                list.keys[i] = &seen[i].key;
            } else if (std::optional<std::string> key = row_key(row)) {
                list.made_keys[i] = std::move(*key);
                list.keys[i] = &list.made_keys[i];
            } else {
                keyed = false;
            }
            if (aligned && keyed) {
                aligned = (in_step && list.same[i]) || same_key(entry->key(), *list.keys[i]);
                ++entry;
            }
        }
        if (keyed && aligned) {
            // The same rows in the same order: only those that changed are walked.
            auto mine = table.begin();
            for (std::size_t i = 0; i < n; ++i, ++mine) {
                if (list.same[i]) continue;
                compare(mine->value(), *list.keys[i], view_rows[i], depth, recurse, nullptr,
                        nullptr, &seen[i].paths);
                remember(seen[i], view_rows[i], *list.keys[i]);
            }
            list.in_step = true;
            return;
        }
        // Rows came, went or moved: the table the view makes, walked as a whole, and the state's
        // table put in its order.
        const Dict made = keyed_table(view_rows);
        tables(table, made, nullptr);
        bool ordered = true;
        entry = std::as_const(table).begin();
        for (const auto& [key, row] : made) {
            if (entry->key() != key) {
                ordered = false;
                break;
            }
            ++entry;
        }
        if (!ordered) {
            Dict::Loader in_order(made.size());
            for (const auto& [key, row] : made)
                in_order.add(key, *std::as_const(table).find(Key::runtime(key)));
            slot = in_order.finish();
        }
        if (!keyed || made.size() != n) {
            seen.clear();
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            remember(seen[i], view_rows[i], *list.keys[i]);
        list.in_step = true;
    }

    static void remember(Seen::Row& seen, const Value& row, const std::string& key) {
        if (seen.marks.record(row, MARK_LIMIT)) {
            seen.source = row;
            if (&seen.key != &key) seen.key = key;
        } else {
            seen.source = Value();
            seen.key.clear();
        }
    }

    Array path_to(std::string_view last) const {
        Array path;
        path.reserve(keys_.size() + 1);
        for (std::string_view k : keys_)
            path.push_back(k);
        path.push_back(last);
        return path;
    }

    // Whether `path` is the path to `last` from here, key by key.
    bool names(const Value& path, std::string_view last) const {
        const Array* steps = path.array_ptr();
        if (!steps || steps->size() != keys_.size() + 1) return false;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const std::string* step = (*steps)[i].string_ptr();
            if (!step || *step != keys_[i]) return false;
        }
        const std::string* step = (*steps)[keys_.size()].string_ptr();
        return step && *step == last;
    }

    // Appends [path to `key`, value] to the sets. A path is made once and sent again while
    // `memo` (where given) still names the same keys: most of what changes from one packet to
    // the next is what changed in the last one (people walking).
    void emit(std::string_view key, Value* memo, Value value) {
        std::vector<Value> pair;
        pair.reserve(2);
        if (memo && names(*memo, key)) {
            pair.push_back(*memo);
        } else {
            pair.push_back(path_to(key));
            if (memo) *memo = pair.back();
        }
        pair.push_back(std::move(value));
        changes_.push_back(Array(std::move(pair)));
    }

    std::vector<Value>& changes_;
    Array& removed_;
    std::vector<std::string_view> keys_;
    bool rows_ = false;
};

// The keys of a path as text; false when a step is not a number or text, or the path is too
// long.
bool path_keys(const Value& path, std::vector<std::string>& keys) {
    keys.clear();
    const Array* steps = path.array_ptr();
    if (!steps || steps->size() > online_delta::MAX_PATH) return false;
    for (const Value& step : *steps) {
        std::optional<std::string> key = key_text(step);
        if (!key) return false;
        keys.push_back(std::move(*key));
    }
    return true;
}

void remove_at(Dict& root, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    Dict node = root;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Value* step = node.find(Key::runtime(keys[i]));
        if (!step || !step->is_dict()) return;  // nothing there to remove; nothing created
        node = step->as_dict();
    }
    node.erase(Key::runtime(keys.back()));
}

void set_at(Dict& root, const std::vector<std::string>& keys, const Value& value) {
    if (keys.empty()) return;
    Dict node = root;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key key = Key::runtime(keys[i]);
        const Value* step = node.find(key);
        if (step && step->is_dict()) {
            node = step->as_dict();
        } else {
            Dict made;
            node.set(key, made);
            node = made;
        }
    }
    node.set(Key::runtime(keys.back()), detached(value));
}

// Whether a delta's lists have the shape the walk gives them and stay within the bounds.
DeltaRefusal check_lists(const Array& sets, const Array& removes) {
    if (sets.size() + removes.size() > online_delta::MAX_ENTRIES) return DeltaRefusal::too_large;
    std::vector<std::string> keys;
    for (const Value& path : removes) {
        if (!path_keys(path, keys)) {
            return path.is_array() && path.array_ptr()->size() > online_delta::MAX_PATH
                       ? DeltaRefusal::too_large
                       : DeltaRefusal::malformed;
        }
    }
    for (const Value& entry : sets) {
        const Array* pair = entry.array_ptr();
        if (!pair || pair->size() != 2) return DeltaRefusal::malformed;
        const Value& path = (*pair)[0];
        if (!path_keys(path, keys)) {
            return path.is_array() && path.array_ptr()->size() > online_delta::MAX_PATH
                       ? DeltaRefusal::too_large
                       : DeltaRefusal::malformed;
        }
    }
    return DeltaRefusal::none;
}

}  // namespace

Dict online_delta::wire(const Value& view) {
    return json_copy(keyed_view(view), 0).as_dict();
}

Dict online_delta::unwire(const Dict& wire_form) {
    Dict out = wire_form.duplicate_deep();
    if (Value* model_value = out.find("model"); model_value && model_value->is_dict()) {
        Dict model = model_value->as_dict();
        for (const char* list : ENTITY_LISTS) {
            const Key key = Key::runtime(list);
            Array rows;
            if (const Dict* table = model.get(key).dict_ptr()) {
                rows.reserve(table->size());
                for (const auto& [id, row] : *table)
                    rows.push_back(row);
            }
            model.set(key, rows);
        }
    }
    return out;
}

void online_delta::difference(const Dict& before, const Dict& after, const Array& path,
                              Array& changes, Array& removed) {
    Walk(path, changes, removed).tables(before, after);
}

Dict online_delta::encode(const Value& view) {
    if (!can_encode()) return Dict();
    const std::int64_t base = sequence;
    ++sequence;
    in_flight.push_back(sequence);
    if (sent_baseline.empty()) {
        sent_baseline = wire(view);
        pending = sent_baseline;
        seen_ = std::make_shared<Seen>();
        return Dict{
            {"type", "state"}, {"sequence", sequence}, {"full", sent_baseline.duplicate_deep()}};
    }
    // The state last sent becomes the view's wire form in place: equal to wire(view), with only
    // the changed parts copied.
    // The sets gather in a list kept from one packet to the next and go into the packet in one
    // allocation at the end: a large block asked for amid the walk's small ones costs the
    // allocator more than all of them.
    if (!seen_) seen_ = std::make_shared<Seen>();
    gathered_.clear();
    Array removes;
    Update(gathered_, removes).root(sent_baseline, view, *seen_);
    const Array sets(std::vector<Value>(std::make_move_iterator(gathered_.begin()),
                                        std::make_move_iterator(gathered_.end())));
    gathered_.clear();
    pending = sent_baseline;
    return Dict{{"type", "state"},
                {"sequence", sequence},
                {"base", base},
                {"set", sets},
                {"remove", removes}};
}

bool online_delta::acknowledge(std::int64_t id) {
    if (id <= acknowledged) return false;
    if (std::find(in_flight.begin(), in_flight.end(), id) == in_flight.end()) return false;
    acknowledged = id;
    std::erase_if(in_flight, [id](std::int64_t s) { return s <= id; });
    if (in_flight.empty()) pending = Dict();
    return true;
}

Dict online_delta::decode(const Value& packet) {
    const auto refuse = [this](DeltaRefusal why) {
        refusal_ = why;
        needs_keyframe_ = true;
        return Dict();
    };
    const Dict* p = packet.dict_ptr();
    if (!p) return refuse(DeltaRefusal::malformed);
    if (const Value* full = p->find("full")) {
        if (!full->is_dict()) return refuse(DeltaRefusal::malformed);
        baseline = full->as_dict().duplicate_deep();
        acknowledged = p->get("sequence").as_int(0);
        refusal_ = DeltaRefusal::none;
        needs_keyframe_ = false;
        return unwire(baseline);
    }
    const Value& sequence_value = p->get("sequence");
    const Array* sets = p->get("set").array_ptr();
    const Array* removes = p->get("remove").array_ptr();
    if (!sequence_value.is_number() || !sets || !removes) return refuse(DeltaRefusal::malformed);
    if (p->get("base").as_int(-1) != acknowledged) return refuse(DeltaRefusal::wrong_base);
    if (const DeltaRefusal why = check_lists(*sets, *removes); why != DeltaRefusal::none) {
        return refuse(why);
    }
    std::vector<std::string> keys;
    for (const Value& path : *removes) {
        path_keys(path, keys);
        remove_at(baseline, keys);
    }
    for (const Value& entry : *sets) {
        const Array& pair = *entry.array_ptr();
        path_keys(pair[0], keys);
        set_at(baseline, keys, pair[1]);
    }
    acknowledged = sequence_value.as_int(0);
    refusal_ = DeltaRefusal::none;
    return unwire(baseline);
}

}  // namespace vortana
