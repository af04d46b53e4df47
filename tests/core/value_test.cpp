/*
 * Pins down the dynamic Value type and its Array and Dict containers: copies are handles to one
 * shared container, typed reads convert or fall back to a default, and equality is deep. Tables of
 * named cases drive the conversion, equality and revision rules, with the row's name traced on
 * failure. Other tests cover cyclic data, edits at the bounds, insertion order and a long random
 * run of Dict edits checked against a plain list.
 */
#include "core/value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json.hpp"
#include "core/log.hpp"
#include "core/pcg32.hpp"

namespace vortana {
namespace {

constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Collects warnings for the length of a test.
class LogCapture {
  public:
    // The sink captures this, so the object must outlive its installation. The destructor puts the
    // previous sink back, which means nested captures have to end in reverse order.
    LogCapture() {
        previous_ = set_log_sink([this](LogLevel level, std::string_view text) {
            if (level != LogLevel::info) warnings.emplace_back(text);
        });
    }
    ~LogCapture() { set_log_sink(previous_); }
    std::vector<std::string> warnings;

  private:
    LogSink previous_;
};

TEST(Value, CopiesShareContainers) {
    Dict row{{"hp", 200}};
    Dict alias = row;
    alias.set("hp", 150);
    EXPECT_EQ(get_int(row, "hp", 0), 150);
    EXPECT_TRUE(alias.same(row));

    Array rows{row};
    Value held = rows;
    held.array_ptr()->push_back(Dict{{"hp", 1}});
    EXPECT_EQ(rows.size(), 2u);
    // A row read out of the list is that row, not a copy.
    rows[0].as_dict().set("hp", 99);
    EXPECT_EQ(get_int(row, "hp", 0), 99);
    // The outer Dict is a temporary, but its inner entry is the same map as row, so level is still
    // there after the temporary is gone.
    get_dict(Dict{{"inner", row}}, "inner").set("level", 3);
    EXPECT_EQ(get_int(row, "level", 0), 3);

    EXPECT_FALSE(Array().same(Array()));  // default-constructed handles are fresh containers
    EXPECT_FALSE(Dict().same(Dict()));
}

TEST(Value, DuplicateSharesRowsButNotTheList) {
    Array rows{Dict{{"hp", 10}, {"tags", Array{"a"}}}, Dict{{"hp", 20}}};
    Array copy = rows.duplicate();
    EXPECT_FALSE(copy.same(rows));
    // After the push and the erase, copy holds the first row and an empty map, so copy[0] is still
    // the very map that rows[0] holds.
    copy.push_back(Dict{});
    copy.erase(1);
    EXPECT_EQ(rows.size(), 2u);
    copy[0].as_dict().set("hp", 11);  // the rows themselves are shared
    EXPECT_EQ(get_int(rows[0].as_dict(), "hp", 0), 11);

    Array deep = rows.duplicate_deep();
    // Equality goes by content, so a deep copy compares equal although it shares neither the rows
    // nor the tags inside them. The shared hp stays 11 when the copy gets 12.
    EXPECT_EQ(deep, rows);
    deep[0].as_dict().set("hp", 12);
    get_array(deep[0].as_dict(), "tags").push_back("b");
    EXPECT_EQ(get_int(rows[0].as_dict(), "hp", 0), 11);
    EXPECT_EQ(get_array(rows[0].as_dict(), "tags").size(), 1u);

    Dict record{{"name", "x"}, {"cargo", Dict{{"ore", 5}}}};
    Dict shallow = record.duplicate();
    // Replacing an entry touches only the shallow map, while changing cargo in place reaches both.
    // So record keeps the name "x" but reads ore as 6.
    shallow.set("name", "y");
    get_dict(shallow, "cargo").set("ore", 6);
    EXPECT_EQ(get_string(record, "name", ""), "x");
    EXPECT_EQ(get_int(get_dict(record, "cargo"), "ore", 0), 6);
    Value whole = Value(record).duplicate_deep();
    get_dict(whole.as_dict(), "cargo").set("ore", 7);
    EXPECT_EQ(get_int(get_dict(record, "cargo"), "ore", 0), 6);
}

// Reading a container under a key that is absent or holds another type gives a fresh one tied to
// nothing. Writes to it are lost: d keeps its 5 and gains no key. To grow a new list, store it in
// the map first.
TEST(Value, WrongTypeContainerReadsAreDetached) {
    Dict d{{"list", 5}};
    get_array(d, "list").push_back(1);
    get_array(d, "missing").push_back(1);
    EXPECT_EQ(d.get("list"), Value(5));
    EXPECT_FALSE(d.has("missing"));
    EXPECT_TRUE(Value("x").as_dict().empty());
}

TEST(Value, LiteralsAndConstructors) {
    Dict d{{"hp", 200}, {"name", "x"}, {"rate", 2.5}, {"on", true}, {"none", nullptr}};
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"hp", "name", "rate", "on", "none"}));
    EXPECT_TRUE(d.get("hp").is_int());
    EXPECT_TRUE(d.get("name").is_string());
    EXPECT_TRUE(d.get("rate").is_float());
    EXPECT_TRUE(d.get("on").is_bool());
    EXPECT_TRUE(d.has("none"));
    EXPECT_TRUE(d.get("none").is_null());

    Array a{1, 2.5, "a", std::string("b"), std::string_view("c")};
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].type(), ValueType::integer);
    EXPECT_EQ(a[4].as_string(""), "c");

    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).is_null());
    EXPECT_EQ(Value(std::uint64_t{7}).type(), ValueType::integer);
    // 2^64 - 1 is above the int64 maximum, so it is kept as a double, which rounds it to 2^64. The
    // literal below rounds the same way, so the two match.
    const Value huge(std::numeric_limits<std::uint64_t>::max());  // no int64 holds it
    EXPECT_EQ(huge.type(), ValueType::real);
    EXPECT_EQ(huge.as_float(0), 18446744073709551615.0);
    EXPECT_EQ(Value(1.5f).as_float(0), 1.5);
    static_assert(!std::is_constructible_v<Value, int*>, "pointers must not become bools");
}

