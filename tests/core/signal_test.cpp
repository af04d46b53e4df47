/*
 * Exercises delivery order and the ways a connection ends: an explicit disconnect, or the end of
 * its receiver, its scoped handle or the signal. Slots write to logs and counters that are
 * compared after emitting, and some slots change the signal or free a receiver during the
 * emission.
 */
#include "core/signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortana {
namespace {

struct Receiver {
    Lifetime life;
    std::vector<int> got;
};

TEST(Signal, DeliversInConnectionOrderAndDisconnects) {
    Signal<int> s;
    std::vector<std::string> log;
    Connection a = s.connect([&](int v) { log.push_back("a" + std::to_string(v)); });
    // The returned Connection is dropped at once, yet b runs on both emissions: a plain handle
    // does not disconnect when it is destroyed.
    s.connect([&](int v) { log.push_back("b" + std::to_string(v)); });
    s.emit(1);
    a.disconnect();
    EXPECT_FALSE(a.connected());
    s.emit(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(Signal, ConnectionEndsWithItsReceiver) {
    Signal<int> s;
    auto r = std::make_unique<Receiver>();
    Connection c = s.connect(r->life, [raw = r.get()](int v) { raw->got.push_back(v); });
    s.emit(1);
    EXPECT_EQ(r->got, std::vector<int>{1});
    r.reset();  // the slot would now touch freed memory if it still ran
    EXPECT_FALSE(c.connected());
    s.emit(2);
    EXPECT_EQ(s.connection_count(), 0U);

    auto shared = std::make_shared<int>(0);
    // The slot captures a raw pointer on purpose. Holding the shared_ptr would keep the receiver
    // alive, and the connection would not end at the reset below.
    s.connect(shared, [p = shared.get()](int v) { *p += v; });
    s.emit(5);
    EXPECT_EQ(*shared, 5);
    shared.reset();
    s.emit(6);
    EXPECT_EQ(s.connection_count(), 0U);
}

TEST(Signal, CopiedReceiverDoesNotInheritConnections) {
    Signal<> s;
    Receiver a;
    int calls = 0;
    s.connect(a.life, [&] { ++calls; });
    {
        Receiver b = a;
        (void)b;
    }
    s.emit();  // b's end must not cut a's connection
    EXPECT_EQ(calls, 1);
}

TEST(Signal, SlotsMayChangeTheSignalWhileItEmits) {
    Signal<> s;
    std::vector<std::string> log;
    // Declared before the first slot, which captures it by reference, and filled only once the
    // second slot is connected.
    Connection second;
    s.connect([&] {
        log.push_back("first");
        second.disconnect();                        // disconnected during emission: does not run
        s.connect([&] { log.push_back("late"); });  // connected during emission: next time
    });
    second = s.connect([&] { log.push_back("second"); });
    s.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    s.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(Signal, SlotMayDestroyTheReceiverOfALaterSlot) {
    Signal<> s;
    auto victim = std::make_unique<Receiver>();
    s.connect([&] { victim.reset(); });
    s.connect(victim->life, [&] { victim->got.push_back(1); });
    s.emit();  // must skip the destroyed receiver, not touch it
    EXPECT_EQ(victim, nullptr);
}

TEST(Signal, ScopedConnectionAndDestroyedSignal) {
    int calls = 0;
    Connection outlives;
    {
        Signal<> s;
        {
            // Only the first emission is counted: this handle cuts its slot at the closing brace,
            // and the slot connected later is not emitted to, so calls stays 1.
            ScopedConnection sc = s.connect([&] { ++calls; });
            s.emit();
        }
        s.emit();
        outlives = s.connect([&] { ++calls; });
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(outlives.connected());
    outlives.disconnect();  // harmless after the signal is gone
}

}  // namespace
}  // namespace vortana
