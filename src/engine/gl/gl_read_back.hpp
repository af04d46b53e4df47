// The pixels drawn so far into the current GL context's back buffer, for screenshots: read back
// and turned top row first, the way images are stored.
#pragma once

#include "engine/image.hpp"

namespace vortana {

Image gl_read_back(ImageSize size);

}  // namespace vortana
