// Value: the dynamic record type (null, bool, int, float, string, Array, Dict) with shared
// containers, insertion-ordered dicts and reads that take their default at the call site.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/bit_cast.hpp"

namespace vortana {

// Containers nested deeper than this are not parsed, copied deeply, compared or written; it
// also stops a cycle made through shared containers from recursing without end.
inline constexpr int MAX_VALUE_DEPTH = 512;

// 64-bit FNV-1a with a final mix, so the low bits are fit for a power-of-two table.
constexpr std::uint64_t hash_key_text(std::string_view text) noexcept {
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// A dict key with its hash. String literals convert implicitly and are hashed by the compiler;
// runtime texts go through Key::runtime(). The text is a view: the caller keeps it alive.
struct Key {
    std::uint64_t hash;
    std::string_view text;

    template <std::size_t N>
    consteval Key(const char (&s)[N]) : hash(hash_key_text({s, N - 1})), text(s, N - 1) {}
    constexpr explicit Key(std::string_view s) noexcept : hash(hash_key_text(s)), text(s) {}

    static constexpr Key runtime(std::string_view s) noexcept { return Key(s); }
};

enum class ValueType { null, boolean, integer, real, string, array, dict };

const char* value_type_name(ValueType type) noexcept;

class Value;
class DictEntry;

// An ordered list of values. Copies of the handle share one list; a default-constructed Array
// is a new empty list.
class Array {
  public:
    using iterator = std::vector<Value>::iterator;
    using const_iterator = std::vector<Value>::const_iterator;

    Array();
    // A list of one Array is Array{Value(inner)}: Clang reads Array{inner} as a copy of inner.
    Array(std::initializer_list<Value> items);
    explicit Array(std::vector<Value> items);
    // No moving: a handle is never left empty.
    Array(const Array&) noexcept = default;
    Array& operator=(const Array&) noexcept = default;
    ~Array() = default;

    std::size_t size() const noexcept;
    bool empty() const noexcept;

    // Unchecked; the caller keeps the index in range.
    Value& operator[](std::size_t i) noexcept;
    const Value& operator[](std::size_t i) const noexcept;
    // Checked; a null value when out of range.
    const Value& at(std::size_t i) const noexcept;
    // The last item; a null value when empty.
    const Value& back() const noexcept;

    void push_back(Value v);
    void append(Value v);
    // False (and no change) when index > size().
    bool insert(std::size_t index, Value v);
    // False when index is out of range.
    bool erase(std::size_t index);
    // The removed item, or null when empty.
    Value pop_back();
    void clear() noexcept;
    void resize(std::size_t n);
    void reserve(std::size_t n);

    // Index of the first item equal to v, or -1.
    std::int64_t find(const Value& v) const;
    bool contains(const Value& v) const;
    // Removes the first item equal to v; false when there was none.
    bool remove_value(const Value& v);

    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    // The shared list itself, for standard algorithms such as std::sort.
    std::vector<Value>& items() noexcept { return *items_; }
    const std::vector<Value>& items() const noexcept { return *items_; }

    // A new list holding the same items (nested containers stay shared).
    Array duplicate() const;
    // A new list with every nested container copied too.
    Array duplicate_deep() const;
    bool same(const Array& other) const noexcept { return items_ == other.items_; }

    // Deep comparison of the contents; same() tells identity.
    friend bool operator==(const Array& a, const Array& b);

  private:
    std::shared_ptr<std::vector<Value>> items_;
};

// A string-keyed map that keeps insertion order. Copies of the handle share one map; a
// default-constructed Dict is a new empty map. Small maps scan their key hashes; past
// INDEX_THRESHOLD keys a hash index keeps lookups constant-time.
//
// Iteration visits entries in insertion order. As with std::vector, references from
// operator[], find() and iterators last only until a key is added or erased: write
// `Value v = d.get("b"); d["a"] = v;` rather than `d["a"] = d["b"];`, and iterate over keys()
// or a duplicate() to change the key set.
//
// revision() moves at every call that can change the map's own entries (set, operator[], a
// non-const find() or begin(), insert_or_assign, erase, clear), whether or not it does; a
// reference or iterator counts when it is taken. Containers held as values have their own.
class Dict {
  public:
    struct Init;
    struct Data;
    class Loader;
    template <bool Const>
    class Iterator;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    static constexpr std::size_t INDEX_THRESHOLD = 32;

    Dict();
    Dict(std::initializer_list<Init> items);
    Dict(const Dict&) noexcept = default;
    Dict& operator=(const Dict&) noexcept = default;
    ~Dict() = default;

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    void clear() noexcept;
    void reserve(std::size_t n);

    // A key already present keeps its position; the value it already holds (identical())
    // is left as it is.
    void set(Key key, Value value);
    // The same, taking ownership of a runtime key text (used by loaders).
    void insert_or_assign(std::string key, Value value);
    // Inserts null at the end when absent.
    Value& operator[](Key key);
    Value* find(Key key) noexcept;
    const Value* find(Key key) const noexcept;
    // A null value when absent.
    const Value& get(Key key) const noexcept;
    bool has(Key key) const noexcept;
    // Keeps the order of the other keys; false when absent.
    bool erase(Key key);
    std::vector<std::string> keys() const;

    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    // A new map with the same entries (nested containers stay shared).
    Dict duplicate() const;
    // A new map with every nested container copied too.
    Dict duplicate_deep() const;
    bool same(const Dict& other) const noexcept { return data_ == other.data_; }
    // Unchanged while the map's entries are; see above.
    std::uint64_t revision() const noexcept;

    // Deep comparison: the same keys with equal values, in any order. same() tells identity.
    friend bool operator==(const Dict& a, const Dict& b);

  private:
    friend class Loader;
    std::shared_ptr<Data> data_;
};

class Value {
  public:
    constexpr Value() noexcept = default;
    constexpr Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : data_(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T n)
    noexcept : data_(from_integral(n)) {}
    template <std::floating_point T>
    Value(T x) noexcept : data_(static_cast<double>(x)) {}
    // A null pointer gives a null value.
    Value(const char* s) : data_(s ? Storage(std::in_place_type<std::string>, s) : Storage()) {}
    Value(std::string s) noexcept : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::in_place_type<std::string>, s) {}
    Value(Array a) noexcept : data_(std::move(a)) {}
    Value(Dict d) noexcept : data_(std::move(d)) {}
    // Any other pointer would quietly become a bool.
    template <class T>
    Value(T*) = delete;

    ValueType type() const noexcept { return static_cast<ValueType>(data_.index()); }
    bool is_null() const noexcept { return type() == ValueType::null; }
    bool is_bool() const noexcept { return type() == ValueType::boolean; }
    bool is_int() const noexcept { return type() == ValueType::integer; }
    bool is_float() const noexcept { return type() == ValueType::real; }
    bool is_number() const noexcept { return is_int() || is_float(); }
    bool is_string() const noexcept { return type() == ValueType::string; }
    bool is_array() const noexcept { return type() == ValueType::array; }
    bool is_dict() const noexcept { return type() == ValueType::dict; }

    // Typed reads. Numbers convert (a float read as int is cut toward zero and clamped to
    // the int64 range; NaN gives def); anything else gives def. Strings are never parsed.
    // as_bool also takes a number as "not zero".
    bool as_bool(bool def) const noexcept;
    std::int64_t as_int(std::int64_t def) const noexcept;
    double as_float(double def) const noexcept;
    std::string as_string(std::string_view def) const;
    // A view into the stored text, valid while this value holds it.
    std::string_view as_string_view(std::string_view def) const noexcept;
    // The shared container, or a new empty one (not attached anywhere) for any other type.
    Array as_array() const;
    Dict as_dict() const;

    // The container or text inside, or nullptr for any other type.
    Array* array_ptr() noexcept { return std::get_if<Array>(&data_); }
    const Array* array_ptr() const noexcept { return std::get_if<Array>(&data_); }
    Dict* dict_ptr() noexcept { return std::get_if<Dict>(&data_); }
    const Dict* dict_ptr() const noexcept { return std::get_if<Dict>(&data_); }
    const std::string* string_ptr() const noexcept { return std::get_if<std::string>(&data_); }

    // Containers are copied one level (duplicate) or all the way down (duplicate_deep).
    Value duplicate() const;
    Value duplicate_deep() const;

    // Deep comparison by content; an int equals a float of the same value and dicts compare
    // regardless of key order.
    friend bool operator==(const Value& a, const Value& b);
    // The same type and bits, the same text, or the same container (not merely an equal one).
    bool identical(const Value& other) const noexcept;

  private:
    using Storage =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Dict>;

    template <std::integral T>
    static Storage from_integral(T n) noexcept {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (n > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<double>(n);
            }
        }
        return static_cast<std::int64_t>(n);
    }

