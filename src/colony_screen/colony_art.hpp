// The colony map's sprite art: sheets from "assets/colony" cut into frames trimmed to their
// visible pixels, filed under the building, deposit and unit sheets the map draws and hit-tests,
// plus the technician and pilot uniforms recoloured from the people sheet. On the room server
// (server authority) nothing is loaded and every frame stays invalid.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas_textures.hpp"
#include "engine/color.hpp"
#include "engine/image.hpp"

namespace vortana {

// A region of one texture. The frames of a sheet share its texture and its CPU image, which
// the map's hit tests read for alpha.
struct ArtFrame {
    TextureId texture;
    ImageRect region;  // in pixels of `sheet` (and of the texture)
    std::shared_ptr<const Image> sheet;

    bool valid() const { return texture.valid() && !region.empty() && sheet != nullptr; }
    explicit operator bool() const { return valid(); }
    int width() const { return region.width; }
    int height() const { return region.height; }
    // Alpha 0..1 of the frame pixel (px, py), counted from the region's top-left corner; 0
    // outside the region and for an invalid frame.
    float alpha_at(int px, int py) const;
};

class colony_art {
  public:
    // Frame counts the map's users check before they pick frames from a sheet.
    static constexpr int PEOPLE_FRAMES = 40;
    static constexpr int NURSE_FRAMES = 16;
    static constexpr int ROBOT_FRAMES = 32;
    static constexpr int NATIVE_FRAMES = 12;
    static constexpr int INFANTRY_FRAMES = 4;
    static constexpr int HEADING_FRAMES = 8;
    static constexpr int UNIFORM_FRAMES = 8;
    static constexpr int PEOPLE_COLUMNS = 8;

    // People sheet rows and their uniform colours.
    static constexpr int TECHNICIAN_ROW = 1;
    static constexpr int PILOT_ROW = 3;
    static constexpr Color TECHNICIAN_UNIFORM{0.1F, 0.45F, 0.95F, 1.0F};
    static constexpr Color PILOT_UNIFORM{0.95F, 0.45F, 0.08F, 1.0F};

    // The building sheet's frames in order, and the deposit sheet's.
    static constexpr std::array<std::string_view, 12> BUILDING_KINDS = {
        "habitat", "house",       "farm",         "ranch",       "iron_mine", "uranium_mine",
        "quarry",  "water_plant", "oxygen_plant", "tech_center", "gold_mine", "fuel_depot"};
    static constexpr std::array<std::string_view, 4> ORE_KINDS = {"iron_mine", "quarry",
                                                                  "gold_mine", "uranium_mine"};
    static constexpr std::string_view AA_TOWER_KIND = "aa_tower";
    // Where the sheets lie below the asset root.
    static constexpr std::string_view SHEET_FOLDER = "assets/colony";

    // Loads every sheet from <asset_root>/assets/colony (asset_root: the installation folder
    // unless given) unless server authority is set. A missing sheet leaves its field empty with
    // one warning line and does not stop the others. Textures are made in `textures`, which
    // must outlive this object; they are released when it is destroyed, those of slice() and
    // texture() included.
    explicit colony_art(TextureRegistry& textures,
                        std::optional<std::string> asset_root = std::nullopt);
    ~colony_art();
    colony_art(const colony_art&) = delete;
    colony_art& operator=(const colony_art&) = delete;
    colony_art(colony_art&& other) noexcept;
    colony_art& operator=(colony_art&& other) noexcept;

    // The sheet's frames in row order, each row left to right, each trimmed to its visible
    // pixels (a fully transparent cell keeps the whole cell); one texture for the sheet. Empty
    // when the file is missing or unreadable, and under server authority. A relative path is
    // taken below the asset root.
    std::vector<ArtFrame> slice(std::string_view path, int columns, int rows,
                                TextureOptions options = {});
    // The whole image as one frame; invalid when the file is missing or unreadable, and under
    // server authority.
    ArtFrame texture(std::string_view path, TextureOptions options = {});
    // The people sheet's row recoloured: frames row × 8 + i for i up to 7, stopping at the first
    // frame the sheet does not have; one texture for the set.
    std::vector<ArtFrame> uniform_frames(int row, Color uniform);

    // The recolour rule: greyish or bluish cloth below the head (the top fifth of the frame).
    static bool is_uniform_cloth(int row_in_frame, int frame_height, Color pixel);
    // The cloth pixel in the uniform's colour, shaded by the pixel's brightness, own alpha.
    static Color uniform_shade(Color pixel, Color uniform);

    // Files the launch sheet's frames: frame 0 the pad, frame 1 the ship. Anything but exactly
    // two valid frames is a wrong sheet, and then neither is set.
    void file_launch_frames(const std::vector<ArtFrame>& frames);

    // Invalid frames when the kind has none.
    ArtFrame building_frame(std::string_view kind) const;
    ArtFrame ore_frame(std::string_view kind) const;

    bool has_people() const { return people.size() >= PEOPLE_FRAMES; }
    bool has_nurses() const { return nurses.size() >= NURSE_FRAMES; }
    bool has_robots() const { return robots.size() >= ROBOT_FRAMES; }
    bool has_natives() const { return natives.size() >= NATIVE_FRAMES; }
    bool has_enemy_infantry() const { return enemy_infantry.size() >= INFANTRY_FRAMES; }
    bool has_flight_ships() const { return flight_ships.size() >= HEADING_FRAMES; }
    bool has_technicians() const { return technicians.size() >= UNIFORM_FRAMES; }
    bool has_pilots() const { return pilots.size() >= UNIFORM_FRAMES; }

    const std::string& asset_root() const { return asset_root_; }

    std::map<std::string, ArtFrame, std::less<>> buildings;  // "aa_tower" and BUILDING_KINDS
    std::vector<ArtFrame> people;
    ArtFrame ground;
    ArtFrame desert;
    ArtFrame pad;
    ArtFrame ship;
    ArtFrame cargo_ship;
    std::vector<ArtFrame> flight_ships;  // frame n: heading n × π / 4
    ArtFrame lake;
    std::map<std::string, ArtFrame, std::less<>> ores;  // ORE_KINDS
    std::vector<ArtFrame> natives;
    std::vector<ArtFrame> enemy_infantry;
    std::vector<ArtFrame> robots;
    std::vector<ArtFrame> nurses;
    std::vector<ArtFrame> technicians;
    std::vector<ArtFrame> pilots;
    std::vector<ArtFrame> aa_parts;  // frame 0: the tower base
    std::vector<ArtFrame> aa_heads;

  private:
    void load_all();
    std::string sheet_path(std::string_view file) const;
    std::string resolve(std::string_view path) const;
    // The decoded image, or null (with a warning) when it cannot be read.
    std::shared_ptr<const Image> load_image(const std::string& path) const;
    TextureId make_texture(const Image& image, TextureOptions options);
    void release_textures();

    TextureRegistry* textures_;
    std::string asset_root_;
    std::vector<TextureId> owned_;
};

}  // namespace vortana
