// SP3-c and SP3-d precise orbits: Earth-fixed positions (km) and clocks (us)
// of satellites at tabulated epochs, and their interpolation between the
// epochs (Lagrange polynomials over the epochs around the time).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbits/gnss_satellite.h"
#include "orbits/gnss_time.h"
#include "platform/text_file.h"
#include "utilities/vectors.h"

namespace tavo {

struct Sp3Sample {
    // Nothing where the file marks the value missing: a position of
    // 0.000000 km, a clock of 999999.999999 us.
    std::optional<Vector3d> position;  // m
    std::optional<double> clock;       // s
};

struct Sp3Orbits {
    std::string name;
    char version = 'c';
    std::string time_system;  // as the file names it ("GPS", "UTC", ...)
    double interval = 0.0;    // s between epochs
    std::vector<GpsTime> epochs;
    std::vector<SatelliteId> satellites;  // of the header, in its order
    std::map<SatelliteId, std::vector<Sp3Sample>> samples;  // one per epoch
};

// Reads an SP3-c or -d file, plain or gzip-compressed; a header or record
// that is malformed, or a file shorter than its header's count of epochs,
// raises InputError naming the file, the line and what was expected.
Sp3Orbits read_sp3_file(std::string_view path);
Sp3Orbits read_sp3(TextInput& input);

struct Sp3State {
    Vector3d position{};  // m, Earth-fixed
    Vector3d velocity{};  // m/s, the derivative of the interpolating polynomial
    std::optional<double> clock;  // s, linear between the epochs around the time
};

// The state at a time from a polynomial through `points` tabulated positions
// around it (10 by default: degree 9), skipping the missing ones. A time
// before the first or after the last position of the satellite, or inside a
// gap of more than one missing epoch, raises InputError naming the file, the
// satellite and the time: nothing is extrapolated.
Sp3State sp3_state(const Sp3Orbits& orbits, const SatelliteId& satellite, const GpsTime& time, int points = 10);

}  // namespace tavo
