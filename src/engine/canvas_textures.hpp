// Textures as the canvas sees them: opaque ids handed out by a registry. The OpenGL backend
// uploads images to the GPU; headless, CpuTextureRegistry keeps the images themselves.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/image.hpp"

namespace vortana {

// 0 is "no texture". Ids are never reused, so a stale id after release finds nothing.
struct TextureId {
    std::uint32_t value = 0;

    constexpr bool valid() const { return value != 0; }
    constexpr explicit operator bool() const { return valid(); }
    friend constexpr auto operator<=>(TextureId, TextureId) = default;
};

struct TextureOptions {
    bool smooth = true;   // linear filtering; false for crisp pixel art
    bool repeat = false;  // wrap texture coordinates outside 0..1 (tiled ground)
    friend constexpr bool operator==(TextureOptions, TextureOptions) = default;
};

class TextureRegistry {
  public:
    virtual ~TextureRegistry() = default;

    // An invalid id for an empty image.
    virtual TextureId create(const Image& image, TextureOptions options = {}) = 0;
    // Replaces the pixels (the size may change); false for an unknown id or an empty image.
    virtual bool update(TextureId id, const Image& image) = 0;
    // False for an unknown id.
    virtual bool release(TextureId id) = 0;
    virtual bool contains(TextureId id) const = 0;
    // {0, 0} for an unknown id.
    virtual ImageSize size(TextureId id) const = 0;
};

// Headless: keeps a copy of each image, for tests, the room server and pixel checks.
class CpuTextureRegistry final : public TextureRegistry {
  public:
    TextureId create(const Image& image, TextureOptions options = {}) override;
    bool update(TextureId id, const Image& image) override;
    bool release(TextureId id) override;
    bool contains(TextureId id) const override { return entries_.contains(id.value); }
    ImageSize size(TextureId id) const override;

    // Null for an unknown id; valid until the texture is updated or released.
    const Image* image(TextureId id) const;
    TextureOptions options(TextureId id) const;
    std::size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        Image image;
        TextureOptions options;
    };
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::uint32_t last_id_ = 0;
};

}  // namespace vortana
