/*
 * Draws one 3D frame into an offscreen framebuffer, multisampled when allowed, and copies it to
 * the default framebuffer. A successful build comes first, then render clears the target and, with
 * a camera, draws sky, opaque batches, transparent batches and labels in that order. Each step
 * relies on the depth and blend state set before it. Programs, meshes, textures and glyph atlases
 * are made on first use and kept in maps until the destructor. Batches share one instance buffer
 * that is refilled for each draw, and calls need the same GL context to be current throughout.
 */
#include "engine/gl/gl_scene_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <string_view>

#include "engine/font_utf8.hpp"
#include "engine/gl/gl_api.hpp"
#include "engine/gl/gl_shaders.hpp"

namespace vortana {

namespace {

// Locations 3 to 12 advance once per instance and must match the pointers set in mesh_for. GLSL
// builds matrices from columns, so i_m0 to i_m3 are the columns of the model matrix. Normals take
// their own 3x3 matrix, so it can differ from the model matrix when the scale is uneven.
constexpr const char* MESH_VERTEX = R"(
precision highp float;
uniform mat4 u_view_proj;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec3 i_n0;
layout(location = 8) in vec3 i_n1;
layout(location = 9) in vec3 i_n2;
layout(location = 10) in vec4 i_albedo;
layout(location = 11) in vec4 i_emission;
layout(location = 12) in vec4 i_params;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_albedo;
out vec4 v_emission;
out vec4 v_params;
void main() {
    vec4 world = mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0);
    v_world = world.xyz;
    v_normal = mat3(i_n0, i_n1, i_n2) * a_normal;
    v_uv = a_uv;
    v_albedo = i_albedo;
    v_emission = i_emission;
    v_params = i_params;
    gl_Position = u_view_proj * world;
}
)";

// The first part of each mesh fragment shader. A custom surface text is pasted right after it, so
// that text can use these uniforms, the inputs and both colour helpers, but must not declare the
// same names again.
constexpr const char* MESH_FRAGMENT_HEAD = R"(
precision highp float;
uniform vec3 u_camera;
uniform vec3 u_ambient;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform int u_point_count;
uniform vec4 u_point_pos[6];
uniform vec4 u_point_color[6];
uniform sampler2D u_texture;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_albedo;
in vec4 v_emission;
in vec4 v_params;
out vec4 o_color;
vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 to_srgb(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
)";

// The surface for batches without a custom shader: it leaves the instance values unchanged. A
// custom text has to define a function that fits this signature, because main calls it, and gets
// albedo and emission already in linear colour.
constexpr const char* STANDARD_SURFACE = R"(
void surface(vec2 uv, vec3 normal, vec3 view, inout vec3 albedo, inout float roughness,
             inout float metallic, inout vec3 emission) {}
)";

