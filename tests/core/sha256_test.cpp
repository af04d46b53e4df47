#include "core/sha256.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files.hpp"

namespace vortana {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(std::string("a\0b", 3)), sha256_hex(std::string("a\0b", 3)));
    EXPECT_NE(sha256_hex(std::string("a\0b", 3)), sha256_hex("a"));
}

TEST(Sha256, FileDigestMatchesTextDigest) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vortana-sha-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "blob").string();
    std::string big(200'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31U);
    ASSERT_TRUE(write_file_atomic(path, big));  // larger than one read buffer
    EXPECT_EQ(sha256_file_hex(path), sha256_hex(big));
    EXPECT_FALSE(sha256_file_hex((dir / "missing").string()).has_value());
    EXPECT_FALSE(sha256_file_hex(dir.string()).has_value());
    std::filesystem::remove_all(dir);
}

TEST(Sha256, StreamInUnevenPiecesMatchesWholeDigest) {
    std::string big(100'003, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7U);
    Sha256Stream stream;
    for (std::size_t at = 0, step = 1; at < big.size(); at += step, step = step * 3 + 1)
        ASSERT_TRUE(stream.update(std::string_view(big).substr(at, step)));
    EXPECT_EQ(stream.finish_hex(), sha256_hex(big));
    // Spent: no second digest from the same stream.
    EXPECT_FALSE(stream.update("x"));
    EXPECT_EQ(stream.finish_hex(), "");
    EXPECT_EQ(Sha256Stream().finish_hex(), sha256_hex(""));
}

}  // namespace
}  // namespace vortana
