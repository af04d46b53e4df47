// The minimap in the colony map's top right corner: the world in view's known terrain painted a
// few rows a frame, villages, deposits, buildings and people, the map's view outline, and clicks
// that centre the map or order the ground. The colony map is its host and owns it as a child.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "engine/canvas.hpp"
#include "engine/control.hpp"
#include "engine/image.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class colony_map;
class colony_model;

class colony_minimap : public Control {
  public:
    static constexpr Point SIZE{180.0F, 142.0F};
    // The map area inside the minimap, in its own pixels.
    static constexpr Point ORIGIN{10.0F, 28.0F};
    static constexpr Point AREA{160.0F, 104.0F};
    static constexpr int GRID = 128;
    static constexpr int ROWS_PER_FRAME = 4;
    static constexpr std::int64_t FRAME_BUDGET_USEC = 2000;
    static constexpr double CHECK_INTERVAL = 0.5;

    static constexpr Color BACKGROUND{0.015F, 0.02F, 0.03F, 1.0F};
    static constexpr Color WATER{0.07F, 0.48F, 0.6F, 1.0F};
    static constexpr Color GREEN{0.26F, 0.47F, 0.2F, 1.0F};

    // One water plant's share of the terrain signature; the radius is in quarter cells.
    struct PlantKey {
        std::int64_t id = 0;
        double x = 0.0;
        double y = 0.0;
        double lake_x = 0.0;
        double lake_y = 0.0;
        std::int64_t green_quarters = 0;
        bool finished = false;
        friend bool operator==(const PlantKey&, const PlantKey&) = default;
    };
    // What the terrain picture was painted for. The model is named by a generation number that
    // changes whenever the world in view is another model object, never by its address, which a
    // new model may reuse.
    struct Signature {
        std::uint64_t model_generation = 0;
        std::int64_t world = 0;
        std::int64_t exploration_revision = 0;
        std::vector<PlantKey> plants;
        friend bool operator==(const Signature&, const Signature&) = default;
    };

    // The clock measures the painting budget of a frame; it must outlive the minimap.
    explicit colony_minimap(const Clock& clock = SystemClock::instance());
    // Releases the terrain texture; the registry must outlive the minimap.
    ~colony_minimap() override;

    // Set by the colony map when it makes the minimap.
    colony_map* host = nullptr;
    // The registry the terrain picture is uploaded to; without one the terrain is not drawn
    // (headless), while the picture is still painted.
    TextureRegistry* textures = nullptr;

    // Ground colours by world index (-1 home, 0 to 3 the sector), blended towards green by
    // fertility; water over both.
    static Color ground_color(std::int64_t world);
    static Color terrain_color(std::int64_t world, double fertility, bool water);
    // A world position drawn in the minimap's own pixels.
    static Point map_point(Vec2 world);
    // A click in the minimap's own pixels as a world position (0..127 per axis); none outside
    // the map area.
    static std::optional<Vec2> click_position(Point local);

    // Starts a new picture when the world in view's signature differs from the one shown;
    // nothing while one is being painted or without a host and campaign.
    void refresh_terrain();
    // Rebuilds the markers and the view outline from the world in view.
    void redraw();

    void process(double dt) override;
    void draw(Canvas& canvas) const override;

    // Reads for the screen and tests.
    const Image& terrain() const { return terrain_; }
    const Signature& terrain_signature() const { return terrain_signature_; }
    bool painting() const { return painting_.has_value(); }
    int next_row() const { return painting_ ? painting_->next_row : GRID; }
    TextureId terrain_texture() const { return texture_; }

    // What redraw placed, in the minimap's own pixels.
    struct Mark {
        bool round = false;  // a dot of radius size.x / 2 at the rect's centre
        Rect2f rect;
        Color color;
    };
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<Vec2f>& outline() const { return outline_; }

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    struct Picture {
        Image image;
        Signature signature;
        int next_row = 0;
    };

    // Where the model's terrain answers can differ from barren dry ground: near a plant's lake
    // and inside a lake's bounds. Taken once a frame, so a row asks the model only there.
    struct Reach {
        std::vector<std::pair<Vec2, double>> green;  // centre, radius with a cell to spare
        std::vector<std::pair<Vec2, Vec2>> water;    // low and high corners, a cell to spare
    };
    const colony_model* model() const;
    std::uint64_t track_model();
    Signature signature_of(const colony_model& m) const;
    static Reach reach_of(const colony_model& m);
    void paint_row(const colony_model& m, const Reach& reach, int row);
    void finish_picture();

    const Clock* clock_;
    double redraw_clock_ = CHECK_INTERVAL;  // the first frame checks at once
    Image terrain_;
    Signature terrain_signature_;
    std::optional<Picture> painting_;
    TextureId texture_;
    std::vector<Mark> marks_;
    std::vector<Vec2f> outline_;
    // The model last seen in view, held weakly so that its identity cannot be taken by another.
    std::weak_ptr<const colony_model> seen_model_;
    std::uint64_t generation_ = 0;
};

}  // namespace vortana