// Light uses a GGX highlight, with 1/pi left out of both the diffuse and the specular term. Params
// hold metallic, roughness and, above 0.5 in z, a switch that skips lighting. Roughness is clamped
// after surface() so a2 cannot reach zero. A point light fades as (1 - dist / range) to the power
// in color.w: range 10, distance 5 and power 2 give 0.25. Skipping dist >= range keeps the pow
// base positive, and skipping 0 avoids a division by zero. Emission is scaled by its alpha after
// surface(), so custom glow is scaled too.
constexpr const char* MESH_FRAGMENT_MAIN = R"(
vec3 light(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 f0, float rough) {
    float nl = dot(n, l);
    if (nl <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + v);
    float a = rough * rough;
    float a2 = a * a;
    float nh = max(dot(n, h), 0.0);
    float q = nh * nh * (a2 - 1.0) + 1.0;
    float d = a2 / (q * q);
    float k = (rough + 1.0) * (rough + 1.0) / 8.0;
    float nv = max(dot(n, v), 0.001);
    float g = nl / (nl * (1.0 - k) + k) * nv / (nv * (1.0 - k) + k);
    vec3 f = f0 + (1.0 - f0) * pow(clamp(1.0 - dot(h, v), 0.0, 1.0), 5.0);
    vec3 spec = d * g * f / (4.0 * nl * nv + 0.0001);
    return (diffuse * (1.0 - f) + spec) * radiance * nl;
}
void main() {
    vec3 albedo = v_albedo.rgb;
    float metallic = v_params.x;
    float roughness = v_params.y;
    vec3 emission = v_emission.rgb;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(u_camera - v_world);
    // Surfaces work in linear colour.
    vec3 base = to_linear(albedo);
    vec3 glow = to_linear(emission);
    surface(v_uv, n, v, base, roughness, metallic, glow);
    glow *= v_emission.a;
    vec3 col;
    if (v_params.z > 0.5) {
        col = base + glow;
    } else {
        vec3 diffuse = base * (1.0 - metallic);
        vec3 f0 = mix(vec3(0.04), base, metallic);
        float rough = clamp(roughness, 0.05, 1.0);
        col = u_ambient * (diffuse + f0 * (1.0 - 0.5 * rough));
        col += light(n, v, -u_sun_dir, u_sun_color, diffuse, f0, rough);
        for (int i = 0; i < 6; ++i) {
            if (i >= u_point_count) break;
            vec3 d = u_point_pos[i].xyz - v_world;
            float dist = length(d);
            float range = u_point_pos[i].w;
            if (dist >= range || dist <= 0.0) continue;
            float fall = pow(1.0 - dist / range, u_point_color[i].w);
            col += light(n, v, d / dist, u_point_color[i].rgb * fall, diffuse, f0, rough);
        }
        col += glow;
    }
    o_color = vec4(to_srgb(col), v_albedo.a);
}
)";

// Makes one triangle from gl_VertexID alone, with corners (-1,-1), (3,-1) and (-1,3). It covers
// the whole viewport without a diagonal seam and needs no vertex buffer.
constexpr const char* SKY_VERTEX = R"(
precision highp float;
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns each pixel into a world direction and looks it up in a longitude/latitude image. Looking
// along -z gives u = 0.5, along +x gives 0.75, and straight up gives v = 0, the first image row.
// Level 0 is read explicitly because u jumps from 1 to 0 behind the viewer, which would upset
// automatic level selection.
constexpr const char* SKY_FRAGMENT = R"(
precision highp float;
uniform mat3 u_basis;
uniform vec2 u_tan;
uniform sampler2D u_sky;
in vec2 v_ndc;
out vec4 o_color;
void main() {
    vec3 d = normalize(u_basis * vec3(v_ndc.x * u_tan.x, v_ndc.y * u_tan.y, -1.0));
    float u = atan(d.x, -d.z) / 6.2831853 + 0.5;
    float v = acos(clamp(d.y, -1.0, 1.0)) / 3.1415927;
    o_color = vec4(textureLod(u_sky, vec2(u, v), 0.0).rgb, 1.0);
}
)";

// The anchor is a world position, and the offset is laid along the camera's right and up vectors,
// so the text stays parallel to the screen however the camera turns.
constexpr const char* LABEL_VERTEX = R"(
precision highp float;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
layout(location = 0) in vec3 a_anchor;
layout(location = 1) in vec2 a_offset;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in float a_level;
out vec2 v_uv;
out vec4 v_color;
out float v_level;
void main() {
    vec3 p = a_anchor + u_right * a_offset.x + u_up * a_offset.y;
    v_uv = a_uv;
    v_color = a_color;
    v_level = a_level;
    gl_Position = u_view_proj * vec4(p, 1.0);
}
)";

