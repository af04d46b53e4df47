// The answer of a player command: whether it was carried out, the colony's note after it (the
// text the colony screen shows as its outcome) and the last unit reply it gave. `CommandRecord`
// collects them around one command of the world in view.
#pragma once

#include <string>

#include "core/signal.hpp"

namespace vortana {

class campaign;
class colony_model;

// A unit's spoken answer to an order: the role that spoke and "accept", "reject" …; both
// empty when no unit answered.
struct UnitReply {
    std::string role;
    std::string event;
    bool operator==(const UnitReply&) const = default;
};

struct CommandResult {
    bool ok = false;
    std::string note;
    UnitReply reply;
    bool operator==(const CommandResult&) const = default;
};

// Listens to the colony's unit replies from its making to `done`. Replies that the colony
// silences (`suppress_replies`) are not heard, as the room does not hear them either.
class CommandRecord {
  public:
    explicit CommandRecord(campaign& c);
    CommandRecord(const CommandRecord&) = delete;
    CommandRecord& operator=(const CommandRecord&) = delete;

    CommandResult done(bool ok) const;

  private:
    campaign* campaign_;
    UnitReply reply_;
    ScopedConnection listening_;
};

}  // namespace vortana
