// What the preview pages share: the main scene taken out of the way, the page's own layer over
// it, and the colony screen a page stages its campaign on.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/node.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

class ClientHost;
class HttpClient;
class TextureRegistry;
class campaign;
class colony_art;
class colony_map;
class colony_ui;
class main;

struct PageSetup {
    std::shared_ptr<const colony_art> art;
    TextureRegistry* textures = nullptr;
    // The page's printed line; unset: the standard output.
    std::function<void(std::string_view)> out;
    // Its error line; unset: the standard error.
    std::function<void(std::string_view)> err;
    // Ends the program when a page cannot run (a broken fixture); none: the page just stops.
    ClientHost* host = nullptr;
    // Fetches the files beside the page (the live pages' fixture).
    HttpClient* http = nullptr;
};

namespace qa_page {

inline constexpr int LAYER = 90;
// The QA client's exit code when a page cannot run on what it was given.
inline constexpr int PAGE_FAILED_EXIT = 3;

// The menu, the colony screen, the arena's overlay and the space map button hidden, the frame
// work off; `testing` also makes the run a testing session.
void clear_main(main& scene, bool testing);
// A new layer at depth 90 under the scene.
CanvasLayer& layer(main& scene);
// A colony screen over the whole layer, initialised with the campaign; compact when asked.
colony_ui& colony_screen(CanvasLayer& layer, main& scene, std::shared_ptr<campaign> shown,
                         const PageSetup& setup, bool compact);
void print(const PageSetup& setup, std::string_view line);
// "QA PAGE ERROR: " and the reason on the error output, then the program ends with
// PAGE_FAILED_EXIT once the frame is over.
void fail(const PageSetup& setup, std::string_view reason);
// Centres the map on a cell and keeps it there: a map otherwise centres itself on its colony in
// its first frame.
void center_map(colony_map& map, Vec2 cell);

}  // namespace qa_page

}  // namespace vortana