// The atlas alpha is a distance field and v_level is the value where the shape ends: the glyph
// edge for the fill, a lower value for an outline. The ramp follows the screen-space change of the
// field, so edges stay about equally soft at any distance. Its minimum width keeps the two
// smoothstep edges apart where the field is flat.
constexpr const char* LABEL_FRAGMENT = R"(
precision highp float;
uniform sampler2D u_atlas;
in vec2 v_uv;
in vec4 v_color;
in float v_level;
out vec4 o_color;
void main() {
    float t = texture(u_atlas, v_uv).a;
    float w = max(fwidth(t) * 0.75, 0.002);
    float a = smoothstep(v_level - w, v_level + w, t);
    if (a <= 0.003) discard;
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// Margin around each glyph in atlas pixels. It also limits how wide an outline can get, since
// draw_labels cuts the width to this margin at the label's scale.
constexpr int LABEL_PADDING = 12;

// With a buffer bound to GL_ARRAY_BUFFER, glVertexAttribPointer reads its pointer argument as a
// byte offset into that buffer.
const void* offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT: GL's buffer offset
}

// The same 2.2 power curve as to_linear in the mesh shader, so light colours and surface colours
// meet in one space. For example, 0.5 becomes about 0.218. Negative input counts as 0, as pow
// would give NaN for it.
float srgb_to_linear(float c) {
    return std::pow(std::max(c, 0.0F), 2.2F);
}

// A light colour in linear space, times its energy.
std::array<float, 3> radiance(Color c, float energy) {
    // Energy is applied after the conversion, so doubling it doubles the linear light: a channel
    // of 0.5 with energy 2 gives about 0.435.
    return {srgb_to_linear(c.r) * energy, srgb_to_linear(c.g) * energy,
            srgb_to_linear(c.b) * energy};
}

}  // namespace

// Returns null when a built-in program does not link. The half-built object is then destroyed
// here, so the destructor has to cope with a build that stopped early.
std::unique_ptr<GlSceneRenderer> GlSceneRenderer::create(std::string* error, int samples) {
    std::unique_ptr<GlSceneRenderer> r(new GlSceneRenderer());
    if (!r->build(error, samples)) return nullptr;
    return r;
}

// Joins head, surface and main into one fragment shader. A uniform that the linker drops as unused
// gets location -1, which the glUniform calls ignore, so surfaces need not use u_texture. On
// failure out.id is 0 and the locations are not looked up.
bool GlSceneRenderer::link_mesh_program(const std::string& surface, Program& out,
                                        std::string* error) {
    const std::string fragment =
        std::string(MESH_FRAGMENT_HEAD) + surface + "\n" + MESH_FRAGMENT_MAIN;
    out.id = gl_link_program(MESH_VERTEX, fragment, error);
    if (out.id == 0) return false;
    out.view_proj = glGetUniformLocation(out.id, "u_view_proj");
    out.camera = glGetUniformLocation(out.id, "u_camera");
    out.ambient = glGetUniformLocation(out.id, "u_ambient");
    out.sun_dir = glGetUniformLocation(out.id, "u_sun_dir");
    out.sun_color = glGetUniformLocation(out.id, "u_sun_color");
    out.point_count = glGetUniformLocation(out.id, "u_point_count");
    out.point_pos = glGetUniformLocation(out.id, "u_point_pos");
    out.point_color = glGetUniformLocation(out.id, "u_point_color");
    out.texture = glGetUniformLocation(out.id, "u_texture");
    return true;
}

