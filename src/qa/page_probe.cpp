/*
 * Polls a page global once per frame and, when it holds a request, sends the text through
 * answer(), which picks the control list or the game state. The state nests the colony's data once
 * the online game screen has a map. Results are built as plain Dict and Array values, so the reply
 * can be serialised directly. Nothing is kept between requests: each answer is read afresh from
 * the scene.
 */
#include "qa/page_probe.hpp"

#include <algorithm>
#include <cstdlib>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/json.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "services/account_portal.hpp"
#include "services/browser_session.hpp"
#include "shell/main.hpp"
#include "shell/main_menu.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

namespace {

// How far from the cell under the map's centre a free site is looked for, in cells.
constexpr int SITE_REACH = 16;
// A point this far inside the map's edges, so the click lands on the map and not a panel.
constexpr float SITE_MARGIN = 40.0F;
// The middle of a person's hit box above its foot point, in unscaled pixels.
constexpr float PERSON_BOX_MIDDLE = -13.5F;

// Four numbers in the order x, y, width, height, widened to double for the JSON value.
Array rect_of(const Rect& r) {
    return Array{static_cast<double>(r.position.x), static_cast<double>(r.position.y),
                 static_cast<double>(r.size.x), static_cast<double>(r.size.y)};
}

Array point_array(Point p) {
    return Array{static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Depth first, with a parent listed before its descendants. A hidden node drops its whole subtree,
// even if nodes inside it are marked shown. The starting node itself is neither tested nor listed.
void gather_controls(const Node& node, Array& out) {
    for (const Node* child : node.children()) {
        if (!child->is_shown()) continue;
        if (const auto* field = dynamic_cast<const TextField*>(child)) {
            out.push_back(Dict{{"name", field->name()},
                               {"kind", "field"},
                               {"caption", ""},
                               {"rect", rect_of(field->rect())},
                               {"disabled", false},
                               {"secret", field->is_secret()}});
        } else if (const auto* button = dynamic_cast<const Button*>(child)) {
            // The narrower types are tested first; a check box or option button that reached the
            // last case would be reported as a plain "button".
            const char* kind = dynamic_cast<const CheckBox*>(child)       ? "check"
                               : dynamic_cast<const OptionButton*>(child) ? "option"
                                                                          : "button";
            out.push_back(Dict{{"name", button->name()},
                               {"kind", kind},
                               {"caption", button->caption()},
                               {"rect", rect_of(button->rect())},
                               {"disabled", button->is_disabled()}});
        }
        // Runs for fields and buttons too, so controls nested inside them are also found.
        gather_controls(*child, out);
    }
}

// Null at whichever step is not there yet: the online panel, its game screen, the colony UI or the
// map. Callers need just one test.
colony_map* online_map(main& scene) {
    auto* client = dynamic_cast<online_client*>(scene.online_panel.get());
    if (!client || !client->screen) return nullptr;
    auto* screen = dynamic_cast<online_game_screen*>(client->screen.get());
    colony_ui* ui = screen ? screen->ui() : nullptr;
    return ui ? ui->map_view : nullptr;
}

}  // namespace

page_probe::page_probe(main& scene, BrowserBridge& bridge)
    : Node("PageProbe"), scene_(scene), bridge_(bridge) {}

// The value must be exactly "1"; for any other value no node is added, so no polling takes place.
page_probe* page_probe::install(main& scene, BrowserBridge& bridge, const page_params& params) {
    if (!params.equals("qa_probe", "1")) return nullptr;
    return &scene.emplace_child<page_probe>(scene, bridge);
}

Array page_probe::controls(const Node& root) {
    Array out;
    gather_controls(root, out);
    return out;
}

// Without a model the answer holds "placement" alone. Points are worked out in the map's own
// coordinates, where the hit tests take place, and the map's position is added only when they are
// written out.
Dict page_probe::colony(colony_map& map) {
    Dict out{{"placement", map.placement()}};
    colony_model* model = map.model();
    if (!model) return out;
    const Point origin = map.position();
    Array buildings;
    for (const Value& v : model->buildings) {
        const Dict* b = v.dict_ptr();
        // Entries that are not dictionaries are skipped, as are buildings of other owners.
        if (!b || !owned_by_player(*b)) continue;
        buildings.push_back(Dict{{"id", get_int(*b, "id", 0)},
                                 {"kind", get_string(*b, "kind", "")},
                                 {"cell", Array{get_int(*b, "x", 0), get_int(*b, "y", 0)}}});
    }
    out.set("buildings", buildings);
    Array workers;
    // The hit box offset is in unscaled pixels, so it must grow with the map: at a scale of 2 the
    // point lies 27 pixels above the foot.
    const auto s = static_cast<float>(map.scale_factor());
    for (const Value& v : model->people) {
        const Dict* p = v.dict_ptr();
        if (!p || get_string_view(*p, "role", "") != "worker") continue;
        // This same point is both hit-tested and reported, so the test holds for the place the
        // caller will click. The differing id defaults, -1 and 0, keep an empty hit from matching
        // a worker that has no id.
        const Point local = map.person_screen(*p) + Point{0.0F, PERSON_BOX_MIDDLE * s};
        // Only a worker a click there would pick (no one else stands over it).
        if (get_int(map.person_under_mouse(local), "id", -1) != get_int(*p, "id", 0)) continue;
        workers.push_back(Dict{{"id", get_int(*p, "id", 0)}, {"at", point_array(origin + local)}});
    }
    out.set("workers", workers);
    // An 800 by 600 map leaves a rectangle of 720 by 520 starting at (40, 40).
    const Rect inside{{SITE_MARGIN, SITE_MARGIN},
                      {map.size().x - 2 * SITE_MARGIN, map.size().y - 2 * SITE_MARGIN}};
    // The nearest site to the middle of the view first, ring by ring.
    const Cell middle = map.cell_at(map.size() * 0.5F);
    // Ring 0 is the middle cell, ring 1 the 8 cells around it, and ring 16 completes a square of
    // 33 by 33 cells. Negative cells may come up here and are left to the checks below.
    for (int ring = 0; ring <= SITE_REACH; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                // Keeps just the ring's outline. In ring 2 the offset (1, 1) is skipped, because
                // ring 1 has already tried it.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const Cell cell{middle.x + dx, middle.y + dy};
                const Point local = map.project(to_point(cell));
                // Projecting the cell and mapping the point back must give the same cell;
                // otherwise a click there would land on a neighbour. The model is asked last, for
                // points that passed the view checks.
                if (!inside.contains(local) || map.cell_at(local) != cell ||
                    !model->known(cell) || !model->valid_site(SITE_KIND, cell)) {
                    continue;
                }
                // The first match ends the search, so within one ring the lowest dy wins, then the
                // lowest dx. When no cell fits, "site" is absent from the answer.
                out.set("site", Dict{{"kind", SITE_KIND},
                                     {"cell", Array{cell.x, cell.y}},
                                     {"at", point_array(origin + local)}});
                return out;
            }
        }
    }
    return out;
}

