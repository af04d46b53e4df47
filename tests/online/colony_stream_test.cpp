/*
 * Checks how colony_stream turns a colony model into packets and applies them on the other side.
 * The fixture fills one model with rows that should and should not be shown; the static view gives
 * the state expected of it at that moment. An encoder object keeps its baseline and sequence
 * between calls, so tests change the model between packets and the order of those calls decides
 * what each packet holds. A second object decodes the packets, and its state is compared with the
 * encoder's baseline or a fresh view.
 */
#include "online/colony_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.hpp"
#include "simulation/colony_model.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

// A bare world with one row of each kind the stream shows, explored left of column 64 only.
class ColonyStreamTest : public ::testing::Test {
  protected:
    ColonyStreamTest() : model_(test::test_clock()) {
        model_.world_seed = 4242;
        // Fixed so that the id given to the attacker without a uid can be expected exactly.
        model_.next_id = 50;
        // Explores columns 0 to 63 in every row, which fills the four left chunks of each chunk
        // row.
        for (int y = 0; y < colony_model::MAP_SIZE; ++y) {
            for (int x = 0; x < 64; ++x)
                explore({x, y});
        }
        // The values test rounding and defaults: 10.004 and 99.6 do not fit their units exactly,
        // and the later rows lack fields. The robot at column 90 stands on unexplored ground and
        // is still expected in the view.
        model_.people = Array{
            Dict{{"id", 3},
                 {"role", "worker"},
                 {"x", 10.004},
                 {"y", 11.5},
                 {"hp", 99.6},
                 {"job", "build"},
                 {"face", 1},
                 {"team", 2}},
            Dict{{"id", 4}, {"role", "robot"}, {"x", 90.0}, {"y", 5.0}, {"hp", 200.0}},
            Dict{{"id", 5}, {"role", "native"}, {"x", 12.0}, {"y", 12.0}, {"owner_id", 7}},
            Dict{{"id", 6}, {"role", "pilot"}, {"x", 12.0}, {"y", 12.0}, {"aboard", true}},
        };
        model_.buildings = Array{
            Dict{{"id", 1},
                 {"kind", "habitat"},
                 {"x", 8},
                 {"y", 8},
                 {"progress", 0.4567},
                 {"level", 2},
                 {"hp", 1987.6},
                 {"max_hp", 1988.0}},
            Dict{{"id", 2},
                 {"kind", "aa_tower"},
                 {"x", 20},
                 {"y", 9},
                 {"progress", 1.0},
                 {"level", 1},
                 {"owner", "enemy"},
                 {"aim_angle", 1.2345}},
            Dict{{"id", 8}, {"kind", "farm"}, {"x", 70}, {"y", 8}},  // unexplored
        };
        // The fractions matter: a village is sent at its whole cell, so 30.7 becomes 3000, while a
        // person or transport keeps its hundredths.
        model_.natives.villages =
            Array{Dict{{"id", 1},
                       {"x", 30.7},
                       {"y", 4.2},
                       {"discovered", true},
                       {"status", "joined"},
                       {"hp", 300.4}},
                  Dict{{"id", 2}, {"x", 31}, {"y", 5}, {"discovered", false}}};
        model_.defense.transports = Array{Dict{
            {"uid", 12}, {"x", 40.9}, {"y", 40.9}, {"hp", 80.0}, {"lift", 0.33333}, {"origin", 2}}};
        model_.attackers = Array{
            Dict{{"x", 33.0}, {"y", 34.0}, {"hp", 18.0}, {"origin", 1}},
            Dict{{"uid", 44}, {"x", 33.0}, {"y", 34.0}, {"hp", 0.0}},  // fallen
        };
        model_.deposits = Array{Dict{{"kind", "iron"}, {"x", 18}, {"y", 3}},
                                Dict{{"kind", "gold"}, {"x", 80}, {"y", 3}}};  // unexplored
    }

    // Cells lie row by row, so {70, 8} is index 8 * 128 + 70 = 1094. The cell must be on the map,
    // as nothing checks it.
    void explore(Cell c) {
        model_.explored[static_cast<std::size_t>(c.y) * colony_model::MAP_SIZE +
                        static_cast<std::size_t>(c.x)] = 1;
    }

