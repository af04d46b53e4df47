/*
 * Takes a depth-first snapshot of a value's containers as pairs of container and revision, later
 * compared against the live revisions. A walk that breaks off leaves no marks behind, so a partial
 * snapshot is never compared.
 */
#include "core/value_marks.hpp"

namespace vortana {

bool ValueMarks::record(const Value& v, std::size_t limit) {
    marks_.clear();
    if (!add(v, limit, 0)) {
        marks_.clear();
        return false;
    }
    return !marks_.empty();
}

bool ValueMarks::add(const Value& v, std::size_t limit, int depth) {
    if (depth >= MAX_VALUE_DEPTH) return false;
    if (const Array* a = v.array_ptr()) {
        // Checked before the push, so at most `limit` marks exist; a container reached by two
        // paths counts twice.
        if (marks_.size() >= limit) return false;
        marks_.push_back({v, a->revision()});
        for (const Value& item : *a) {
            if ((item.is_array() || item.is_dict()) && !add(item, limit, depth + 1)) return false;
        }
    } else if (const Dict* d = v.dict_ptr()) {
        if (marks_.size() >= limit) return false;
        marks_.push_back({v, d->revision()});
        for (const auto& [key, item] : *d) {
            if ((item.is_array() || item.is_dict()) && !add(item, limit, depth + 1)) return false;
        }
    }
    return true;
}

bool ValueMarks::unchanged() const noexcept {
    if (marks_.empty()) return false;
    for (const Mark& m : marks_) {
        if (const Array* a = m.container.array_ptr()) {
            if (a->revision() != m.revision) return false;
        } else if (m.container.dict_ptr()->revision() != m.revision) {
            return false;
        }
    }
    return true;
}

}  // namespace vortana
