// Satellite positions from broadcast ephemerides: the Keplerian models of
// GPS and QZSS (IS-GPS-200), Galileo (OS SIS ICD) and BeiDou (its ICD, with
// the own rotation of its geostationary satellites), and the integration of
// Glonass state vectors (GLONASS ICD), all in 64 bits, Earth-fixed.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orbits/rinex_navigation.h"

namespace tavo {

// Earth-fixed position (m) and velocity (m/s): WGS 84 for GPS, GTRF for
// Galileo, CGCS2000 for BeiDou, PZ-90 for Glonass (the frames agree to a few
// centimetres).
struct SatelliteState {
    Vector3d position{};
    Vector3d velocity{};
};

// The state one ephemeris gives at a time (no check of its validity).
SatelliteState kepler_state(const KeplerEphemeris& record, const GpsTime& time);
SatelliteState glonass_state(const GlonassEphemeris& record, const GpsTime& time);

// BeiDou's geostationary satellites (C01-C05, C59-C63), whose elements are
// given in a frame inclined by 5 degrees.
bool beidou_geostationary(const SatelliteId& satellite);

// How far from its reference time an ephemeris is taken (s): half its fit
// interval. GPS: the fit interval given in hours, 4 h when 0 (unknown), 6 h
// for the flag 1 of "more than 4 h"; QZSS: 2 h for its flag 0, 4 h for 1;
// Galileo 4 h; BeiDou 2 h (updated every hour); Glonass 15 min either side
// of tb (its half-hourly updates).
double validity_half_width(const KeplerEphemeris& record);
double validity_half_width(const GlonassEphemeris& record);
bool healthy(const KeplerEphemeris& record);
bool healthy(const GlonassEphemeris& record);

// The ephemerides of a navigation file by satellite, and for each satellite
// and time the record valid then: of the records whose validity holds the
// time, the one of the nearest reference time (of two as near, a healthy
// one, then the later in the file). When that record is marked unhealthy,
// the satellite is skipped at that time.
class BroadcastOrbits {
public:
    explicit BroadcastOrbits(const NavigationFile& file);
    // The records of several files together (a day's GPS and Glonass files);
    // errors name them all.
    explicit BroadcastOrbits(std::span<const NavigationFile> files);

    // Every satellite with a record, in the order of their names.
    std::vector<SatelliteId> satellites() const;
    // The satellites with a record marked unhealthy, each named once.
    const std::vector<std::string>& unhealthy() const { return unhealthy_; }
    // The records dropped as off their satellite's orbit, each named once
    // with its time, file and line: a record whose position, halfway to each
    // neighbouring record of the satellite, lies more than
    // `suspect_distance` from that neighbour's (a record at either end: from
    // its one neighbour, which agrees with its own other neighbour). Such a
    // record, though marked healthy, is another satellite's orbit or a
    // corrupted one. Records marked unhealthy are left as they are (their
    // satellite is skipped at their times all the same).
    const std::vector<std::string>& suspect() const { return suspect_; }
    static constexpr double suspect_distance = 1000.0;  // m

    // The state at a time, or nothing when the satellite is marked unhealthy
    // then. A time outside the validity of every record of the satellite
    // raises InputError naming the file, the satellite and the time.
    std::optional<SatelliteState> state(const SatelliteId& satellite, const GpsTime& time) const;

    // The records `state` takes at a time (nothing when none is valid).
    const KeplerEphemeris* kepler_record(const SatelliteId& satellite, const GpsTime& time) const;
    const GlonassEphemeris* glonass_record(const SatelliteId& satellite, const GpsTime& time) const;

private:
    [[noreturn]] void outside(const SatelliteId& satellite, const GpsTime& time) const;

    std::string files_;  // the names, as errors give them
    std::map<SatelliteId, std::vector<KeplerEphemeris>> kepler_;
    std::map<SatelliteId, std::vector<GlonassEphemeris>> glonass_;
    std::vector<std::string> unhealthy_;
    std::vector<std::string> suspect_;
};

}  // namespace tavo
