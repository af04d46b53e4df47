/*
 * Builds a base campaign with storage off, then installs the online world records and clears the
 * save path.
 */
#include "online/online_campaign.hpp"

#include <memory>

#include "online/online_worlds.hpp"

namespace vortana {
namespace {

campaign::Options options_for(const Clock& clock) {
    campaign::Options options;
    options.storage = false;
    options.clock = &clock;
    return options;
}

}  // namespace

online_campaign::online_campaign(const Clock& clock) : campaign(options_for(clock)) {
    worlds = std::make_unique<online_worlds>();
    bots.initialized = true;
    save_path.clear();
}

bool online_campaign::save_progress() {
    worlds->commit(*this);
    return true;
}

online_worlds& online_campaign::online() const {
    // The cast is unchecked and holds because the constructor put an `online_worlds` into
    // `worlds`.
    return static_cast<online_worlds&>(*worlds);
}

}  // namespace vortana
