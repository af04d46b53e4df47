// The web page's answers to a browser test: the test puts a request into a page-global
// variable, and after the next frame the game answers with what a player sees (the controls with
// their captions and rectangles, the account, the online match and its colony map), so the test
// can click and type on the canvas as a player does. It is there only on a page opened with
// "qa_probe=1", and it reads and never changes the game.
#pragma once

#include <string_view>

#include "core/value.hpp"
#include "engine/node.hpp"
#include "qa/page_params.hpp"

namespace vortana {

class BrowserBridge;
class colony_map;
class main;

class page_probe : public Node {
  public:
    // The page sets REQUEST to the JSON text {"id": n, "ask": "controls" | "state"}; the answer
    // goes to REPLY as JSON text {"id": n, ...}, or {"id": n, "error": why}.
    static constexpr std::string_view REQUEST = "vortana_probe_request";
    static constexpr std::string_view REPLY = "vortana_probe_reply";
    // The building kind whose free site the state offers.
    static constexpr std::string_view SITE_KIND = "water_plant";

    page_probe(main& scene, BrowserBridge& bridge);

    // Puts a probe under the scene when the page asks for one; null otherwise.
    static page_probe* install(main& scene, BrowserBridge& bridge, const page_params& params);

    // The shown buttons and text fields under `root`, in tree order: {"name", "kind",
    // "caption", "rect": [x, y, w, h], "disabled"}. Field texts are left out.
    static Array controls(const Node& root);
    // {"menu", "screen": [w, h], "signed_in", "busy", "user", "status", "online": {"room",
    // "connection_ready", "reconnecting", "started", "status", "colony"}}; no "online" without
    // the online panel, no "colony" before its game screen.
    static Dict state(main& scene);
    // A colony map's own buildings, its workers' screen points and the explored free site of
    // SITE_KIND nearest the middle of the view that lies inside the map, in screen pixels.
    static Dict colony(colony_map& map);
    // The reply to one request text.
    static Dict answer(main& scene, std::string_view request);

    void process(double dt) override;

  private:
    main& scene_;
    BrowserBridge& bridge_;
};

}  // namespace vortana