    Storage data_;
};

// The null value that checked reads hand out when nothing is there.
inline constinit const Value NULL_VALUE{};

// One key and its value inside a Dict. `auto& [key, value] = entry` binds key as
// const std::string& and value as Value&.
class DictEntry {
  public:
    DictEntry(std::string key, Value value) : key_(std::move(key)), value_(std::move(value)) {}
    // The value built in place from `args`, as a reader fills a new map.
    template <class... Args>
    DictEntry(std::string_view key, std::in_place_t, Args&&... args)
        : key_(key), value_(std::forward<Args>(args)...) {}

    const std::string& key() const noexcept { return key_; }
    Value& value() noexcept { return value_; }
    const Value& value() const noexcept { return value_; }

    template <std::size_t I>
    auto& get() noexcept {
        if constexpr (I == 0) {
            return static_cast<const std::string&>(key_);
        } else {
            return value_;
        }
    }
    template <std::size_t I>
    const auto& get() const noexcept {
        if constexpr (I == 0) {
            return key_;
        } else {
            return value_;
        }
    }

  private:
    friend class Dict;
    friend struct Dict::Data;
    template <bool>
    friend class Dict::Iterator;
    std::string key_;
    Value value_;
    bool dead_ = false;  // erased from an indexed map, awaiting compaction
};

}  // namespace vortana

