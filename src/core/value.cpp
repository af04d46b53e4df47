/*
 * Copies and compares nested values recursively, edits shared lists, and runs the
 * insertion-ordered hash map behind Dict. Public deep operations create a DepthGuard, start at
 * depth 1 and pass that guard down through mutually recursive helpers. Dict calls work on a Data
 * block shared by every copy of the handle. There, entries and hashes stay parallel, and an empty
 * index means lookups scan the hashes. Past INDEX_THRESHOLD entries, append builds an
 * open-addressing index of entry positions; erasing then leaves dead entries until compact
 * squeezes them out. Code that moves entries must therefore rebuild or clear the index.
 */
#include "core/value.hpp"

#include <string>

#include "core/log.hpp"

namespace vortana {
namespace {

// Deep operations recurse; a cycle through shared containers or a pathological nesting stops
// at MAX_VALUE_DEPTH with one warning per call.
struct DepthGuard {
    const char* what;
    bool warned = false;

    // Depth counts containers from 1 at the outermost, so level 512 is still handled and level 513
    // is refused. Callers turn a refusal into a null value when copying and into "not equal" when
    // comparing.
    bool too_deep(int depth) {
        if (depth <= MAX_VALUE_DEPTH) return false;
        if (!warned) {
            warned = true;
            log_warning(std::string(what) + ": containers nested deeper than " +
                        std::to_string(MAX_VALUE_DEPTH) + " levels (a cycle?) were cut off");
        }
        return true;
    }
};

Array copy_array(const Array& a, int depth, DepthGuard& guard);
Dict copy_dict(const Dict& d, int depth, DepthGuard& guard);

// Only containers consume depth; a scalar or string inside the deepest permitted container is
// still copied. A container reachable by two paths is copied once per path, so the result no
// longer shares it.
Value copy_value(const Value& v, int depth, DepthGuard& guard) {
    if (const Array* a = v.array_ptr()) {
        if (guard.too_deep(depth)) return Value();
        return copy_array(*a, depth, guard);
    }
    if (const Dict* d = v.dict_ptr()) {
        if (guard.too_deep(depth)) return Value();
        return copy_dict(*d, depth, guard);
    }
    return v;
}

Array copy_array(const Array& a, int depth, DepthGuard& guard) {
    Array out;
    out.reserve(a.size());
    for (const Value& item : a)
        out.push_back(copy_value(item, depth + 1, guard));
    return out;
}

Dict copy_dict(const Dict& d, int depth, DepthGuard& guard) {
    Dict out;
    out.reserve(d.size());
    // Iteration skips dead entries, so the copy holds live keys only, in the same order.
    for (const auto& [key, value] : d)
        out.insert_or_assign(key, copy_value(value, depth + 1, guard));
    return out;
}

bool int_equals_float(std::int64_t i, double x) {
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    // The range test must precede the cast, because converting an out-of-range double to an
    // integer is undefined behaviour.
    if (!(x >= -LIMIT && x < LIMIT)) return false;   // also NaN
    const auto t = static_cast<std::int64_t>(x);
    // Both tests are needed. For i = 2 and x = 2.5, t is 2 and matches i, but 2.0 differs from x.
    // For i = 2^53 + 1 and x = 2^53, comparing as doubles would round i and report equality, while
    // t == i is false.
    return t == i && static_cast<double>(t) == x;
}

bool equal_values(const Value& a, const Value& b, int depth, DepthGuard& guard);

bool equal_arrays(const Array& a, const Array& b, int depth, DepthGuard& guard) {
    // Identity settles the answer without recursing, even for a list that contains itself. It also
    // makes a list holding NaN equal to itself, although NaN items compare unequal one by one.
    if (a.same(b)) return true;
    if (a.size() != b.size()) return false;
    if (guard.too_deep(depth)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!equal_values(a[i], b[i], depth + 1, guard)) return false;
    }
    return true;
}

bool equal_dicts(const Dict& a, const Dict& b, int depth, DepthGuard& guard) {
    if (a.same(b)) return true;
    if (a.size() != b.size()) return false;
    if (guard.too_deep(depth)) return false;
    // Keys are unique within a map, so with equal sizes it is enough that every key of a is found
    // in b; no second pass from b is needed.
    for (const auto& [key, value] : a) {
        const Value* other = b.find(Key::runtime(key));
        if (!other || !equal_values(value, *other, depth + 1, guard)) return false;
    }
    return true;
}

bool equal_values(const Value& a, const Value& b, int depth, DepthGuard& guard) {
    const ValueType ta = a.type();
    const ValueType tb = b.type();
    // Integer and real are the only pair of different types that can be equal. The defaults passed
    // to the reads here are never returned, since the types have already been checked.
    if (ta != tb) {
        if (ta == ValueType::integer && tb == ValueType::real) {
            return int_equals_float(a.as_int(0), b.as_float(0.0));
        }
        if (ta == ValueType::real && tb == ValueType::integer) {
            return int_equals_float(b.as_int(0), a.as_float(0.0));
        }
        return false;
    }
    switch (ta) {
        case ValueType::null:
            return true;
        case ValueType::boolean:
            return a.as_bool(false) == b.as_bool(false);
        case ValueType::integer:
            return a.as_int(0) == b.as_int(0);
        case ValueType::real:
            // Numeric equality: 0.0 equals -0.0 and NaN equals nothing. Value::identical compares
            // bits instead and answers differently in such cases.
            return a.as_float(0.0) == b.as_float(0.0);
        case ValueType::string:
            return *a.string_ptr() == *b.string_ptr();
        case ValueType::array:
            return equal_arrays(*a.array_ptr(), *b.array_ptr(), depth, guard);
        case ValueType::dict:
            return equal_dicts(*a.dict_ptr(), *b.dict_ptr(), depth, guard);
    }
    return false;
}

}  // namespace

