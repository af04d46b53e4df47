// The state stream of one connection: team views turned into "state" packets (a keyframe, then
// differences by paths of text keys against the last state sent, at most four unacknowledged)
// and those packets turned back into views. One object is either a room's encoder or a client's
// decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/value.hpp"

namespace vortana {

// Why the last decode gave nothing.
enum class DeltaRefusal {
    none,
    wrong_base,  // a delta of another state than the one held: the chain is broken
    malformed,   // neither a keyframe nor a delta of the right shape
    too_large,   // more entries or deeper paths than any view produces
};

class online_delta {
  public:
    static constexpr std::size_t MAX_IN_FLIGHT = 4;
    // The entity lists of the view's model that travel as tables keyed by identity.
    static constexpr const char* ENTITY_LISTS[] = {"people", "buildings", "attackers",
                                                   "air_transports"};
    // Bounds on what a decoder takes from one delta. A view is a few tables deep; the walk sends
    // a table whole at MAX_PATH so the encoder never makes a path the decoder refuses.
    static constexpr std::size_t MAX_PATH = 32;
    static constexpr std::size_t MAX_ENTRIES = 200'000;

    // Encoder (room side).
    std::int64_t sequence = 0;
    std::vector<std::int64_t> in_flight;
    Dict sent_baseline;
    // Equals sent_baseline while anything is in flight, else empty; the room's watchdog reads
    // only whether it is empty.
    Dict pending;

    // Decoder (client side).
    Dict baseline;

    // Encoder: the highest sequence acknowledged; decoder: the sequence of the last packet
    // decoded.
    std::int64_t acknowledged = 0;

    bool can_encode() const { return in_flight.size() < MAX_IN_FLIGHT; }
    // A keyframe for the first packet, else a delta against the last state sent; an empty map
    // (and no sequence used) while MAX_IN_FLIGHT packets are unacknowledged. The packet is for
    // writing: a delta's arrays may share storage with the encoder's state and with earlier
    // packets (a path sent again), and the encoder never changes an array in place.
    Dict encode(const Value& view);
    // The peer's cumulative "ack": true when it released at least packet `id`.
    bool acknowledge(std::int64_t id);

    // The view in plain form, or an empty map when the packet is refused (then nothing changed
    // and refusal() says why). The result is the caller's to change.
    Dict decode(const Value& packet);
    DeltaRefusal refusal() const { return refusal_; }
    // After a delta of another base, every later delta of the stream is refused too: the client
    // asks for a new stream (a "view" of the same planet) instead of waiting out the watchdog.
    // A keyframe clears it.
    bool needs_keyframe() const { return needs_keyframe_; }

    // The view as JSON values (NaN and infinities become null, as JSON text would make them)
    // with the model's entity lists as tables keyed by "id", else "uid", else the running row
    // count.
    static Dict wire(const Value& view);
    // The inverse: each entity table back into an array in key order; a deep copy.
    static Dict unwire(const Dict& wire_form);
    // Appends to `changes` the pairs [path, value] and to `removed` the paths of the differences
    // from `before` to `after`, two tables at `path`: removals in `before` order, then sets in
    // `after` order; tables recurse, anything else is compared and sent whole.
    static void difference(const Dict& before, const Dict& after, const Array& path, Array& changes,
                           Array& removed);

    // What the encoder's state was last made equal to, part by part: the view's containers and
    // their revisions then. A part of the next view that is the same container, unchanged since,
    // is not walked again (online_delta.cpp).
    struct Seen;

  private:
    std::shared_ptr<Seen> seen_;
    // The sets of the delta being made, kept from one packet to the next for its room.
    std::vector<Value> gathered_;
    DeltaRefusal refusal_ = DeltaRefusal::none;
    bool needs_keyframe_ = false;
};

}  // namespace vortana
