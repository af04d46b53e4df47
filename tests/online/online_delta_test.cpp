#include "online/online_delta.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace vortana {
namespace {

// A small team view: two people, a building, an attacker known by uid, explored cells, ships.
Dict small_view() {
    return parse_json(R"({
        "planet": 0, "time": 12.5,
        "model": {
            "people": [
                {"id": 4, "role": "worker", "x": 10.5, "y": 12.0, "path": [[11, 12]], "job": "idle"},
                {"id": 7, "role": "soldier", "x": 20.0, "y": 21.0, "path": [], "job": "guard"}
            ],
            "buildings": [{"id": 1, "kind": "habitat", "x": 8, "y": 8, "hp": 1988.0}],
            "attackers": [{"uid": 30, "x": 50.0, "y": 51.0, "hp": 18.0}],
            "air_transports": [],
            "explored": [1, 2, 3],
            "next_id": 31
        },
        "ships": [{"id": 1, "hp": 100}]
    })")
        .value.as_dict();
}

Dict people_of(const Dict& view) {
    return get_dict(get_dict(view, "model"), "people");
}

std::string text(const Value& v) {
    return to_json(v);
}

// A delta holds exactly what the difference walk makes of the two wire forms.
void expect_the_walk(const Dict& packet, const Dict& previous_wire, const Dict& view) {
    if (!packet.has("base")) return;
    Array sets;
    Array removes;
    online_delta::difference(previous_wire, online_delta::wire(view), Array(), sets, removes);
    EXPECT_EQ(text(packet.get("set")), text(sets));
    EXPECT_EQ(text(packet.get("remove")), text(removes));
}

// ---- The encoder's window ----

TEST(OnlineDeltaEncoder, WindowOfFourWithCumulativeAcknowledge) {
    online_delta enc;
    const Dict view = small_view();
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(enc.can_encode());
        const Dict packet = enc.encode(view);
        EXPECT_EQ(get_int(packet, "sequence", 0), i);
        EXPECT_EQ(packet.has("full"), i == 1);
        if (i > 1) {
            EXPECT_EQ(get_int(packet, "base", 0), i - 1);
        }
        EXPECT_FALSE(enc.pending.empty());
    }
    EXPECT_FALSE(enc.can_encode());
    EXPECT_TRUE(enc.encode(view).empty());
    EXPECT_EQ(enc.sequence, 4);  // no sequence used by the refused publication

    EXPECT_TRUE(enc.acknowledge(2));
    EXPECT_EQ(enc.in_flight, (std::vector<std::int64_t>{3, 4}));
    EXPECT_FALSE(enc.pending.empty());
    const Dict fifth = enc.encode(view);
    EXPECT_EQ(get_int(fifth, "sequence", 0), 5);
    EXPECT_EQ(get_int(fifth, "base", 0), 4);
    EXPECT_TRUE(get_array(fifth, "set").empty());
    EXPECT_TRUE(get_array(fifth, "remove").empty());

    EXPECT_TRUE(enc.acknowledge(5));  // releases 3, 4 and 5 at once
    EXPECT_TRUE(enc.in_flight.empty());
    EXPECT_TRUE(enc.pending.empty());
    EXPECT_EQ(enc.acknowledged, 5);
}

TEST(OnlineDeltaEncoder, RefusesAcksNotInFlightOrNotAboveTheLast) {
    online_delta enc;
    for (int i = 0; i < 4; ++i)
        enc.encode(small_view());
    EXPECT_FALSE(enc.acknowledge(9));  // never sent
    EXPECT_FALSE(enc.acknowledge(0));
    EXPECT_TRUE(enc.acknowledge(4));
    EXPECT_TRUE(enc.pending.empty());
    EXPECT_FALSE(enc.acknowledge(3));  // already released
    EXPECT_FALSE(enc.acknowledge(4));
    EXPECT_EQ(enc.acknowledged, 4);
}

