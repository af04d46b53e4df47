// SHA-256 in plain C++, for builds without OpenSSL (the web build); the desktop build hashes
// through OpenSSL and its tests hold this one to the same digests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vortana {

class Sha256Portable {
  public:
    void update(std::string_view piece);
    // The 32 bytes of the digest of every piece so far; the object is spent afterwards.
    std::array<unsigned char, 32> finish();

  private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_{0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
                                        0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U};
    std::array<unsigned char, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace vortana
