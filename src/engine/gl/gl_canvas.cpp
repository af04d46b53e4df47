/*
 * Collects a frame's 2D drawing as triangles and sends them to GL in one upload with one shader.
 * Each draw method puts its points through the current transform, picks a texture and clip with
 * use(), and appends vertices. begin_frame empties the lists and must come before the drawing;
 * end_frame uploads them and issues one draw call per batch, in the order of drawing. Text comes
 * from a distance atlas per font that grows as new code points appear. Atlas textures that were
 * replaced stay alive until the next begin_frame, since queued batches may still name them.
 */
#include "engine/gl/gl_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <set>

#include "engine/font_utf8.hpp"
#include "engine/gl/gl_api.hpp"
#include "engine/gl/gl_shaders.hpp"

namespace vortana {

namespace {

// Positions arrive in target pixels with y pointing down, and GL's clip space has y pointing up,
// hence the flip. On an 800 by 600 target (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
// The locations must match the attribute indices set in GlCanvas::build.
constexpr const char* VERTEX_SHADER = R"(
precision highp float;
uniform vec2 u_screen;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_sdf;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_sdf;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_sdf = a_sdf;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// v_sdf.x picks the mode for each vertex, so text and shapes share one program. Negative means
// plain texture times colour. Zero or more is the alpha level at which a glyph's edge lies, and
// v_sdf.y is half the width of the ramp around it, which must be above 0 because smoothstep is
// undefined when its two edges are equal.
constexpr const char* FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_sdf;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    if (v_sdf.x >= 0.0) {
        float a = smoothstep(v_sdf.x - v_sdf.y, v_sdf.x + v_sdf.y, t.a);
        o_color = vec4(v_color.rgb, v_color.a * a);
    } else {
        o_color = clamp(t * v_color, 0.0, 1.0);
    }
}
)";