TEST(OnlineDeltaEncoder, PacketSharesNothingWithTheEncoder) {
    online_delta enc;
    Dict view = small_view();
    Dict key = enc.encode(view);
    // Changing the caller's view or the packet after encoding changes nothing sent.
    get_dict(key, "full").set("planet", 99);
    get_dict(view, "model").set("next_id", 1000);
    const Dict delta = enc.encode(small_view());
    EXPECT_TRUE(get_array(delta, "set").empty()) << text(delta);
}

// ---- The difference walk ----

struct WalkCase {
    const char* name;
    std::function<void(Dict& view)> edit;
    std::vector<std::string> sets;     // each pair as compact JSON
    std::vector<std::string> removes;  // each path as compact JSON
};

TEST(OnlineDeltaWalk, CarriesOnlyWhatChanged) {
    const std::vector<WalkCase> cases = {
        {"a move of x alone",
         [](Dict& v) { people_of(v).get("4").as_dict().set("x", 11.0); },
         {R"([["model","people","4","x"],11.0])"},
         {}},
        {"a person who left",
         [](Dict& v) { people_of(v).erase("7"); },
         {},
         {R"(["model","people","7"])"}},
        {"a person who came",
         [](Dict& v) {
             people_of(v).set("9", Dict{{"id", 9}, {"role", "pilot"}});
         },
         {R"([["model","people","9"],{"id":9,"role":"pilot"}])"},
         {}},
        {"one more explored cell is the whole list",
         [](Dict& v) { get_array(get_dict(v, "model"), "explored").push_back(4); },
         {R"([["model","explored"],[1,2,3,4]])"},
         {}},
        {"one element of an array is the whole array",
         [](Dict& v) { get_array(v, "ships")[0].as_dict().set("hp", 90); },
         {R"([["ships"],[{"id":1,"hp":90}]])"},
         {}},
        {"a table turned into a number is sent whole",
         [](Dict& v) { get_dict(v, "model").set("buildings", 0); },
         {R"([["model","buildings"],0])"},
         {}},
        {"removals in before order come first, then sets in after order",
         [](Dict& v) {
             v.erase("time");
             v.erase("planet");
             v.set("zone", "north");
             people_of(v).get("7").as_dict().set("job", "idle");
         },
         {R"([["model","people","7","job"],"idle"])", R"([["zone"],"north"])"},
         {R"(["planet"])", R"(["time"])"}},
        {"an int and the real of the same value are equal",
         [](Dict& v) {
             v.set("time", 12.5);
             get_dict(v, "model").set("next_id", 31.0);
         },
         {},
         {}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Dict before = online_delta::wire(small_view());
        Dict after = online_delta::wire(small_view());
        c.edit(after);
        Array sets;
        Array removes;
        online_delta::difference(before, after, Array(), sets, removes);
        std::vector<std::string> got_sets;
        std::vector<std::string> got_removes;
        for (const Value& s : sets)
            got_sets.push_back(text(s));
        for (const Value& r : removes)
            got_removes.push_back(text(r));
        EXPECT_EQ(got_sets, c.sets);
        EXPECT_EQ(got_removes, c.removes);
    }
}

TEST(OnlineDeltaWalk, PathStartsAtTheGivenRootAndStopsRecursingAtTheLimit) {
    Array sets;
    Array removes;
    online_delta::difference(Dict{{"a", 1}}, Dict{{"a", 2}}, Array{"model", "people"}, sets,
                             removes);
    EXPECT_EQ(text(sets), R"([[["model","people","a"],2]])");

    // Nested tables deeper than a decoder takes travel whole at the last path it takes.
    Dict before;
    Dict after;
    Dict b = before;
    Dict a = after;
    for (std::size_t i = 0; i < online_delta::MAX_PATH + 5; ++i) {
        Dict nb;
        Dict na;
        b.set("k", nb);
        a.set("k", na);
        b = nb;
        a = na;
    }
    b.set("leaf", 1);
    a.set("leaf", 2);
    sets = Array();
    online_delta::difference(before, after, Array(), sets, removes);
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets[0].as_array()[0].as_array().size(), online_delta::MAX_PATH);
    online_delta dec;
    dec.decode(Dict{{"sequence", 1}, {"full", before.duplicate_deep()}});
    ASSERT_FALSE(
        dec.decode(Dict{{"sequence", 2}, {"base", 1}, {"set", sets}, {"remove", Array()}}).empty());
    EXPECT_EQ(dec.baseline, after);
}

