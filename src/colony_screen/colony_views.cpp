/*
 * Binds three view factories to one shared campaign. Each lambda holds its own copy of the shared
 * pointer, so the campaign lives at least as long as the factories, and it hands that pointer on
 * to the view it makes.
 */
#include "colony_screen/colony_views.hpp"

#include <utility>

#include "colony_screen/planet_planner.hpp"
#include "colony_screen/research_progress.hpp"
#include "colony_screen/training_queue.hpp"

namespace vortana {

colony_ui::Views colony_views(std::shared_ptr<campaign> shown) {
    colony_ui::Views views;
    views.research = [shown](campaign& c, std::int64_t center_id) -> std::unique_ptr<Control> {
        // Compared by address, so another campaign with equal contents is refused too; the screen
        // takes the null as no view.
        if (&c != shown.get()) return nullptr;
        auto view = std::make_unique<research_progress>();
        view->campaign_ref = shown;
        view->center_id = center_id;
        return view;
    };
    views.training = [shown](campaign& c, std::int64_t village_id,
                             std::int64_t center_id) -> std::unique_ptr<Control> {
        if (&c != shown.get()) return nullptr;
        auto view = std::make_unique<training_queue>();
        view->campaign_ref = shown;
        view->village_id = village_id;
        view->center_id = center_id;
        return view;
    };
    views.planner = [shown](campaign& c) -> std::unique_ptr<planet_planner> {
        if (&c != shown.get()) return nullptr;
        auto planner = std::make_unique<planet_planner>();
        planner->initialize(shown);
        // Handed over hidden; showing it is left to the owner.
        planner->set_visible(false);
        return planner;
    };
    return views;
}

}  // namespace vortana
