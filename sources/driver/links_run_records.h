// What a links run produces, as values, in the order it produces them, and
// the interface of its outputs (sinks): the fixed-layout files, results.csv,
// the console, the summary, the plots, the history, or a table in memory.
// A sink writes from the records alone (and the scenario it was made for);
// it computes nothing of the run.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "driver/geometry_records.h"
#include "driver/link_results_table.h"
#include "link/link_effects.h"
#include "link/link_result.h"
#include "scenario/almanac.h"
#include "scenario/scenario.h"

namespace tavo {

// The almanac a station's satellites were placed from (a Galileo run has none).
struct AlmanacReading {
    int week = 0;  // the week number of its first record, as written
    // Its reference instant ("D M Y hh:mm:ss GPS time (week W)"), when the
    // scenario has a date to resolve the week with.
    std::optional<std::string> reference;
    // Why the almanac is too far from the run's steps to be trusted, when it is.
    std::optional<std::string> age_warning;
};

// A station's links begin.
struct StationOpened {
    int station = 1;  // 1, 2, ...
    std::string name;
    float latitude_deg = 0;
    float longitude_deg = 0;
    float altitude_km = 0;
    std::optional<AlmanacReading> almanac;
};

// A time step's links begin.
struct StepOpened {
    int step = 1;  // 1, 2, ...
    float frequency_hz = 0;  // the scenario's carrier (a Glonass satellite has its own)
    bool constellation = false;  // the links are satellites of a constellation
};

// A link of the step, planned, and traced when in view.
struct LinkDone {
    int station = 1;
    int step = 1;
    int prn = 0;          // a constellation satellite's; in a run of orbit files, the satellite's place in the
                          // sources' list (from 1); 0 otherwise
    // A satellite of orbit files as RINEX names it ("G05", a TLE's name), and
    // its system as results.csv names it ("gps", "beidou"); empty otherwise.
    std::string satellite;
    std::string_view system;
    int link_number = 0;  // 1, 2, ... in the satellite list or the link lists
    float frequency_hz = 0;
    // The place of the link's carrier in its list (0, 1, ...), and its name
    // in a run of several carriers; the links of one transmitter and step
    // come one after the other, in the order of their carriers.
    int carrier = 0;
    std::string carrier_name;
    // The combinations of every pair of the link's carriers (runs of several
    // carriers), the same on each carrier's link.
    std::vector<CarrierPairResult> carrier_pairs;
    std::string utc_instant;     // ISO 8601 UTC instant of the link
    SatelliteLocation location;  // where and when the transmitter is
    LinkSighting sighting;       // where the station sees it
    bool visible = false;        // above the mask angle
    // The effects of a link in view. A ray that overflowed its path carries
    // nothing else: the run fails once the sinks have had the link.
    std::optional<LinkEffects> effects;
    // The link's scintillation time series, when the scenario asks for one at this step.
    std::shared_ptr<const ScintillationSeries> series;

    bool traced() const { return visible && effects && !effects->ray_overflow; }
};

// A time step's links are all done.
struct StepClosed {
    int step = 1;
    int satellites_in_view = 0;
};

// The run is over (at its end or stopped at a block's end).
struct RunEnded {
    const Constellation* constellation = nullptr;  // of the last station, in a constellation run
    const SatelliteList* satellites = nullptr;     // every satellite listed, and whether it was seen
    // In a run of orbit files: every satellite that had a position, by its
    // place in the sources' list (LinkDone::prn), with its name.
    std::vector<std::pair<int, std::string>> orbit_satellites;
};

// An output of a links run. The run hands every record to every sink in
// order, on the process that writes (the leader of a group); a block's end
// is when a sink makes what it has taken durable (a run stopped later keeps
// it). Every member does nothing unless a sink wants the record.
class LinksRecordSink {
public:
    virtual ~LinksRecordSink() = default;
    virtual void station_opened(const StationOpened&) {}
    virtual void step_opened(const StepOpened&) {}
    virtual void link_done(const LinkDone&) {}
    virtual void step_closed(const StepClosed&) {}
    virtual void block_ended() {}
    virtual void run_ended(const RunEnded&) {}
};

// The kind of transmitter the rows of results.csv name.
inline std::string_view transmitter_kind_name(TransmitterKind kind) {
    switch (kind) {
    case TransmitterKind::gps: return "gps";
    case TransmitterKind::glonass: return "glonass";
    case TransmitterKind::galileo: return "galileo";
    case TransmitterKind::trajectory: return "trajectory";
    case TransmitterKind::orbit_files: return "orbit_files";
    case TransmitterKind::fixed_point:
    case TransmitterKind::none: break;
    }
    return "fixed_point";
}

}  // namespace tavo
