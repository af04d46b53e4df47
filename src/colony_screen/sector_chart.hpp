// The small drawn map of the five worlds: Mars and the four sector worlds on one line, the
// route lines from the ship's place, rings on the selected world and ownership marks. A click
// on a world reports its index. The room server loads nothing and never draws it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/signal.hpp"
#include "engine/canvas_textures.hpp"
#include "engine/control.hpp"
#include "engine/image.hpp"

namespace vortana {

class campaign;
class colony_art;

class sector_chart : public Control {
  public:
    static constexpr Point HOME_POSITION{0.12F, 0.55F};
    static constexpr std::array<Point, 4> LOCATIONS{
        {{0.31F, 0.55F}, {0.5F, 0.55F}, {0.69F, 0.55F}, {0.88F, 0.55F}}};
    static constexpr int IMAGE_SIZE = 128;
    static constexpr double DISC_RADIUS = 61.0;
    static constexpr float CLICK_RADIUS = 36.0F;
    static constexpr const char* SKY_PATH = "assets/space-sky.png";

    sector_chart();
    ~sector_chart() override;

    std::shared_ptr<campaign> campaign_ref;
    int selected = 0;  // -1 Mars, 0 to 3 the sector worlds
    Signal<int> planet_selected;

    // Keeps the campaign and, unless under server authority, loads the sky through the art
    // loader and makes the four planet textures in the registry (either may be null: nothing
    // of it is loaded). The registry must outlive the chart.
    void setup(std::shared_ptr<campaign> c, colony_art* art, TextureRegistry* textures);

    // The lit, cloudy disc of a world: 128 by 128, transparent outside radius 61. Made once per
    // colour and seed and shared afterwards.
    static std::shared_ptr<const Image> planet_image(Color color, int seed);
    // The same image computed afresh, pixel by pixel.
    static Image render_planet(Color color, int seed);

    // A world's place on the screen: Mars for -1, else world 0 to 3.
    Point place(int index) const;
    // Where the route lines and the ship marker start: the ship's location.
    Point origin() const;
    // A world's caption and colour: the short name, with " ✓" and green when owned.
    struct WorldLabel {
        std::string text;
        Color color;
    };
    WorldLabel world_label(int index) const;
    // The click rule; true when a world was hit.
    bool click(Point screen_point);

    TextureId texture(int index) const { return textures_[static_cast<std::size_t>(index)]; }
    TextureId sky() const { return sky_; }

    void draw(Canvas& canvas) const override;

  protected:
    bool gui_input(const InputEvent& event) override;

  private:
    void release_textures();

    TextureRegistry* registry_ = nullptr;
    std::array<TextureId, 4> textures_{};
    TextureId sky_{};
};

}  // namespace vortana
