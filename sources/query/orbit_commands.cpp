// Subcommands over the satellite orbits: the positions of a constellation at
// one time of the week, and of any orbit source at an instant of UTC.
#include <cstdio>
#include <string>
#include <vector>

#include "orbits/almanac_orbit.h"
#include "orbits/orbit_source.h"
#include "orbits/satellite_list.h"
#include "platform/text_file.h"
#include "query/query.h"
#include "scenario/almanac.h"
#include "scenario/orbit_file.h"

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

const char* const orbit_help =
    "The first form: every slot of a YUMA almanac (or the built-in Galileo constellation) at seconds of\n"
    "the GPS week, as a run places it: slot prn x_m y_m z_m latitude longitude altitude_km.\n"
    "The second form: every satellite of SOURCE at TIME, an instant of UTC in ISO 8601\n"
    "(2010-07-01T12:00:00Z; seconds and the Z may be left out): satellite x_m y_m z_m vx_m_s vy_m_s\n"
    "vz_m_s latitude longitude altitude_km, Earth-fixed (WGS-84 axes), the velocity seen from the\n"
    "rotating Earth, the position geodetic above the WGS-84 ellipsoid. SOURCE is told by its content:\n"
    "  a YUMA or SEM almanac        the 32-bit almanac orbit (G01..., R01... for a Glonass almanac)\n"
    "  a RINEX navigation file      2.x, 3.0x, 4.0x, gzip or not: per satellite the record valid then\n"
    "                               (nearest reference time within its fit interval), unhealthy ones left out\n"
    "  an SP3-c or -d file          interpolated between its epochs, never beyond them\n"
    "  two-line element sets        SGP4/SDP4, TEME turned to Earth-fixed at the UTC instant; the satellite\n"
    "                               named by its catalogue number\n"
    "  galileo                      the built-in Galileo constellation (E01...)\n"
    "Satellites are named as RINEX names them (G05, E11, C21, R07), in that order. What the source\n"
    "leaves out (unhealthy satellites, records of other systems) is said on standard error. A time\n"
    "outside every record of the file is refused, naming the file and the time (exit status 1).\n";

// orbit SOURCE TIME -> satellite x_m y_m z_m vx_m_s vy_m_s vz_m_s latitude longitude altitude_km,
// one line per satellite the source gives at the time
int query_orbit_at_time(const QueryContext& context, std::string_view source_name, std::string_view time_text) {
    const std::optional<GpsTime> time = gps_time_from_utc_text(time_text);
    if (!time) {
        context.errors << "tavo-query: TIME \"" << time_text
                       << "\" is not an instant of UTC such as 2010-07-01T12:00:00Z (from 1980)\n";
        return query_bad_arguments;
    }
    const std::unique_ptr<OrbitSource> source = orbit_source_named(source_name);
    const std::vector<SatelliteFix> fixes = source->fixes_at(*time);
    for (const std::string& left_out : source->skipped()) context.errors << "tavo-query: left out: " << left_out << '\n';
    context.output << "# satellite x_m y_m z_m vx_m_s vy_m_s vz_m_s latitude longitude altitude_km\n";
    for (const SatelliteFix& fix : fixes) {
        const Vector3d& p = fix.position_m;
        const Vector3d& v = fix.velocity_m_s;
        const GeographicPosition g = geographic_position(
            {static_cast<float>(p[0] / 1000.0), static_cast<float>(p[1] / 1000.0), static_cast<float>(p[2] / 1000.0)});
        char name[16];
        if (fix.satellite.system == 'T') {
            std::snprintf(name, sizeof name, "%05d", fix.satellite.number);
        } else {
            std::snprintf(name, sizeof name, "%s", fix.satellite.name().c_str());
        }
        // Millimetres and micrometres per second: the 64-bit orbits' own precision and more.
        char line[320];
        std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f %.6f %.6f %.6f %.9g %.9g %.9g\n", name, p[0], p[1], p[2],
                      v[0], v[1], v[2], g.latitude_deg, g.longitude_deg, g.altitude_km);
        context.output << line;
    }
    return query_done;
}

}  // namespace tavo
