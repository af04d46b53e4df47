// SHA-256 digests in lower-case hex, for room tickets, downloads and asset checks.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vortana {

std::string sha256_hex(std::string_view data);

// The digest of a file's bytes, read in pieces; nullopt when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::string& path);

// A digest fed in pieces, for data that never sits whole in memory (a download as it arrives).
class Sha256Stream {
  public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    // False once the digest has failed; later pieces are ignored.
    bool update(std::string_view piece);
    // The lower-case hex digest of every piece so far; empty when the digest failed. The
    // stream is spent afterwards.
    std::string finish_hex();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vortana
