// The per-colony shares of a world's one stock: colony identities, the home colony of every
// record, and the reconciliation that keeps the accounts adding up to the stock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "simulation/geometry.hpp"
#include "simulation/row_marks.hpp"

namespace vortana {

class colony_model;

// The inputs of the last reconciliation that found the accounts already in line with the
// stock: while none of them moves, reconciling again would change nothing.
struct ReconciledState {
    bool valid = false;
    Dict accounts, stock;
    std::uint64_t accounts_revision = 0, stock_revision = 0;
    // Every account in the accounts' order, with its revision.
    std::vector<std::pair<Dict, std::uint64_t>> rows;
    std::vector<std::string> keys;
    std::string focus;
};

// What the accounts' passes last found of a model's rows: buildings whose standing as an own
// centre is known (with the identity of those that are, by list position), buildings and
// people whose home needs no stamp while the world's having a centre stays as it was, people
// the move of natives has nothing to do for.
struct AccountMarks {
    RowMarks not_centers, settled_buildings, settled_people, natives_done;
    std::vector<std::optional<std::string>> center_ids;
    bool had_center = false;
    ReconciledState reconciled;
};

class colony_accounts {
  public:
    // The identity of the one account of a world without an own colony centre, and the home
    // of anything not yet placed.
    static constexpr char OUTPOST[] = "outpost";
    // Below this a loss counts as fully charged.
    static constexpr double LOSS_EPSILON = 0.000001;

    // A habitat without "net_key" whose owner is the player (absent owner included).
    static bool is_own_center(const Dict& building);

    // All eight resources at 0.0.
    static Dict empty_stock();

    // "faction:seed:id", made on first need and kept in the centre's "colony_id" for good.
    static std::string identity(colony_model& m, Dict centre);
    // The same identity for reading: the centre is left as it is.
    static std::string identity_of(const colony_model& m, const Dict& center);

    // The own centre nearest to point (the first in list order on a tie), or "outpost".
    static std::string nearest(colony_model& m, Vec2 point);

    // The village's home colony, settled and stored in its "home_colony".
    static std::string village_home(colony_model& m, Dict village);

    // The identities of all own centres in list order (["outpost"] without one); stamps the
    // homes of buildings, people and allied or conquered villages on the way.
    static std::vector<std::string> affiliations(colony_model& m);

    // Brings the accounts back into line with stock: gains go to the focus account, losses
    // come from the focus account first.
    static void ensure(colony_model& m, const Dict& stock);
    // The same with the identities affiliations() has just given, for a step that changed
    // the stock but no building, person or village since.
    static void ensure(colony_model& m, const Dict& stock, const std::vector<std::string>& keys);

    // Per resource, the sum over all accounts.
    static Dict totals(const colony_model& m);

    // Makes the colony of a building, person or village record the focus; nothing when empty.
    static void focus(colony_model& m, const Dict& item);
};

}  // namespace vortana
