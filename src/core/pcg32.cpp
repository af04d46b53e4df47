/*
 * Steps a 64-bit state by one multiply-and-add per draw and scrambles the state from before the
 * step into 32 bits. The other draws are built on next_u32, and rejection can make them take extra
 * steps. Changing how many steps a call takes shifts every later result for the same seed.
 */
#include "core/pcg32.hpp"

namespace vortana {

void Pcg32::seed(std::uint64_t seed_value) {
    state_ = 0;
    next_u32();
    state_ += seed_value;
    next_u32();
}

std::uint32_t Pcg32::next_u32() {
    const std::uint64_t old = state_;
    state_ = old * MULTIPLIER + INCREMENT;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rot = static_cast<std::uint32_t>(old >> 59U);
    // With rot 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
}

std::uint32_t Pcg32::bounded(std::uint32_t bound) {
    if (bound == 0) return 0;
    // 2^32 mod bound: draws below it would make the low values more likely.
    const std::uint32_t threshold = (0U - bound) % bound;
    for (;;) {
        const std::uint32_t r = next_u32();
        if (r >= threshold) return r % bound;
    }
}

double Pcg32::randf() {
    return next_u32() * (1.0 / 4294967296.0);
}

double Pcg32::randf_range(double a, double b) {
    return a + (b - a) * randf();
}

std::int64_t Pcg32::randi_range(std::int64_t a, std::int64_t b) {
    if (a > b) {
        const std::int64_t t = a;
        a = b;
        b = t;
    }
    // Unsigned subtraction cannot overflow, even from the lowest int64 to the highest.
    const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    if (span < 0xFFFFFFFFULL) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) +
                                         bounded(static_cast<std::uint32_t>(span + 1)));
    }
    // Wide ranges take two draws, rejecting the tail above the largest multiple of span + 1.
    const std::uint64_t range = span + 1;  // 0 means the full 64-bit range
    for (;;) {
        const std::uint64_t r = (static_cast<std::uint64_t>(next_u32()) << 32U) | next_u32();
        if (range == 0) return static_cast<std::int64_t>(r);
        const std::uint64_t limit = ~0ULL - (~0ULL % range);
        if (r < limit) return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + r % range);
    }
}

}  // namespace vortana