// Parts that do not exist yet leave their keys out instead of giving empty values, so a reader
// must allow for missing keys.
Dict page_probe::state(main& scene) {
    Dict out{{"menu", scene.menu_shown()}};
    // The menu covers the whole screen, in the pixels of input events.
    if (scene.main_menu) out.set("screen", point_array(scene.main_menu->size()));
    // The account keys are written together or not at all.
    if (const account_portal* portal = scene.accounts.get()) {
        out.set("signed_in", portal->authenticated);
        out.set("busy", portal->busy);
        out.set("user", get_string(portal->user, "username", ""));
        out.set("status", portal->status);
    }
    auto* client = dynamic_cast<online_client*>(scene.online_panel.get());
    if (!client) return out;
    Dict online{{"room", client->room},
                {"connection_ready", client->connection_ready},
                {"reconnecting", client->reconnecting},
                {"started", client->screen != nullptr},
                {"status", client->status_text()}};
    if (colony_map* map = online_map(scene)) online.set("colony", colony(*map));
    out.set("online", online);
    return out;
}

// The request's id is copied into the reply so the caller can match the two. Text that is not a
// JSON object gets an error without an id, since there is none to read.
Dict page_probe::answer(main& scene, std::string_view request) {
    const JsonResult parsed = parse_json(request);
    if (!parsed.ok() || !parsed.value.is_dict()) return Dict{{"error", "not a JSON object"}};
    const Dict& asked = parsed.value.as_dict();
    const Value id = asked.get("id");
    const std::string_view ask = get_string_view(asked, "ask", "");
    if (ask == "controls") {
        // Starting from the tree's root also covers controls outside the scene's own subtree; a
        // scene that is in no tree is searched by itself.
        const Node* root = scene.tree() ? &scene.tree()->root() : &scene;
        return Dict{{"id", id}, {"controls", controls(*root)}};
    }
    if (ask == "state") {
        Dict out = state(scene);
        out.set("id", id);
        return out;
    }
    return Dict{{"id", id}, {"error", "unknown ask"}};
}

// The answer is serialised twice: first to JSON text, then as a string literal holding that text.
// The page therefore receives a string, and must parse it to reach the fields.
void page_probe::process(double dt) {
    (void)dt;
    const std::string name(REQUEST);
    const std::optional<std::string> request = bridge_.read_global(name);
    if (!request) return;
    // Removed before answering, so one request gets one reply and is not answered again on the
    // next frame.
    bridge_.delete_global(name);
    // The reply enters the page only as a JSON string literal.
    bridge_.run_script("window." + std::string(REPLY) + " = " +
                       to_json(Value(to_json(answer(scene_, *request)))) + ";");
}

}  // namespace vortana
