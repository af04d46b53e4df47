/*
 * Splits one stock into an account per colony and keeps the accounts adding up to it.
 * affiliations() gives each own centre its identity, stamps homes on the other records and returns
 * the identities. ensure() takes that list, which must not be empty, reconciles the accounts with
 * the stock, and then updates the homes of natives and training orders. Copies of a Dict here
 * refer to the same map, so setting a value through a copy changes the model's record. The marks
 * held on the model, built on row revisions, let repeated passes skip rows that have not changed.
 */
#include "simulation/colony_accounts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

bool allied(const Dict& village) {
    const std::string_view status = get_string_view(village, "status", "");
    return status == "joined" || status == "conquered";
}

// A home is a text; anything else counts as none.
std::optional<std::string> home_of(const Dict& record) {
    const Value* v = record.find("home_colony");
    if (!v || !v->is_string()) return std::nullopt;
    return v->as_string("");
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<std::string> center_identities(colony_model& m) {
    std::vector<std::string> ids;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (b && colony_accounts::is_own_center(*b))
            ids.push_back(colony_accounts::identity(m, *b));
    }
    return ids;
}

// Keeps the village's home while it is in valid. Otherwise the home comes from its own natives,
// and failing that from the nearest centre. With an empty valid list each stored home is refused,
// and nearest() then gives "outpost".
std::string settle_village(colony_model& m, Dict& village, const std::vector<std::string>& valid) {
    std::optional<std::string> home = home_of(village);
    if (!home || !contains(valid, *home)) {
        home.reset();
        const std::int64_t village_id = get_int(village, "id", -1);
        std::int64_t best_id = std::numeric_limits<std::int64_t>::max();
        for (const Value& v : m.people) {
            const Dict* p = v.dict_ptr();
            if (!p || get_string_view(*p, "role", "") != "native") continue;
            if (get_int(*p, "origin_village", -1) != village_id) continue;
            std::optional<std::string> own = home_of(*p);
            if (!own || !contains(valid, *own)) continue;
            const std::int64_t id = get_int(*p, "id", std::numeric_limits<std::int64_t>::max());
            // The lowest id decides, not the list order: if natives 7 and 3 have homes A and B,
            // the village takes B. Testing !home first lets in a native without an id, whose id
            // reads as the maximum and so could never be less than best_id.
            if (!home || id < best_id) {
                best_id = id;
                home = std::move(own);
            }
        }
        if (!home) home = colony_accounts::nearest(m, point_of(village));
    }
    village.set("home_colony", *home);
    return *home;
}

// An account as a map that is really stored in the accounts; a damaged entry becomes empty.
// Read in place first, so that reading leaves the accounts' revision as it was.
Dict account_at(Dict& accounts, const std::string& key) {
    const Key k = Key::runtime(key);
    if (const Value* v = std::as_const(accounts).find(k); v && v->is_dict()) return v->as_dict();
    Value& v = accounts[k];
    if (!v.is_dict()) v = colony_accounts::empty_stock();
    return v.as_dict();
}

// Made on first use, so a model without marks simply has every row checked once.
AccountMarks& marks_of(colony_model& m) {
    if (!m.account_marks) m.account_marks = std::make_shared<AccountMarks>();
    return *m.account_marks;
}

double amount(const Dict& account, Key resource) {
    return get_float(account, resource, 0.0);
}

// Expands to one Key per entry of RESOURCES, in the same order.
template <std::size_t... I>
constexpr std::array<Key, sizeof...(I)> keys_of(std::index_sequence<I...>) {
    return {Key(RESOURCES[I])...};
}
// The resources' keys, hashed once.
constexpr std::array<Key, RESOURCES.size()> RESOURCE_KEYS =
    keys_of(std::make_index_sequence<RESOURCES.size()>{});

}  // namespace

bool colony_accounts::is_own_center(const Dict& building) {
    return is_center(building) && !has(building, "net_key") && owned_by_player(building);
}

Dict colony_accounts::empty_stock() {
    return make_stock(0.0);
}

// A stored identity wins over the computed one, so it outlasts a later change of faction or seed.
// Without one, faction 2, seed 77 and id 5 give "2:77:5".
std::string colony_accounts::identity_of(const colony_model& m, const Dict& center) {
    const std::string_view stored = get_string_view(center, "colony_id", "");
    if (!stored.empty()) return std::string(stored);
    return std::to_string(m.faction_id) + ":" + std::to_string(m.world_seed) + ":" +
           std::to_string(get_int(center, "id", -1));
}

