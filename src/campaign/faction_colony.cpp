/*
 * Keeps a rival's eight stocks in plain double fields and reaches them by name through a table of
 * member pointers that runs parallel to KEYS. Named reads and writes go through slot(), while
 * stock(), apply_stock() and clear_stock() walk the whole table. data() and restore() turn the
 * colony into a saved record and back, with defaults for missing keys.
 */
#include "campaign/faction_colony.hpp"

#include <optional>

namespace vortana {
namespace {

using Stock = double faction_colony::*;
// Same order as KEYS: an index found there is used here, so a stock moved in one list must move in
// the other.
constexpr std::array<Stock, 8> STOCKS = {
    &faction_colony::iron,  &faction_colony::uranium, &faction_colony::stone,
    &faction_colony::water, &faction_colony::oxygen,  &faction_colony::food,
    &faction_colony::fuel,  &faction_colony::gold,
};

std::optional<std::size_t> slot(std::string_view name) {
    for (std::size_t i = 0; i < faction_colony::KEYS.size(); ++i) {
        if (faction_colony::KEYS[i] == name) return i;
    }
    return std::nullopt;
}

}  // namespace

faction_colony::faction_colony(const Clock& clock) : model(std::make_shared<colony_model>(clock)) {}

bool faction_colony::can_pay(const Dict& price) const {
    return stock_covers(price);
}

bool faction_colony::pay(const Dict& price) {
    // Written before the check, so a refused price is left in the preview too.
    cost_preview_ = price.duplicate_deep();
    if (!can_pay(price)) return false;
    take_from_stock(price);
    return true;
}

// An unknown name reads as 0 here and is ignored by set_resource().
double faction_colony::resource(std::string_view name) const {
    const auto i = slot(name);
    return i ? this->*STOCKS[*i] : 0.0;
}

void faction_colony::set_resource(std::string_view name, double amount) {
    if (const auto i = slot(name)) this->*STOCKS[*i] = amount;
}

Dict faction_colony::get_surface_ship(std::int64_t id) {
    for (const Value& v : ships) {
        const Dict* s = v.dict_ptr();
        if (s && get_int(*s, "id", -1) == id) return *s;
    }
    return Dict{};
}

Dict faction_colony::stock() const {
    Dict s;
    for (std::size_t i = 0; i < KEYS.size(); ++i)
        s.set(Key(KEYS[i]), this->*STOCKS[i]);
    return s;
}

void faction_colony::apply_stock(const Dict& stock) {
    for (std::size_t i = 0; i < KEYS.size(); ++i)
        this->*STOCKS[i] = get_float(stock, Key(KEYS[i]), 0.0);
}

void faction_colony::clear_stock() {
    for (Stock s : STOCKS)
        this->*s = 0.0;
}

Dict faction_colony::data() const {
    return Dict{{"faction_id", faction_id},
                {"model", model->data()},
                {"stock", stock()},
                {"ships", ships.duplicate_deep()},
                {"ship_jobs", ship_jobs.duplicate_deep()},
                {"engine", engine},
                {"research", research.duplicate_deep()},
                {"decision", decision},
                {"raid_left", raid_left},
                {"defeated", defeated},
                {"center", Array{center.x, center.y}},
                {"next_ship", next_ship}};
}

bool faction_colony::restore(const Value& value) {
    const Dict* d = value.dict_ptr();
    if (!d || !d->get("model").is_dict() || !d->get("stock").is_dict()) return false;
    // The last step that can refuse; stocks and fields are replaced only once the model has
    // loaded.
    if (!model->restore(d->get("model"))) return false;
    apply_stock(d->get("stock").as_dict());
    faction_id = get_int(*d, "faction_id", 1);
    // Deep copies, so later changes to the live ships do not reach the saved value.
    ships = get_array(*d, "ships").duplicate_deep();
    ship_jobs = get_array(*d, "ship_jobs").duplicate_deep();
    engine = get_int(*d, "engine", 1);
    research = get_dict(*d, "research").duplicate_deep();
    decision = get_float(*d, "decision", 0.0);
    raid_left = get_float(*d, "raid_left", 120.0);
    defeated = get_bool(*d, "defeated", false);
    const Array cell = get_array(*d, "center");
    // A saved centre needs two entries; a shorter list gives (50, 40).
    center = cell.size() >= 2 ? Cell{static_cast<int>(cell.at(0).as_int(DEFAULT_CENTER.x)),
                                     static_cast<int>(cell.at(1).as_int(DEFAULT_CENTER.y))}
                              : DEFAULT_CENTER;
    next_ship = get_int(*d, "next_ship", 2);
    // Comes after the model's restore, so villages loaded with it do not stay.
    model->natives.villages.clear();
    model->suppress_replies = true;
    initialized = true;
    return true;
}

}  // namespace vortana