// ---- Wire and plain forms ----

TEST(OnlineDeltaWire, EntityListsBecomeTablesByIdThenUidThenRowCount) {
    Dict view = parse_json(R"({"model": {
        "people": [{"id": 3, "n": "a"}, {"uid": 8, "n": "b"}, {"n": "c"}, {"id": 3, "n": "d"},
                   {"id": 2.0, "n": "e"}],
        "attackers": [{"uid": 5}],
        "explored": [7]},
        "bad": [1.5]})")
                    .value.as_dict();
    get_array(view, "bad").push_back(std::nan(""));
    const Dict w = online_delta::wire(view);
    const Dict model = get_dict(w, "model");
    // Row 3 ("c") is keyed by the two rows already in the table; the second id 3 replaces the
    // first in its place.
    EXPECT_EQ(text(get_dict(model, "people")),
              R"({"3":{"id":3,"n":"d"},"8":{"uid":8,"n":"b"},"2":{"id":2.0,"n":"e"}})");
    EXPECT_EQ(text(get_dict(model, "attackers")), R"({"5":{"uid":5}})");
    EXPECT_TRUE(get_dict(model, "buildings").empty());
    EXPECT_TRUE(model.get("air_transports").is_dict());
    EXPECT_EQ(text(get_array(model, "explored")), "[7]");
    EXPECT_EQ(text(get_array(w, "bad")), "[1.5,null]");

    // The plain form: arrays in key order, a deep copy.
    Dict plain = online_delta::unwire(w);
    EXPECT_EQ(text(get_dict(plain, "model").get("people")),
              R"([{"id":3,"n":"d"},{"uid":8,"n":"b"},{"id":2.0,"n":"e"}])");
    EXPECT_EQ(text(get_dict(plain, "model").get("buildings")), "[]");
    get_array(get_dict(plain, "model"), "people")[0].as_dict().set("n", "changed");
    EXPECT_EQ(get_string(get_dict(get_dict(model, "people"), "3"), "n", ""), "d");
}

// ---- The decoder ----

Dict keyframe(std::int64_t sequence, const Dict& full) {
    return Dict{{"type", "state"}, {"sequence", sequence}, {"full", full}};
}

Dict delta(std::int64_t sequence, std::int64_t base, const char* sets, const char* removes) {
    return Dict{{"type", "state"},
                {"sequence", sequence},
                {"base", base},
                {"set", parse_json(sets).value},
                {"remove", parse_json(removes).value}};
}

TEST(OnlineDeltaDecoder, AppliesRemovalsThenSetsOnTheBaseline) {
    online_delta dec;
    ASSERT_FALSE(dec.decode(keyframe(1, Dict{{"a", Dict{{"b", 1}}}, {"c", 2}})).empty());
    // A removal through a missing table is a no-op; a set through missing tables makes them;
    // numbers in paths are used as text; an empty path changes nothing.
    const Dict out = dec.decode(delta(2, 1, R"([[["x", 5, "y"], true], [["a", "b"], 3], [[], 9]])",
                                      R"([["nothere", "b"], ["c"], ["a", "b"], []])"));
    EXPECT_EQ(text(out), R"({"a":{"b":3},"x":{"5":{"y":true}}})");
    EXPECT_EQ(dec.acknowledged, 2);
    EXPECT_EQ(dec.refusal(), DeltaRefusal::none);
}

