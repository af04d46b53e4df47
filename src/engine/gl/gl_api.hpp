// The GL entry points the renderer keeps to (the OpenGL 3.3 core / ES 3.0 common subset):
// desktop builds load them through libepoxy, web builds call WebGL2 as OpenGL ES 3.0.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace vortana {

// True for a desktop OpenGL context, false for OpenGL ES and WebGL2: the shaders' version line.
inline bool gl_is_desktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

}  // namespace vortana
