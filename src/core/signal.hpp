// Signals with connections that end with their receiver. Emission runs over a snapshot of the
// connections, so a slot may connect, disconnect or destroy receivers while it runs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vortana {

// A receiver holds a Lifetime as a member; every connection made with it ends when it is
// destroyed. Copies and moves make a new lifetime: connections belong to one object only.
class Lifetime {
  public:
    Lifetime() : token_(std::make_shared<char>()) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    ~Lifetime() = default;

    std::weak_ptr<void> watch() const { return token_; }
    // Ends every connection made with this lifetime so far.
    void reset() { token_ = std::make_shared<char>(); }

  private:
    std::shared_ptr<char> token_;
};

namespace detail {
struct SlotState {
    bool connected = true;
    bool tracked = false;
    std::weak_ptr<void> receiver;
    bool alive() const { return connected && (!tracked || !receiver.expired()); }
};
}  // namespace detail

// A handle on one connection; it does not own it (dropping the handle keeps the connection).
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> state) : state_(std::move(state)) {}

    bool connected() const {
        auto s = state_.lock();
        return s && s->alive();
    }
    void disconnect() {
        if (auto s = state_.lock()) s->connected = false;
    }

  private:
    std::weak_ptr<detail::SlotState> state_;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: implicit on purpose
    ScopedConnection(ScopedConnection&& other) noexcept
        : connection_(std::exchange(other.connection_, Connection{})) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            connection_.disconnect();
            connection_ = std::exchange(other.connection_, Connection{});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.disconnect(); }

    bool connected() const { return connection_.connected(); }
    void disconnect() { connection_.disconnect(); }

  private:
    Connection connection_;
};

template <class... Args>
class Signal {
  public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    // A signal belongs to its owner: copying an owner must not duplicate its listeners.
    Signal(const Signal&) {}
    Signal& operator=(const Signal&) { return *this; }
    ~Signal() {
        for (auto& e : entries_)
            e->state->connected = false;
    }

    Connection connect(Slot slot) { return add(std::move(slot), {}, false); }

    // The connection ends when the receiver's lifetime ends.
    Connection connect(const Lifetime& receiver, Slot slot) {
        return add(std::move(slot), receiver.watch(), true);
    }

    // The connection ends when the last shared_ptr to the receiver goes.
    template <class T>
    Connection connect(const std::shared_ptr<T>& receiver, Slot slot) {
        return add(std::move(slot), std::weak_ptr<void>(receiver), true);
    }

    void disconnect_all() {
        for (auto& e : entries_)
            e->state->connected = false;
        entries_.clear();
    }

    // Slots connected during an emission first run at the next one; slots disconnected during
    // it do not run any more.
    void emit(Args... args) {
        prune();
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const auto& e : snapshot) {
            if (!e->state->connected) continue;
            if (e->state->tracked) {
                auto keep = e->state->receiver.lock();  // the receiver stays alive for this call
                if (!keep) continue;
            }
            e->slot(args...);
        }
    }
    void operator()(Args... args) { emit(args...); }

    std::size_t connection_count() {
        prune();
        return entries_.size();
    }

  private:
    struct Entry {
        Slot slot;
        std::shared_ptr<detail::SlotState> state = std::make_shared<detail::SlotState>();
    };

    Connection add(Slot slot, std::weak_ptr<void> receiver, bool tracked) {
        auto e = std::make_shared<Entry>();
        e->slot = std::move(slot);
        e->state->receiver = std::move(receiver);
        e->state->tracked = tracked;
        entries_.push_back(e);
        return Connection(e->state);
    }

    void prune() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->state->alive(); });
    }

    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace vortana