    // Spans 6 by 3 chunks of 16 cells. It reaches past column 64, so the farm at 70 and the gold
    // at 80 are inside it and only the fog hides them.
    static constexpr CellBounds TOP_LEFT{0, 0, 96, 48};
    colony_model model_;
};

TEST(ColonyStreamChunks, ARectangleTouchesTheChunksUnderIt) {
    struct Case {
        CellBounds bounds;
        std::vector<int> keys;
    };
    // A key is the chunk's row times 8 plus its column, so cell {120, 120} gives 7 * 8 + 7 = 63.
    // The far edges are exclusive: {16, 16, 16, 16} ends before column 32 and so leaves out chunks
    // 10, 17 and 18.
    const std::vector<Case> cases = {
        {{0, 0, 20, 20}, {0, 1, 8, 9}}, {{120, 120, 8, 8}, {63}},
        {{-10, -10, 12, 12}, {0}},  // clipped at the map's first edge
        {{112, 0, 40, 16}, {7}},    // and at its last
        {{16, 16, 16, 16}, {9}},    // exactly one chunk
        {{200, 200, 5, 5}, {}},     // wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bounds.x << "," << c.bounds.y);
        EXPECT_EQ(colony_stream::chunk_keys(c.bounds), c.keys);
    }
}

TEST_F(ColonyStreamTest, ViewHoldsFixedPointRecordsOfWhatTheObserverMaySee) {
    const Dict v = colony_stream::view(model_, TOP_LEFT);
    const Dict entities = get_dict(v, "entities");
    // Entities are keyed by their id as decimal text, the minus sign included. Comparing the JSON
    // text also pins the order of the fields and that numbers are sent whole.
    const auto record = [&](std::int64_t id) {
        return to_json(entities.get(Key::runtime(std::to_string(id))));
    };
    // Positions are in hundredths and hit points rounded: 10.004 gives 1000 and 99.6 gives 100.
    // The team becomes the owner.
    EXPECT_EQ(
        record(3),
        R"({"type":"person","id":3,"role":"worker","x":1000,"y":1150,"hp":100,"job":"build","face":1,"owner":2})");
    EXPECT_EQ(
        record(4),
        R"({"type":"person","id":4,"role":"robot","x":9000,"y":500,"hp":200,"job":"","face":0,"owner":0,"face8":2})");
    // The row has no hit points, which are sent as 0, and its owner_id becomes the owner.
    EXPECT_EQ(
        record(5),
        R"({"type":"person","id":5,"role":"native","x":1200,"y":1200,"hp":0,"job":"","face":0,"owner":7,"gender":"male"})");
    EXPECT_EQ(
        record(1),
        R"({"type":"building","id":1,"kind":"habitat","x":800,"y":800,"progress":457,"level":2,"hp":1988,"max_hp":1988,"owner":0})");
    // Hit points missing from the row are sent as 200 of 200, and the angle 1.2345 as 123
    // hundredths.
    EXPECT_EQ(
        record(2),
        R"({"type":"building","id":2,"kind":"aa_tower","x":2000,"y":900,"progress":1000,"level":1,"hp":200,"max_hp":200,"owner":1,"aim":[123,1]})");
    // Negative ids keep rows without ids of their own kind apart from people and buildings:
    // village 1 is -(100 + 1), and transport 12 below is -(10000 + 12).
    EXPECT_EQ(record(-101),
              R"({"type":"village","id":-101,"x":3000,"y":400,"status":"joined","hp":300})");
    // The owner is the origin plus one, here 2 + 1 = 3; lift is in thousandths.
    EXPECT_EQ(record(-10012),
              R"({"type":"transport","id":-10012,"x":4090,"y":4090,"hp":80,"lift":333,"owner":3})");
    // The attacker without a uid took the model's next id; the fallen one is left out.
    EXPECT_EQ(
        record(-1000000050),
        R"({"type":"enemy","id":-1000000050,"role":"soldier","x":3300,"y":3400,"hp":18,"owner":2,"working":false})");
    // Not shown: the pilot aboard, the farm on an unexplored cell, the hidden village.
    EXPECT_EQ(entities.size(), 8U);
    // Making a view changes the model: the uid it gave out came from next_id.
    EXPECT_EQ(model_.next_id, 51);

    // Chunks 0 to 5 of rows 0 to 2; the iron deposit in chunk 1, the gold one unexplored.
    const Dict chunks = get_dict(v, "chunks");
    EXPECT_EQ(chunks.size(), 18U);
    // Deposits are placed relative to their chunk: column 18 less the chunk's first column 16 is
    // 2.
    EXPECT_EQ(to_json(get_dict(chunks, "1").get("deposits")), R"([["iron",2,3]])");
    // The gold at column 80 belongs to this chunk; being unexplored, it leaves an empty list.
    EXPECT_EQ(to_json(get_dict(chunks, "5").get("deposits")), "[]");
    // Chunk 3 holds columns 48..63, all explored; chunk 4 none.
    for (const Value& byte : get_array(get_dict(chunks, "3"), "fog"))
        EXPECT_EQ(byte.as_int(-1), 255);
    for (const Value& byte : get_array(get_dict(chunks, "4"), "fog"))
        EXPECT_EQ(byte.as_int(-1), 0);

    // Viewed again, the attacker keeps its uid.
    EXPECT_TRUE(get_dict(colony_stream::view(model_, TOP_LEFT), "entities").has("-1000000050"));
    EXPECT_EQ(model_.next_id, 51);
}