TEST(OnlineDeltaDecoder, RefusesADeltaOfAnotherBaseUntilAKeyframe) {
    online_delta dec;
    dec.decode(keyframe(6, Dict{{"n", 1}}));
    EXPECT_TRUE(dec.decode(delta(8, 7, R"([[["n"], 2]])", "[]")).empty());
    EXPECT_EQ(dec.refusal(), DeltaRefusal::wrong_base);
    EXPECT_TRUE(dec.needs_keyframe());
    EXPECT_EQ(dec.acknowledged, 6);
    EXPECT_EQ(text(dec.baseline), R"({"n":1})");

    EXPECT_EQ(text(dec.decode(delta(7, 6, R"([[["n"], 3]])", "[]"))), R"({"n":3})");
    // A keyframe is taken in any state, whatever its number.
    EXPECT_EQ(text(dec.decode(keyframe(1, Dict{{"m", 0}}))), R"({"m":0})");
    EXPECT_FALSE(dec.needs_keyframe());
    EXPECT_EQ(dec.acknowledged, 1);
}

TEST(OnlineDeltaDecoder, TheResultIsTheCallersToChange) {
    online_delta dec;
    Dict full = online_delta::wire(small_view());
    Dict view = dec.decode(keyframe(1, full));
    get_dict(full, "model").set("next_id", 0);  // the packet, after decoding
    get_array(get_dict(view, "model"), "people")[0].as_dict().set("x", -1.0);
    view.erase("ships");
    const Dict next = dec.decode(delta(2, 1, R"([[["time"], 13.0]])", "[]"));
    EXPECT_EQ(get_float(get_array(get_dict(next, "model"), "people")[0].as_dict(), "x", 0.0), 10.5);
    EXPECT_TRUE(next.has("ships"));
    EXPECT_EQ(get_int(get_dict(next, "model"), "next_id", 0), 31);
}