template <>
struct std::tuple_size<vortana::DictEntry> : std::integral_constant<std::size_t, 2> {};
template <>
struct std::tuple_element<0, vortana::DictEntry> {
    using type = const std::string;
};
template <>
struct std::tuple_element<1, vortana::DictEntry> {
    using type = vortana::Value;
};

namespace vortana {

struct Dict::Init {
    Key key;
    Value value;
};

struct Dict::Data {
    static constexpr std::uint32_t EMPTY = 0xffffffffU;
    static constexpr std::uint32_t DELETED = 0xfffffffeU;

    // Parallel to entries, so a scan touches only the hashes.
    std::vector<std::uint64_t> hashes;
    std::vector<DictEntry> entries;
    // Open addressing over entry positions; empty while the map is small. Only an indexed
    // map has dead entries.
    std::vector<std::uint32_t> index;
    std::size_t dead = 0;
    std::uint64_t revision = 0;

    std::size_t find_position(Key key) const noexcept {
        if (index.empty()) {
            const std::uint64_t* h = hashes.data();
            const std::size_t n = hashes.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (h[i] == key.hash && entries[i].key_ == key.text) return i;
            }
            return NOT_FOUND;
        }
        return find_indexed(key).first;
    }

    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

    // Whether a key occurs twice; builds the hash index of a large map on the way.
    bool index_finds_repeat();
    // Rebuilds the map as insert_or_assign in turn would have.
    void merge_repeats();

    // {entry position or NOT_FOUND, index slot or NOT_FOUND}
    std::pair<std::size_t, std::size_t> find_indexed(Key key) const noexcept;
    void append(std::uint64_t hash, std::string key, Value value);
    void erase_at(std::size_t position);
    void compact();
    void rebuild_index();
    void place_in_index(std::size_t position);
};

// Fills a new map from runtime keys that are seldom repeated, as a reader does: each key is
// appended without a lookup and repeats are settled once in finish(), which gives the map that
// insert_or_assign in turn would (a repeated key keeps its first place and its last value).
class Dict::Loader {
  public:
    // `expected` is a hint for the number of keys.
    explicit Loader(std::size_t expected) { dict_.reserve(expected); }

    // The entry's value is constructed in place from `value`.
    template <class T>
    void add(std::string_view key, T&& value) {
        Data& d = *dict_.data_;
        d.hashes.push_back(hash_key_text(key));
        try {
            d.entries.emplace_back(key, std::in_place, std::forward<T>(value));
        } catch (...) {
            d.hashes.pop_back();
            throw;
        }
    }

    Dict finish() {
        if (dict_.data_->index_finds_repeat()) dict_.data_->merge_repeats();
        return dict_;
    }

  private:
    Dict dict_;
};

