// Argon2id password hashes and session tokens through libsodium.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vortana::services_host {

struct HashCost {
    unsigned long long ops;
    std::size_t memory_bytes;
};

// Three passes over 64 MiB: one pass more than libsodium's interactive limits (about 0.1 s a
// login on one core here).
inline constexpr HashCost STRONG_COST{3, std::size_t{64} << 20};
inline constexpr HashCost INTERACTIVE_COST{2, std::size_t{64} << 20};
// libsodium's smallest limits, for tests only.
inline constexpr HashCost TEST_COST{1, 8192};

// Initialises libsodium once; false when it cannot be used.
bool crypto_ready();

// The encoded "$argon2id$..." text; nullopt when hashing fails (out of memory).
std::optional<std::string> hash_password(std::string_view password, HashCost cost);
// Checks against the limits stored in the hash itself, so older costs keep working.
bool verify_password(std::string_view encoded, std::string_view password);

inline constexpr std::size_t TOKEN_CHARS = 64;
// 32 bytes from libsodium's generator as 64 lower-case hex digits.
std::string new_token();
// Exactly 64 lower-case hex digits.
bool token_shape(std::string_view token) noexcept;

}  // namespace vortana::services_host
