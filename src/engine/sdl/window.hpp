// The desktop form of the window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0 as the
// fallback), and the translation of SDL's key codes.
#pragma once

#include "engine/input_event.hpp"
#include "engine/window.hpp"

namespace vortana {

// The code of an SDL scancode; KeyCode::unknown for keys we do not name.
KeyCode key_from_sdl_scancode(int scancode);

}  // namespace vortana