bool GlSceneRenderer::build(std::string* error, int samples) {
    if (!link_mesh_program(STANDARD_SURFACE, standard_, error)) return false;
    sky_program_ = gl_link_program(SKY_VERTEX, SKY_FRAGMENT, error);
    if (sky_program_ == 0) return false;
    sky_basis_ = glGetUniformLocation(sky_program_, "u_basis");
    sky_tan_ = glGetUniformLocation(sky_program_, "u_tan");
    sky_texture_ = glGetUniformLocation(sky_program_, "u_sky");
    label_program_ = gl_link_program(LABEL_VERTEX, LABEL_FRAGMENT, error);
    if (label_program_ == 0) return false;
    label_view_proj_ = glGetUniformLocation(label_program_, "u_view_proj");
    label_right_ = glGetUniformLocation(label_program_, "u_right");
    label_up_ = glGetUniformLocation(label_program_, "u_up");
    label_atlas_ = glGetUniformLocation(label_program_, "u_atlas");

    // The first two names are vertex arrays, the last two are buffers.
    GLuint names[4] = {};
    glGenVertexArrays(2, names);
    empty_vao_ = names[0];
    label_vao_ = names[1];
    glGenBuffers(2, names + 2);
    instance_vbo_ = names[2];
    label_vbo_ = names[3];

    // The vertex array remembers label_vbo_ along with the layout, so draw_labels only refills the
    // buffer. Indices and sizes must match the inputs of LABEL_VERTEX.
    glBindVertexArray(label_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, label_vbo_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(LabelVertex));
    auto attribute = [](GLuint index, GLint n, std::size_t at) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, stride, offset(at));
    };
    attribute(0, 3, offsetof(LabelVertex, x));
    attribute(1, 2, offsetof(LabelVertex, ox));
    attribute(2, 2, offsetof(LabelVertex, u));
    attribute(3, 4, offsetof(LabelVertex, r));
    attribute(4, 1, offsetof(LabelVertex, level));
    glBindVertexArray(0);

    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // A request above the driver's limit is lowered to it, so 8 becomes 4 where the limit is 4.
    // Negative requests become 0, which means no multisampling.
    samples_ = std::clamp(samples, 0, std::max(0, static_cast<int>(max_samples)));
    return true;
}

// Needs the GL context to be current. GL ignores the name 0 in its delete calls, so objects that
// were never made do no harm here.
GlSceneRenderer::~GlSceneRenderer() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
    }
    for (auto& [key, t] : textures_)
        glDeleteTextures(1, &t.name);
    for (auto& [key, a] : atlases_)
        glDeleteTextures(1, &a.texture);
    for (auto& [text, p] : custom_) {
        if (p.id != 0) glDeleteProgram(p.id);
    }
    if (standard_.id != 0) glDeleteProgram(standard_.id);
    if (sky_program_ != 0) glDeleteProgram(sky_program_);
    if (label_program_ != 0) glDeleteProgram(label_program_);
    const GLuint vaos[2] = {empty_vao_, label_vao_};
    glDeleteVertexArrays(2, vaos);
    const GLuint buffers[2] = {instance_vbo_, label_vbo_};
    glDeleteBuffers(2, buffers);
    if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
    const GLuint rbs[2] = {color_rb_, depth_rb_};
    glDeleteRenderbuffers(2, rbs);
}

// Custom programs are keyed by their full shader text, so batches with the same text share one
// program. Null means that the text did not link, and draw_batches then skips the batch.
const GlSceneRenderer::Program* GlSceneRenderer::program_for(const MeshBatch& batch) {
    if (!batch.custom) return &standard_;
    const std::string& text = batch.custom->surface_shader;
    auto it = custom_.find(text);
    if (it == custom_.end()) {
        Program p;
        std::string error;
        if (!link_mesh_program(text, p, &error)) shader_error_ = error;
        // A failed program is stored too, with id 0. Without that entry a broken shader would be
        // compiled again for every batch in every frame.
        it = custom_.emplace(text, p).first;
    }
    return it->second.id != 0 ? &it->second : nullptr;
}

