/*
 * Plays a looping demonstration for each tutorial page, on a colony map or, for the route lesson,
 * on a sector chart. Setting up a page replaces the former colony with one built from the fixed
 * seed, adds the people and buildings the lesson needs, and hands the route's ends and the actor
 * back to the tutorial. Each frame step turns the running clock into a phase of the loop and
 * writes positions, health and progress from that phase. Drawing derives the pointer, caption and
 * labels from the same phase, which keeps the overlay in step with the figures.
 */
#include "shell/tutorial_scenes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/sector_chart.hpp"
#include "core/translation.hpp"
#include "engine/scene_tree.hpp"
#include "shell/tutorial.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/person_care.hpp"

namespace vortana {
namespace {

constexpr Color CAPTION_BOX{0.02F, 0.05F, 0.09F, 0.85F};
constexpr Color CYAN{0.35F, 0.9F, 1.0F, 1.0F};
constexpr Color LIGHT_CYAN{0.75F, 0.96F, 1.0F, 1.0F};
constexpr Color GREEN{0.4F, 0.95F, 0.45F, 1.0F};
constexpr Color RED{1.0F, 0.35F, 0.3F, 1.0F};
constexpr Color AMBER{1.0F, 0.78F, 0.3F, 1.0F};
// Added to a person's "walk" value per second: a frame of 0.05 s adds 0.6.
constexpr double WALK_RATE = 12.0;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

Vec2 lerp(Vec2 a, Vec2 b, double t) {
    return a + (b - a) * t;
}

Point lerp(Point a, Point b, float t) {
    return a + (b - a) * t;
}

Array cell_pair(Vec2 v) {
    return Array{v.x, v.y};
}

Vec2 at_of(const Dict& record) {
    return {get_float(record, "x", 0.0), get_float(record, "y", 0.0)};
}

void place(Dict& record, Vec2 at) {
    record.set("x", at.x);
    record.set("y", at.y);
}

// A rounded box's outline: four quarter arcs.
std::vector<Vec2f> rounded(Rect2f r, float radius) {
    std::vector<Vec2f> out;
    const std::array<Vec2f, 4> centers{
        Vec2f{r.left() + radius, r.top() + radius},
        Vec2f{r.left() + r.size.x - radius, r.top() + radius},
        Vec2f{r.left() + r.size.x - radius, r.top() + r.size.y - radius},
        Vec2f{r.left() + radius, r.top() + r.size.y - radius}};
    // Corner c starts at the angle pi * (1 + c / 2) and turns a quarter circle in four steps,
    // which gives 5 points per corner and 20 in all. With y pointing down, corner 0 runs from the
    // left edge to the top edge, so the order is clockwise, and the straight sides arise where one
    // arc's end joins the next arc's start. The outline is left open.
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= 4; ++i) {
            const float a = std::numbers::pi_v<float> *
                            (1.0F + 0.5F * static_cast<float>(c) + 0.125F * static_cast<float>(i));
            out.push_back(centers[static_cast<std::size_t>(c)] +
                          Vec2f{std::cos(a), std::sin(a)} * radius);
        }
    }
    return out;
}

void text(Canvas& canvas, Point at, std::string_view s, float size, Color color) {
    // Without a default font the words are left out and the rest of the scene is still drawn.
    if (const Font* font = Control::default_font()) canvas.draw_string(*font, at, s, size, color);
}

}  // namespace

// Each limit belongs to the later text: 1.99 shows the first, 2.0 the second and 4.0 the third.
// The source text is returned, and draw() translates it.
const char* tutorial_scenes::caption_at(double phase) {
    if (phase < 2.0) return N_("1 · Birimi seç");
    if (phase < 4.0) return N_("2 · Hedefe sağ tıkla / dokun");
    return N_("3 · Sonucu izle");
}

// Leaves a margin of 10 on both sides of a narrow stage: 300 gives 280, while 400 and above give
// 380.
float tutorial_scenes::caption_width(float stage_width) {
    return std::min(380.0F, stage_width - 20.0F);
}

// Marks the two clicks: one on the unit during the first second, and one between 2 and 3, as the
// pointer comes to the target.
bool tutorial_scenes::ring_shown(double phase) {
    return phase < 1.0 || (phase > 2.0 && phase < 3.0);
}

