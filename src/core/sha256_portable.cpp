/*
 * Hashes a byte stream in 64-byte blocks: update() passes full blocks to compress() and keeps the
 * remainder in block_, and finish() pads the last block and reads the digest out of state_.
 * Between calls used_ stays below 64 and counts the bytes waiting in block_. The padding goes
 * through update() as well, so finish() alters the state and can give the digest only once.
 */
#include "core/sha256_portable.hpp"

#include <cstring>

namespace vortana {
namespace {

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U,
    0xab1c5ed5U, 0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU,
    0x9bdc06a7U, 0xc19bf174U, 0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU,
    0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU, 0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U,
    0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U, 0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU,
    0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U, 0xa2bfe8a1U, 0xa81a664bU,
    0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U, 0x19a4c116U,
    0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U,
    0xc67178f2U};

// n must lie between 1 and 31, since a shift by 32 is undefined; the calls here use 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

void Sha256Portable::compress(const unsigned char* block) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Words are read big-endian whatever the machine: the bytes 61 62 63 80 in hex give
        // 0x61626380.
        w[i] = (std::uint32_t{block[4 * i]} << 24U) | (std::uint32_t{block[4 * i + 1]} << 16U) |
               (std::uint32_t{block[4 * i + 2]} << 8U) | std::uint32_t{block[4 * i + 3]};
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3U);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10U);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // These are copies, so state_ keeps its old value until the sums are added at the end.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const std::uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add{a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i)
        state_[i] += add[i];
}

void Sha256Portable::update(std::string_view piece) {
    length_ += piece.size();
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t n = piece.size();
    // A partial block is topped up first. With used_ at 60 and a piece of 10 bytes, 4 complete the
    // block and 6 stay behind in block_.
    if (used_ > 0) {
        const std::size_t take = std::min(n, block_.size() - used_);
        std::memcpy(block_.data() + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
        if (used_ < block_.size()) return;
        compress(block_.data());
        used_ = 0;
    }
    for (; n >= 64; p += 64, n -= 64)
        compress(p);
    if (n > 0) std::memcpy(block_.data(), p, n);
    used_ = n;
}

std::array<unsigned char, 32> Sha256Portable::finish() {
    // Taken before the padding, because update() adds that to length_ too.
    const std::uint64_t bits = length_ * 8U;
    static constexpr unsigned char PAD[64] = {0x80};
    // Pads to byte 56 of a block so that the 8 length bytes end it exactly. With used_ at 3 that
    // takes 53 bytes; at 60 there is no room left, so 60 bytes run on into the next block. The
    // longest case, used_ at 56, needs all 64 bytes of PAD.
    const std::size_t pad = used_ < 56 ? 56 - used_ : 120 - used_;
    update(std::string_view(reinterpret_cast<const char*>(PAD), pad));
    std::array<char, 8> tail{};
    for (std::size_t i = 0; i < 8; ++i)
        tail[i] = static_cast<char>((bits >> (56U - 8U * i)) & 0xFFU);
    update(std::string_view(tail.data(), tail.size()));
    std::array<unsigned char, 32> out{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>((state_[i] >> (24U - 8U * j)) & 0xFFU);
    }
    return out;
}

}  // namespace vortana
