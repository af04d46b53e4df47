// The revisions of every container inside a value, taken at one moment: while none of them has
// moved, the value still holds what it held then, so a copy or a comparison made then still
// stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/value.hpp"

namespace vortana {

class ValueMarks {
  public:
    // Marks `v` and every container inside it; false (and nothing marked) past `limit`
    // containers, where checking them would cost about what it saves.
    bool record(const Value& v, std::size_t limit = SIZE_MAX);
    // True when something is marked and none of it has changed since.
    bool unchanged() const noexcept;
    void clear() noexcept { marks_.clear(); }
    bool empty() const noexcept { return marks_.empty(); }

  private:
    struct Mark {
        Value container;  // held, so that its storage cannot be reused by another container
        std::uint64_t revision;
    };
    bool add(const Value& v, std::size_t limit, int depth);

    std::vector<Mark> marks_;
};

}  // namespace vortana