const char* value_type_name(ValueType type) noexcept {
    switch (type) {
        case ValueType::null:
            return "null";
        case ValueType::boolean:
            return "bool";
        case ValueType::integer:
            return "int";
        case ValueType::real:
            return "float";
        case ValueType::string:
            return "string";
        case ValueType::array:
            return "array";
        case ValueType::dict:
            return "dict";
    }
    return "unknown";
}

// ---- Value ----

Value Value::duplicate() const {
    if (const Array* a = array_ptr()) return a->duplicate();
    if (const Dict* d = dict_ptr()) return d->duplicate();
    return *this;
}

Value Value::duplicate_deep() const {
    DepthGuard guard{"duplicate_deep"};
    return copy_value(*this, 1, guard);
}

bool operator==(const Value& a, const Value& b) {
    DepthGuard guard{"Value comparison"};
    return equal_values(a, b, 1, guard);
}

// ---- Array ----

bool Array::insert(std::size_t index, Value v) {
    // An index equal to size() is accepted and appends: with three items, 3 is valid and 4 is
    // refused.
    if (index > items_->size()) return false;
    ++items_->revision;
    items_->insert(items_->begin() + static_cast<std::ptrdiff_t>(index), std::move(v));
    return true;
}

bool Array::erase(std::size_t index) {
    if (index >= items_->size()) return false;
    ++items_->revision;
    items_->erase(items_->begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

Value Array::pop_back() {
    if (items_->empty()) return Value();
    ++items_->revision;
    Value v = std::move(items_->back());
    items_->pop_back();
    return v;
}

std::int64_t Array::find(const Value& v) const {
    for (std::size_t i = 0; i < items_->size(); ++i) {
        // Uses the deep Value comparison, so searching for 1 also matches 1.0. Each item gets a
        // fresh DepthGuard, so one search may log several warnings.
        if ((*items_)[i] == v) return static_cast<std::int64_t>(i);
    }
    return -1;
}

bool Array::contains(const Value& v) const {
    return find(v) >= 0;
}

bool Array::remove_value(const Value& v) {
    const std::int64_t i = find(v);
    // The sign test must come first: -1 cast to an unsigned index would become a huge number.
    return i >= 0 && erase(static_cast<std::size_t>(i));
}

Array Array::duplicate() const {
    return Array(std::vector<Value>(*items_));
}

Array Array::duplicate_deep() const {
    DepthGuard guard{"duplicate_deep"};
    return copy_array(*this, 1, guard);
}

bool operator==(const Array& a, const Array& b) {
    DepthGuard guard{"Value comparison"};
    return equal_arrays(a, b, 1, guard);
}

// ---- Dict ----

Dict::Dict() : data_(std::make_shared<Data>()) {}

Dict::Dict(std::initializer_list<Init> items) : Dict() {
    reserve(items.size());
    // Repeated keys go through set, so {"a", 1}, {"b", 2}, {"a", 3} gives a = 3 followed by b = 2.
    for (const Init& item : items)
        set(item.key, item.value);
}

void Dict::clear() noexcept {
    // The revision advances rather than restarting at zero, so a number remembered from before the
    // clear does not match afterwards.
    ++data_->revision;
    data_->hashes.clear();
    data_->entries.clear();
    data_->index.clear();
    data_->dead = 0;
}

void Dict::reserve(std::size_t n) {
    data_->hashes.reserve(n);
    data_->entries.reserve(n);
}

void Dict::insert_or_assign(std::string key, Value value) {
    ++data_->revision;
    // k.text views key, so the lookup has to finish before key is moved; afterwards only k.hash is
    // used.
    const Key k = Key::runtime(key);
    const std::size_t i = data_->find_position(k);
    if (i != Data::NOT_FOUND) {
        data_->entries[i].value_ = std::move(value);
    } else {
        data_->append(k.hash, std::move(key), std::move(value));
    }
}

bool Dict::erase(Key key) {
    Data& d = *data_;
    ++d.revision;
    if (d.index.empty()) {
        const std::size_t i = d.find_position(key);
        if (i == Data::NOT_FOUND) return false;
        d.erase_at(i);
        return true;
    }
    // Indexed: leave a dead entry so that erasing stays O(1); compaction keeps the order.
    const auto [position, slot] = d.find_indexed(key);
    if (position == Data::NOT_FOUND) return false;
    // Marking the slot EMPTY would cut probe chains. If A and B both hash to slot 5 and B landed
    // in 6, a lookup of B must still pass slot 5 after A is erased.
    d.index[slot] = Data::DELETED;
    DictEntry& e = d.entries[position];
    e.dead_ = true;
    e.key_ = std::string();
    e.value_ = Value();
    ++d.dead;
    // With 40 entries, the 20th dead one gives 40 > 40 and nothing happens; the 21st triggers
    // compaction. The 19 survivors fit under the threshold, so the index is dropped too.
    if (d.dead * 2 > d.entries.size()) d.compact();
    return true;
}

std::vector<std::string> Dict::keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const auto& entry : *this)
        out.push_back(entry.key());
    return out;
}

