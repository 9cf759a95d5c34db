// RINEX navigation files: the broadcast ephemerides of GPS, Galileo, BeiDou,
// QZSS (Keplerian elements) and Glonass (state vectors), as versions 2.x
// (GPS "N" and Glonass "G" files), 3.0x (one system or mixed) and 4.0x
// (the EPH records of the LNAV, INAV, FNAV, D1, D2 and FDMA messages) write
// them. Records of other systems and messages are skipped and named once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orbits/gnss_satellite.h"
#include "orbits/gnss_time.h"
#include "platform/text_file.h"
#include "utilities/vectors.h"

namespace tavo {

// One Keplerian broadcast ephemeris (GPS, QZSS, Galileo, BeiDou), in the
// units of the file: seconds, metres, radians.
struct KeplerEphemeris {
    SatelliteId satellite;
    int line = 0;          // of the record's first line in its file
    GpsTime clock_time;    // toc
    double clock_bias = 0.0, clock_drift = 0.0, clock_drift_rate = 0.0;
    double issue_of_data = 0.0;  // IODE, IODnav, AODE
    double crs = 0.0, delta_n = 0.0, m0 = 0.0;
    double cuc = 0.0, eccentricity = 0.0, cus = 0.0, sqrt_a = 0.0;
    double toe_seconds = 0.0;  // of the system's own week
    double cic = 0.0, omega0 = 0.0, cis = 0.0;
    double i0 = 0.0, crc = 0.0, omega = 0.0, omega_dot = 0.0;
    double idot = 0.0;
    int week = 0;          // of toe, in the system's own week numbering
    GpsTime toe;           // reference time of the ephemeris
    double health = 0.0;   // 0: healthy
    double fit_interval = 0.0;  // GPS: hours (0 unknown); QZSS: a flag
    double data_sources = 0.0;  // Galileo: the bits of I/NAV and F/NAV
};

// One Glonass broadcast ephemeris: the state vector at tb in PZ-90, metres
// and seconds (the file gives kilometres).
struct GlonassEphemeris {
    SatelliteId satellite;
    int line = 0;
    GpsTime reference_time;  // tb (the file writes it in UTC)
    double clock_bias = 0.0;    // -tau_n
    double frequency_bias = 0.0;  // gamma_n
    double frame_time = 0.0;    // message frame time, seconds of the UTC day or week
    Vector3d position{}, velocity{}, acceleration{};  // m, m/s, m/s^2 (luni-solar)
    double health = 0.0;  // Bn, 0: healthy
    int frequency_channel = 0;
    double age = 0.0;  // days
};

// A time correction of the header (GPUT, GAUT, GPGA, ...): the offset
// a0 + a1 (t - reference) between two time scales, in seconds.
struct TimeCorrection {
    std::string kind;  // "GPUT", "GAUT", "GPGA", "BDUT", "GLUT", ...
    double a0 = 0.0, a1 = 0.0;
    double reference_seconds = 0.0;
    int reference_week = 0;
};

struct NavigationFile {
    std::string name;
    double version = 0.0;
    char system = 'G';  // the header's: 'G', 'R', 'E', 'C', 'J' or 'M' (mixed)
    int leap_seconds = -1;  // GPS - UTC of the header, -1 when not given
    std::vector<TimeCorrection> time_corrections;
    std::vector<KeplerEphemeris> kepler;
    std::vector<GlonassEphemeris> glonass;
    // What was skipped, each kind once with its count ("SBAS records (S): 140").
    std::vector<std::string> skipped;
};

// Reads a navigation file, plain or gzip-compressed. A header or record that
// is truncated or malformed raises InputError naming the file, the line and
// the field.
NavigationFile read_navigation_file(std::string_view path);
NavigationFile read_navigation(TextInput& input);

}  // namespace tavo