TEST_F(ColonyStreamTest, DeltasCarryWhatChangedSinceTheBaseline) {
    colony_stream enc;
    // An encoder without a baseline answers its first delta call with a full one.
    const Dict first = enc.delta(model_, TOP_LEFT);
    EXPECT_EQ(get_string(first, "type", ""), "baseline");
    EXPECT_EQ(get_int(first, "sequence", 0), 1);
    EXPECT_EQ(get_int(first, "seed", 0), 4242);
    EXPECT_EQ(to_json(first.get("size")), "[128,128]");

    // A move inside the same hundredth changes nothing.
    model_.people[0].as_dict().set("x", 10.001);
    // Nothing visible changed, yet the packet still takes the next sequence number. Its base names
    // the baseline it builds on.
    Dict d = enc.delta(model_, TOP_LEFT);
    EXPECT_EQ(get_int(d, "base", 0), 1);
    EXPECT_EQ(get_int(d, "sequence", 0), 2);
    EXPECT_TRUE(get_dict(d, "updates").empty()) << to_json(d);
    EXPECT_TRUE(get_dict(d, "chunks").empty());

    // A move of a hundredth sends the whole person; the farm's cell explored brings it in with
    // its chunk's new fog; a person gone is removed; deltas keep all changes since the baseline.
    model_.people[0].as_dict().set("x", 10.02);
    explore({70, 8});
    // These are positions, not ids, and the higher goes first so that the other still fits.
    // Position 3 is the pilot, who was never shown and so is not among the removed; position 2 is
    // the native with id 5.
    model_.people.erase(3);
    model_.people.erase(2);
    d = enc.delta(model_, TOP_LEFT);
    EXPECT_EQ(
        to_json(get_dict(d, "updates").get("3")),
        R"({"type":"person","id":3,"role":"worker","x":1002,"y":1150,"hp":100,"job":"build","face":1,"owner":2})");
    EXPECT_TRUE(get_dict(d, "updates").has("8"));
    EXPECT_EQ(get_dict(d, "updates").size(), 2U);
    EXPECT_EQ(to_json(d.get("removed")), "[5]");
    EXPECT_EQ(get_dict(d, "chunks").keys(), std::vector<std::string>{"4"});
    EXPECT_EQ(get_array(get_dict(get_dict(d, "chunks"), "4"), "fog")[0].as_int(-1), 0);
    // Fog holds one bit for each cell. Column 70 and row 8 are column 6 and row 8 of chunk 4, so
    // the cell is bit 8 * 16 + 6 = 134: byte 16, bit 6, value 64.
    EXPECT_EQ(get_array(get_dict(get_dict(d, "chunks"), "4"), "fog")[16].as_int(-1), 64);

    // A smaller rectangle drops the chunks it no longer touches.
    d = enc.delta(model_, CellBounds{0, 0, 16, 16});
    // Of the 18 chunks in the baseline only chunk 0 is still touched.
    EXPECT_EQ(get_array(d, "dropped_chunks").size(), 17U);
    EXPECT_EQ(get_int(d, "sequence", 0), 4);
}

