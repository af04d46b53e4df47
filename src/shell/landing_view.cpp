/*
 * Builds a detached copy of one world, puts a full-screen map over it and refreshes its moving
 * parts from the real campaign. make_proxy copies the world's record and settles which pad each
 * ship is drawn over; the constructor hands that proxy to the map and fixes the camera on the
 * ship's pad. From then on sync copies one way, from the real campaign into the proxy, matching
 * towers and escorts by id.
 */
#include "shell/landing_view.hpp"

#include <algorithm>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "campaign/landing_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_minimap.hpp"
#include "colony_screen/space_navigation.hpp"
#include "core/translation.hpp"
#include "engine/widgets.hpp"

namespace vortana {
namespace {

bool is_pad(const Dict& b) {
    return get_string_view(b, "kind", "") == "launch_pad";
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first launch pad in building order that passes `take`, or -1.
template <class Take>
std::int64_t first_pad(const colony_model& m, Take take) {
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && is_pad(*b) && take(*b)) return get_int(*b, "id", -1);
    }
    return -1;
}

std::int64_t new_pad(colony_model& m, Cell fallback) {
    // A negative coordinate means that no site was found; the pad is then put on the caller's
    // fallback cell, so a pad is requested in either case.
    Cell site = fleet_ops::find_pad_site(m);
    if (site.x < 0 || site.y < 0) site = fallback;
    return get_int(m.add_building("launch_pad", site, true, 1), "id", -1);
}

// The map of the view is only watched: it neither takes keys nor changes the proxy.
class WatchedMap final : public colony_map {
  public:
    using colony_map::colony_map;

  protected:
    bool gui_input(const InputEvent& event) override {
        (void)event;
        return false;
    }
};

}  // namespace

std::unique_ptr<campaign> landing_view::make_proxy(campaign& c, std::int64_t index,
                                                   std::string_view phase) {
    const WorldRecord& record = c.worlds->ensure_world(c, index);
    auto proxy = std::make_unique<campaign>(campaign::Options{1, false, &record.model->clock()});
    auto model = std::make_shared<colony_model>(record.model->clock());
    // The deep copy cuts the preview loose from the real world: pads added below and values
    // written by sync must not reach the player's colony.
    model->restore(record.model->data().duplicate_deep());
    model->world_index = static_cast<int>(index);
    proxy->colony_model_ptr = model;
    proxy->ship_type = c.ship_type;
    proxy->active_ship_id = c.active_ship_id;
    proxy->mission_active = c.mission_active;
    proxy->in_transit = true;

    // All records are taken over first and the viewed one is then replaced by its copy; in the
    // reverse order this line would overwrite the copy.
    proxy->worlds->records = c.worlds->records;
    WorldRecord copy;
    copy.model = model;
    copy.stock = record.stock.duplicate();
    copy.ships = record.ships.duplicate_deep();
    copy.colonized = record.colonized;
    proxy->worlds->records[index] = std::move(copy);
    proxy->worlds->current = index;
    WorldRecord& view = proxy->worlds->records[index];
    fleet_ops::normalize(view);

    std::vector<std::int64_t> used;
    for (const Value& v : view.ships) {
        if (const Dict* s = v.dict_ptr()) used.push_back(get_int(*s, "pad_id", -1));
    }
    // Over the origin the escorts go back to their own pads, which the ship must not take.
    std::vector<std::int64_t> taken = used;
    if (index == c.flight_origin) {
        for (const Value& v : c.convoy_flights) {
            if (const Dict* e = v.dict_ptr()) taken.push_back(get_int(*e, "pad_id", -1));
        }
    }
    // The ship's pad is sought in four steps: the one landing_ops gives it, the first pad not in
    // taken, while holding the first pad of all even if occupied, and last a new one. With pads 4
    // and 7 and a parked ship on 4, the second step gives 7.
    std::int64_t pad = landing_ops::pad_for(c, *model, c.active_ship_id);
    if (pad < 0)
        pad = first_pad(*model, [&](const Dict& b) { return !contains(taken, get_int(b, "id", -1)); });
    if (pad < 0 && phase == "holding") pad = first_pad(*model, [](const Dict&) { return true; });
    if (pad < 0) pad = new_pad(*model, {SHIP_CELL_X, SHIP_CELL_Y});
    proxy->ship_pad_id = pad;
    // Each pad given out joins used, so the search for a later escort passes over it.
    used.push_back(pad);

    proxy->convoy_flights = c.convoy_flights.duplicate_deep();
    for (const Value& v : proxy->convoy_flights) {
        const Dict* found = v.dict_ptr();
        if (!found) continue;
        // The pad set on this local below has to show up in convoy_flights, so the code relies on
        // a Dict copy sharing its contents with the entry. The list itself was deep-copied above,
        // which keeps the real escorts unchanged.
        Dict escort = *found;
        std::int64_t at = landing_ops::pad_for(c, *model, get_int(escort, "id", -1));
        // Over the origin an escort without an assigned pad keeps the one it left from, without a
        // check against used.
        if (at < 0 && index == c.flight_origin) at = get_int(escort, "pad_id", -1);
        if (at < 0) {
            at = first_pad(*model, [&](const Dict& b) {
                // An escort takes a free pad only when it is finished, at progress 1.0 or more;
                // the ship's own search above has no such condition.
                return get_float(b, "progress", 0.0) >= 1.0 && !contains(used, get_int(b, "id", -1));
            });
        }
        if (at < 0) at = new_pad(*model, {ESCORT_CELL_X, ESCORT_CELL_Y});
        escort.set("pad_id", at);
        used.push_back(at);
    }
    proxy->ship_hull = c.mission_hull;
    proxy->ship_max_hull = c.ship_max_hull;
    return proxy;
}

