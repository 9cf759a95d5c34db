// A navigation satellite as RINEX and SP3 name it: the system's letter and
// its number ("G05", "E11", "C21", "R07").
#pragma once

#include <compare>
#include <cstdio>
#include <string>

namespace tavo {

// G GPS, R Glonass, E Galileo, C BeiDou, J QZSS, S SBAS, I NavIC.
struct SatelliteId {
    char system = 'G';
    int number = 0;

    std::string name() const {
        char text[16];
        std::snprintf(text, sizeof text, "%c%02d", system, number);
        return text;
    }
    friend bool operator==(const SatelliteId&, const SatelliteId&) = default;
    friend auto operator<=>(const SatelliteId&, const SatelliteId&) = default;
};

}  // namespace tavo
