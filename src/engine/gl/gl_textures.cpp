/*
 * Maps the ids given to callers to GL texture names, along with the last uploaded size and the
 * options. Ids come from a counter and not from GL, which may reuse a deleted name, so a released
 * id misses the map instead of reaching a newer texture, until the 32-bit counter wraps.
 */
#include "engine/gl/gl_textures.hpp"

#include "engine/gl/gl_api.hpp"

namespace vortana {

namespace {

void upload(GLuint name, const Image& image) {
    // The texture stays bound to the active unit on return; `create` relies on that to set its
    // parameters.
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.bytes().data());
}

}  // namespace

GlTextureRegistry::~GlTextureRegistry() {
    for (const auto& [id, entry] : entries_) {
        const GLuint name = entry.name;
        glDeleteTextures(1, &name);
    }
}

TextureId GlTextureRegistry::create(const Image& image, TextureOptions options) {
    if (image.empty()) return {};
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return {};
    upload(name, image);
    const GLint filter = options.smooth ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // Only level 0 is uploaded, so the minifying filter must be one without mipmaps; GL's default
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Incremented before use, so the first id is 1.
    const TextureId id{++last_id_};
    entries_[id.value] = Entry{name, image.size(), options};
    return id;
}

bool GlTextureRegistry::update(TextureId id, const Image& image) {
    const auto it = entries_.find(id.value);
    if (it == entries_.end() || image.empty()) return false;
    // The storage is specified anew, so the image may differ in size from the old one; filter and
    // wrap belong to the texture object and carry over.
    upload(it->second.name, image);
    it->second.size = image.size();
    return true;
}

bool GlTextureRegistry::release(TextureId id) {
    const auto it = entries_.find(id.value);
    if (it == entries_.end()) return false;
    const GLuint name = it->second.name;
    glDeleteTextures(1, &name);
    entries_.erase(it);
    return true;
}

ImageSize GlTextureRegistry::size(TextureId id) const {
    const auto it = entries_.find(id.value);
    return it == entries_.end() ? ImageSize{} : it->second.size;
}

std::uint32_t GlTextureRegistry::gl_name(TextureId id) const {
    const auto it = entries_.find(id.value);
    return it == entries_.end() ? 0U : it->second.name;
}

}  // namespace vortana