landing_view::landing_view(campaign& c, std::int64_t index, std::string_view phase, Point screen,
                           std::shared_ptr<const colony_art> art, TextureRegistry* textures)
    : CanvasLayer("LandingLayer", LAYER), world_(index), proxy_(make_proxy(c, index, phase)) {
    auto& map = emplace_child<WatchedMap>(std::move(art));
    map_ = &map;
    map.set_rect({{0.0F, 0.0F}, screen});
    map.set_mouse_filter(MouseFilter::ignore);
    map.home_key_enabled = false;
    map.show_help = false;
    map.campaign = proxy_.get();
    map.takeoff_progress = 1.0;
    if (textures && map.art()) map.build_atlas(*textures);
    if (map.minimap) map.minimap->set_visible(false);
    // The camera is set in steps that build on each other: centre on the pad, shift by half of
    // FLEET_LIFT (180 unscaled pixels) times the map's scale, then hand the result to
    // restore_camera. If the proxy has no building with the pad's id, the colony's home position
    // is the centre.
    const Dict pad = proxy_->colony().get_building(proxy_->ship_pad_id);
    map.center_on(pad.empty() ? proxy_->colony().home_position() : point_of(pad));
    // The fleet is drawn up to FLEET_LIFT px above its pads: the pad sits low enough on the
    // screen for the ship at its full height to stay in view under the caption.
    map.pan.y += static_cast<float>(FLEET_LIFT * 0.5 * map.scale_factor());
    // Keeps that centre through the map's first frame, which would centre on the colony.
    map.restore_camera(map.pan, map.zoom, screen);

    caption_ = &emplace_child<Label>("LandingCaption");
    caption_->set_rect({{(screen.x - CAPTION_WIDTH) * 0.5F, CAPTION_TOP}, {CAPTION_WIDTH, 60.0F}});
    caption_->set_wrap(true);
    caption_->set_align(HAlign::center);
    caption_->set_font_size(24.0F);
    caption_->set_outline({5.0F, Color::black()});
    caption_->set_mouse_filter(MouseFilter::ignore);
    show_percent(0);
}

landing_view::~landing_view() {
    // The map may still be freed after the proxy it points at.
    if (map_) map_->campaign = nullptr;
}

void landing_view::show_percent(std::int64_t percent) {
    // The Turkish text is also the key of the English catalogue, so a change of wording here needs
    // the same change there.
    caption_->set_text(trf("%s • İNİŞ %d%%", space_navigation::name_for(world_), percent));
}

void landing_view::sync(const campaign& c) {
    const WorldRecord* record = c.worlds->find(world_);
    // Without a record or model for the world nothing is copied, not even the hulls, and the view
    // keeps its last state.
    if (!record || !record->model) return;
    const colony_model& actual = *record->model;
    colony_model& preview = proxy_->colony();
    // These lists are replaced whole, so beams and effects that have ended in the real world
    // vanish from the preview too.
    preview.defense.beams = actual.defense.beams.duplicate_deep();
    preview.defense.transports = actual.defense.transports.duplicate_deep();
    preview.air.beams = actual.air.beams.duplicate_deep();
    preview.wrecks.effects = actual.wrecks.effects.duplicate_deep();
    for (const Value& v : actual.buildings) {
        const Dict* tower = v.dict_ptr();
        if (!tower || get_string_view(*tower, "kind", "") != "aa_tower") continue;
        Dict mine = preview.get_building(get_int(*tower, "id", -1));
        // A tower the preview does not hold, such as one added after the copy was made, is
        // skipped.
        if (mine.empty()) continue;
        for (const Key key : {Key("aim_angle"), Key("aim_pitch"), Key("aa_charge"), Key("hp")}) {
            // The real tower's value wins. If it has none, the preview keeps its own, and 0.0 only
            // fills a key missing on both sides.
            if (const Value* value = tower->find(key)) {
                mine.set(key, *value);
            } else if (!mine.has(key)) {
                mine.set(key, 0.0);
            }
        }
    }
    proxy_->ship_hull = c.mission_hull;
    proxy_->ship_max_hull = c.ship_max_hull;
    for (const Value& v : proxy_->convoy_flights) {
        const Dict* found = v.dict_ptr();
        if (!found) continue;
        Dict escort = *found;
        const std::int64_t id = get_int(escort, "id", -1);
        for (const Value& w : c.convoy_flights) {
            const Dict* real = w.dict_ptr();
            // The defaults differ, -1 for the copy and -2 for the real escort, so two entries
            // without an id do not match. An escort gone from the real fleet keeps its last copied
            // hp.
            if (real && get_int(*real, "id", -2) == id) escort.set("hp", get_float(*real, "hp", 0.0));
        }
    }
}

}  // namespace vortana