// Uploads the mesh the first time its key is seen and later returns the stored copy. New vertices
// under an old key are therefore not picked up: changed geometry needs a new key.
const GlSceneRenderer::GpuMesh& GlSceneRenderer::mesh_for(const MeshBatch& batch) {
    const auto found = meshes_.find(batch.mesh_key);
    if (found != meshes_.end()) return found->second;
    GpuMesh m;
    GLuint vao = 0;
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    m.vao = vao;
    m.vbo = vbo;
    m.count = static_cast<int>(batch.mesh->vertices.size());
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.mesh->vertices.size() * sizeof(MeshVertex)),
                 batch.mesh->vertices.data(), GL_STATIC_DRAW);
    constexpr auto vstride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride, offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride, offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, vstride, offset(offsetof(MeshVertex, u)));
    // Each attribute pointer captures the buffer bound at that moment. From here on the attributes
    // read instance_vbo_, which all meshes share. Refilling that buffer keeps its name, so the
    // vertex arrays stay valid.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    constexpr auto istride = static_cast<GLsizei>(sizeof(InstanceData));
    auto per_instance = [](GLuint index, GLint n, std::size_t at) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, n, GL_FLOAT, GL_FALSE, istride, offset(at));
        glVertexAttribDivisor(index, 1);
    };
    // A matrix attribute takes one location per column. Column 2 of the model goes to location 5,
    // 32 bytes in; column 2 of the normal matrix goes to location 9, 24 bytes in.
    for (GLuint c = 0; c < 4; ++c)
        per_instance(3 + c, 4, offsetof(InstanceData, model) + c * 4 * sizeof(float));
    for (GLuint c = 0; c < 3; ++c)
        per_instance(7 + c, 3, offsetof(InstanceData, normal) + c * 3 * sizeof(float));
    per_instance(10, 4, offsetof(InstanceData, albedo));
    per_instance(11, 4, offsetof(InstanceData, emission));
    per_instance(12, 4, offsetof(InstanceData, params));
    glBindVertexArray(0);
    return meshes_.emplace(batch.mesh_key, m).first->second;
}

// Returns 0 for a missing or empty image, which draw_sky takes as no sky. The cache key is the
// image's address, so pixels changed in place are not uploaded again, and the first call for an
// image fixes its filtering and wrapping.
std::uint32_t GlSceneRenderer::texture_for(const std::shared_ptr<const Image>& image,
                                           bool repeat) {
    if (!image || image->empty()) return 0;
    const auto found = textures_.find(image.get());
    if (found != textures_.end()) return found->second.name;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width(), image->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->bytes().data());
    if (repeat) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter expects mipmaps. Without this line a texture that has only
        // level 0 would be incomplete and would not show its pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The horizontal wrap repeats even for the sky, so filtering joins the left and right image
    // edges. Vertically the sky is clamped, which keeps the top row from mixing with the bottom
    // one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    textures_.emplace(image.get(), GpuTexture{image, name});
    return name;
}

// Returns the font's atlas with the code points of the text requested, rebuilding it when one is
// missing. A rebuild replaces the glyph regions, so vertices made from an earlier atlas must not
// be drawn afterwards. Null means the font gave no atlas image.
GlSceneRenderer::LabelAtlas* GlSceneRenderer::atlas_for(const Font& font,
                                                         const std::string& text) {
    LabelAtlas& entry = atlases_[font.id()];
    const std::vector<char32_t> wanted = decode_utf8(text);
    bool complete = entry.texture != 0;
    for (const char32_t cp : wanted) {
        if (!complete) break;
        // Control characters such as the newline are not drawn, so they never force a rebuild.
        complete = cp < 0x20 || entry.atlas.contains(cp);
    }
    if (complete) return &entry;
    std::set<char32_t> all;
    for (const char32_t cp : wanted) {
        if (cp >= 0x20) all.insert(cp);
    }
    // Glyphs from the old atlas are requested again. Otherwise two texts shown in turn, say "ab"
    // and "cd", would each push the other out and cause a rebuild every time.
    for (const AtlasGlyph& g : entry.atlas.glyphs)
        all.insert(g.code_point);
    const std::vector<char32_t> points(all.begin(), all.end());
    GlyphAtlasOptions options;
    options.padding = LABEL_PADDING;
    entry.atlas = font.build_atlas(points, options);
    if (entry.atlas.image.empty()) return nullptr;
    // A rebuilt atlas is uploaded into the same texture name, so nothing has to be released.
    if (entry.texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        entry.texture = name;
    }
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, entry.atlas.image.width(),
                 entry.atlas.image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 entry.atlas.image.bytes().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return &entry;
}