// Expects the owner's map, stage and demo campaign to exist and the map's selections to be cleared
// already. The clock restarts too, so a page opens at phase 0.
void tutorial_scenes::setup(tutorial& owner, int index) {
    host = &owner;
    page = index;
    clock = 0.0;
    // A page fills just the records it uses. A leftover actor would be selected at the end of this
    // method on a page that has none.
    for (Dict* record : {&actor, &patient, &building, &other, &guard, &civilian})
        *record = Dict();
    // The pointer is dropped together with the node, so draw() cannot reach a chart that is on its
    // way out.
    if (route_chart) {
        route_chart->queue_free();
        route_chart = nullptr;
    }
    colony_map& map = *owner.map;
    // Hidden, not removed: on the chart page draw() still projects cells and fetches the ship's
    // picture through the map.
    map.set_visible(page != CHART_PAGE);

    // A new colony from the seed every time, so nothing of an earlier loop carries over.
    campaign& demo = *owner.demo;
    auto model = std::make_shared<colony_model>();
    model->setup(tutorial::DEMO_SEED);
    // Marks the whole grid explored, so the staged scene does not depend on what its few people
    // have discovered.
    std::fill(model->explored.begin(), model->explored.end(), std::uint8_t{1});
    model->people = Array();
    model->attackers = Array();
    demo.colony_model_ptr = model;
    // ensure_home() has to refill the emptied records before the fleet step below looks up the
    // home colony under its key, -1.
    demo.worlds->records.clear();
    demo.worlds->current = -1;
    demo.worlds->ensure_home(demo);
    demo.research_queue = Array();
    fleet_ops::normalize(demo.worlds->records.at(-1));
    colony_model& m = *model;

    start = START;
    goal = GOAL;
    switch (page) {
        case 0:
        case 1:
            actor = m.add_person("worker", start);
            break;
        case 2:
            actor = m.add_person("worker", start);
            building = m.add_building("water_plant", {13, 18}, false);
            building.set("progress", 0.0);
            break;
        case 3: {
            actor = m.add_person("villager", start);
            actor.set("job", "work");
            other = m.add_building("water_plant", {13, 15});
            other.set("green_radius", 8.0);
            other.set("lake_age", 300.0);
            // The lake's position is written when a plan is found, and the lakes are rebuilt after
            // that so the values count. The farm at (13, 18) is 3 cells from the plant, inside the
            // green radius of 8.
            if (const std::optional<Vec2> lake = m.lake_plan({13, 15})) {
                other.set("lake_x", lake->x);
                other.set("lake_y", lake->y);
            }
            m.rebuild_lakes();
            building = m.add_building("farm", {13, 18});
            break;
        }
        case 4: {
            // With a village at (20, 10) the walk runs from (18, 12) to (22, 12). With no village
            // the usual start stays and none is selected.
            if (!m.natives.villages.empty()) {
                Dict village = m.natives.villages[0].as_dict();
                village.set("status", "joined");
                start = at_of(village) + Vec2{-2.0, 2.0};
                map.selected_village = get_int(village, "id", -1);
            }
            goal = start + Vec2{4.0, 0.0};
            actor = m.add_person("native", start);
            break;
        }
        case 5:
        case 6:
        case 8:
            actor = m.add_person("pilot", start);
            goal = LAUNCH_PAD;
            map.selected_ship_id = 1;
            break;
        case 7:
        case 12:
            actor = m.add_person("soldier", start);
            // tick() finds this unit again by its uid, 5001, so the two places must change
            // together. The civilian's different uid keeps it out of the damage.
            guard = Dict{{"uid", 5001},       {"x", 14.0},        {"y", 18.0},
                         {"hp", 100.0},       {"max_hp", 100.0},  {"role", "soldier"},
                         {"weapon", "laser"}, {"civilian", false}};
            civilian =
                Dict{{"uid", 5002},     {"x", 11.0},        {"y", 20.0},        {"hp", 100.0},
                     {"max_hp", 100.0}, {"role", "worker"}, {"weapon", "none"}, {"civilian", true}};
            m.attackers.push_back(guard);
            m.attackers.push_back(civilian);
            break;
        case 9:
            actor = m.add_person("nurse", start);
            patient = m.add_person("soldier", goal);
            // Puts the patient exactly on the goal, since tick() stops the nurse one cell short of
            // that point.
            place(patient, goal);
            patient.set("hp", 25.0);
            patient.set("under_care", true);
            break;
        case 10: {
            // This page has no actor: the centre itself is selected, and both elites get its id as
            // their target.
            building = m.add_building("tech_center", {12, 10}, true, 2);
            map.selected_building = get_int(building, "id", -1);
            start = {10.0, 12.0};
            goal = {14.0, 12.0};
            for (const Vec2 at : {Vec2{11.0, 12.0}, Vec2{13.0, 12.0}}) {
                Dict elite = m.add_person("elite", at);
                place(elite, at);
                elite.set("target", get_int(building, "id", -1));
                elite.set("job", "work");
            }
            demo.research_queue.push_back(
                Dict{{"key", "weapon"}, {"remaining", 120.0}, {"duration", 120.0}, {"planet", -1}});
            break;
        }
        case 11: {
            // Looks for the building with id 1 as one end of the pair; if there is none, the start
            // falls back to (8, 8).
            for (const Value& v : m.buildings) {
                const Dict* b = v.dict_ptr();
                if (b && get_int(*b, "id", -1) == 1) building = *b;
            }
            other = m.add_building("habitat", {17, 13});
            map.selected_building = get_int(other, "id", -1);
            start = building.empty() ? Vec2{8.0, 8.0} : at_of(building);
            goal = at_of(other);
            actor = m.add_person("worker", start + Vec2{0.0, 2.0});
            patient = m.add_person("villager", goal + Vec2{0.0, 2.0});
            // Both begin aboard; tick() releases them at phases 5 and 6, the moments when their
            // bars in draw() become full.
            actor.set("aboard", true);
            patient.set("aboard", true);
            break;
        }
        case CHART_PAGE: {
            auto& chart = owner.stage->emplace_child<sector_chart>();
            chart.setup(owner.demo, nullptr, nullptr);
            chart.set_mouse_filter(MouseFilter::ignore);
            // Above the map, below the overlay.
            owner.stage->move_child(chart, 1);
            chart.set_rect(owner.stage->rect());
            route_chart = &chart;
            break;
        }
        default:
            break;
    }
    if (!actor.empty()) map.selected_people = {get_int(actor, "id", -1)};
    map.campaign = &demo;
    // Copied back before centring, because center_demo() aims at the midpoint of the owner's own
    // start and goal.
    owner.start = start;
    owner.goal = goal;
    owner.actor = actor;
    // Centring reads the stage's size, which the new page's texts may still change, so inside a
    // scene tree it is put off; otherwise it happens at once.
    if (SceneTree* tree = owner.tree()) {
        tree->call_deferred(owner, [&owner] { owner.center_demo(); });
    } else {
        owner.center_demo();
    }
}

