// GPU textures behind the canvas's TextureRegistry: images uploaded to OpenGL textures. Needs a
// current GL context for its whole life.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/canvas_textures.hpp"

namespace vortana {

class GlTextureRegistry final : public TextureRegistry {
  public:
    GlTextureRegistry() = default;
    GlTextureRegistry(const GlTextureRegistry&) = delete;
    GlTextureRegistry& operator=(const GlTextureRegistry&) = delete;
    ~GlTextureRegistry() override;

    TextureId create(const Image& image, TextureOptions options = {}) override;
    bool update(TextureId id, const Image& image) override;
    bool release(TextureId id) override;
    bool contains(TextureId id) const override { return entries_.contains(id.value); }
    ImageSize size(TextureId id) const override;

    // The GL texture name; 0 for an unknown id.
    std::uint32_t gl_name(TextureId id) const;
    std::size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        std::uint32_t name = 0;
        ImageSize size;
        TextureOptions options;
    };
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::uint32_t last_id_ = 0;
};

}  // namespace vortana
