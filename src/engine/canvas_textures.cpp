/*
 * Stores a copy of each image with its options in a map keyed by id, so an unknown or released id
 * simply misses and yields false, null or a default value.
 */
#include "engine/canvas_textures.hpp"

#include <limits>

#include "core/log.hpp"

namespace vortana {

TextureId CpuTextureRegistry::create(const Image& image, TextureOptions options) {
    if (image.empty()) return {};
    // Stops before the counter can wrap to 0, which means "no texture", and then hand out old ids
    // again. The first id is 1.
    if (last_id_ == std::numeric_limits<std::uint32_t>::max()) {
        log_error("texture registry: out of texture ids");
        return {};
    }
    const TextureId id{++last_id_};
    entries_.emplace(id.value, Entry{image, options});
    return id;
}

bool CpuTextureRegistry::update(TextureId id, const Image& image) {
    const auto it = entries_.find(id.value);
    if (it == entries_.end() || image.empty()) return false;
    // Only the pixels are replaced; the options given to create() stay.
    it->second.image = image;
    return true;
}

bool CpuTextureRegistry::release(TextureId id) {
    return entries_.erase(id.value) > 0;
}

ImageSize CpuTextureRegistry::size(TextureId id) const {
    const Image* found = image(id);
    return found ? found->size() : ImageSize{};
}

const Image* CpuTextureRegistry::image(TextureId id) const {
    const auto it = entries_.find(id.value);
    return it == entries_.end() ? nullptr : &it->second.image;
}

TextureOptions CpuTextureRegistry::options(TextureId id) const {
    const auto it = entries_.find(id.value);
    return it == entries_.end() ? TextureOptions{} : it->second.options;
}

}  // namespace vortana