template <bool Const>
class Dict::Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DictEntry;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const DictEntry&, DictEntry&>;
    using pointer = std::conditional_t<Const, const DictEntry*, DictEntry*>;

    Iterator() noexcept = default;
    Iterator(pointer cur, pointer end) noexcept : cur_(cur), end_(end) { skip_dead(); }
    // iterator -> const_iterator
    template <bool C = Const>
    requires C Iterator(const Iterator<false>& other)
    noexcept : cur_(other.cur_), end_(other.end_) {}

    reference operator*() const noexcept { return *cur_; }
    pointer operator->() const noexcept { return cur_; }
    Iterator& operator++() noexcept {
        ++cur_;
        skip_dead();
        return *this;
    }
    Iterator operator++(int) noexcept {
        Iterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
        return a.cur_ == b.cur_;
    }

  private:
    friend class Iterator<!Const>;
    void skip_dead() noexcept {
        while (cur_ != end_ && cur_->dead_)
            ++cur_;
    }
    pointer cur_ = nullptr;
    pointer end_ = nullptr;
};

// ---- Array ----

inline Array::Array() : items_(std::make_shared<std::vector<Value>>()) {}
inline Array::Array(std::initializer_list<Value> items)
    : items_(std::make_shared<std::vector<Value>>(items)) {}
inline Array::Array(std::vector<Value> items)
    : items_(std::make_shared<std::vector<Value>>(std::move(items))) {}

inline std::size_t Array::size() const noexcept {
    return items_->size();
}
inline bool Array::empty() const noexcept {
    return items_->empty();
}
inline Value& Array::operator[](std::size_t i) noexcept {
    return (*items_)[i];
}
inline const Value& Array::operator[](std::size_t i) const noexcept {
    return (*items_)[i];
}
inline const Value& Array::at(std::size_t i) const noexcept {
    return i < items_->size() ? (*items_)[i] : NULL_VALUE;
}
inline const Value& Array::back() const noexcept {
    return items_->empty() ? NULL_VALUE : items_->back();
}
inline void Array::push_back(Value v) {
    items_->push_back(std::move(v));
}
inline void Array::append(Value v) {
    items_->push_back(std::move(v));
}
inline void Array::clear() noexcept {
    items_->clear();
}
inline void Array::resize(std::size_t n) {
    items_->resize(n);
}
inline void Array::reserve(std::size_t n) {
    items_->reserve(n);
}
inline Array::iterator Array::begin() noexcept {
    return items_->begin();
}
inline Array::iterator Array::end() noexcept {
    return items_->end();
}
inline Array::const_iterator Array::begin() const noexcept {
    return items_->cbegin();
}
inline Array::const_iterator Array::end() const noexcept {
    return items_->cend();
}

// ---- Dict ----

inline std::size_t Dict::size() const noexcept {
    return data_->entries.size() - data_->dead;
}
inline bool Dict::empty() const noexcept {
    return size() == 0;
}
inline std::uint64_t Dict::revision() const noexcept {
    return data_->revision;
}
inline Value* Dict::find(Key key) noexcept {
    ++data_->revision;
    const std::size_t i = data_->find_position(key);
    return i == Data::NOT_FOUND ? nullptr : &data_->entries[i].value_;
}
inline const Value* Dict::find(Key key) const noexcept {
    const std::size_t i = data_->find_position(key);
    return i == Data::NOT_FOUND ? nullptr : &data_->entries[i].value_;
}
inline const Value& Dict::get(Key key) const noexcept {
    const Value* v = find(key);
    return v ? *v : NULL_VALUE;
}
inline bool Dict::has(Key key) const noexcept {
    return data_->find_position(key) != Data::NOT_FOUND;
}
inline Value& Dict::operator[](Key key) {
    ++data_->revision;
    const std::size_t i = data_->find_position(key);
    if (i != Data::NOT_FOUND) return data_->entries[i].value_;
    data_->append(key.hash, std::string(key.text), Value());
    return data_->entries.back().value_;
}
inline void Dict::set(Key key, Value value) {
    const std::size_t i = data_->find_position(key);
    if (i != Data::NOT_FOUND) {
        Value& mine = data_->entries[i].value_;
        if (mine.identical(value)) return;
        ++data_->revision;
        mine = std::move(value);
    } else {
        ++data_->revision;
        data_->append(key.hash, std::string(key.text), std::move(value));
    }
}
inline Dict::iterator Dict::begin() noexcept {
    ++data_->revision;
    DictEntry* p = data_->entries.data();
    return iterator(p, p + data_->entries.size());
}
inline Dict::iterator Dict::end() noexcept {
    DictEntry* e = data_->entries.data() + data_->entries.size();
    return iterator(e, e);
}
inline Dict::const_iterator Dict::begin() const noexcept {
    const DictEntry* p = data_->entries.data();
    return const_iterator(p, p + data_->entries.size());
}
inline Dict::const_iterator Dict::end() const noexcept {
    const DictEntry* e = data_->entries.data() + data_->entries.size();
    return const_iterator(e, e);
}

