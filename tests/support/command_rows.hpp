// One row of a command table: run a command on a fresh fixture, then check its answer
// {ok, note, reply} and the state it left.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "campaign/command_result.hpp"
#include "support/print_command.hpp"

namespace vortana::test {

template <class Fixture>
struct CommandRow {
    const char* what;
    std::function<CommandResult(Fixture&)> run;
    bool ok;
    // Exact note; "before" when the command left the earlier note standing.
    std::string note;
    UnitReply reply;
    std::function<void(Fixture&)> after;
};

// The fixture must leave "before" as the colony's note, so an untouched note shows.
template <class Fixture>
void check_row(const CommandRow<Fixture>& row) {
    SCOPED_TRACE(row.what);
    Fixture k;
    const CommandResult r = row.run(k);
    EXPECT_EQ(r.ok, row.ok);
    EXPECT_EQ(r.note, row.note);
    EXPECT_EQ(r.note, k.m().note) << "the answer's note is the colony's";
    EXPECT_EQ(r.reply, row.reply);
    if (row.after) row.after(k);
}

}  // namespace vortana::test
