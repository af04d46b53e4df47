// Sprite sheets as the game cuts them: a grid of equal cells, frame n in row n / columns and
// column n % columns. Frames are placed bottom-centred in their cells and must not touch the
// cell's border, so that trimming finds exactly the drawn shape.
#pragma once

#include <string>
#include <vector>

#include "engine/image.hpp"

namespace art {

class Sheet {
  public:
    Sheet(std::string name, int columns, int rows, int cell_width, int cell_height);

    const std::string& name() const { return name_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cell_width() const { return cell_width_; }
    int cell_height() const { return cell_height_; }
    int count() const { return columns_ * rows_; }

    // A frame rendered at exactly the cell's size is copied as it is; a smaller one is placed
    // bottom-centred, bottom_margin pixels above the cell's bottom. Throws std::runtime_error when
    // the frame is larger than the cell, or when a visible pixel lies on the cell's outer ring
    // (it would be cut off).
    void put(int index, const vortana::Image& frame, int bottom_margin = 2);

    const vortana::Image& image() const { return image_; }

  private:
    std::string name_;
    int columns_;
    int rows_;
    int cell_width_;
    int cell_height_;
    vortana::Image image_;
};

// One finished picture of the asset set, written under the assets folder.
struct Asset {
    std::string path;  // relative to the assets folder, e.g. "colony/people.png"
    vortana::Image image;
    // Grid for the contact sheet; 1 × 1 for whole-image textures.
    int columns = 1;
    int rows = 1;
};

// Every sheet maker returns its asset; each throws std::runtime_error on a fault.
Asset make_buildings_sheet();      // colony/buildings.png
Asset make_launch_sheet();         // colony/launch.png
Asset make_aa_tower_sheet();       // colony/aa-tower-v017.png
Asset make_aa_head_sheet();        // colony/aa-head-pitch-v017.png
Asset make_ores_sheet();           // colony/ores-v05.png
Asset make_ship_headings_sheet();  // colony/ship-headings-v0227.png
Asset make_cargo_ship_sheet();     // colony/cargo-ship-v08.png
Asset make_people_sheet();         // colony/people.png
Asset make_robot_sheet();          // colony/robot-walk-v017.png
Asset make_nurse_sheet();          // colony/nurse-walk-v0240.png
Asset make_natives_sheet();        // colony/natives-clean-v07.png
Asset make_infantry_sheet();       // colony/enemy-infantry-v08.png
Asset make_ground_texture();       // colony/ground.png
Asset make_desert_texture();       // colony/mars-ground-v05.png
Asset make_lake_sheet();           // colony/lake-v05.png
Asset make_space_sky();            // space-sky.png

// One PNG showing every frame of every asset on a neutral checkerboard, each with its index.
vortana::Image make_contact_sheet(const std::vector<Asset>& assets);

}  // namespace art