// ---- Value reads ----

inline bool Value::identical(const Value& other) const noexcept {
    if (data_.index() != other.data_.index()) return false;
    switch (type()) {
        case ValueType::null:
            return true;
        case ValueType::boolean:
            return std::get<bool>(data_) == std::get<bool>(other.data_);
        case ValueType::integer:
            return std::get<std::int64_t>(data_) == std::get<std::int64_t>(other.data_);
        case ValueType::real:
            return vortana::bit_cast<std::uint64_t>(std::get<double>(data_)) ==
                   vortana::bit_cast<std::uint64_t>(std::get<double>(other.data_));
        case ValueType::string:
            return std::get<std::string>(data_) == std::get<std::string>(other.data_);
        case ValueType::array:
            return std::get<Array>(data_).same(std::get<Array>(other.data_));
        case ValueType::dict:
            return std::get<Dict>(data_).same(std::get<Dict>(other.data_));
    }
    return false;
}

inline bool Value::as_bool(bool def) const noexcept {
    switch (type()) {
        case ValueType::boolean:
            return std::get<bool>(data_);
        case ValueType::integer:
            return std::get<std::int64_t>(data_) != 0;
        case ValueType::real: {
            const double x = std::get<double>(data_);
            return x != x ? def : x != 0.0;
        }
        default:
            return def;
    }
}

inline std::int64_t Value::as_int(std::int64_t def) const noexcept {
    if (const auto* n = std::get_if<std::int64_t>(&data_)) return *n;
    if (const auto* x = std::get_if<double>(&data_)) {
        constexpr double LIMIT = 9223372036854775808.0;  // 2^63
        if (*x != *x) return def;
        if (*x >= LIMIT) return std::numeric_limits<std::int64_t>::max();
        if (*x <= -LIMIT) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*x);
    }
    return def;
}

inline double Value::as_float(double def) const noexcept {
    if (const auto* x = std::get_if<double>(&data_)) return *x;
    if (const auto* n = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*n);
    return def;
}

inline std::string Value::as_string(std::string_view def) const {
    return std::string(as_string_view(def));
}

inline std::string_view Value::as_string_view(std::string_view def) const noexcept {
    const auto* s = std::get_if<std::string>(&data_);
    return s ? std::string_view(*s) : def;
}

inline Array Value::as_array() const {
    const auto* a = std::get_if<Array>(&data_);
    return a ? *a : Array();
}

inline Dict Value::as_dict() const {
    const auto* d = std::get_if<Dict>(&data_);
    return d ? *d : Dict();
}

// ---- Reads from a record, each with the caller's default ----

inline bool has(const Dict& d, Key key) noexcept {
    return d.has(key);
}
inline bool get_bool(const Dict& d, Key key, bool def) noexcept {
    const Value* v = d.find(key);
    return v ? v->as_bool(def) : def;
}
inline std::int64_t get_int(const Dict& d, Key key, std::int64_t def) noexcept {
    const Value* v = d.find(key);
    return v ? v->as_int(def) : def;
}
inline double get_float(const Dict& d, Key key, double def) noexcept {
    const Value* v = d.find(key);
    return v ? v->as_float(def) : def;
}
inline std::string get_string(const Dict& d, Key key, std::string_view def) {
    const Value* v = d.find(key);
    return std::string(v ? v->as_string_view(def) : def);
}
// A view into the stored text, valid until that entry changes.
inline std::string_view get_string_view(const Dict& d, Key key, std::string_view def) noexcept {
    const Value* v = d.find(key);
    return v ? v->as_string_view(def) : def;
}
// The shared container, or a new empty one (not attached to d) when absent or of another type.
inline Array get_array(const Dict& d, Key key) {
    const Value* v = d.find(key);
    return v ? v->as_array() : Array();
}
inline Dict get_dict(const Dict& d, Key key) {
    const Value* v = d.find(key);
    return v ? v->as_dict() : Dict();
}

}  // namespace vortana
