// What a colony model's paying operations, the natives and the surface fleet expect of the
// object that owns the stock: the campaign, a bot faction or the online campaign.
#pragma once

#include <string_view>

#include "core/value.hpp"

namespace vortana {

class colony_model;

class ColonyContext {
  public:
    virtual ~ColonyContext() = default;

    virtual colony_model& colony() = 0;

    // The price is a map from resource name to amount. pay takes everything or nothing.
    virtual bool can_pay(const Dict& price) const = 0;
    virtual bool pay(const Dict& price) = 0;

    // One of the eight resources by name; other names read 0 and are not written.
    virtual double resource(std::string_view name) const = 0;
    virtual void set_resource(std::string_view name, double amount) = 0;

    // The price the screens show as the one in question.
    virtual Dict& cost_preview() = 0;

    // Stores the campaign; a context without storage answers true at once.
    virtual bool save_progress() = 0;

    // A ship on the world's surface by id, or an empty map.
    virtual Dict get_surface_ship(std::int64_t id) {
        (void)id;
        return Dict{};
    }

    // Whether the context tracks the active ship's availability (the campaign does).
    virtual bool has_ship_available() const { return false; }
    virtual bool ship_available() const { return false; }
    virtual void set_ship_available(bool) {}

  protected:
    // The rule of every owner of a stock: a price is covered when each of its amounts is
    // there, and taking it lowers each resource by its amount.
    bool stock_covers(const Dict& price) const {
        for (const auto& [key, amount] : price) {
            if (resource(key) < amount.as_float(0.0)) return false;
        }
        return true;
    }
    void take_from_stock(const Dict& price) {
        for (const auto& [key, amount] : price)
            set_resource(key, resource(key) - amount.as_float(0.0));
    }
};

}  // namespace vortana
