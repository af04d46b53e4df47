// Seeded PCG32 generator with its own draws, so a seed gives the same sequence on every build
// and the 64-bit state can be saved and restored mid-sequence.
#pragma once

#include <cstdint>

namespace vortana {

class Pcg32 {
  public:
    Pcg32() { seed(0); }
    explicit Pcg32(std::uint64_t seed_value) { seed(seed_value); }

    void seed(std::uint64_t seed_value);

    // The whole generator state: restoring it repeats every later draw.
    std::uint64_t state() const { return state_; }
    void set_state(std::uint64_t state) { state_ = state; }

    std::uint32_t next_u32();

    // Uniform in [0, bound); bound 0 gives 0. Unbiased (rejection of the short tail).
    std::uint32_t bounded(std::uint32_t bound);

    // Uniform real in [0, 1).
    double randf();
    // Uniform real between a and b (either order).
    double randf_range(double a, double b);
    // Uniform whole number from a to b, both ends included (either order).
    std::int64_t randi_range(std::int64_t a, std::int64_t b);

  private:
    static constexpr std::uint64_t MULTIPLIER = 6364136223846793005ULL;
    static constexpr std::uint64_t INCREMENT = 1442695040888963407ULL;
    std::uint64_t state_ = 0;
};

}  // namespace vortana
