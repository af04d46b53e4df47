// JSON text for Value: parsing straight into records and writing them back with the keys in
// insertion order. Reading goes through simdjson; writing goes straight from the Value, the
// pretty layout through RapidJSON's PrettyWriter. Neither throws.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "core/value.hpp"

namespace vortana {

struct JsonResult {
    Value value;        // null on failure
    std::string error;  // empty on success
    bool ok() const noexcept { return error.empty(); }
};

// Integers that fit int64 become ints, every other number a float. A repeated key keeps its
// first position and its last value. Malformed text, nesting deeper than MAX_VALUE_DEPTH or
// trailing garbage give an error naming the line and column where the library reports one.
JsonResult parse_json(std::string_view text);

// Compact when indent < 0, otherwise pretty with that many spaces per level. Invalid UTF-8 is
// replaced by U+FFFD, NaN and infinities become null, floats keep a decimal point (or an
// exponent) and read back exactly with the fewest digits. Containers nested deeper than
// MAX_VALUE_DEPTH are written as null. Safe to call from several threads at once.
std::string to_json(const Value& value, int indent = -1);

// Compact JSON, for logs and test messages.
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace vortana