TEST(OnlineDeltaDecoder, RefusesHostilePacketsAndChangesNothing) {
    std::string deep = "[";
    for (int i = 0; i < 10'000; ++i)
        deep += "\"k\",";
    deep += "\"leaf\"]";
    // One pair shared a million times: the size alone must be refused, before any entry is read.
    const Value pair = Array{Value(Array{"k"}), 1};
    Array million_sets;
    million_sets.items().resize(1'000'000, pair);
    struct Case {
        const char* name;
        Value packet;
        DeltaRefusal why;
    };
    const std::vector<Case> cases = {
        {"not an object", Value(Array{1}), DeltaRefusal::malformed},
        {"a keyframe whose full is not an object", Dict{{"sequence", 2}, {"full", 3}},
         DeltaRefusal::malformed},
        {"a delta without lists", Dict{{"sequence", 2}, {"base", 1}}, DeltaRefusal::malformed},
        {"a delta without a sequence", Dict{{"base", 1}, {"set", Array()}, {"remove", Array()}},
         DeltaRefusal::malformed},
        {"a set that is not a pair", delta(2, 1, R"([[["a","b"],2], [["a"]]])", "[]"),
         DeltaRefusal::malformed},
        {"a path step that is a table", delta(2, 1, R"([[["a","b"],2], [[{}], 1]])", "[]"),
         DeltaRefusal::malformed},
        {"a removal that is not a path", delta(2, 1, R"([[["a","b"],2]])", R"(["a"])"),
         DeltaRefusal::malformed},
        {"a path 10,000 tables deep",
         delta(2, 1, ("[[[\"a\",\"b\"],2], [" + deep + ", 1]]").c_str(), "[]"),
         DeltaRefusal::too_large},
        {"a removal 10,000 tables deep",
         delta(2, 1, R"([[["a","b"],2]])", ("[" + deep + "]").c_str()), DeltaRefusal::too_large},
        {"a million sets",
         Dict{{"sequence", 2}, {"base", 1}, {"set", million_sets}, {"remove", Array()}},
         DeltaRefusal::too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online_delta dec;
        dec.decode(keyframe(1, Dict{{"a", Dict{{"b", 1}}}}));
        // The valid first set of most cases must not be applied when a later entry is refused.
        EXPECT_TRUE(dec.decode(c.packet).empty());
        EXPECT_EQ(dec.refusal(), c.why);
        EXPECT_TRUE(dec.needs_keyframe());
        EXPECT_EQ(dec.acknowledged, 1);
        EXPECT_EQ(text(dec.baseline), R"({"a":{"b":1}})");
    }
}

// ---- Round trip ----

// Random edits of the kinds play makes: fields change, people come (with fresh ids, at the
// end) and go, nested records gain and lose keys, lists grow, tables turn into values and back.
// A key is taken away or put back at most once between two publications: one erased and set
// again in between would come last for the sender and keep its place for the receiver, since
// the walk compares contents, not order.
class ViewEditor {
  public:
    explicit ViewEditor(unsigned seed) : rng_(seed) {}

    void edit(Dict& view) {
        Dict model = get_dict(view, "model");
        Array people = get_array(model, "people");
        const int edits = pick(0, 6);
        std::set<std::string> toggled;
        for (int e = 0; e < edits; ++e) {
            switch (pick(0, 8)) {
                case 0:
                case 1:
                    if (!people.empty()) {
                        Dict p = people[pick_index(people.size())].as_dict();
                        p.set("x", pick(0, 12800) / 100.0);
                        p.set("y", pick(0, 12800) / 100.0);
                    }
                    break;
                case 2:
                    people.push_back(Dict{{"id", next_id_++},
                                          {"role", pick(0, 1) ? "worker" : "soldier"},
                                          {"x", 1.5},
                                          {"path", Array{pick(0, 9)}}});
                    break;
                case 3:
                    if (!people.empty()) people.erase(pick_index(people.size()));
                    break;
                case 4:
                    get_array(model, "explored").push_back(pick(0, 16383));
                    break;
                case 5:
                    if (!people.empty()) {
                        Dict p = people[pick_index(people.size())].as_dict();
                        if (!toggled.insert("care" + std::to_string(get_int(p, "id", 0))).second) {
                            break;
                        }
                        if (p.has("care")) {
                            p.erase("care");
                        } else {
                            p.set("care", Dict{{"need", pick(0, 3)}, {"nurse", Value()}});
                        }
                    }
                    break;
                case 6:
                    if (view.get("weather").is_dict()) {
                        view.set("weather", pick(0, 3));
                    } else {
                        view.set("weather", Dict{{"wind", pick(0, 3)}});
                    }
                    break;
                case 7:
                    if (!toggled.insert("alarm").second) break;
                    if (view.has("alarm")) {
                        view.erase("alarm");
                    } else {
                        view.set("alarm", "raid");
                    }
                    break;
                default:
                    view.set("time", get_float(view, "time", 0.0) + 0.1);
                    break;
            }
        }
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    std::size_t pick_index(std::size_t size) {
        return static_cast<std::size_t>(pick(0, static_cast<int>(size) - 1));
    }

    std::mt19937 rng_;
    std::int64_t next_id_ = 100;
};

TEST(OnlineDeltaRoundTrip, RandomEditsDecodeToTheSendersViewInOrder) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        ViewEditor editor(seed);
        online_delta enc;
        online_delta dec;
        Dict view = small_view();
        std::mt19937 acks(seed);
        std::vector<Dict> wire_packets;
        Dict last;
        Dict previous_wire;
        for (int step = 0; step < 60; ++step) {
            editor.edit(view);
            // The room builds each view afresh; it never hands the encoder the same containers.
            const Dict packet = enc.encode(view.duplicate_deep());
            if (packet.empty()) {
                // The window is full: the client catches up and acknowledges.
                ASSERT_FALSE(wire_packets.empty());
                for (const Dict& p : wire_packets) {
                    const Dict got = dec.decode(parse_json(to_json(p)).value);
                    ASSERT_FALSE(got.empty()) << text(p);
                    last = got;
                }
                EXPECT_TRUE(enc.acknowledge(dec.acknowledged));
                wire_packets.clear();
                continue;
            }
            // The encoder brings its state up to date in place; it must send what the walk
            // finds between the two wire forms.
            expect_the_walk(packet, previous_wire, view);
            EXPECT_EQ(enc.sent_baseline, online_delta::wire(view));
            previous_wire = online_delta::wire(view);
            wire_packets.push_back(packet);
            // Sometimes the client keeps up at once.
            if (std::uniform_int_distribution<int>(0, 2)(acks) == 0) {
                for (const Dict& p : wire_packets) {
                    last = dec.decode(parse_json(to_json(p)).value);
                    ASSERT_FALSE(last.empty());
                }
                wire_packets.clear();
                EXPECT_EQ(text(last), text(view));
                enc.acknowledge(dec.acknowledged);
            }
        }
    }
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

// The room's views share with the last ones whatever did not change, and may be edited where
// they stand; the encoder passes over shared parts whose marks stand. Whatever it passes over,
// it must still send exactly what the walk finds between the two wire forms.
TEST(OnlineDeltaRoundTrip, SharedContainersEditedInPlaceStillSendEveryChange) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        ViewEditor editor(seed);
        online_delta enc;
        online_delta dec;
        Dict view = small_view();
        Dict previous_wire;
        for (int step = 0; step < 60; ++step) {
            editor.edit(view);
            const Dict packet = enc.encode(view);
            ASSERT_FALSE(packet.empty());
            expect_the_walk(packet, previous_wire, view);
            EXPECT_EQ(text(enc.sent_baseline), text(online_delta::wire(view)));
            previous_wire = online_delta::wire(view);
            const Dict got = dec.decode(parse_json(to_json(packet)).value);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(text(got), text(view));
            enc.acknowledge(enc.sequence);
        }
    }
}

