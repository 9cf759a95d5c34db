/*
 * Works out the carriers of a link from the scenario's list and the satellite's system letter,
 * without keeping any state between calls. link_carriers is the centre: it takes the list with its
 * first entry brought up to date, filters it by system for orbit files, and falls back to one
 * planned carrier. The check of track file names, the slot count and the pair names all call it
 * again for each system, so a change to its choice or order reaches them too.
 */
#include "driver/run_carriers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "link/geometry.h"
#include "platform/text_file.h"
#include "scenario/scenario_texts.h"

namespace tavo {

namespace {

constexpr float galileo_e1_hz = 1.57542e9f;
constexpr float beidou_b1i_hz = 1.561098e9f;
// plan_carrier compares this with ==, so Glonass goes to L2 only when the scenario's frequency is
// exactly this float; one a kilohertz away gives L1.
constexpr float gps_l2_hz = 1.2276e9f;

bool listed(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a carrier of the list is one of the system's own.
bool system_carrier(char system, const Carrier& carrier) {
    switch (system) {
    case 'G':
    case 'J': return listed(carrier.name, {"L1", "L2", "L5"}) || !named_band(carrier.name);  // or Other
    case 'E': return listed(carrier.name, {"E1", "E5a", "E5b", "E5", "E6"});
    case 'C': return listed(carrier.name, {"B1I", "B1C", "B2a", "B2b", "B3I", "E2"});
    case 'R': return listed(carrier.name, {"L1", "L2"});
    default: return true;
    }
}

// The one carrier of a system of orbit files in a run of one carrier, or
// when the list names none of its own.
Carrier plan_carrier(char system, const Carrier& first) {
    switch (system) {
    case 'E': return {"E1", galileo_e1_hz, GlonassBand::none};
    case 'C': return {"B1I", beidou_b1i_hz, GlonassBand::none};
    case 'R':
        return first.frequency_hz == gps_l2_hz ? Carrier{"L2", first.frequency_hz, GlonassBand::l2}
                                               : Carrier{"L1", first.frequency_hz, GlonassBand::l1};
    default: return first;
    }
}

// The run's list, or the one carrier of a scenario read without it; the
// first is always the scenario's frequency_hz and glonass_band, which a
// caller may have set after reading it (a campaign's sweep).
std::vector<Carrier> scenario_carriers(const Scenario& s) {
    std::vector<Carrier> carriers = s.carriers;
    // An empty list gets one default entry, so front() is valid here and in the callers.
    if (carriers.empty()) carriers.push_back({});
    carriers.front().frequency_hz = s.frequency_hz;
    carriers.front().glonass_band = s.glonass_band;
    return carriers;
}

}  // namespace

std::vector<Carrier> link_carriers(const Scenario& scenario, char system) {
    std::vector<Carrier> carriers = scenario_carriers(scenario);
    if (scenario.transmitter_kind != TransmitterKind::orbit_files) return carriers;
    std::vector<Carrier> own;
    // A list of one skips the filter, so own stays empty and the plan below decides. With L1 and
    // E5a listed, Galileo keeps E5a while BeiDou matches nothing and falls back to B1I; the result
    // is never empty.
    if (carriers.size() > 1)
        for (const Carrier& carrier : carriers)
            if (system_carrier(system, carrier)) own.push_back(carrier);
    if (own.empty()) return {plan_carrier(system, carriers.front())};
    // The channels give a Glonass satellite its L1 and L2 carriers.
    if (system == 'R')
        for (Carrier& carrier : own)
            carrier.glonass_band = carrier.name == "L1" ? GlonassBand::l1 : GlonassBand::l2;
    return own;
}

void refuse_carriers_of_one_name(const Scenario& scenario, std::string_view systems) {
    if (scenario.transmitter_kind != TransmitterKind::orbit_files) return;
    for (const char system : systems) {
        const std::vector<Carrier> carriers = link_carriers(scenario, system);
        // Each later carrier is compared with those before it, so a single carrier always passes.
        // The cast truncates: 1575.42 and 1575.90 MHz both become 1575 and are refused, while
        // 1575.9 and 1576.1 pass. Glonass carriers have a band set by link_carriers and are
        // exempt.
        for (std::size_t j = 1; j < carriers.size(); ++j)
            for (std::size_t i = 0; i < j; ++i)
                if (carriers[j].glonass_band == GlonassBand::none &&
                    static_cast<int>(carriers[i].frequency_hz / 1e6f) == static_cast<int>(carriers[j].frequency_hz / 1e6f))
                    throw InputError(std::string("#frequency: the satellites of system ") + system + " would take " +
                                     carriers[i].name + " and " + carriers[j].name + " of the same whole MHz, which "
                                     "their track files are named by: give one of them");
    }
}

float link_carrier_hz(const Carrier& carrier, TransmitterKind kind, char system, float glonass_channel) {
    // A Glonass satellite of orbit files comes with the kind orbit_files, so its letter must
    // select the Glonass kind.
    const TransmitterKind carrier_kind = system == 'R' ? TransmitterKind::glonass : kind;
    return carrier_frequency_hz(carrier_kind, carrier.glonass_band, carrier.frequency_hz, glonass_channel);
}

// This counts the scenario's whole list, so one system's links may still have a single carrier
// when it is true.
bool several_carriers(const Scenario& scenario) { return scenario.carriers.size() > 1; }

int carrier_slots(const Scenario& scenario) {
    if (scenario.transmitter_kind != TransmitterKind::orbit_files)
        return static_cast<int>(link_carriers(scenario, 0).size());
    std::size_t slots = 1;
    // 'T' takes the whole list, so the maximum equals the list's length even if the run has no TLE
    // satellite.
    for (const char system : {'G', 'E', 'C', 'R', 'J', 'T'})
        slots = std::max(slots, link_carriers(scenario, system).size());
    return static_cast<int>(slots);
}

std::vector<std::string> carrier_pair_names(const Scenario& scenario) {
    std::vector<std::string> names;
    if (!several_carriers(scenario)) return names;
    const auto add_pairs = [&](const std::vector<Carrier>& carriers) {
        for (std::size_t i = 0; i < carriers.size(); ++i)
            for (std::size_t j = i + 1; j < carriers.size(); ++j) {
                std::string name = carriers[i].name + "_" + carriers[j].name;
                // Systems can share a pair, as GPS and Glonass do L1_L2; the first occurrence
                // fixes its place in the order.
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
            }
    };
    if (scenario.transmitter_kind != TransmitterKind::orbit_files) {
        add_pairs(link_carriers(scenario, 0));
        return names;
    }
    for (const char system : {'G', 'E', 'C', 'R', 'J', 'T'}) add_pairs(link_carriers(scenario, system));
    return names;
}

}  // namespace tavo