// Writes only when nothing is stored yet, so asking again leaves the centre unmodified.
std::string colony_accounts::identity(colony_model& m, Dict centre) {
    std::string id = identity_of(m, centre);
    if (get_string_view(centre, "colony_id", "").empty()) centre.set("colony_id", id);
    return id;
}

// Squared distances are enough for comparing, and the strict < keeps the earlier centre on a tie.
// Only the winner goes through identity(), so the other centres are not written to.
std::string colony_accounts::nearest(colony_model& m, Vec2 point) {
    const Dict* best = nullptr;
    double best_d2 = 0.0;
    for (const Value& v : m.buildings) {
        const Dict* b = v.dict_ptr();
        if (!b || !is_own_center(*b)) continue;
        const double d2 = distance_squared(point_of(*b), point);
        if (!best || d2 < best_d2) {
            best = b;
            best_d2 = d2;
        }
    }
    return best ? identity(m, *best) : std::string(OUTPOST);
}

// Gathers the centres afresh on each call and does not look at the village's status; a caller that
// cares about it tests allied() first.
std::string colony_accounts::village_home(colony_model& m, Dict village) {
    return settle_village(m, village, center_identities(m));
}

std::vector<std::string> colony_accounts::affiliations(colony_model& m) {
    AccountMarks& marks = marks_of(m);
    std::vector<std::string> keys;
    // Runs parallel to m.buildings: entry i belongs to building i.
    marks.center_ids.resize(m.buildings.size());
    for (std::size_t i = 0; i < m.buildings.size(); ++i) {
        Dict* b = m.buildings[i].dict_ptr();
        if (!b) continue;
        std::optional<std::string>& known = marks.center_ids[i];
        // The mark covers both outcomes, centre or not; whether an identity is known for this
        // position tells them apart.
        if (marks.not_centers.passed(i, *b)) {
            if (known) keys.push_back(*known);
            continue;
        }
        if (!is_own_center(*b)) {
            // A building that has stopped being a centre must lose its identity here, or the
            // shortcut above would go on listing it.
            known.reset();
            marks.not_centers.mark(i, *b, true);
            continue;
        }
        std::string id = identity(m, *b);
        b->set("home_colony", id);
        // Marked as it stands now: unchanged, it gives the same identity and needs no stamp.
        marks.not_centers.mark(i, *b, true);
        known = id;
        keys.push_back(std::move(id));
    }
    marks.not_centers.keep(m.buildings.size());
    const bool has_center = !keys.empty();

    // A row's need of a home depends on the row and on whether the world has a centre.
    if (has_center != marks.had_center) {
        // Without a centre, a home of "outpost" counts as settled. Once the first centre appears
        // those rows need a real home, and their old marks would hide them.
        marks.settled_buildings.clear();
        marks.settled_people.clear();
        marks.had_center = has_center;
    }
    // Gives a row the nearest centre when its home is missing, is not a text, or is "outpost"
    // although a centre exists. Rows with "net_key" are left untouched. Any other text stays, even
    // if no current centre carries it.
    const auto stamp = [&](Array& rows, RowMarks& settled) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Dict* r = rows[i].dict_ptr();
            if (!r || settled.passed(i, *r)) continue;
            if (has(*r, "net_key")) {
                settled.mark(i, *r, true);
                continue;
            }
            // Read in place: this runs over every row at every economy step.
            const Value* home = std::as_const(*r).find("home_colony");
            if (!home || !home->is_string() ||
                (has_center && home->as_string_view("") == OUTPOST)) {
                r->set("home_colony", nearest(m, point_of(*r)));
                // Checked again next time, as it stands then.
                settled.mark(i, *r, false);
            } else {
                settled.mark(i, *r, true);
            }
        }
        settled.keep(rows.size());
    };
    stamp(m.buildings, marks.settled_buildings);
    stamp(m.people, marks.settled_people);

    // The villages settle among the centres alone.
    for (Value& v : m.natives.villages) {
        Dict* village = v.dict_ptr();
        if (village && allied(*village)) settle_village(m, *village, keys);
    }
    // Added only after the villages have settled, so "outpost" is never a valid choice for them.
    // It also guarantees a non-empty result, on which the use of keys.front() in reconcile()
    // depends.
    if (!has_center) keys.emplace_back(OUTPOST);
    return keys;
}

void colony_accounts::ensure(colony_model& m, const Dict& stock) {
    ensure(m, stock, affiliations(m));
}

