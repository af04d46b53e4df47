// The overview drawer's texts, read from the campaign as it stands: the score preview, a row per
// building kind, the default training queue's lines, a row per ship of the world in view and the
// active ship's line. The drawer itself (build, refresh, world switch) is colony_ui's, in
// overview_drawer.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/match_ownership.hpp"

namespace vortana {

class campaign;
class colony_model;

// What the ownership ledger sums up for one team; the drawer shows it as a preview.
using ScorePreview = OwnershipSummary;

// A list row and the id it stands for (-1: none).
struct OverviewRow {
    std::string text;
    std::int64_t id = -1;
};

// The preview text; the score rounded to the nearest whole number, halves away from zero.
std::string overview_score_text(const ScorePreview& s);
// One row per kind of colony_model::NAMES, in that order, counting the player's buildings; each
// stores the id of the kind's first building.
std::vector<OverviewRow> overview_building_rows(const colony_model& m);
// The first queued role with its progress, then one line per later role with its count.
std::vector<std::string> overview_queue_lines(const colony_model& m);
// The ships of the world in view's record, in order; each stores its ship id.
std::vector<OverviewRow> overview_fleet_rows(const campaign& c);
// The active ship's kind, passengers and cargo, and the default queue's fill.
std::string overview_ship_info(const campaign& c);

}  // namespace vortana
