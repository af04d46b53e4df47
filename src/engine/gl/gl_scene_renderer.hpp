// The OpenGL renderer of the 3D scene: forward shading with ambient light, one directional and
// up to six point lights (no shadows), one instanced draw per mesh batch, depth test and
// back-face culling (counter-clockwise front faces), a transparent pass in the frame's back to
// front order, custom surface shaders, the panorama sky and depth-tested billboard text from a
// signed-distance glyph atlas. Renders multisampled offscreen and resolves into the bound
// window, so a GlCanvas frame begun without clearing draws the 2D layer over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/font.hpp"
#include "engine/image.hpp"
#include "engine/scene3d_frame.hpp"

namespace vortana {

class GlSceneRenderer {
  public:
    // Needs a current GL context for its whole life. Null with the reason in *error when the
    // shaders do not build. `samples` 0 draws without multisampling.
    static std::unique_ptr<GlSceneRenderer> create(std::string* error = nullptr, int samples = 4);
    ~GlSceneRenderer();
    GlSceneRenderer(const GlSceneRenderer&) = delete;
    GlSceneRenderer& operator=(const GlSceneRenderer&) = delete;

    // Draws the frame over the whole target; labels without a font of their own use
    // `default_font` (none: such labels are skipped). Leaves depth test and culling off.
    void render(const SceneFrame& frame, ImageSize target,
                const std::shared_ptr<const Font>& default_font);

    // Draw calls issued by the last render.
    std::size_t draw_calls() const { return draw_calls_; }
    // A custom surface that failed to build (its meshes are skipped), or empty.
    const std::string& last_shader_error() const { return shader_error_; }

  private:
    struct Program {
        std::uint32_t id = 0;
        int view_proj = -1, camera = -1, ambient = -1, sun_dir = -1, sun_color = -1;
        int point_count = -1, point_pos = -1, point_color = -1, texture = -1;
    };
    struct GpuMesh {
        std::uint32_t vao = 0;
        std::uint32_t vbo = 0;
        int count = 0;
    };
    struct GpuTexture {
        std::shared_ptr<const Image> image;  // keeps the key's address from being reused
        std::uint32_t name = 0;
    };
    struct LabelVertex {
        float x, y, z;    // anchor
        float ox, oy;     // offset in the billboard plane, scene units
        float u, v;
        float r, g, b, a;
        float level;      // distance-field level of the edge
    };
    struct LabelAtlas {
        GlyphAtlas atlas;
        std::uint32_t texture = 0;
    };

    GlSceneRenderer() = default;
    bool build(std::string* error, int samples);
    bool link_mesh_program(const std::string& surface, Program& out, std::string* error);
    const Program* program_for(const MeshBatch& batch);
    const GpuMesh& mesh_for(const MeshBatch& batch);
    std::uint32_t texture_for(const std::shared_ptr<const Image>& image, bool repeat);
    LabelAtlas* atlas_for(const Font& font, const std::string& text);
    void ensure_target(ImageSize size);
    void draw_batches(const std::vector<MeshBatch>& batches, const SceneFrame& frame,
                      const Mat4& view_proj);
    void draw_sky(const SceneFrame& frame);
    void draw_labels(const SceneFrame& frame, const Mat4& view_proj,
                     const std::shared_ptr<const Font>& default_font);

    Program standard_;
    std::unordered_map<std::string, Program> custom_;  // by surface text; id 0: failed
    std::uint32_t sky_program_ = 0;
    int sky_basis_ = -1, sky_tan_ = -1, sky_texture_ = -1;
    std::uint32_t label_program_ = 0;
    int label_view_proj_ = -1, label_right_ = -1, label_up_ = -1, label_atlas_ = -1;
    std::uint32_t empty_vao_ = 0;
    std::uint32_t instance_vbo_ = 0;
    std::uint32_t label_vao_ = 0, label_vbo_ = 0;
    std::uint32_t fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;
    ImageSize fbo_size_;
    int samples_ = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes_;
    std::unordered_map<const Image*, GpuTexture> textures_;
    std::unordered_map<std::uint64_t, LabelAtlas> atlases_;  // by Font::id()
    std::vector<LabelVertex> label_vertices_;
    std::size_t draw_calls_ = 0;
    std::string shader_error_;
};

}  // namespace vortana
