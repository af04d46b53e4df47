// The window's GL side, the same in its SDL and browser forms: the back buffer read back for
// screenshots (top row first, the way images are stored) and the wait for submitted work.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/gl/gl_api.hpp"
#include "engine/window.hpp"

namespace vortana {

Image Window::read_pixels() const {
    const ImageSize size = drawable_size();
    Image image(size.width, size.height);
    if (image.empty()) return image;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.bytes().data());
    // GL rows run bottom to top.
    const std::size_t row = static_cast<std::size_t>(size.width) * 4U;
    std::vector<std::uint8_t> tmp(row);
    auto bytes = image.bytes();
    for (int y = 0; y < size.height / 2; ++y) {
        std::uint8_t* top = bytes.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* bottom = bytes.data() + static_cast<std::size_t>(size.height - 1 - y) * row;
        std::memcpy(tmp.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, tmp.data(), row);
    }
    return image;
}

bool Window::save_screenshot(const std::string& path, std::string* error) const {
    const Image image = read_pixels();
    if (image.empty()) {
        if (error != nullptr) *error = "empty drawable";
        return false;
    }
    return image.save_png(path, error);
}

void Window::finish_gl() const {
    glFinish();
}

}  // namespace vortana