// Rows that come, go and change order between two views, with some rows shared: the encoder
// walks the table as the view makes it, and its state keeps the view's order.
TEST(OnlineDeltaRoundTrip, RowsThatMoveComeAndGoAmongSharedRows) {
    const auto person = [](int id, double x) {
        return Value(Dict{{"id", id}, {"x", x}, {"path", Array{}}});
    };
    const Value a = person(1, 1.0), b = person(2, 2.0), c = person(3, 3.0);
    const auto view_of = [](Array people) {
        return Dict{{"model", Dict{{"people", people},
                                   {"buildings", Array{}},
                                   {"attackers", Array{}},
                                   {"air_transports", Array{}}}}};
    };
    const std::vector<Array> steps = {
        Array{a, b, c},
        Array{a, b, c},                    // all shared
        Array{c, a, b},                    // moved
        Array{c, b},                       // one gone
        Array{c, person(4, 4.0), b},       // one new in the middle
        Array{c, person(4, 4.5), b, a},    // a new copy of a row, one back
        Array{c, b, Dict{{"x", 9.0}}, a},  // a row without an identity
    };
    online_delta enc;
    online_delta dec;
    Dict previous_wire;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Dict view = view_of(steps[i]);
        const Dict packet = enc.encode(view);
        expect_the_walk(packet, previous_wire, view);
        // The same keys in the same order as the wire form.
        EXPECT_EQ(text(enc.sent_baseline), text(online_delta::wire(view)));
        previous_wire = online_delta::wire(view);
        // The receiver keeps its rows in the order they came (a moved row keeps its place).
        ASSERT_FALSE(dec.decode(parse_json(to_json(packet)).value).empty());
        EXPECT_EQ(dec.baseline, enc.sent_baseline) << text(dec.baseline);
        enc.acknowledge(enc.sequence);
    }
}

// The marks are what the encoder relies on: a row changed behind them (through a reference
// taken before the encoder marked the row) is passed over, and the cross-check of the round
// trip above is what catches it.
TEST(OnlineDeltaRoundTrip, AChangeBehindTheMarksIsWhatTheCrossCheckCatches) {
    Dict view = small_view();
    Dict person = get_array(get_dict(view, "model"), "people")[0].as_dict();
    Value& x = *person.find("x");  // the row's revision moves now, not at the write below
    online_delta enc;
    enc.encode(view);
    enc.encode(view);  // the row is marked as it stands
    x = 99.0;
    const Dict packet = enc.encode(view);
    EXPECT_EQ(text(packet.get("set")), "[]");
    EXPECT_NE(text(enc.sent_baseline), text(online_delta::wire(view)));
    // Through the Dict's own calls the same change is seen and sent.
    person.set("x", 98.0);
    const Dict seen = enc.encode(view);
    EXPECT_EQ(text(seen.get("set")), R"([[["model","people","4","x"],98.0]])");
    EXPECT_EQ(text(enc.sent_baseline), text(online_delta::wire(view)));
}

}  // namespace
}  // namespace vortana

