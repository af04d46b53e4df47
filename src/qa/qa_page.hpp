// What the preview pages share: the main scene taken out of the way, the page's own layer over
// it, and the colony screen a page stages its campaign on.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/node.hpp"
#include "simulation/geometry.hpp"

namespace vortana {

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
};

namespace qa_page {

inline constexpr int LAYER = 90;

// The menu, the colony screen, the arena's overlay and the space map button hidden, the frame
// work off; `testing` also makes the run a testing session.
void clear_main(main& scene, bool testing);
// A new layer at depth 90 under the scene.
CanvasLayer& layer(main& scene);
// A colony screen over the whole layer, initialised with the campaign; compact when asked.
colony_ui& colony_screen(CanvasLayer& layer, main& scene, std::shared_ptr<campaign> shown,
                         const PageSetup& setup, bool compact);
void print(const PageSetup& setup, std::string_view line);
// Centres the map on a cell and keeps it there: a map otherwise centres itself on its colony in
// its first frame.
void center_map(colony_map& map, Vec2 cell);

}  // namespace qa_page

}  // namespace vortana
