// Lookups over the record lists of a world and its faction that the faction tests share.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.hpp"

namespace vortana::test {

inline std::int64_t id_of(const Dict& r) {
    return get_int(r, "id", -1);
}

// The first row whose `key` holds `value`, or an empty record.
inline Dict first_of(const Array& rows, Key key, std::string_view value) {
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (r && get_string_view(*r, key, "") == value) return *r;
    }
    return {};
}

// The faction's mirror of the row whose id is `id`, found by the mirror's `source` key.
inline Dict mirror_of(const Array& rows, Key source, std::int64_t id) {
    for (const Value& v : rows) {
        const Dict* r = v.dict_ptr();
        if (r && has(*r, "bot_faction") && get_int(*r, source, -1) == id) return *r;
    }
    return {};
}

}  // namespace vortana::test
