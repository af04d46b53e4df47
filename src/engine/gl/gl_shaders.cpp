/*
 * Turns a pair of GLSL bodies into one linked program. The fragment stage is compiled only once
 * the vertex stage has succeeded, so the first failure ends the build and its log is the one left
 * in `error`. Each failure path deletes the GL objects made up to that point, so a 0 result leaves
 * the caller nothing to free.
 */
#include "engine/gl/gl_shaders.hpp"

namespace vortana {

namespace {

GLuint compile(GLenum kind, const std::string& body, std::string* error) {
    // GLSL wants the version directive ahead of any other code, so it goes in as the first of two
    // source strings and a body must not carry its own.
    const char* version = gl_is_desktop() ? "#version 330 core\n" : "#version 300 es\n";
    const char* parts[] = {version, body.c_str()};
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error != nullptr) *error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint gl_link_program(const std::string& vertex, const std::string& fragment,
                       std::string* error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (vs == 0) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only flags an attached shader for deletion; it goes away with the program, whether the
    // link worked or not.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error != nullptr) *error = std::string("program: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace vortana
