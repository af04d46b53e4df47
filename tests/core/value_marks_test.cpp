#include "core/value_marks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace vortana {
namespace {

// A record with a list of rows, one of which holds a map of its own.
Value record() {
    return Dict{{"hp", 5},
                {"rows", Array{Dict{{"id", 1}}, Dict{{"id", 2}, {"care", Dict{{"need", 1}}}}}}};
}

// The marks stand until any container at any depth is changed, and only then.
TEST(ValueMarks, StandUntilAnyContainerInsideChanges) {
    struct Case {
        const char* what;
        std::function<void(Value&)> change;
        bool stands;
    };
    const std::vector<Case> cases = {
        {"reads", [](Value& v) { (void)get_int(std::as_const(v).as_dict(), "hp", 0); }, true},
        {"the top map", [](Value& v) { v.as_dict().set("hp", 6); }, false},
        {"the list", [](Value& v) { get_array(v.as_dict(), "rows").push_back(3); }, false},
        {"a row", [](Value& v) { get_array(v.as_dict(), "rows")[0].as_dict().set("id", 9); },
         false},
        {"a map in a row",
         [](Value& v) {
             const Array rows = get_array(v.as_dict(), "rows");
             get_dict(rows.at(1).as_dict(), "care").set("need", 2);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value v = record();
        ValueMarks marks;
        ASSERT_TRUE(marks.record(v));
        EXPECT_TRUE(marks.unchanged());
        c.change(v);
        EXPECT_EQ(marks.unchanged(), c.stands);
    }
}

TEST(ValueMarks, NothingMarkedNeverStands) {
    ValueMarks marks;
    EXPECT_FALSE(marks.unchanged());
    EXPECT_FALSE(marks.record(Value(3)));  // a scalar holds no container
    EXPECT_FALSE(marks.unchanged());
    // Past the limit nothing is marked, so nothing can be taken as unchanged.
    EXPECT_FALSE(marks.record(record(), 3));
    EXPECT_TRUE(marks.empty());
    EXPECT_TRUE(marks.record(record(), 5));
    EXPECT_TRUE(marks.unchanged());
}

}  // namespace
}  // namespace vortana