struct ReadCase {
    const char* name;
    Value value;
    std::int64_t as_int;
    double as_float;  // NaN: expect NaN back
    bool as_bool;
    std::string as_string;
};

// Float to int cuts toward zero and clamps at the int64 limits: 2.9 gives 2 and 1e300 gives
// I64_MAX, while NaN has no integer and gives -7. The bool default is true, so the rows for null,
// text and containers show the default and not a truth value; only false and zero read as false.
// Numbers do not turn into text, nor text into numbers.
TEST(Value, TypedReadsConvertNumbersAndOtherwiseTakeTheDefault) {
    // Defaults used throughout: int -7, float -0.5, bool true, string "def".
    const std::vector<ReadCase> cases = {
        {"null", Value(), -7, -0.5, true, "def"},
        {"true", true, -7, -0.5, true, "def"},
        {"false", false, -7, -0.5, false, "def"},
        {"int", 3, 3, 3.0, true, "def"},
        {"zero", 0, 0, 0.0, false, "def"},
        {"negative int", -3, -3, -3.0, true, "def"},
        {"big int", I64_MAX, I64_MAX, 9223372036854775807.0, true, "def"},
        {"float", 2.9, 2, 2.9, true, "def"},
        {"negative float cuts toward zero", -2.9, -2, -2.9, true, "def"},
        {"float above int64", 1e300, I64_MAX, 1e300, true, "def"},
        {"float below int64", -1e300, I64_MIN, -1e300, true, "def"},
        {"2^63", 9223372036854775808.0, I64_MAX, 9223372036854775808.0, true, "def"},
        {"-2^63", -9223372036854775808.0, I64_MIN, -9223372036854775808.0, true, "def"},
        {"infinity", INF, I64_MAX, INF, true, "def"},
        {"NaN", NaN, -7, NaN, true, "def"},
        {"numeric text is not parsed", "5", -7, -0.5, true, "5"},
        {"empty text", "", -7, -0.5, true, ""},
        {"array", Array{1}, -7, -0.5, true, "def"},
        {"dict", Dict{{"a", 1}}, -7, -0.5, true, "def"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.as_int(-7), c.as_int);
        // NaN is unequal to itself, so EXPECT_EQ would fail even on a correct read.
        if (std::isnan(c.as_float)) {
            EXPECT_TRUE(std::isnan(c.value.as_float(-0.5)));
        } else {
            EXPECT_EQ(c.value.as_float(-0.5), c.as_float);
        }
        EXPECT_EQ(c.value.as_bool(true), c.as_bool);
        EXPECT_EQ(c.value.as_string("def"), c.as_string);

        // The record reads agree with the value reads, and an absent key gives the default.
        const Dict d{{"k", c.value}};
        EXPECT_EQ(get_int(d, "k", -7), c.as_int);
        EXPECT_EQ(get_bool(d, "k", true), c.as_bool);
        EXPECT_EQ(get_string(d, "k", "def"), c.as_string);
        EXPECT_EQ(get_int(d, "other", -7), -7);
        EXPECT_EQ(get_float(d, "other", -0.5), -0.5);
        EXPECT_EQ(get_string_view(d, "other", "def"), "def");
        EXPECT_TRUE(has(d, "k"));
        EXPECT_FALSE(has(d, "other"));
    }
}