namespace {

// Whether the accounts, every account in them, the stock, the identities and the focus are
// those a reconciliation last found already in line.
bool still_reconciled(const ReconciledState& r, const colony_model& m, const Dict& stock,
                      const std::vector<std::string>& keys) {
    const Dict& accounts = m.colony_accounts;
    // A revision means something only for the map it was read from, so each one is compared
    // together with same(). The size test keeps the index into r.rows below within range.
    if (!r.valid || !accounts.same(r.accounts) || accounts.revision() != r.accounts_revision ||
        !stock.same(r.stock) || stock.revision() != r.stock_revision ||
        m.account_focus != r.focus || keys != r.keys || accounts.size() != r.rows.size()) {
        return false;
    }
    std::size_t i = 0;
    for (const auto& entry : accounts) {
        const Dict* a = entry.value().dict_ptr();
        const auto& [row, revision] = r.rows[i++];
        if (!a || !a->same(row) || a->revision() != revision) return false;
    }
    return true;
}

// Brings the accounts in line with the stock (the first half of ensure).
void reconcile(colony_model& m, const Dict& stock, const std::vector<std::string>& keys) {
    // Works in order: create or complete the accounts, fold in the outpost, repair damaged
    // entries, then spread the difference to the stock resource by resource.
    Dict& accounts = m.colony_accounts;
    ReconciledState& reconciled = marks_of(m).reconciled;
    if (still_reconciled(reconciled, m, stock, keys)) return;
    // Cleared before any change, so that the early returns below leave no outdated snapshot in
    // force.
    reconciled.valid = false;
    const std::uint64_t accounts_revision = accounts.revision();

    if (accounts.empty()) {
        // Two centres carrying one identity share one account, which gets one share.
        std::vector<std::string> distinct;
        for (const std::string& k : keys) {
            if (!contains(distinct, k)) distinct.push_back(k);
        }
        // With keys A, A, B and 90 food in stock, distinct holds two identities and each account
        // gets 45.
        const double n = static_cast<double>(distinct.size());
        for (const std::string& k : distinct) {
            Dict share;
            for (const Key& r : RESOURCE_KEYS)
                share.set(r, amount(stock, r) / n);
            accounts.set(Key::runtime(k), share);
        }
    } else {
        // New colonies start at zero. Accounts whose identity is no longer in keys are kept and
        // still count towards the sum.
        for (const std::string& k : keys) {
            if (!accounts.has(Key::runtime(k)))
                accounts.set(Key::runtime(k), colony_accounts::empty_stock());
        }
        // When the first centre exists, what the outpost held passes to the first colony in the
        // list, and the outpost account goes.
        if (keys.front() != colony_accounts::OUTPOST && accounts.has(colony_accounts::OUTPOST)) {
            const Dict outpost = account_at(accounts, colony_accounts::OUTPOST);
            Dict first = account_at(accounts, keys.front());
            for (const Key& r : RESOURCE_KEYS)
                first.set(r, amount(first, r) + amount(outpost, r));
            accounts.erase(colony_accounts::OUTPOST);
        }
    }

    // A damaged entry becomes an empty account.
    for (const auto& entry : std::as_const(accounts)) {
        if (entry.value().is_dict()) continue;
        // Repairs all entries in one go and then leaves the outer loop, because the repair writes
        // to the map being walked.
        for (const std::string& k : accounts.keys())
            account_at(accounts, k);
        break;
    }

    // Chosen after the outpost merge, so a focus on an erased outpost falls back to the first
    // identity. m.account_focus itself is not changed.
    const std::string& focus_key =
        !m.account_focus.empty() && accounts.has(Key::runtime(m.account_focus)) ? m.account_focus
                                                                                : keys.front();
    // Every account holds all eight amounts, whatever an older save left out.
    std::vector<Dict> rows;
    rows.reserve(accounts.size());
    std::vector<std::uint64_t> row_revisions;
    row_revisions.reserve(accounts.size());
    std::size_t focus_index = 0;
    for (const auto& entry : std::as_const(accounts)) {
        Dict a = entry.value().as_dict();
        // Read before missing amounts are filled in, so that filling them counts as a change at
        // the end.
        row_revisions.push_back(a.revision());
        for (const Key& r : RESOURCE_KEYS) {
            if (!a.has(r)) a.set(r, 0.0);
        }
        if (entry.key() == focus_key) focus_index = rows.size();
        rows.push_back(a);
    }

    for (const Key& r : RESOURCE_KEYS) {
        const Key key = r;
        double sum = 0.0;
        for (const Dict& a : rows)
            sum += amount(a, r);
        const double difference = amount(stock, r) - sum;
        if (difference >= 0.0) {
            rows[focus_index].set(key, amount(rows[focus_index], r) + difference);
            continue;
        }
        // Example: stock 7, focus account 2, others 5 and 6. The sum is 13 and the loss 6; the
        // focus gives 2, the next account gives 4 and keeps 1, and the last keeps 6, which adds up
        // to 7 again.
        double loss = -difference;
        const auto take = [&](Dict& a) {
            // An account gives at most what it holds; the rest of the loss passes to the next.
            const double given = std::min(loss, amount(a, r));
            a.set(key, amount(a, r) - given);
            loss -= given;
        };
        take(rows[focus_index]);
        // The threshold keeps a tiny rounding remainder from being charged to further accounts.
        for (std::size_t i = 0; i < rows.size() && loss > colony_accounts::LOSS_EPSILON; ++i) {
            if (i != focus_index) take(rows[i]);
        }
    }

    // A pass that changed nothing would change nothing again on the same inputs.
    if (accounts.revision() != accounts_revision) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].revision() != row_revisions[i]) return;
    }
    reconciled.rows.clear();
    for (const Dict& a : rows)
        reconciled.rows.emplace_back(a, a.revision());
    reconciled.accounts = accounts;
    reconciled.accounts_revision = accounts.revision();
    reconciled.stock = stock;
    reconciled.stock_revision = stock.revision();
    reconciled.keys = keys;
    reconciled.focus = m.account_focus;
    reconciled.valid = true;
}

}  // namespace