// Twice the signed area of the triangle o, a, b; the sign tells on which side of the line from o
// to a the point b lies. (0, 0), (1, 0), (0, 1) gives 1, and swapping the last two gives -1.
float cross(Vec2f o, Vec2f a, Vec2f b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Ear clipping; triangles as index triples. Falls back to a fan when no ear is left (an
// outline that crosses itself), so something is still drawn.
std::vector<std::size_t> triangulate(std::span<const Vec2f> p) {
    std::vector<std::size_t> out;
    const std::size_t n = p.size();
    // At least three points are required, as the last step reads three indices. n points give n -
    // 2 triangles.
    if (n == 3) return {0, 1, 2};
    float area = 0.0F;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2f a = p[i];
        const Vec2f b = p[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // The sum above is twice the signed area of the outline. Multiplying by its sign lets the
    // tests below work for either winding.
    const float sign = area >= 0.0F ? 1.0F : -1.0F;
    std::vector<std::size_t> idx(n);
    for (std::size_t i = 0; i < n; ++i)
        idx[i] = i;
    while (idx.size() > 3) {
        bool clipped = false;
        const std::size_t m = idx.size();
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t ia = idx[(i + m - 1) % m];
            const std::size_t ib = idx[i];
            const std::size_t ic = idx[(i + 1) % m];
            if (cross(p[ia], p[ib], p[ic]) * sign <= 0.0F) continue;  // reflex or flat
            bool inside = false;
            // An ear may be cut only if no other remaining vertex lies in it. The comparisons
            // include 0, so a vertex on the triangle's border blocks it too.
            for (const std::size_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (cross(p[ia], p[ib], p[j]) * sign >= 0.0F &&
                    cross(p[ib], p[ic], p[j]) * sign >= 0.0F &&
                    cross(p[ic], p[ia], p[j]) * sign >= 0.0F) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Erasing shifts the neighbours and makes m stale, so the search starts again from the
            // front. idx keeps positions in p, so triples already written stay valid.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // Triangles cut so far are kept and only the remaining vertices are fanned from idx[0];
        // five left over give three triangles.
        if (!clipped) {
            for (std::size_t i = 1; i + 1 < idx.size(); ++i) {
                out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
            }
            return out;
        }
    }
    out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

}  // namespace

std::unique_ptr<GlCanvas> GlCanvas::create(GlTextureRegistry& textures, std::string* error) {
    std::unique_ptr<GlCanvas> canvas(new GlCanvas(textures));
    // A failed build destroys the canvas, whose destructor skips GL names that are 0.
    if (!canvas->build(error)) return nullptr;
    return canvas;
}

// Needs a current GL context. The vertex layout is recorded once in the vertex array object, so
// end_frame only has to bind it.
bool GlCanvas::build(std::string* error) {
    program_ = gl_link_program(VERTEX_SHADER, FRAGMENT_SHADER, error);
    if (program_ == 0) return false;
    screen_uniform_ = glGetUniformLocation(program_, "u_screen");

    GLuint vao = 0;
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    vao_ = vao;
    vbo_ = vbo;
    glBindVertexArray(vao_);
    // Must be bound before the attributes are set, because glVertexAttribPointer records the
    // buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto attribute = [](GLuint index, GLint components, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));  // NOLINT: GL's offset
    };
    attribute(0, 2, offsetof(Vertex, x));
    attribute(1, 2, offsetof(Vertex, u));
    attribute(2, 4, offsetof(Vertex, r));
    attribute(3, 2, offsetof(Vertex, edge));
    glBindVertexArray(0);

    // A single white texel lets untextured shapes go through the same shader: white times the
    // vertex colour is the vertex colour, whatever the texture coordinates.
    GLuint white = 0;
    glGenTextures(1, &white);
    white_ = white;
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // GL's default minifying filter expects mipmaps; without this the texture would be incomplete
    // and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// The GL context must still be current. Atlas textures go back through the registry that made
// them, while the white texel was created directly and is deleted directly.
GlCanvas::~GlCanvas() {
    for (auto& [id, atlas] : atlases_)
        textures_.release(atlas.texture);
    for (const TextureId id : retired_)
        textures_.release(id);
    const GLuint vao = vao_;
    const GLuint vbo = vbo_;
    const GLuint white = white_;
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (white != 0) glDeleteTextures(1, &white);
    if (program_ != 0) glDeleteProgram(program_);
}

void GlCanvas::begin_frame(ImageSize target, std::optional<Color> clear) {
    reset_state();
    // Safe to let go only now: the batches that could name these textures were drawn by the last
    // end_frame or are dropped below.
    for (const TextureId id : retired_)
        textures_.release(id);
    retired_.clear();
    target_ = target;
    vertices_.clear();
    batches_.clear();
    glViewport(0, 0, target.width, target.height);
    // glClear obeys the scissor box, so a leftover one would clear only part of the target.
    glDisable(GL_SCISSOR_TEST);
    if (clear) {
        glClearColor(clear->r, clear->g, clear->b, clear->a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void GlCanvas::end_frame() {
    draw_calls_ = 0;
    // An empty frame makes no GL calls here and reports 0 draw calls.
    if (vertices_.empty() || target_.width <= 0 || target_.height <= 0) return;
    glUseProgram(program_);
    glUniform2f(screen_uniform_, static_cast<float>(target_.width),
                static_cast<float>(target_.height));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Replaces the whole buffer store each frame, so its size follows the vertex count.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Colours are not premultiplied, so they are weighted by source alpha. The alpha channel uses
    // GL_ONE instead, so that it adds up as coverage: alpha 0.5 over an empty target stores 0.5,
    // where the colour factors would store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        if (b.clip) {
            // Scissor boxes count rows from the bottom.
            const Rect2f& c = *b.clip;
            // Rounds outwards so partly covered pixels stay visible. On a target 100 high, a clip
            // from 10.5 to 20.2 gives rows 10 to 21, so the box starts at 100 - 21 = 79 and is 11
            // high.
            const auto left = static_cast<GLint>(std::floor(c.left()));
            const auto right = static_cast<GLint>(std::ceil(c.right()));
            const auto top = static_cast<GLint>(std::floor(c.top()));
            const auto bottom = static_cast<GLint>(std::ceil(c.bottom()));
            glEnable(GL_SCISSOR_TEST);
            glScissor(left, target_.height - bottom, right - left, bottom - top);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++draw_calls_;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// No clip at all means visible. Checking for an empty clip before queuing also keeps negative
// sizes away from glScissor, which rejects them.
bool GlCanvas::hidden() const {
    const auto& clip = clip_rect();
    return clip && (clip->size.x <= 0.0F || clip->size.y <= 0.0F);
}

// Must run before triangle(), which adds to the last batch. Only that last batch is compared,
// since joining an earlier one would change what covers what: textures A, B, A make three batches.
void GlCanvas::use(std::uint32_t texture) {
    if (!batches_.empty() && batches_.back().texture == texture &&
        batches_.back().clip == clip_rect()) {
        return;
    }
    batches_.push_back({texture, clip_rect(), vertices_.size(), 0});
}

void GlCanvas::triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    vertices_.insert(vertices_.end(), {a, b, c});
    batches_.back().count += 3;
}

// The transform is applied when the shape is queued, so changing it later in the frame does not
// move what is already drawn.
GlCanvas::Vertex GlCanvas::vertex(Vec2f local, Color color, Vec2f uv, float edge,
                                  float softness) const {
    const Vec2f p = transform().apply(local);
    return {p.x, p.y, uv.x, uv.y, color.r, color.g, color.b, color.a, edge, softness};
}

void GlCanvas::do_draw_polygon(std::span<const Vec2f> points, std::span<const Color> colors,
                               std::span<const Vec2f> uvs, TextureId texture) {
    if (hidden()) return;
    std::uint32_t name = white_;
    if (texture) {
        name = textures_.gl_name(texture);
        if (name == 0) return;  // released
    }
    use(name);
    const std::vector<std::size_t> tris = triangulate(points);
    auto at = [&](std::size_t i) {
        // colors holds either one colour for the whole shape or one per point; uvs is either empty
        // or one per point.
        const Color c = colors.size() == 1 ? colors[0] : colors[i];
        return vertex(points[i], c, uvs.empty() ? Vec2f{} : uvs[i]);
    };
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        triangle(at(tris[i]), at(tris[i + 1]), at(tris[i + 2]));
    }
}

// Queues a thick line as a quad of two triangles. The end points are transformed first and the
// offset n is built in target pixels, at right angles to the line. A width of 0 or less gives a
// line one pixel wide under any transform.
void GlCanvas::segment(Vec2f from, Vec2f to, Color c0, Color c1, float width) {
    Vec2f a = transform().apply(from);
    Vec2f b = transform().apply(to);
    float half = 0.5F;
    if (width > 0.0F) {
        // Thickness scales with the transform; measured across the segment in local space.
        const Vec2f d{to.x - from.x, to.y - from.y};
        const float len = std::hypot(d.x, d.y);
        if (len <= 0.0F) return;
        // A local vector of length width across the line is transformed to find the thickness on
        // the target: width 3 under a uniform scale of 2 comes out 6 long, so half is 3.
        const Vec2f across = transform().apply_vector({-d.y / len * width, d.x / len * width});
        half = 0.5F * std::hypot(across.x, across.y);
    }
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    // Checked again after the transform, which can collapse two distinct points into one; the next
    // line divides by len.
    if (len <= 0.0F) return;
    const Vec2f n{-(b.y - a.y) / len * half, (b.x - a.x) / len * half};
    auto v = [](Vec2f p, Color c) {
        // The edge of -1 selects the shader's plain branch.
        return Vertex{p.x, p.y, 0.0F, 0.0F, c.r, c.g, c.b, c.a, -1.0F, 0.0F};
    };
    const Vertex p0 = v({a.x + n.x, a.y + n.y}, c0);
    const Vertex p1 = v({a.x - n.x, a.y - n.y}, c0);
    const Vertex p2 = v({b.x - n.x, b.y - n.y}, c1);
    const Vertex p3 = v({b.x + n.x, b.y + n.y}, c1);
    triangle(p0, p1, p2);
    triangle(p0, p2, p3);
}

void GlCanvas::do_draw_line(Vec2f from, Vec2f to, Color color, float width, bool antialiased) {
    (void)antialiased;
    if (hidden()) return;
    use(white_);
    segment(from, to, color, color, width);
}

void GlCanvas::do_draw_polyline(std::span<const Vec2f> points, std::span<const Color> colors,
                                float width, bool antialiased) {
    (void)antialiased;
    if (hidden()) return;
    use(white_);
    // Fewer than two points draw nothing. Neighbouring segments use the same colour at their
    // shared point, so a gradient runs on across it.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Color c0 = colors.size() == 1 ? colors[0] : colors[i];
        const Color c1 = colors.size() == 1 ? colors[0] : colors[i + 1];
        segment(points[i], points[i + 1], c0, c1, width);
    }
}

// Both ends are included, so point_count points make point_count - 1 segments: 5 points from 0 to
// pi lie pi / 4 apart. The clip check is left to do_draw_polyline.
void GlCanvas::do_draw_arc(Vec2f center, float radius, float start_angle, float end_angle,
                           int point_count, Color color, float width, bool antialiased) {
    std::vector<Vec2f> points;
    points.reserve(static_cast<std::size_t>(point_count));
    for (int i = 0; i < point_count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(point_count - 1);
        const float angle = start_angle + (end_angle - start_angle) * t;
        points.push_back(
            {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)});
    }
    do_draw_polyline(points, std::span<const Color>(&color, 1), width, antialiased);
}

void GlCanvas::do_draw_circle(Vec2f center, float radius, Color color) {
    if (hidden()) return;
    use(white_);
    // Estimates the radius on the target, so that a circle enlarged by the transform gets more
    // sides.
    const Vec2f scale = transform().apply_vector({radius, radius});
    const float screen_radius = std::max(std::abs(scale.x), std::abs(scale.y));
    // A radius of 100 gives 75 sides; 10 would give 7 and is raised to 12, and 200 would give 150
    // and is cut to 128.
    const int steps = std::clamp(static_cast<int>(screen_radius * 0.75F), 12, 128);
    const Vertex mid = vertex(center, color);
    Vertex prev = vertex({center.x + radius, center.y}, color);
    for (int i = 1; i <= steps; ++i) {
        const float angle =
            2.0F * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(steps);
        const Vertex next = vertex(
            {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)}, color);
        // The fan starts at angle 0 and its last step reaches 2 pi, which closes the circle.
        triangle(mid, prev, next);
        prev = next;
    }
}

void GlCanvas::do_draw_rect(const Rect2f& rect, Color color, bool filled, float width) {
    if (hidden()) return;
    use(white_);
    const Vec2f tl = rect.position;
    const Vec2f tr{rect.right(), rect.top()};
    const Vec2f bl{rect.left(), rect.bottom()};
    const Vec2f br{rect.right(), rect.bottom()};
    if (filled) {
        triangle(vertex(tl, color), vertex(tr, color), vertex(br, color));
        triangle(vertex(tl, color), vertex(br, color), vertex(bl, color));
        return;
    }
    // Each side is centred on the rectangle's edge, so half of the width falls outside it. width
    // has no effect on a filled rectangle.
    segment(tl, tr, color, color, width);
    segment(tr, br, color, color, width);
    segment(br, bl, color, color, width);
    segment(bl, tl, color, color, width);
}

void GlCanvas::do_draw_texture(const TextureQuad& quad) {
    if (hidden()) return;
    const std::uint32_t name = textures_.gl_name(quad.texture);
    const ImageSize size = textures_.size(quad.texture);
    // Also guards the divisions by the texture's size below.
    if (name == 0 || size.width <= 0 || size.height <= 0) return;
    use(name);
    const auto tw = static_cast<float>(size.width);
    const auto th = static_cast<float>(size.height);
    float u0 = 0.0F;
    float v0 = 0.0F;
    float u1 = 1.0F;
    float v1 = 1.0F;
    // A source region wins over tiling. Source pixels 32 to 64 of a texture 128 wide give u from
    // 0.25 to 0.5; tiling a 64 wide texture over a 256 wide rectangle gives u1 = 4, four repeats.
    if (quad.source) {
        u0 = quad.source->left() / tw;
        v0 = quad.source->top() / th;
        u1 = quad.source->right() / tw;
        v1 = quad.source->bottom() / th;
    } else if (quad.tile) {
        // Repeats only on textures made with TextureOptions::repeat.
        u1 = quad.rect.size.x / tw;
        v1 = quad.rect.size.y / th;
    }
    const Rect2f& r = quad.rect;
    // Clockwise from the top left, in step with the texture coordinates given to a, b, c and d.
    Vec2f corners[4] = {
        r.position, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}};
    // Turns the corners about the rectangle's centre in local space, before vertex() applies the
    // transform. With y down, a positive angle looks clockwise.
    if (quad.rotation != 0.0F) {
        const Vec2f c{r.position.x + r.size.x * 0.5F, r.position.y + r.size.y * 0.5F};
        const float cs = std::cos(quad.rotation);
        const float sn = std::sin(quad.rotation);
        for (Vec2f& p : corners) {
            const Vec2f d{p.x - c.x, p.y - c.y};
            p = {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
        }
    }
    const Color m = quad.modulate;
    const Vertex a = vertex(corners[0], m, {u0, v0});
    const Vertex b = vertex(corners[1], m, {u1, v0});
    const Vertex c = vertex(corners[2], m, {u1, v1});
    const Vertex d = vertex(corners[3], m, {u0, v1});
    triangle(a, b, c);
    triangle(a, c, d);
}

// Returns the font's atlas once it covers every code point of text, or null if there is no image
// or texture to draw from. Atlases are keyed by font id and start out empty, so the first string
// builds one.
const GlCanvas::FontAtlas* GlCanvas::atlas_for(const Font& font, std::string_view text) {
    FontAtlas& entry = atlases_[font.id()];
    const std::vector<char32_t> wanted = decode_utf8(text);
    bool complete = entry.texture.valid();
    for (const char32_t cp : wanted) {
        if (!complete) break;
        // Code points the font lacks have entries as well, so they do not cause a rebuild on every
        // call.
        complete = entry.atlas.contains(cp);
    }
    if (complete) return &entry;
    // Grow the atlas by the new code points; the texture is replaced in place.
    std::set<char32_t> all(wanted.begin(), wanted.end());
    // Keeps the code points gathered so far: after "AB", drawing "BC" builds an atlas for A, B and
    // C, and later strings made of those need no rebuild.
    for (const AtlasGlyph& g : entry.atlas.glyphs)
        all.insert(g.code_point);
    const std::vector<char32_t> points(all.begin(), all.end());
    entry.atlas = font.build_atlas(points);
    if (entry.atlas.image.empty()) return nullptr;
    // A new texture, not an update: text drawn earlier this frame still points into the old
    // layout, which lives until the next frame starts.
    if (entry.texture) retired_.push_back(entry.texture);
    entry.texture = textures_.create(entry.atlas.image);
    return entry.texture ? &entry : nullptr;
}

// Draws each glyph as a quad cut from the distance atlas, at any size without a new atlas. The
// outline is the same set of quads with a lower edge level, which lets the shape reach further
// out.
void GlCanvas::do_draw_string(const Font& font, Vec2f baseline, std::string_view text, float size,
                              Color color, const TextOutline& outline) {
    if (hidden()) return;
    const FontAtlas* fa = atlas_for(font, text);
    if (fa == nullptr) return;
    const GlyphAtlas& atlas = fa->atlas;
    const std::uint32_t name = textures_.gl_name(fa->texture);
    if (name == 0) return;
    use(name);
    // Converts atlas pixels to text pixels: with a base size of 48, text of size 24 has scale 0.5.
    const float scale = size / atlas.base_size;
    const auto aw = static_cast<float>(atlas.image.width());
    const auto ah = static_cast<float>(atlas.image.height());
    const float edge = static_cast<float>(GlyphAtlas::EDGE_VALUE) / 255.0F;
    // The ramp is about one screen pixel wide, in alpha units.
    const float softness = std::max(atlas.distance_scale / 255.0F / scale * 0.5F, 0.001F);
    // Laid out at the final size, so g.x is used as it is, while the offsets and regions from the
    // atlas still need scale.
    const std::vector<GlyphPlacement> line = font.layout_line(text, size);
    auto glyphs = [&](Color c, float level) {
        for (const GlyphPlacement& g : line) {
            const AtlasGlyph* ag = atlas.find(g.code_point);
            if (ag == nullptr || ag->region.empty()) continue;
            const float x = baseline.x + g.x + ag->offset_x * scale;
            const float y = baseline.y + ag->offset_y * scale;
            const float w = static_cast<float>(ag->region.width) * scale;
            const float h = static_cast<float>(ag->region.height) * scale;
            const float u0 = static_cast<float>(ag->region.x) / aw;
            const float v0 = static_cast<float>(ag->region.y) / ah;
            const float u1 = static_cast<float>(ag->region.x + ag->region.width) / aw;
            const float v1 = static_cast<float>(ag->region.y + ag->region.height) / ah;
            const Vertex a = vertex({x, y}, c, {u0, v0}, level, softness);
            const Vertex b = vertex({x + w, y}, c, {u1, v0}, level, softness);
            const Vertex cc = vertex({x + w, y + h}, c, {u1, v1}, level, softness);
            const Vertex d = vertex({x, y + h}, c, {u0, v1}, level, softness);
            triangle(a, b, cc);
            triangle(a, cc, d);
        }
    };
    // The outline goes first so that the fill covers its inner part.
    if (outline.width > 0.0F) {
        // The atlas holds no distances beyond its padding, so wider outlines are cut: padding 6 at
        // scale 0.5 allows 3 pixels.
        const float w = std::min(outline.width, static_cast<float>(atlas.padding) * scale);
        // With padding 6, distance_scale is about 21.3. A width of 2 at scale 0.5 is 4 atlas
        // pixels, or about 0.335 of alpha, so the level drops from 0.502 to about 0.167.
        const float level = edge - w / scale * atlas.distance_scale / 255.0F;
        // The outline fades with the text's own alpha. A level rounded to just below 0 would
        // switch the shader to its plain branch, so it is held at 0.
        glyphs(outline.color.with_alpha(outline.color.a * color.a), std::max(level, 0.0F));
    }
    glyphs(color, edge);
}

}  // namespace vortana