// Makes the framebuffer once and gives its renderbuffers new storage only when the size changes.
// The early return binds nothing, so render binds the framebuffer itself.
void GlSceneRenderer::ensure_target(ImageSize size) {
    if (fbo_ != 0 && size == fbo_size_) return;
    if (fbo_ == 0) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        fbo_ = fbo;
        GLuint rbs[2] = {};
        glGenRenderbuffers(2, rbs);
        color_rb_ = rbs[0];
        depth_rb_ = rbs[1];
    }
    fbo_size_ = size;
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
    // Colour and depth must have the same sample count, or the framebuffer would not be complete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, size.width,
                                     size.height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
}

// Fills the view with the sky image. Without an image it returns before touching any state, and
// the cleared background shows instead.
void GlSceneRenderer::draw_sky(const SceneFrame& frame) {
    const std::uint32_t sky = texture_for(frame.sky, false);
    if (sky == 0) return;
    glDisable(GL_DEPTH_TEST);
    // The sky must not leave depth behind, or meshes could fail the test against it. Writing is
    // turned on again at the end because the opaque batches depend on it.
    glDepthMask(GL_FALSE);
    glUseProgram(sky_program_);
    const auto& c = frame.camera.basis.col;
    const float basis[9] = {c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z};
    glUniformMatrix3fv(sky_basis_, 1, GL_FALSE, basis);
    // Half the view's height and width at distance 1: a vertical angle of 90 degrees gives 1, and
    // an aspect of 1.5 then gives 1.5 across.
    const float t = std::tan(frame.fov_y * 0.5F);
    glUniform2f(sky_tan_, t * frame.aspect, t);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sky);
    glUniform1i(sky_texture_, 0);
    // Core profile contexts refuse to draw without a bound vertex array, even when the shader
    // reads no attributes.
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls_;
    glDepthMask(GL_TRUE);
}

// Draws the batches in list order, one instanced call each. Nothing is sorted here, so for blended
// surfaces the order of the list decides the result. Depth and blend state come from render.
void GlSceneRenderer::draw_batches(const std::vector<MeshBatch>& batches, const SceneFrame& frame,
                                   const Mat4& view_proj) {
    const auto ambient = radiance(frame.ambient, frame.ambient_energy);
    const auto sun = frame.has_sun ? radiance(frame.sun_color, frame.sun_energy)
                                   : std::array<float, 3>{0, 0, 0};
    float point_pos[24] = {};
    float point_color[24] = {};
    const auto points = static_cast<int>(frame.point_lights.size());
    for (int i = 0; i < points; ++i) {
        const PointLightData& p = frame.point_lights[static_cast<std::size_t>(i)];
        const auto c = radiance(p.color, p.energy);
        const int at = i * 4;
        point_pos[at] = p.position.x;
        point_pos[at + 1] = p.position.y;
        point_pos[at + 2] = p.position.z;
        // The fourth components carry the range and the falloff power, as the fragment shader
        // unpacks them.
        point_pos[at + 3] = p.range;
        point_color[at] = c[0];
        point_color[at + 1] = c[1];
        point_color[at + 2] = c[2];
        point_color[at + 3] = p.attenuation;
    }
    // Starting from null makes the first batch send this frame's camera and lights. After that
    // they are sent only on a program change, since uniforms stay with their program.
    const Program* current = nullptr;
    for (const MeshBatch& batch : batches) {
        if (batch.instances.empty()) continue;
        const Program* program = program_for(batch);
        if (program == nullptr) continue;
        if (program != current) {
            current = program;
            glUseProgram(program->id);
            glUniformMatrix4fv(program->view_proj, 1, GL_FALSE, view_proj.m.data());
            const Vec3 eye = frame.camera.origin;
            glUniform3f(program->camera, eye.x, eye.y, eye.z);
            glUniform3f(program->ambient, ambient[0], ambient[1], ambient[2]);
            const Vec3 d = frame.sun_direction;
            glUniform3f(program->sun_dir, d.x, d.y, d.z);
            glUniform3f(program->sun_color, sun[0], sun[1], sun[2]);
            glUniform1i(program->point_count, points);
            glUniform4fv(program->point_pos, 6, point_pos);
            glUniform4fv(program->point_color, 6, point_color);
            glUniform1i(program->texture, 0);
        }
        // The unit is chosen before texture_for runs, because a first upload binds the new texture
        // to the active unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D,
                      batch.custom ? texture_for(batch.custom->texture, true) : 0U);
        const GpuMesh& mesh = mesh_for(batch);
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        // Replaces the whole buffer for each batch. Draws already issued still use the data they
        // were given, so one buffer can serve them all.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(batch.instances.size() * sizeof(InstanceData)),
                     batch.instances.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.count,
                              static_cast<GLsizei>(batch.instances.size()));
        ++draw_calls_;
    }
}