TEST_F(ColonyStreamTest, DecoderTakesDeltasOfItsBaselineInIncreasingOrder) {
    colony_stream enc;
    colony_stream dec;
    const Dict baseline = enc.full(model_, TOP_LEFT);
    // Everything below builds on this baseline, so the test stops here if it was not taken.
    ASSERT_EQ(dec.decode(baseline), enc.baseline);
    model_.people[0].as_dict().set("x", 11.0);
    const Dict second = enc.delta(model_, TOP_LEFT);
    model_.people.erase(1);
    const Dict third = enc.delta(model_, TOP_LEFT);
    model_.people[0].as_dict().set("x", 12.0);
    const Dict fourth = enc.delta(model_, TOP_LEFT);

    // Through text, as a caller sends it.
    const auto wire = [](const Dict& p) { return parse_json(to_json(p)).value; };
    EXPECT_FALSE(dec.decode(wire(second)).empty());
    // The third packet has not arrived, yet the result is complete, the removed robot included,
    // because the fourth carries every change since the baseline.
    EXPECT_EQ(dec.decode(wire(fourth)), colony_stream::view(model_, TOP_LEFT));
    // Sequence 3 comes after 4 was taken, so it is refused and the decoder's number stays.
    EXPECT_TRUE(dec.decode(wire(third)).empty());
    EXPECT_EQ(dec.sequence, 4);
    // The baseline itself never moves with a delta.
    EXPECT_EQ(dec.baseline, get_dict(baseline, "state"));
}

TEST_F(ColonyStreamTest, DecoderRefusesPacketsOfTheWrongKindOrShape) {
    colony_stream enc;
    const Dict baseline = enc.full(model_, TOP_LEFT);
    model_.people[0].as_dict().set("x", 11.0);
    const Dict good = enc.delta(model_, TOP_LEFT);
    // Changes one field in a deep copy, so a refusal can only come from that field and the good
    // packet stays intact for the later cases.
    const auto with = [&](const char* key, Value v) {
        Dict p = good.duplicate_deep();
        p.set(Key::runtime(key), v);
        return p;
    };
    struct Case {
        const char* name;
        Value packet;
    };
    // The good delta has base 1 and sequence 2. The older sequence, 1, equals the one the decoder
    // already holds, so an equal number is refused as well.
    const std::vector<Case> cases = {
        {"not a map", Value("delta")},
        {"another protocol", with("protocol", 2)},
        {"another kind", with("type", "keyframe")},
        {"another baseline", with("base", 7)},
        {"an older sequence", with("sequence", 1)},
        {"updates not a map", with("updates", Array())},
        {"removed not a list", with("removed", Dict())},
        {"chunks not a map", with("chunks", 3)},
        {"dropped chunks not a list", with("dropped_chunks", "all")},
        {"a removed id that is no number", with("removed", Array{"3"})},
        {"a baseline without a state",
         Dict{{"protocol", 1}, {"type", "baseline"}, {"sequence", 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new decoder for each case, so that no case depends on what an earlier packet left
        // behind.
        colony_stream dec;
        dec.decode(baseline);
        EXPECT_TRUE(dec.decode(c.packet).empty());
        EXPECT_EQ(dec.sequence, 1);
        EXPECT_EQ(dec.baseline_sequence, 1);
        EXPECT_FALSE(dec.decode(good).empty());  // and still takes the right one
    }
    // A delta before any baseline has nothing to apply to; a baseline of any number resets.
    colony_stream fresh;
    EXPECT_TRUE(fresh.decode(good).empty());
    Dict later = baseline.duplicate_deep();
    later.set("sequence", 40);
    EXPECT_FALSE(fresh.decode(later).empty());
    EXPECT_EQ(fresh.baseline_sequence, 40);
    // The delta is well formed, but it names baseline 1 and the decoder now holds 40.
    EXPECT_TRUE(fresh.decode(good).empty());
}

}  // namespace
}  // namespace vortana