namespace vortana {
namespace {

// A path sent once is sent again while it names the same keys. Whatever takes the place of
// the entry it was made for (another row, another field, another key), or a caller who edits
// a packet already sent, must not bring an old path back.
TEST(OnlineDeltaRoundTrip, APathSentAgainNamesTheKeysOfItsOwnEntry) {
    const auto person = [](int id, double x) {
        return Value(Dict{{"id", id}, {"x", x}, {"path", Array{}}});
    };
    const auto view_of = [](Array people, Dict extra) {
        Dict view{{"model", Dict{{"people", people},
                                 {"buildings", Array{}},
                                 {"attackers", Array{}},
                                 {"air_transports", Array{}}}}};
        for (const auto& [key, value] : extra)
            view.insert_or_assign(key, value);
        return view;
    };
    const Dict none;
    struct Case {
        const char* name;
        std::vector<Dict> views;
        // Edits the first path of the sets of the packet of this step after it was sent.
        int edit_after = -1;
    };
    const std::vector<Case> cases = {
        {"another row in the same place",
         {view_of(Array{person(4, 1.0)}, none), view_of(Array{person(4, 2.0)}, none),
          view_of(Array{person(5, 2.0)}, none), view_of(Array{person(5, 3.0)}, none)}},
        {"rows that changed places",
         {view_of(Array{person(4, 1.0), person(5, 1.0)}, none),
          view_of(Array{person(4, 2.0), person(5, 2.0)}, none),
          view_of(Array{person(5, 2.0), person(4, 2.0)}, none),
          view_of(Array{person(5, 3.0), person(4, 3.0)}, none)}},
        {"another field in the same place of a row",
         {view_of(Array{Dict{{"id", 4}, {"x", 1.0}}}, none),
          view_of(Array{Dict{{"id", 4}, {"x", 2.0}}}, none),
          view_of(Array{Dict{{"id", 4}, {"y", 2.0}}}, none),
          view_of(Array{Dict{{"id", 4}, {"y", 3.0}}}, none)}},
        {"another key in the same place of a table",
         {view_of(Array{}, Dict{{"stock", Dict{{"iron", 1}}}}),
          view_of(Array{}, Dict{{"stock", Dict{{"iron", 2}}}}),
          view_of(Array{}, Dict{{"stock", Dict{{"food", 2}}}}),
          view_of(Array{}, Dict{{"stock", Dict{{"food", 3}}}})}},
        {"a packet edited after it was sent",
         {view_of(Array{person(4, 1.0)}, Dict{{"elapsed", 1.0}}),
          view_of(Array{person(4, 2.0)}, Dict{{"elapsed", 2.0}}),
          view_of(Array{person(4, 3.0)}, Dict{{"elapsed", 3.0}})},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online_delta enc;
        online_delta dec;
        Dict previous_wire;
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            SCOPED_TRACE(i);
            const Dict& view = c.views[i];
            const Dict packet = enc.encode(view);
            expect_the_walk(packet, previous_wire, view);
            previous_wire = online_delta::wire(view);
            ASSERT_FALSE(dec.decode(parse_json(to_json(packet)).value).empty());
            EXPECT_EQ(dec.baseline, enc.sent_baseline) << text(dec.baseline);
            enc.acknowledge(enc.sequence);
            if (static_cast<int>(i) == c.edit_after) {
                Array sets = get_array(packet, "set");
                ASSERT_FALSE(sets.empty());
                Array path = sets[0].as_array()[0].as_array();
                path[path.size() - 1] = Value("edited");
                path.push_back("more");
            }
        }
    }
}

}  // namespace
}  // namespace vortana
