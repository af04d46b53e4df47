// What one team may see of one planet of an online match at this moment, with the team-wide
// figures its screens need: proxies, attackers and aircraft only on cells it has explored. The
// room publishes it to the team's connections; online_match::view (online_team_view.cpp)
// builds it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "core/value_marks.hpp"

namespace vortana {

// An open record: it travels through the state delta codec as it stands.
using TeamView = Dict;

// The copies the last view of each team's world made of its model. The next view shares a copy
// whose source and copy are both unchanged since (their marks), so successive views hold the
// same containers for what did not change and the state stream passes those over. A view's
// parts may thus be shared with the next views: change a copy of a part, not the part.
class TeamViewMemory {
  public:
    struct Copy {
        Value source;
        ValueMarks source_marks;
        Value copy;
        ValueMarks copy_marks;

        bool holds(const Value& v) const {
            return source.identical(v) && source_marks.unchanged() && copy_marks.unchanged();
        }
        void take(const Value& from, Value made);
    };

    // The copies of the rows of one list, in the list's order.
    class Rows {
      public:
        // The copy of `row`: the one made last time while it still stands, or while the row,
        // though touched, still `matches` it; else `make` makes one. Rows are looked for in the
        // order of the last view, a few ahead of the last one found.
        template <class Make, class Matches>
        Value copy_of(const Value& row, Make make, Matches matches);
        // Ends one view's pass: the copies not taken are let go.
        void finish() {
            last_.swap(next_);
            next_.clear();
            cursor_ = 0;
        }

      private:
        static constexpr std::size_t LOOK_AHEAD = 4;
        std::vector<Copy> last_;
        std::vector<Copy> next_;
        std::size_t cursor_ = 0;
    };

    struct World {
        Rows people;
        Rows buildings;
        Rows attackers;
        Rows air_transports;
        // The other model entries by key.
        std::vector<std::pair<std::string, Copy>> entries;
        // The view's ships: the record's surface ships.
        Copy ships;
        // The explored list and the cells it was made from.
        std::vector<std::uint8_t> explored_cells;
        Value explored;
        ValueMarks explored_marks;
    };

    World& world(std::int64_t team, std::int64_t planet) { return worlds_[{team, planet}]; }
    void clear() { worlds_.clear(); }

  private:
    std::map<std::pair<std::int64_t, std::int64_t>, World> worlds_;
};

template <class Make, class Matches>
Value TeamViewMemory::Rows::copy_of(const Value& row, Make make, Matches matches) {
    const std::size_t end = std::min(last_.size(), cursor_ + LOOK_AHEAD);
    std::size_t found = end;
    for (std::size_t k = cursor_; k < end; ++k) {
        if (last_[k].source.identical(row)) {
            found = k;
            break;
        }
    }
    // A row made anew in the model is looked for where the last view had its place.
    if (found == end) found = cursor_;
    if (found < last_.size()) {
        cursor_ = found + 1;
        Copy& last = last_[found];
        bool stands = last.holds(row);
        if (!stands && last.copy_marks.unchanged() && matches(last.copy, row)) {
            last.source = row;
            last.source_marks.record(row);
            stands = true;
        }
        if (stands) {
            next_.push_back(std::move(last));
            return next_.back().copy;
        }
    }
    Copy c;
    c.take(row, make(row));
    next_.push_back(std::move(c));
    return next_.back().copy;
}

}  // namespace vortana
