// std::bit_cast, also where the standard library lacks it (the web build's libc++ 13): the
// compilers' own built-in serves there.
#pragma once

#include <bit>
#include <type_traits>

namespace vortana {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

}  // namespace vortana
