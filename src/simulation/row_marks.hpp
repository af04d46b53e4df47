// Which rows of a list a pass over it found needing nothing, at the revision each row had
// then: a row that has not changed since needs nothing again and is passed over unread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace vortana {

// Marks by list position. A row moved to another position, replaced or changed in any way is
// read again; holding the rows keeps a removed row's mark from passing for a new one.
class RowMarks {
  public:
    // Whether the row at list position i was marked as needing nothing and is unchanged since.
    bool passed(std::size_t i, const Dict& row) const {
        return i < marks_.size() && marks_[i].passed && marks_[i].row.same(row) &&
               marks_[i].revision == row.revision();
    }
    // What the pass found of the row at position i as it stands now.
    void mark(std::size_t i, const Dict& row, bool passed) {
        while (marks_.size() <= i)
            marks_.push_back({row, 0, false});
        Mark& m = marks_[i];
        if (!m.row.same(row)) m.row = row;
        m.revision = row.revision();
        m.passed = passed;
    }
    // The list now holds n items: marks past the end go.
    void keep(std::size_t n) {
        if (marks_.size() > n)
            marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(n), marks_.end());
    }
    void clear() { marks_.clear(); }
    // Marks hold for one setting of the two numbers a pass reads beside the rows (levels,
    // say): another setting clears them.
    void hold_for(std::int64_t a, std::int64_t b) {
        if (a == held_[0] && b == held_[1]) return;
        marks_.clear();
        held_ = {a, b};
    }

  private:
    struct Mark {
        Dict row;
        std::uint64_t revision;
        bool passed;
    };
    std::vector<Mark> marks_;
    std::array<std::int64_t, 2> held_ = {0, 0};
};

}  // namespace vortana