// The position follows from the start and the fraction, not from the last position, so no error
// builds up and fraction 0 puts the person back at the start. "walk" keeps growing even for
// someone who stands; "moving" carries the difference.
void tutorial_scenes::walk(Dict& person, Vec2 to, double fraction, bool moving, double dt) const {
    place(person, lerp(start, to, fraction));
    person.set("walk", get_float(person, "walk", 0.0) + WALK_RATE * dt);
    person.set("moving", moving);
}

void tutorial_scenes::tick(double dt) {
    if (!host) return;
    clock += dt;
    const double phase = std::fmod(clock, LOOP);
    colony_model* model = host->demo->colony_model_ptr.get();
    // Emptied on each step, since the combat pages add a fresh line every time and old ones would
    // pile up.
    if (model) model->laser_lines = Array();
    switch (page) {
        case 9: {
            // The nurse waits until 2, is halfway at 3 and arrives at 4. Care then lifts the
            // health from 25 to 100 in three seconds, so phase 5.5 gives 62.5.
            const double f = clamp01((phase - 2.0) / 2.0);
            walk(actor, goal - Vec2{1.0, 0.0}, f, phase >= 2.0 && phase < 4.0, dt);
            actor.set("job", phase >= 4.0 ? "care" : "move");
            person_care::face_target(actor, patient);
            patient.set("hp", 25.0 + 75.0 * clamp01((phase - 4.0) / 3.0));
            patient.set("under_care", true);
            break;
        }
        case 7:
        case 12: {
            const double f = clamp01((phase - 2.0) / 2.0);
            walk(actor, goal - Vec2{2.0, 0.0}, f, phase >= 2.0 && phase < 4.0, dt);
            if (model) {
                for (const Value& v : model->attackers) {
                    const Dict* unit = v.dict_ptr();
                    if (!unit || get_int(*unit, "uid", 0) != 5001) continue;
                    Dict armed = *unit;
                    // From 4 to 7 the health sinks from 100 to 20, with 60 at phase 5.5; it stays
                    // above 0, so the threat is still there at the end of the loop.
                    armed.set("hp", 100.0 - 80.0 * clamp01((phase - 4.0) / 3.0));
                    guard = armed;
                }
                if (phase >= 4.0) {
                    // The shooter's cell, the target's cell and the shooter's id, added once the
                    // soldier has stopped at phase 4.
                    model->laser_lines.push_back(Array{cell_pair(at_of(actor)),
                                                       cell_pair(at_of(guard)),
                                                       get_int(actor, "id", -1)});
                }
            }
            break;
        }
        case 10:
            if (!host->demo->research_queue.empty()) {
                Dict task = host->demo->research_queue[0].as_dict();
                // Counts down with the loop itself: 60 are left halfway through, and a new loop
                // starts again from 120.
                task.set("remaining", 120.0 * (1.0 - phase / LOOP));
            }
            break;
        case 11:
            actor.set("aboard", phase < 5.0);
            patient.set("aboard", phase < 6.0);
            break;
        case CHART_PAGE:
            break;
        default:
            if (!actor.empty()) {
                const bool boarding = page == 5 || page == 6 || page == 8;
                const bool short_stop = boarding || page == 2 || page == 3;
                // These pages end 1.5 cells before the goal, at (11.5, 18) for a goal of (13, 18),
                // where the building or the pad is; the others walk onto the goal itself.
                const Vec2 end = short_stop ? goal - Vec2{1.5, 0.0} : goal;
                walk(actor, end, clamp01((phase - 2.0) / 3.0), phase >= 2.0 && phase < 5.0, dt);
                // Boarding falls on the end of the walk, and the wrap to phase 0 brings the pilot
                // out again.
                if (boarding) actor.set("aboard", phase >= 5.0);
            }
            // No progress until 3, half at 5.5 and complete from 8 on.
            if (page == 2) building.set("progress", clamp01((phase - 3.0) / 5.0));
            break;
    }
    // The map's own processing is off, so it gets its time here. The redraw is asked for last, to
    // pick up all changes of this step.
    host->map->clock = clock;
    host->map->prepare_redraw();
}

