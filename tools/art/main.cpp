// generate_art <assets folder> [<contact sheet path>]: draws every sprite sheet, ground texture
// and the sky, and writes them under the assets folder. The same bytes come out on every run.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "art/sheet.hpp"
#include "core/files.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: generate_art <assets folder> [<contact sheet path>]\n");
        return 2;
    }
    const std::string root = argv[1];
    using Maker = art::Asset (*)();
    const Maker makers[] = {
        art::make_ship_headings_sheet, art::make_robot_sheet,     art::make_aa_tower_sheet,
        art::make_aa_head_sheet,       art::make_infantry_sheet,  art::make_cargo_ship_sheet,
        art::make_natives_sheet,       art::make_buildings_sheet, art::make_people_sheet,
        art::make_nurse_sheet,         art::make_ground_texture,  art::make_desert_texture,
        art::make_lake_sheet,          art::make_ores_sheet,      art::make_launch_sheet,
        art::make_space_sky,
    };
    std::vector<art::Asset> assets;
    // Everything is drawn in memory before the first file is written, so a maker that throws, as
    // draw_frames does when a foot strays too far, leaves the assets folder as it was.
    try {
        for (Maker make : makers)
            assets.push_back(make());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_art: %s\n", e.what());
        return 1;
    }
    // Writing stops at the first failure with exit code 1; files saved before it stay on disk.
    for (const art::Asset& asset : assets) {
        const std::string path = vortana::join_path(root, asset.path);
        const std::string folder = path.substr(0, path.rfind('/'));
        std::string error;
        // The || skips the save when the folder could not be made, so error holds the message of
        // the step that failed.
        if (!vortana::make_dirs(folder, &error) || !asset.image.save_png(path, &error)) {
            std::fprintf(stderr, "generate_art: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    // The optional contact sheet comes last, so when it fails the assets are already written
    // although the exit code is 1.
    if (argc == 3) {
        const std::string path = argv[2];
        std::string error;
        const auto slash = path.rfind('/');
        // A bare file name has no slash and so no folder to make.
        if (slash != std::string::npos) vortana::make_dirs(path.substr(0, slash), &error);
        if (!art::make_contact_sheet(assets).save_png(path, &error)) {
            std::fprintf(stderr, "generate_art: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
