// Care of the wounded, automatic service and the native villages on the developed colony: 4
// nurses and 4 technicians in service, 20 wounded, both villages counting, an envoy on its way
// and an assault under way.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "developed_colony.hpp"
#include "simulation/automatic_care.hpp"
#include "simulation/colony_context.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/person_care.hpp"

namespace vortana {
namespace {

// Measures the care, service and native phases on a colony where the work never runs out.
// CareWorld stages the scene once: carers in service and already at their patients, a village
// under assault and an envoy sent out. Before each step rewound undoes the healing and repairs,
// then the phases run in a fixed order, with BenchContext standing in for the campaign that the
// natives need. The counters at the end tell whether the carers were really at work.
constexpr double DT = 0.05;

// Every payment succeeds, every resource reads 100 and writes are dropped, so a shortage cannot
// stop anything during the run. The colony is borrowed and must outlive the context.
class BenchContext final : public ColonyContext {
  public:
    explicit BenchContext(colony_model& m) : m_(&m) {}
    colony_model& colony() override { return *m_; }
    bool can_pay(const Dict&) const override { return true; }
    bool pay(const Dict&) override { return true; }
    double resource(std::string_view) const override { return 100.0; }
    void set_resource(std::string_view, double) override {}
    Dict& cost_preview() override { return preview_; }
    bool save_progress() override { return true; }

  private:
    colony_model* m_;
    Dict preview_;
};

struct CareWorld {
    std::unique_ptr<colony_model> m = bench::developed();
    // Built from *m, so it has to stay declared after m: members are initialised in order of
    // declaration.
    BenchContext context{*m};
    std::vector<Dict> wounded, damaged;

    CareWorld() {
        std::vector<std::int64_t> nurses, technicians;
        for (int i = 0; i < 4; ++i) {
            nurses.push_back(get_int(m->add_person("nurse", {40.0 + 6 * i, 60.0}), "id", -1));
            technicians.push_back(
                get_int(m->add_person("technician", {40.0 + 6 * i, 64.0}), "id", -1));
        }
        for (int i = 0; i < 20; ++i) {
            // Takes people 0, 5, 10 up to 95, so the colony needs at least 96. The stored Dict
            // refers to the same person as the list does, which is how rewound can reach them
            // later without a search.
            Dict p = m->people.at(static_cast<std::size_t>(i * 5)).as_dict();
            wounded.push_back(p);
        }
        for (const Value& v : m->buildings) {
            const Dict b = v.as_dict();
            if (get_string_view(b, "kind", "") == "house" && damaged.size() < 6) damaged.push_back(b);
        }
        // The harm is done before the carers enter service, so that there are patients and damaged
        // houses when they are enabled.
        rewound();
        automatic_care::enable(*m, nurses, "nurse");
        automatic_care::enable(*m, technicians, "technician");
        // They have walked up to their work: the steps measured are the ones of caring.
        for (const Value& v : m->people) {
            Dict p = v.as_dict();
            const Array path = get_array(p, "path");
            if (!has(p, "auto_service") || path.empty()) continue;
            // Puts the carer at the last point of the path and then clears it, so the walk is not
            // measured.
            const Vec2 end = point_of_pair(path.back());
            p.set("x", end.x);
            p.set("y", end.y);
            p.set("path", Array{});
        }

        for (const Value& v : m->natives.villages) {
            Dict village = v.as_dict();
            village.set("discovered", true);
            village.set("grace", 0.0);
            village.set("raid", 1e9);  // counting, but no raid inside the measured steps
        }
        Dict second = m->natives.get_village(2);
        second.set("assault", true);
        // Enough hit points that the assault does not end by the village falling within the run.
        second.set("hp", 1e9);
        Array troops;
        // Stores the ids of people 0, 4, 8 up to 44. Numbers 0, 20 and 40 are among the wounded as
        // well.
        for (std::size_t i = 0; i < 12; ++i)
            troops.push_back(get_int(m->people.at(i * 4).as_dict(), "id", -1));
        second.set("troops", troops);
        Dict envoy = m->add_person("elite", {30, 30});
        m->natives.send_envoy(context, 1, get_int(envoy, "id", -1));
    }

    // The wounded and the damaged buildings stay so, whatever the carers did.
    void rewound() {
        for (Dict& p : wounded)
            p.set("hp", 50.0);
        for (Dict& b : damaged)
            b.set("hp", 120.0);
    }
};

void BM_CareServiceAndNativesPhases(benchmark::State& state) {
    CareWorld w;
    for (auto _ : state) {
        // Part of the timed step, but needed in it: without the reset the patients would recover
        // and the carers would run out of work, so later steps would cost less.
        w.rewound();
        person_care::tick(*w.m, DT);
        automatic_care::tick(*w.m, DT);
        w.m->natives.tick(DT, w.context);
    }
    int caring = 0;
    // Each comparison adds 1 or 0, so the sum is the number of people whose job is care after the
    // last step.
    for (const Value& v : w.m->people)
        caring += get_string_view(v.as_dict(), "job", "") == "care";
    state.counters["people"] = static_cast<double>(w.m->people.size());
    state.counters["caring"] = caring;
    int repairing = 0, waiting = 0, in_service = 0;
    for (const Value& v : w.m->people) {
        const Dict p = v.as_dict();
        repairing += get_string_view(p, "job", "") == "repair";
        waiting += get_string_view(p, "auto_service_state", "") == "waiting";
        in_service += has(p, "auto_service");
    }
    state.counters["repairing"] = repairing;
    state.counters["waiting"] = waiting;
    state.counters["in_service"] = in_service;
}
BENCHMARK(BM_CareServiceAndNativesPhases)->Unit(benchmark::kMicrosecond);

// The whole colony step (care and service included) with the natives after it.
void BM_ColonyStepWithCareAndNatives(benchmark::State& state) {
    CareWorld w;
    for (auto _ : state) {
        w.rewound();
        w.m->tick(DT);
        // Called separately because the natives take the context, which the colony's own tick is
        // not given.
        w.m->natives.tick(DT, w.context);
    }
}
BENCHMARK(BM_ColonyStepWithCareAndNatives)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortana
