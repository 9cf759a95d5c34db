// The satellites a run follows from one time step to the next, and where
// each stands on the WGS-84 ellipsoid.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "orbits/almanac_orbit.h"
#include "utilities/vectors.h"

namespace tavo {

// Geodetic latitude, longitude and altitude of an Earth-fixed position.
struct GeographicPosition {
    float latitude_deg = 0;   // geodetic, degrees north
    float longitude_deg = 0;  // degrees east, 0 to 360
    float altitude_km = 0;    // above the WGS-84 ellipsoid (km)
};
GeographicPosition geographic_position(const Vector3& position_km);

// One satellite of the list that the satellite loop of a time step visits.
struct TrackedSatellite {
    int slot = 0;                  // constellation slot (0-based)
    int prn = 0;
    Vector3 position_km{};         // Earth-centred Earth-fixed (km)
    Vector3 velocity_m_s{};        // Earth-fixed velocity at the step's instant (m/s)
    GeographicPosition geographic;
};

// The satellites of the constellation with a positive PRN, in slot order, as
// they stand at the current time step, and what the run remembers of them
// between steps (which satellites were ever visible).
class SatelliteList {
public:
    // Takes the positions and velocities of the current time step.
    void update(const SlotPositions& positions);

    // The satellites of the current step; the satellite loop runs over them.
    std::span<const TrackedSatellite> satellites() const { return satellites_; }
    int count() const { return static_cast<int>(satellites_.size()); }

    // Marks a satellite of the current list (index into satellites()) as
    // visible at least once.
    void mark_visible(int index);
    // Whether the satellite of constellation slot `slot` was ever visible.
    bool ever_visible(int slot) const { return ever_visible_.at(slot); }

private:
    std::vector<TrackedSatellite> satellites_;
    std::array<bool, constellation_slots> ever_visible_{};
};

}  // namespace tavo
