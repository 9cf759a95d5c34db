// One face over every kind of orbit a run or a query takes: an almanac
// constellation, RINEX navigation files, SP3 precise orbits and two-line
// element sets, and several of them together.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orbits/constellation.h"
#include "orbits/gnss_satellite.h"
#include "orbits/gnss_time.h"
#include "utilities/vectors.h"

namespace tavo {

// Where a satellite stands at an instant, Earth-fixed (WGS-84 / ITRF axes;
// PZ-90 taken as equal).
struct SatelliteFix {
    // "G05", "E11", "C21", "R07"; a TLE satellite has system 'T' and its
    // catalogue number as `number`.
    SatelliteId satellite;
    // What results and plots name it: satellite.name(), or a TLE's name (its
    // catalogue number when the set has no name line).
    std::string label;
    Vector3d position_m{};    // (m)
    Vector3d velocity_m_s{};  // (m/s), seen from the rotating Earth
    int glonass_channel = 0;  // frequency channel of a Glonass satellite (0 otherwise)
};

class OrbitSource {
public:
    virtual ~OrbitSource() = default;

    // Every satellite the source gives at `time` (GPS time), in a fixed order
    // (system, then number), unhealthy ones and those outside every record's
    // validity left out. A time at which no satellite of the source has a
    // valid record (before or after the file's span) raises InputError naming
    // the source and the time: nothing is extrapolated.
    virtual std::vector<SatelliteFix> fixes_at(const GpsTime& time) const = 0;

    // One satellite at `time`: nothing when it is marked unhealthy then; a
    // satellite the source does not hold, or a time outside every record's
    // validity, raises InputError naming the source, the satellite and the
    // time.
    virtual std::optional<SatelliteFix> fix(const SatelliteId& satellite, const GpsTime& time) const = 0;

    // The satellites of the source (after the selection), in the order of
    // fixes_at.
    virtual std::vector<SatelliteId> satellites() const = 0;

    // For messages: the file and what it holds.
    virtual std::string description() const = 0;

    // What the source leaves out, each named once (unhealthy satellites,
    // records of other systems); the caller chooses whether and where to say it.
    virtual std::vector<std::string> skipped() const = 0;
};

// The sources the scenario's files name. `selection` is empty (all), system
// letters ("G", "E", "C", "R", "J") or satellites ("G05", "E11"; for TLE:
// catalogue numbers or names), mixed as the user writes them. A selection
// item that names nothing in the file raises InputError naming the file and
// the item; a malformed file raises the reader's InputError (file, line and
// field).
std::unique_ptr<OrbitSource> navigation_orbits(std::string_view path, std::span<const std::string> selection);
// Several navigation files together (a day's GPS and Glonass files): for each
// satellite the record valid at the time among all their records.
std::unique_ptr<OrbitSource> navigation_orbits(std::span<const std::string> paths,
                                               std::span<const std::string> selection);
std::unique_ptr<OrbitSource> precise_orbits(std::string_view path, std::span<const std::string> selection);
std::unique_ptr<OrbitSource> two_line_element_orbits(std::string_view path, std::span<const std::string> selection);

// An almanac constellation (read from a YUMA or SEM file by the scenario's
// readers, or the built-in Galileo one) as an orbit source, its satellites
// named with `system` ('G' for a GPS almanac, 'E' for the built-in Galileo
// constellation) and their PRN. Positions are those of the 32-bit almanac
// orbit (satellite_positions), at the week and seconds of week of the time.
std::unique_ptr<OrbitSource> almanac_orbits(const Constellation& constellation, char system);

// Several sources as one: their satellites in the order of fixes_at, a
// satellite that two sources hold taken from the first of them. A time
// outside the span of any one of them raises its InputError.
std::unique_ptr<OrbitSource> combined_orbits(std::vector<std::unique_ptr<OrbitSource>> sources);

}  // namespace tavo
