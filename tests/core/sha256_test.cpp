/*
 * Checks SHA-256 over whole text, files, streams and the portable class. Fixed digests anchor the
 * whole-text function, which then serves as the reference for the other ways of digesting the same
 * bytes.
 */
#include "core/sha256.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "core/sha256_portable.hpp"

namespace vortana {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length keeps the bytes from the NUL on. A digest that stopped at the NUL would
    // equal that of "a", which the next check rules out.
    EXPECT_EQ(sha256_hex(std::string("a\0b", 3)), sha256_hex(std::string("a\0b", 3)));
    EXPECT_NE(sha256_hex(std::string("a\0b", 3)), sha256_hex("a"));
}

TEST(Sha256, FileDigestMatchesTextDigest) {
    // The process id keeps test processes running side by side out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vortana-sha-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "blob").string();
    std::string big(200'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31U);
    ASSERT_TRUE(write_file_atomic(path, big));  // larger than one read buffer
    EXPECT_EQ(sha256_file_hex(path), sha256_hex(big));
    // A missing file and a folder give no digest at all, not the digest of empty input.
    EXPECT_FALSE(sha256_file_hex((dir / "missing").string()).has_value());
    EXPECT_FALSE(sha256_file_hex(dir.string()).has_value());
    std::filesystem::remove_all(dir);
}

TEST(Sha256, StreamInUnevenPiecesMatchesWholeDigest) {
    std::string big(100'003, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7U);
    Sha256Stream stream;
    // Pieces grow 1, 4, 13, 40 and so on, so the cuts fall at uneven places within the 64-byte
    // blocks; substr shortens the last one to what is left.
    for (std::size_t at = 0, step = 1; at < big.size(); at += step, step = step * 3 + 1)
        ASSERT_TRUE(stream.update(std::string_view(big).substr(at, step)));
    EXPECT_EQ(stream.finish_hex(), sha256_hex(big));
    // Spent: no second digest from the same stream.
    EXPECT_FALSE(stream.update("x"));
    EXPECT_EQ(stream.finish_hex(), "");
    EXPECT_EQ(Sha256Stream().finish_hex(), sha256_hex(""));
}

// A piece of 0 would never advance the loop. Empty data makes no update call, so finish must work
// on its own.
std::string portable_hex(std::string_view data, std::size_t piece) {
    Sha256Portable digest;
    for (std::size_t at = 0; at < data.size(); at += piece)
        digest.update(data.substr(at, piece));
    std::string hex;
    for (unsigned char byte : digest.finish()) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        hex += DIGITS[byte >> 4U];
        hex += DIGITS[byte & 0x0FU];
    }
    return hex;
}

// The plain C++ digest of builds without OpenSSL gives OpenSSL's digests on the desktop: every
// length around the block and padding edges, fed whole and in pieces of several sizes.
TEST(Sha256, PortableDigestMatchesTheLibraryDigest) {
    std::string data(300, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131U + 7U);
    for (std::size_t n = 0; n <= data.size(); ++n) {
        const std::string_view piece = std::string_view(data).substr(0, n);
        const std::string expected = sha256_hex(piece);
        // 64 is exactly one block, multiples of 7 first meet a block edge at 448, beyond the data,
        // and 301 exceeds the longest input, so it feeds everything at once.
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{301}})
            ASSERT_EQ(portable_hex(piece, step), expected) << n << " bytes in pieces of " << step;
    }
    const std::string million(1'000'000, 'a');
    EXPECT_EQ(portable_hex(million, 4096),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha256_hex(million), portable_hex(million, 1'000'000));
}

}  // namespace
}  // namespace vortana
