// Shader programs of the OpenGL backend: GLSL bodies get the version line of the context
// (3.3 core on desktops, ES 3.0 elsewhere), compile and link errors come back as text.
#pragma once

#include "engine/gl/gl_api.hpp"

#include <string>

namespace vortana {

// The linked program, or 0 with `error` (when given) naming the failing stage and its log.
GLuint gl_link_program(const std::string& vertex, const std::string& fragment,
                       std::string* error);

}  // namespace vortana