struct EqualityCase {
    const char* name;
    Value a;
    Value b;
    bool equal;
};

// An int and a float are compared exactly. Converting I64_MAX to double would round it up to 2^63
// and make that row equal, yet it must not be. A bool or a text does not equal a number, and a key
// holding null differs from an absent key.
TEST(Value, EqualityIsDeepAndNumeric) {
    const std::vector<EqualityCase> cases = {
        {"null", Value(), Value(), true},
        {"int and float", 3, 3.0, true},
        {"int and fraction", 3, 3.5, false},
        {"int64 max and 2^63", I64_MAX, 9223372036854775808.0, false},
        {"NaN", NaN, NaN, false},
        {"text and number", "3", 3, false},
        {"bool and int", true, 1, false},
        {"null and zero", Value(), 0, false},
        {"arrays", Array{1, "a", Array{2.0}}, Array{1.0, "a", Array{2}}, true},
        {"array order", Array{1, 2}, Array{2, 1}, false},
        {"array length", Array{1}, Array{1, 1}, false},
        {"dict key order is ignored", Dict{{"a", 1}, {"b", 2}}, Dict{{"b", 2}, {"a", 1}}, true},
        {"dict values", Dict{{"a", 1}}, Dict{{"a", 2}}, false},
        {"dict keys", Dict{{"a", 1}}, Dict{{"b", 1}}, false},
        {"dict with null vs without key", Dict{{"a", nullptr}}, Dict{}, false},
        {"nested", Dict{{"r", Array{Dict{{"x", 1}}}}}, Dict{{"r", Array{Dict{{"x", 1}}}}}, true},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Value, CyclesStopAtTheDepthLimit) {
    LogCapture log;
    Array loop{1};
    loop.push_back(loop);
    Array other{1};
    other.push_back(other);

    EXPECT_TRUE(loop == loop);  // identity answers without recursing
    // The lists have the same shape but are different containers, so the comparison descends to
    // the depth limit, answers false and logs one warning. The deep copy below logs the second.
    EXPECT_FALSE(loop == other);
    Array copy = loop.duplicate_deep();
    EXPECT_EQ(log.warnings.size(), 2u);  // one per call, not one per level

    // The copy is a finite chain that ends in null.
    int depth = 1;
    // depth starts at 1 for copy itself and gains one for each list found at index 1, so it ends
    // as the number of lists in the chain.
    for (Array a = copy; a.at(1).is_array(); a = a.at(1).as_array())
        ++depth;
    EXPECT_EQ(depth, MAX_VALUE_DEPTH);

    loop.clear();  // break the cycles so the lists are freed
    other.clear();
}

TEST(Array, EditsWithBounds) {
    Array a{1, 2, 3};
    // Index 3 equals the size, which is allowed and appends. Index 9 lies past the end, so that
    // insert is refused and leaves the list alone.
    EXPECT_TRUE(a.insert(3, 4));
    EXPECT_TRUE(a.insert(0, 0));
    EXPECT_FALSE(a.insert(9, 9));
    EXPECT_EQ(a, (Array{0, 1, 2, 3, 4}));
    EXPECT_TRUE(a.erase(2));
    EXPECT_FALSE(a.erase(4));
    EXPECT_EQ(a, (Array{0, 1, 3, 4}));
    EXPECT_EQ(a.pop_back(), Value(4));
    EXPECT_EQ(a.back(), Value(3));
    // Three items are left, so 3 is the first index out of range. The cast gives the largest
    // size_t, where a bounds check written as index + 1 would wrap to 0.
    EXPECT_TRUE(a.at(3).is_null());
    EXPECT_TRUE(a.at(static_cast<std::size_t>(-1)).is_null());

    Array b{"x", 2, "x"};
    // The search uses Value equality, so 2.0 finds the integer 2.
    EXPECT_EQ(b.find(2.0), 1);
    EXPECT_EQ(b.find("y"), -1);
    EXPECT_TRUE(b.contains("x"));
    EXPECT_TRUE(b.remove_value("x"));  // only the first
    EXPECT_EQ(b, (Array{2, "x"}));
    EXPECT_FALSE(b.remove_value(Value()));
    b.resize(3);
    EXPECT_TRUE(b[2].is_null());

    Array empty;
    EXPECT_TRUE(empty.pop_back().is_null());
    EXPECT_TRUE(empty.back().is_null());
}

TEST(Dict, KeepsInsertionOrderThroughOverwriteAndErase) {
    Dict d{{"id", 1}, {"kind", "mine"}, {"x", 4}, {"y", 5}};
    d.set("kind", "farm");  // keeps its place
    d["hp"] = 30;           // new key at the end
    d["x"] = 6;
    EXPECT_TRUE(d.erase("id"));
    EXPECT_FALSE(d.erase("id"));
    d.set("id", 2);  // re-added keys go last
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"kind", "x", "y", "hp", "id"}));

    std::vector<std::string> seen;
    for (auto& [key, value] : d) {
        static_assert(std::is_same_v<decltype(key), const std::string>);
        seen.push_back(key);
        // Writing through the loop variable changes the map itself: hp goes from 30 to 300. The
        // text under kind is skipped and is the one string counted below.
        if (value.is_int()) value = value.as_int(0) * 10;
    }
    EXPECT_EQ(seen, d.keys());
    EXPECT_EQ(get_int(d, "hp", 0), 300);

    const Dict& view = d;
    int count = 0;
    for (const auto& [key, value] : view)
        count += value.is_string() ? 1 : 0;
    EXPECT_EQ(count, 1);
}

