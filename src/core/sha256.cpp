/*
 * Feeds bytes to one of two SHA-256 backends, picked at build time, and turns the 32 result bytes
 * into hex through the shared to_hex(). Where hashing or reading can fail, an empty string or
 * nullopt reports it. A stream takes any number of update() calls and then one finish_hex(), after
 * which it refuses more data.
 */
#include "core/sha256.hpp"

#include <array>
#include <cstdio>
#include <memory>

// Builds without OpenSSL (the web build) define VORTANA_PORTABLE_SHA256 and hash with the
// plain C++ digest.
#ifdef VORTANA_PORTABLE_SHA256
#include "core/sha256_portable.hpp"
#else
#include <openssl/evp.h>
#endif

namespace vortana {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The high half of each byte comes first: 0x3f becomes "3f".
std::string to_hex(const unsigned char* bytes, unsigned int n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned int i = 0; i < n; ++i) {
        out.push_back(DIGITS[bytes[i] >> 4U]);
        out.push_back(DIGITS[bytes[i] & 0x0FU]);
    }
    return out;
}

}  // namespace

#ifdef VORTANA_PORTABLE_SHA256

struct Sha256Stream::Impl {
    Sha256Portable digest;
    bool spent = false;
};

Sha256Stream::Sha256Stream() : impl_(std::make_unique<Impl>()) {}
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update(std::string_view piece) {
    if (impl_->spent) return false;
    impl_->digest.update(piece);
    return true;
}

std::string Sha256Stream::finish_hex() {
    if (impl_->spent) return {};
    // Finishing pads the digest's own state, so a second run would hash the padding as well; the
    // flag stops that and later updates.
    impl_->spent = true;
    const auto md = impl_->digest.finish();
    return to_hex(md.data(), static_cast<unsigned int>(md.size()));
}

std::string sha256_hex(std::string_view data) {
    Sha256Portable digest;
    digest.update(data);
    const auto md = digest.finish();
    return to_hex(md.data(), static_cast<unsigned int>(md.size()));
}

std::optional<std::string> sha256_file_hex(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    Sha256Portable digest;
    std::array<char, 64 * 1024> buf{};
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n > 0) digest.update(std::string_view(buf.data(), n));
        // A short read means end of file or an error, and ferror() below tells which. A file of
        // exactly 65536 bytes takes a second read, which returns 0.
        if (n < buf.size()) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    const auto md = digest.finish();
    return to_hex(md.data(), static_cast<unsigned int>(md.size()));
}

#else

namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// Null stands for a failed allocation or a failed initialisation alike, so callers need one check.
Ctx start() {
    Ctx ctx(EVP_MD_CTX_new());
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
    return ctx;
}

std::optional<std::string> finish(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    // OpenSSL writes the digest's real length to len, 32 here, and only that part of the larger
    // buffer is printed.
    if (EVP_DigestFinal_ex(ctx, md.data(), &len) != 1) return std::nullopt;
    return to_hex(md.data(), len);
}

}  // namespace

// A null ctx marks a stream that failed to start, failed later or is already finished.
struct Sha256Stream::Impl {
    Ctx ctx = start();
};

Sha256Stream::Sha256Stream() : impl_(std::make_unique<Impl>()) {}
Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::update(std::string_view piece) {
    if (!impl_->ctx) return false;
    if (piece.empty()) return true;
    // Dropping the context makes one failed piece final: later calls see null and the digest comes
    // out empty.
    if (EVP_DigestUpdate(impl_->ctx.get(), piece.data(), piece.size()) != 1) impl_->ctx.reset();
    return impl_->ctx != nullptr;
}

std::string Sha256Stream::finish_hex() {
    if (!impl_->ctx) return {};
    std::string hex = finish(impl_->ctx.get()).value_or(std::string{});
    impl_->ctx.reset();
    return hex;
}

std::string sha256_hex(std::string_view data) {
    Ctx ctx = start();
    // A real digest has 64 characters, so an empty result can only mean failure.
    if (!ctx || EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) return {};
    return finish(ctx.get()).value_or(std::string{});
}

std::optional<std::string> sha256_file_hex(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    Ctx ctx = start();
    if (!ctx) return std::nullopt;
    std::array<char, 64 * 1024> buf{};
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), n) != 1) return std::nullopt;
        if (n < buf.size()) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return finish(ctx.get());
}

#endif

}  // namespace vortana