void colony_accounts::ensure(colony_model& m, const Dict& stock,
                             const std::vector<std::string>& keys) {
    Dict& accounts = m.colony_accounts;
    reconcile(m, stock, keys);

    // Natives move to their village's colony once, and only while their home has run dry.
    RowMarks& natives_done = marks_of(m).natives_done;
    for (std::size_t i = 0; i < m.people.size(); ++i) {
        Dict* p = m.people[i].dict_ptr();
        if (!p || natives_done.passed(i, *p)) continue;
        // Natives already handled and people of other roles are marked as done, and are skipped
        // until their row changes.
        if (get_string_view(*p, "role", "") != "native" ||
            get_int(*p, "native_home_revision", 0) >= 1) {
            natives_done.mark(i, *p, true);
            continue;
        }
        // Stays open while the village is missing or not allied, so the native is looked at again
        // on the next call.
        natives_done.mark(i, *p, false);
        Dict village = m.natives.get_village(get_int(*p, "origin_village", -1));
        if (village.empty() || !allied(village)) continue;
        const std::string home = village_home(m, village);
        const std::string current = get_string(*p, "home_colony", "");
        const Value* account = accounts.find(Key::runtime(current));
        const Dict* held = account ? account->dict_ptr() : nullptr;
        // A missing account counts as dry. Otherwise food, water and oxygen must all be used up:
        // with 0, 0 and 2 the native stays.
        const bool dry = !held || (amount(*held, "food") <= 0.0 && amount(*held, "water") <= 0.0 &&
                                   amount(*held, "oxygen") <= 0.0);
        const bool aboard = get_bool(*p, "aboard", false);
        const std::string_view job = get_string_view(*p, "job", "");
        if (home != current && !aboard && (job == "idle" || job == "move") && dry) {
            p->set("home_colony", home);
        }
        // Set whether or not the native moved, so this decision is made once, on the first call
        // that finds the village allied.
        p->set("native_home_revision", 1);
    }
    natives_done.keep(m.people.size());

    for (auto& [queue_key, queue] : m.native_training) {
        Array* orders = queue.array_ptr();
        if (!orders) continue;
        std::int64_t queue_village = -1;
        // The queue's key is read as a village id: "12" gives 12, while text that is no number
        // leaves -1. It serves only orders without a "village" of their own.
        std::from_chars(queue_key.data(), queue_key.data() + queue_key.size(), queue_village);
        for (Value& o : *orders) {
            Dict* order = o.dict_ptr();
            if (!order) continue;
            Dict village = m.natives.get_village(get_int(*order, "village", queue_village));
            if (!village.empty()) order->set("home_colony", village_home(m, village));
        }
    }
}

// Starts from all resources at zero, so the result is complete even without accounts; damaged
// entries add nothing.
Dict colony_accounts::totals(const colony_model& m) {
    Dict sum = empty_stock();
    for (const auto& [key, account] : m.colony_accounts) {
        const Dict* a = account.dict_ptr();
        if (!a) continue;
        for (const Key& r : RESOURCE_KEYS)
            sum.set(r, amount(sum, r) + amount(*a, r));
    }
    return sum;
}

void colony_accounts::focus(colony_model& m, const Dict& item) {
    if (item.empty()) return;
    // Run first so that a record of the model has its home stamped before it is read. The new
    // focus takes effect at the next reconciliation, as the changed value makes the stored
    // snapshot fail its test.
    affiliations(m);
    m.account_focus = home_of(item).value_or(OUTPOST);
}

}  // namespace vortana