// Collects the fonts in use, then builds one vertex list per font and draws it with one call.
// Labels with neither their own font nor a default are left out.
void GlSceneRenderer::draw_labels(const SceneFrame& frame, const Mat4& view_proj,
                                  const std::shared_ptr<const Font>& default_font) {
    if (frame.labels.empty()) return;
    // One atlas per font; the labels of other fonts than the first are drawn in later calls.
    std::vector<const Font*> fonts;
    for (const LabelDraw& l : frame.labels) {
        const Font* f = l.font ? l.font.get() : default_font.get();
        if (f != nullptr && std::find(fonts.begin(), fonts.end(), f) == fonts.end())
            fonts.push_back(f);
    }
    const Vec3 right = frame.camera.apply_vector({1, 0, 0});
    const Vec3 up = frame.camera.apply_vector({0, 1, 0});
    glUseProgram(label_program_);
    glUniformMatrix4fv(label_view_proj_, 1, GL_FALSE, view_proj.m.data());
    glUniform3f(label_right_, right.x, right.y, right.z);
    glUniform3f(label_up_, up.x, up.y, up.z);
    glUniform1i(label_atlas_, 0);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, while the separate alpha factors keep the target opaque: over
    // an alpha of 1, a source of 0.3 gives 0.3 + 0.7 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Outline and fill of a label lie in the same plane. If the outline wrote depth, the fill at
    // equal depth would fail the GL_LESS test.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const Font* font : fonts) {
        // The atlas first holds every code point of this font's labels, so no quad below
        // points into an outgrown one.
        std::string all;
        for (const LabelDraw& l : frame.labels) {
            if ((l.font ? l.font.get() : default_font.get()) == font) all += l.text;
        }
        LabelAtlas* entry = atlas_for(*font, all);
        if (entry == nullptr) continue;
        const GlyphAtlas& atlas = entry->atlas;
        const auto aw = static_cast<float>(atlas.image.width());
        const auto ah = static_cast<float>(atlas.image.height());
        const float edge = static_cast<float>(GlyphAtlas::EDGE_VALUE) / 255.0F;
        label_vertices_.clear();
        for (const LabelDraw& l : frame.labels) {
            if ((l.font ? l.font.get() : default_font.get()) != font) continue;
            std::vector<std::string_view> lines;
            std::string_view rest = l.text;
            for (std::size_t at = rest.find('\n'); at != std::string_view::npos;
                 at = rest.find('\n')) {
                lines.push_back(rest.substr(0, at));
                rest = rest.substr(at + 1);
            }
            // The last piece has no newline after it. A text ending in a newline therefore adds an
            // empty line, which still counts in the block height.
            lines.push_back(rest);
            const float size = l.font_size;
            const float scale = size / atlas.base_size;
            const float line_height = font->line_height(size);
            // The block is centred on the anchor. With a height of 20, a line height of 24 and two
            // lines it is 44 high; an ascent of 15 then puts the baselines at -7 and 17, counted
            // downwards.
            const float block = font->height(size) + line_height * static_cast<float>(lines.size() - 1);
            const float px = l.pixel_size;
            auto emit = [&](Color c, float level) {
                float baseline = -block * 0.5F + font->ascent(size);
                for (const std::string_view line : lines) {
                    const float left = -font->line_width(line, size) * 0.5F;
                    for (const GlyphPlacement& g : font->layout_line(line, size)) {
                        const AtlasGlyph* ag = atlas.find(g.code_point);
                        // Glyphs without pixels get no quad. The others keep their places, since
                        // g.x comes from the layout and not from the quads.
                        if (ag == nullptr || ag->region.empty()) continue;
                        // Font pixels run down; the billboard's y runs up.
                        const float x0 = (left + g.x + ag->offset_x * scale) * px;
                        const float y0 = -(baseline + ag->offset_y * scale) * px;
                        const float x1 = x0 + static_cast<float>(ag->region.width) * scale * px;
                        const float y1 = y0 - static_cast<float>(ag->region.height) * scale * px;
                        const float u0 = static_cast<float>(ag->region.x) / aw;
                        const float v0 = static_cast<float>(ag->region.y) / ah;
                        const float u1 = static_cast<float>(ag->region.x + ag->region.width) / aw;
                        const float v1 = static_cast<float>(ag->region.y + ag->region.height) / ah;
                        auto vert = [&](float ox, float oy, float u, float v) {
                            return LabelVertex{l.position.x, l.position.y, l.position.z, ox, oy,
                                               u, v, c.r, c.g, c.b, c.a, level};
                        };
                        const LabelVertex a = vert(x0, y0, u0, v0);
                        const LabelVertex b = vert(x1, y0, u1, v0);
                        const LabelVertex cc = vert(x1, y1, u1, v1);
                        const LabelVertex d = vert(x0, y1, u0, v1);
                        label_vertices_.insert(label_vertices_.end(), {a, b, cc, a, cc, d});
                    }
                    baseline += line_height;
                }
            };
            if (l.outline_size > 0.0F) {
                // The outline cannot reach beyond the padding, where the atlas holds no distances
                // for this glyph. At scale 0.5 the padding of 12 allows 6 font pixels.
                const float w = std::min(l.outline_size, static_cast<float>(atlas.padding) * scale);
                // Dividing by scale turns font pixels into atlas pixels, and distance_scale turns
                // those into byte steps of the field. A width of 3 at scale 0.5 is 6 atlas pixels;
                // at 10 steps each the level drops by 60 / 255, about 0.235.
                const float level = edge - w / scale * atlas.distance_scale / 255.0F;
                emit(l.outline_color.with_alpha(l.outline_color.a * l.color.a),
                     std::max(level, 0.02F));
            }
            // The fill comes after the outline in the same vertex list. Triangles blend in that
            // order, so it covers the inner part of the outline.
            emit(l.color, edge);
        }
        if (label_vertices_.empty()) continue;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, entry->texture);
        glBindVertexArray(label_vao_);
        glBindBuffer(GL_ARRAY_BUFFER, label_vbo_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(label_vertices_.size() * sizeof(LabelVertex)),
                     label_vertices_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(label_vertices_.size()));
        ++draw_calls_;
    }
}

// Draws the frame and leaves the result in the default framebuffer, with depth test and culling
// off. Without a camera only the background appears. An empty target draws nothing and reports 0
// draw calls.
void GlSceneRenderer::render(const SceneFrame& frame, ImageSize target,
                             const std::shared_ptr<const Font>& default_font) {
    draw_calls_ = 0;
    if (target.width <= 0 || target.height <= 0) return;
    ensure_target(target);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, target.width, target.height);
    // The scissor box would cut both the clear and the final blit.
    glDisable(GL_SCISSOR_TEST);
    const Color bg = frame.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0F);
    // glClear obeys the depth mask, so with writing off the old depth values would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame.has_camera) {
        const Mat4 view_proj = frame.projection * frame.view;
        draw_sky(frame);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        draw_batches(frame.opaque, frame, view_proj);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still tested against the opaque depth but write none, so one
        // does not hide another drawn after it.
        glDepthMask(GL_FALSE);
        draw_batches(frame.transparent, frame, view_proj);
        draw_labels(frame, view_proj, default_font);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The blit also resolves the samples to one value per pixel. A multisampled source allows no
    // scaling, so both rectangles have the same size.
    glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}

}  // namespace vortana
