// A ColonyContext over a plain stock, counting saves: the fixture of every paying rule.
#pragma once

#include <string>

#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana::test {

class FakeContext : public ColonyContext {
  public:
    // The model is held by pointer and must outlive the context. The stock starts with the same
    // amount of each resource.
    explicit FakeContext(colony_model& model, double each = 100.0)
        : stock(make_stock(each)), model_(&model) {}

    colony_model& colony() override { return *model_; }

    bool can_pay(const Dict& price) const override {
        for (const auto& [name, amount] : price) {
            if (resource(name) < amount.as_float(0.0)) return false;
        }
        return true;
    }
    bool pay(const Dict& price) override {
        // The whole price is checked before anything is taken, so a refused payment leaves the
        // stock as it was. A name missing from the stock reads as 0 and fails for a positive
        // amount.
        if (!can_pay(price)) return false;
        for (const auto& [name, amount] : price) {
            set_resource(name, resource(name) - amount.as_float(0.0));
        }
        return true;
    }
    double resource(std::string_view name) const override {
        return get_float(stock, Key::runtime(name), 0.0);
    }
    void set_resource(std::string_view name, double amount) override {
        // Names that are no resource are dropped silently, so they cannot enter the stock this
        // way.
        if (is_resource(name)) stock.set(Key::runtime(name), amount);
    }
    Dict& cost_preview() override { return preview; }
    bool save_progress() override {
        ++saves;
        return true;
    }

    Dict stock;
    Dict preview;
    int saves = 0;

  private:
    colony_model* model_;
};

}  // namespace vortana::test