Dict Dict::duplicate() const {
    // The whole Data block is copied, including the revision number. The copied index stays valid
    // because it stores positions, not pointers.
    Dict out;
    *out.data_ = *data_;
    if (out.data_->dead > 0) out.data_->compact();
    return out;
}

Dict Dict::duplicate_deep() const {
    DepthGuard guard{"duplicate_deep"};
    return copy_dict(*this, 1, guard);
}

bool operator==(const Dict& a, const Dict& b) {
    DepthGuard guard{"Value comparison"};
    return equal_dicts(a, b, 1, guard);
}

// ---- Dict::Data ----

std::pair<std::size_t, std::size_t> Dict::Data::find_indexed(Key key) const noexcept {
    // Requires a non-empty index whose size is a power of two, so that the mask can replace a
    // modulo.
    const std::size_t mask = index.size() - 1;
    // The table is kept at most half full, so an empty slot always ends the probe.
    for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t p = index[slot];
        if (p == EMPTY) return {NOT_FOUND, NOT_FOUND};
        // DELETED is ruled out first because it is a marker, not a position that could subscript
        // hashes. The text is still compared after a hash match, since different keys can share a
        // hash.
        if (p != DELETED && hashes[p] == key.hash && entries[p].key_ == key.text) {
            return {p, slot};
        }
    }
}

