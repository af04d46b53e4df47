// SHA-256 digests in lower-case hex, for room tickets, downloads and asset checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vortana {

std::string sha256_hex(std::string_view data);

// The digest of a file's bytes, read in pieces; nullopt when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::string& path);

}  // namespace vortana
