/*
 * Remembers the last unit reply heard since construction; done() pairs it with the note of the
 * colony in view at that moment.
 */
#include "campaign/command_result.hpp"

#include "campaign/campaign.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

CommandRecord::CommandRecord(campaign& c)
    : campaign_(&c),
      listening_(c.colony().unit_reply.connect([this](std::string role, std::string event) {
          reply_ = {std::move(role), std::move(event)};
      })) {}

CommandResult CommandRecord::done(bool ok) const {
    return {ok, campaign_->colony().note, reply_};
}

}  // namespace vortana