// A revision that stands means the map's own entries are as they were: every call that
// could change one moves it, and reads through a const map leave it.
TEST(Dict, RevisionMovesWithEveryCallThatCanChangeAnEntry) {
    // Setting a value leaves the revision alone only if type and content, or the container itself,
    // are the same. hp starts as 200.0, so setting 200.0 does not move it but the integer 200
    // does, though the two compare equal. Calls that hand out writable access move it even when
    // nothing is written, because the map cannot see what the caller does with the reference.
    struct Case {
        const char* what;
        std::function<void(Dict&)> call;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"a new key", [](Dict& d) { d.set("new", 1); }, true},
        {"another value", [](Dict& d) { d.set("hp", 2.5); }, true},
        {"another type of the same number", [](Dict& d) { d.set("hp", 200); }, true},
        {"the very value again", [](Dict& d) { d.set("hp", 200.0); }, false},
        {"the same text again", [](Dict& d) { d.set("kind", "mine"); }, false},
        {"the same list again", [](Dict& d) { d.set("queue", d.get("queue")); }, false},
        {"an equal but other list", [](Dict& d) { d.set("queue", Array{1}); }, true},
        {"operator[] even to read", [](Dict& d) { (void)d["hp"].as_float(0.0); }, true},
        {"find on a map that may be changed", [](Dict& d) { (void)d.find("hp"); }, true},
        {"iteration that may change",
         [](Dict& d) {
             for (auto& entry : d)
                 (void)entry;
         },
         true},
        {"insert_or_assign", [](Dict& d) { d.insert_or_assign("hp", 200.0); }, true},
        {"erase", [](Dict& d) { d.erase("hp"); }, true},
        {"clear", [](Dict& d) { d.clear(); }, true},
        {"reads through a const map",
         [](Dict& d) {
             const Dict& view = d;
             (void)view.find("hp");
             (void)get_float(view, "hp", 0.0);
             (void)has(view, "kind");
             for (const auto& entry : view)
                 (void)entry;
         },
         false},
        {"a change inside a held list, which has its own",
         [](Dict& d) { get_array(d, "queue").push_back(2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map for each case keeps one call's effect out of the next. The alias made below
        // shows that the revision belongs to the shared map and not to the handle.
        Dict d{{"hp", 200.0}, {"kind", "mine"}, {"queue", Array{1}}};
        const Dict alias = d;
        const std::uint64_t before = d.revision();
        c.call(d);
        EXPECT_EQ(d.revision() != before, c.moves);
        EXPECT_EQ(alias.revision(), d.revision());  // one map, one revision
    }
}

// The same for a list: every call that could change an item moves it.
TEST(Array, RevisionMovesWithEveryCallThatCanChangeAnItem) {
    // Edits refused for their range leave the revision alone, and so does reserve, which changes
    // no item. Plain operator[], iteration and items() move it whether or not anything is written,
    // so code that only reads should go through a const reference.
    struct Case {
        const char* what;
        std::function<void(Array&)> call;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"push_back", [](Array& a) { a.push_back(3); }, true},
        {"append", [](Array& a) { a.append(3); }, true},
        {"insert", [](Array& a) { a.insert(0, 3); }, true},
        {"an insert out of range", [](Array& a) { a.insert(9, 3); }, false},
        {"erase", [](Array& a) { a.erase(0); }, true},
        {"an erase out of range", [](Array& a) { a.erase(9); }, false},
        {"pop_back", [](Array& a) { a.pop_back(); }, true},
        {"remove_value", [](Array& a) { a.remove_value(1); }, true},
        {"clear", [](Array& a) { a.clear(); }, true},
        {"resize", [](Array& a) { a.resize(5); }, true},
        {"operator[] even to read", [](Array& a) { (void)a[0].as_int(0); }, true},
        {"iteration that may change",
         [](Array& a) {
             for (Value& v : a)
                 (void)v;
         },
         true},
        {"the items for an algorithm",
         [](Array& a) {
             // The map in the list reads as 0 here, so the three items still have a definite
             // order: the map, 1, 2.
             std::sort(a.items().begin(), a.items().end(),
                       [](const Value& x, const Value& y) { return x.as_int(0) < y.as_int(0); });
         },
         true},
        {"reads through a const list",
         [](Array& a) {
             const Array& view = a;
             (void)view[0];
             (void)view.at(1);
             (void)view.find(Value(2));
             (void)view.duplicate();
             for (const Value& v : view)
                 (void)v;
         },
         false},
        {"reserve", [](Array& a) { a.reserve(64); }, false},
        {"a change inside a held map, which has its own",
         [](Array& a) { a.back().as_dict().set("hp", 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array a{1, 2, Dict{{"hp", 5}}};
        const Array alias = a;
        const std::uint64_t before = a.revision();
        c.call(a);
        EXPECT_EQ(a.revision() != before, c.moves);
        EXPECT_EQ(alias.revision(), a.revision());
    }
}

TEST(Dict, LookupsAndInsertOnIndex) {
    Dict d;
    EXPECT_EQ(d.find("a"), nullptr);
    EXPECT_TRUE(d.get("a").is_null());
    EXPECT_TRUE(d.empty());
    // Unlike find and get above, operator[] inserts an absent key with a null value, so merely
    // naming it takes the size from 0 to 1.
    Value& slot = d["a"];
    EXPECT_TRUE(slot.is_null());
    EXPECT_EQ(d.size(), 1u);
    *d.find("a") = "set";
    EXPECT_EQ(get_string(d, "a", ""), "set");
    const std::string runtime = "a";
    EXPECT_TRUE(d.has(Key::runtime(runtime)));
    d.clear();
    EXPECT_TRUE(d.empty());
    EXPECT_FALSE(d.has("a"));
}

TEST(Dict, HashMatchAloneIsNotAMatch) {
    for (int n : {3, 100}) {  // scanned and indexed maps
        SCOPED_TRACE(n);
        Dict d;
        for (int i = 0; i < n; ++i)
            d.insert_or_assign("k" + std::to_string(i), i);
        // This key carries the hash of "k1" but the text "other". A lookup that trusted the hash
        // alone would return the entry of k1, and erase would remove it.
        Key forged = Key::runtime("other");
        forged.hash = Key::runtime("k1").hash;
        EXPECT_EQ(d.find(forged), nullptr);
        EXPECT_FALSE(d.erase(forged));
        EXPECT_EQ(d.size(), static_cast<std::size_t>(n));
    }
}

// Random sets and erases checked against a plain ordered list, over key counts that cross
// the index threshold both ways and over thousands of keys.
TEST(Dict, MatchesAnOrderedListUnderRandomEdits) {
    for (int pool : {48, 2000}) {
        SCOPED_TRACE(pool);
        Pcg32 rng(static_cast<std::uint64_t>(pool));
        Dict d;
        // The model keeps pairs in insertion order and is searched from the front: slow, but
        // simple enough to serve as the reference.
        std::vector<std::pair<std::string, std::int64_t>> model;
        for (int step = 0; step < 10 * pool; ++step) {
            const std::string key = std::to_string(rng.bounded(static_cast<std::uint32_t>(pool)));
            auto it = std::find_if(model.begin(), model.end(),
                                   [&](const auto& e) { return e.first == key; });
            // Grow for a while, then shrink, then mix.
            const std::uint32_t erase_chance = step < 3 * pool ? 20 : step < 6 * pool ? 80 : 50;
            // With a pool of 48, about 20 percent of the steps below 144 erase, then 80 percent
            // below 288, then half until the end at 480.
            if (rng.bounded(100) < erase_chance) {
                EXPECT_EQ(d.erase(Key::runtime(key)), it != model.end());
                if (it != model.end()) model.erase(it);
            } else {
                d.insert_or_assign(key, step);
                if (it != model.end()) {
                    // An overwrite keeps the key's place, so the pair is changed where it stands;
                    // moving it to the end would break the order check.
                    it->second = step;
                } else {
                    model.emplace_back(key, step);
                }
            }
            // The full comparison is costly, so it runs every quarter pool, which is 12 steps for
            // 48 and 500 for 2000, and once more after the last step.
            if (step % (pool / 4) == 0 || step == 10 * pool - 1) {
                // Fatal because the loop below indexes the model by position, and a larger map
                // would run past its end.
                ASSERT_EQ(d.size(), model.size()) << "step " << step;
                std::size_t i = 0;
                for (const auto& [k, v] : d) {
                    ASSERT_EQ(k, model[i].first) << "step " << step;
                    ASSERT_EQ(v.as_int(-1), model[i].second);
                    ++i;
                }
                // Walking the map does not use its lookup, so each key is also fetched by name.
                for (const auto& [k, v] : model) {
                    ASSERT_EQ(get_int(d, Key::runtime(k), -1), v) << k;
                }
            }
        }
        // A shallow copy of a map with erased entries keeps the same order and lookups.
        Dict copy = d.duplicate();
        // Dict equality ignores key order, so the order needs this check of its own.
        EXPECT_EQ(copy.keys(), d.keys());
        EXPECT_EQ(copy, d);
    }
}

}  // namespace
}  // namespace vortana
