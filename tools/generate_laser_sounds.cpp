// Renders the laser sounds and writes them as WAV files into the installation folder's assets,
// where the game loads them. Run by the build; the game never synthesises them itself.
#include <iostream>
#include <string>

#include "colony_screen/laser_sfx.hpp"
#include "core/files.hpp"

int main(int argc, char** argv) {
    using namespace vortana;
    if (argc > 1) {
        std::cerr << "usage: " << argv[0]
                  << " (no arguments; writes assets/audio/lasers/ beside the executable)\n";
        return 2;
    }
    const std::string folder = join_path(install_dir(), "assets/audio/lasers");
    std::string error;
    if (!make_dirs(folder, &error)) {
        std::cerr << "generate_laser_sounds: " << error << '\n';
        return 1;
    }
    for (const LaserProfile& profile : laser_sfx::PROFILES) {
        const std::string path = join_path(folder, std::string(profile.name) + ".wav");
        if (!laser_sfx::create(profile.name).save_wav(path, &error)) {
            std::cerr << "generate_laser_sounds: " << error << '\n';
            return 1;
        }
    }
    return 0;
}