void Dict::Data::append(std::uint64_t hash, std::string key, Value value) {
    // Records hold a few dozen keys: skip the first rounds of doubling.
    if (entries.capacity() == 0) {
        entries.reserve(8);
        hashes.reserve(8);
    }
    // The caller must already know that the key is absent. If adding the hash throws, the entry is
    // taken back so both vectors keep the same length.
    entries.emplace_back(std::move(key), std::move(value));
    try {
        hashes.push_back(hash);
    } catch (...) {
        entries.pop_back();
        throw;
    }
    if (index.empty()) {
        if (entries.size() > INDEX_THRESHOLD) rebuild_index();
    } else if (entries.size() * 2 > index.size()) {
        // Dead entries count towards the load, which also bounds the DELETED slots. Either branch
        // indexes the new entry, and compaction keeps it last, as Dict::operator[] expects when it
        // returns entries.back().
        if (dead > 0) {
            compact();
        } else {
            rebuild_index();
        }
    } else {
        place_in_index(entries.size() - 1);
    }
}

bool Dict::Data::index_finds_repeat() {
    const std::size_t n = entries.size();
    if (n <= INDEX_THRESHOLD) {
        // A bit per top byte of the hash: only a key whose bit is already set is compared.
        std::uint64_t seen[4] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t h = hashes[i];
            // The top two hash bits pick the word and the next six the bit: top byte 0xC5 gives
            // word 3, bit 5. A clear bit proves that no earlier key has this hash.
            const std::uint64_t bit = std::uint64_t{1} << ((h >> 56) & 63);
            std::uint64_t& word = seen[h >> 62];
            if (word & bit) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (hashes[j] == h && entries[j].key_ == entries[i].key_) return true;
                }
            }
            word |= bit;
        }
        return false;
    }
    std::size_t capacity = 64;
    while (capacity < n * 4)
        capacity *= 2;
    index.assign(capacity, EMPTY);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t h = hashes[i];
        std::size_t slot = h & mask;
        for (; index[slot] != EMPTY; slot = (slot + 1) & mask) {
            const std::uint32_t p = index[slot];
            // Returning here leaves the index partly filled; merge_repeats clears it before
            // rebuilding.
            if (hashes[p] == h && entries[p].key_ == entries[i].key_) return true;
        }
        index[slot] = static_cast<std::uint32_t>(i);
    }
    return false;
}

void Dict::Data::merge_repeats() {
    std::vector<DictEntry> taken = std::move(entries);
    entries.clear();
    hashes.clear();
    index.clear();
    dead = 0;
    for (DictEntry& e : taken) {
        const Key key = Key::runtime(e.key_);
        const std::size_t i = find_position(key);
        if (i != NOT_FOUND) {
            // The later value replaces the earlier one in place: a = 1, b = 2, a = 3 becomes a =
            // 3, b = 2.
            entries[i].value_ = std::move(e.value_);
        } else {
            append(key.hash, std::move(e.key_), std::move(e.value_));
        }
    }
}

// For maps without an index only: later entries shift down by one, which would make stored
// positions wrong.
void Dict::Data::erase_at(std::size_t position) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
    hashes.erase(hashes.begin() + static_cast<std::ptrdiff_t>(position));
}

void Dict::Data::compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].dead_) continue;
        // Skips moving an entry onto itself while no gap has appeared yet. For A, dead, C, dead,
        // E, C moves to position 1, E to 2, and out ends at 3.
        if (out != i) {
            entries[out] = std::move(entries[i]);
            hashes[out] = hashes[i];
        }
        ++out;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(out), entries.end());
    hashes.resize(out);
    dead = 0;
    if (entries.size() <= INDEX_THRESHOLD) {
        index.clear();
        index.shrink_to_fit();
    } else {
        rebuild_index();
    }
}

void Dict::Data::rebuild_index() {
    std::size_t capacity = 64;
    // Leaves the table at most a quarter full: 33 entries get 256 slots, and append next outgrows
    // it at 129 entries.
    while (capacity < entries.size() * 4)
        capacity *= 2;
    index.assign(capacity, EMPTY);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].dead_) place_in_index(i);
    }
}

void Dict::Data::place_in_index(std::size_t position) {
    const std::size_t mask = index.size() - 1;
    std::size_t slot = hashes[position] & mask;
    // No key comparison happens here, so the key must not be indexed already. DELETED slots can be
    // reused because lookups treat them as occupied and probe on.
    while (index[slot] != EMPTY && index[slot] != DELETED)
        slot = (slot + 1) & mask;
    index[slot] = static_cast<std::uint32_t>(position);
}

}  // namespace vortana
