// Subcommands over the satellite orbits: the positions of a constellation at
// one time of the week.
#include <cstdio>
#include <string>

#include "orbits/almanac_orbit.h"
#include "orbits/satellite_list.h"
#include "platform/text_file.h"
#include "query/query.h"
#include "scenario/almanac.h"

namespace tavo {

namespace {

// The almanac named as in a scenario, or the built-in Galileo constellation.
Constellation constellation_named(std::string_view name, const QueryContext& /*context*/) {
    if (name == "galileo") return build_galileo_constellation();
    Constellation constellation;
    read_almanac(name, constellation);
    return constellation;
}

}  // namespace

// orbit ALMANAC_FILE WEEK_SECONDS -> slot prn x_m y_m z_m latitude longitude altitude_km,
// one line per slot holding a satellite
int query_orbit(const QueryContext& context, std::string_view almanac, std::span<const double> arguments) {
    const Constellation constellation = constellation_named(almanac, context);
    if (constellation.satellite_count == 0) {
        context.errors << "tavo-query: no almanac record in " << almanac << '\n';
        return query_bad_arguments;
    }
    const SlotPositions positions = satellite_positions(static_cast<float>(arguments[0]), constellation);
    // The satellite list of a time step gives the geographic values of a run.
    SatelliteList satellites;
    satellites.update(positions);
    context.output << "# slot prn x_m y_m z_m latitude longitude altitude_km\n";
    for (const TrackedSatellite& satellite : satellites.satellites()) {
        const Vector3& p = positions[satellite.slot].position_m;
        const GeographicPosition& g = satellite.geographic;
        // Nine significant digits give back the 32-bit values exactly.
        char line[256];
        std::snprintf(line, sizeof line, "%d %d %.9g %.9g %.9g %.9g %.9g %.9g\n", satellite.slot + 1, satellite.prn,
                      p[0], p[1], p[2], g.latitude_deg, g.longitude_deg, g.altitude_km);
        context.output << line;
    }
    return query_done;
}

}  // namespace tavo
