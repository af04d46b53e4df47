/*
 * Turns passwords into self-describing hash texts and checks them, and makes random session tokens
 * and tests their form. Hashing and verifying both pass through the one-time libsodium
 * initialisation and refuse when it failed.
 */
#include "password_hash.hpp"

#include <sodium.h>

#include <array>

namespace vortana::services_host {

bool crypto_ready() {
    // The static is initialised once even when first callers race. sodium_init gives 1 when the
    // library was already set up, so the test is >= 0 and not == 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::string> hash_password(std::string_view password, HashCost cost) {
    if (!crypto_ready()) {
        return std::nullopt;
    }
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), cost.ops,
                              cost.memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(out.data());
}

bool verify_password(std::string_view encoded, std::string_view password) {
    // The text must leave room for a terminating zero: with STRBYTES at 128, 127 characters pass
    // and 128 are refused.
    if (!crypto_ready() || encoded.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    std::array<char, crypto_pwhash_STRBYTES> stored{};
    // copy() writes no terminator; the zero-filled array supplies it.
    encoded.copy(stored.data(), encoded.size());
    return crypto_pwhash_str_verify(stored.data(), password.data(), password.size()) == 0;
}

std::string new_token() {
    (void)crypto_ready();
    std::array<unsigned char, TOKEN_CHARS / 2> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // One char more than the digits, for the zero sodium_bin2hex writes: 32 bytes need 65.
    std::array<char, TOKEN_CHARS + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    return std::string(hex.data(), TOKEN_CHARS);
}

bool token_shape(std::string_view token) noexcept {
    if (token.size() != TOKEN_CHARS) {
        return false;
    }
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace vortana::services_host
