// What the transmitter of a link is, and how its place is given.
#pragma once

namespace tavo {

// The transmitters of a links run; a scenario holds one kind. The satellites
// of orbit files (navigation, SP3, TLE) are one kind, of any systems.
enum class TransmitterKind { none, fixed_point, trajectory, gps, glonass, galileo, orbit_files };
constexpr bool is_constellation(TransmitterKind kind) {
    return kind == TransmitterKind::gps || kind == TransmitterKind::glonass || kind == TransmitterKind::galileo;
}

// The links are satellites (of a constellation or of orbit files), each
// named, with its own track.
constexpr bool has_satellites(TransmitterKind kind) {
    return is_constellation(kind) || kind == TransmitterKind::orbit_files;
}

// How a transmitter's place is given: by position (latitude, longitude,
// altitude) or by direction from the station (azimuth, elevation, altitude).
enum class Placement { position, direction };

// The Glonass band whose carriers follow from the satellites' channels.
enum class GlonassBand { none, l1, l2 };

}  // namespace tavo