// Needs a host; draw() returns early without one.
Point tutorial_scenes::project(Vec2 cell) const {
    return host->map->project(cell);
}

void tutorial_scenes::draw(Canvas& canvas, Point origin) const {
    if (!host || !host->stage) return;
    const Point size = host->stage->size();
    const double phase = std::fmod(clock, LOOP);
    const Point from = project(start) + origin;
    const Point to = project(goal) + origin;
    // Rests on the start until 1, is halfway at 1.6 and reaches the goal at 2.2. Pages 0 and the
    // chart page replace this position below.
    Point pointer = lerp(from, to, static_cast<float>(clamp01((phase - 1.0) / 1.2)));

    const Rect2f caption{origin + Point{10.0F, 8.0F}, {caption_width(size.x), 36.0F}};
    std::vector<Vec2f> box = rounded(caption, 6.0F);
    canvas.draw_colored_polygon(box, CAPTION_BOX);
    // The fill closes itself but the line does not, so the first corner point is repeated after
    // filling.
    box.push_back(box.front());
    canvas.draw_polyline(box, CYAN, 1.0F);
    text(canvas, origin + Point{20.0F, 32.0F}, tr(caption_at(phase)), 16.0F, LIGHT_CYAN);

    switch (page) {
        case 0: {
            const Rect2f selector{origin + Point{30.0F, 52.0F},
                                  {std::min(420.0F, size.x - 45.0F), 48.0F}};
            canvas.draw_rect(selector, CAPTION_BOX);
            canvas.draw_rect(selector, CYAN, false, 1.0F);
            text(canvas, origin + Point{42.0F, 83.0F}, tr("GÖRÜNÜM: Mars  [v]  Aster  [v]  Kora"),
                 18.0F, LIGHT_CYAN);
            pointer = origin + Point{210.0F, 70.0F};
            break;
        }
        case 9: {
            const Point p = project(at_of(patient)) + origin;
            canvas.draw_line(p + Point{25.0F, -40.0F}, p + Point{25.0F, -20.0F}, GREEN, 4.0F);
            canvas.draw_line(p + Point{15.0F, -30.0F}, p + Point{35.0F, -30.0F}, GREEN, 4.0F);
            // The fraction is cut off: a health of 62.5 is shown as 62.
            text(canvas, p + Point{35.0F, -20.0F},
                 trf("Yaşam: %d / 100", static_cast<std::int64_t>(get_float(patient, "hp", 0.0))),
                 16.0F, GREEN);
            break;
        }
        case 7:
        case 12:
            text(canvas, project(at_of(civilian)) + origin + Point{-28.0F, 24.0F},
                 tr("Sivil: korunur"), 15.0F, GREEN);
            text(canvas, project(at_of(guard)) + origin + Point{-30.0F, 24.0F},
                 tr("Silahlı tehdit"), 15.0F, RED);
            break;
        case 11: {
            // The two queues fill at different speeds to show that they are separate: at phase 3
            // the first bar is at 0.6 and the second at 0.5, or 46.8 and 39 of the 78 units of
            // width.
            const std::array<std::pair<Vec2, double>, 2> bars{
                std::pair{start, std::min(1.0, phase / 5.0)},
                std::pair{goal, std::min(1.0, phase / 6.0)}};
            for (const auto& [cell, fill] : bars) {
                const Point p = project(cell) + origin;
                canvas.draw_rect({p + Point{-40.0F, -98.0F}, {80.0F, 8.0F}}, CAPTION_BOX);
                canvas.draw_rect(
                    {p + Point{-39.0F, -97.0F}, {78.0F * static_cast<float>(fill), 6.0F}}, CYAN);
            }
            text(canvas, to + Point{-45.0F, 34.0F}, tr("Kendi üretim kuyruğu"), 15.0F, CYAN);
            break;
        }
        case CHART_PAGE: {
            if (!route_chart) break;
            std::array<Point, 5> points{sector_chart::HOME_POSITION};
            for (std::size_t i = 0; i < 4; ++i)
                points[i + 1] = sector_chart::LOCATIONS[i];
            // Each leg takes two seconds: phase 5 gives leg 2 with the ship halfway. The cap at 3
            // keeps leg + 1 within the five points.
            const auto leg = static_cast<std::size_t>(std::min(3.0, std::floor(phase / 2.0)));
            const auto fraction = static_cast<float>(std::fmod(phase, 2.0) / 2.0);
            // Chart positions are fractions of the stage: (0.5, 0.25) on a stage of 800 by 400
            // lies at (400, 100) from the origin.
            const auto scaled = [&](Point p) { return origin + Point{p.x * size.x, p.y * size.y}; };
            const Point ship = lerp(scaled(points[leg]), scaled(points[leg + 1]), fraction);
            pointer = scaled(points[leg + 1]);
            // Without a valid ship picture a disc marks the spot. The picture is shifted by half
            // its size, 35 and 22, to centre it there.
            if (const colony_art* art = host->map->art(); art && art->ship.valid()) {
                const ArtFrame& frame = art->ship;
                canvas.draw_texture_rect_region(
                    frame.texture, {ship - Point{35.0F, 22.0F}, {70.0F, 44.0F}},
                    {{static_cast<float>(frame.region.x), static_cast<float>(frame.region.y)},
                     {static_cast<float>(frame.region.width),
                      static_cast<float>(frame.region.height)}});
            } else {
                canvas.draw_circle(ship, 8.0F, LIGHT_CYAN);
            }
            text(canvas, origin + Point{18.0F, size.y - 42.0F},
                 tr("Komşu durak: Motor 1 • Reaktör 0 • Yakıt ikmali"), 16.0F, GREEN);
            text(canvas, origin + Point{18.0F, size.y - 18.0F},
                 tr("Uçtan uca doğrudan: Motor 5 • Reaktör 5"), 16.0F, AMBER);
            break;
        }
        default:
            break;
    }

    const std::array<Vec2f, 4> arrow{pointer, pointer + Point{0.0F, 22.0F},
                                     pointer + Point{7.0F, 15.0F}, pointer + Point{17.0F, 15.0F}};
    canvas.draw_colored_polygon(arrow, Color::white());
    std::vector<Vec2f> outline(arrow.begin(), arrow.end());
    outline.push_back(arrow.front());
    canvas.draw_polyline(outline, Color::black(), 1.0F);
    if (ring_shown(phase)) {
        // Every second the ring grows from 12 to 27 while it fades out: half a second in, the
        // radius is 19.5 and the opacity 0.5.
        const double beat = std::fmod(clock, 1.0);
        Color ring = CYAN;
        ring.a = static_cast<float>(1.0 - beat);
        canvas.draw_arc(pointer + Point{6.0F, 6.0F}, static_cast<float>(12.0 + 15.0 * beat), 0.0F,
                        2.0F * std::numbers::pi_v<float>, 24, ring, 3.0F);
    }
}

}  // namespace vortana
