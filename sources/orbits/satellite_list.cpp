/*
 * Rebuilds the list of satellites from the slot positions on each update, in kilometres and with a
 * geographic position added. Which ones were ever visible is kept by slot, apart from the list, so
 * an update does not clear it.
 */
#include "orbits/satellite_list.h"

#include "utilities/ellipsoid.h"

namespace tavo {

GeographicPosition geographic_position(const Vector3& position_km) {
    const GeodeticPosition geodetic = geodetic_position(scaled(position_km, 1000.0f));
    return {geodetic.latitude_deg, geodetic.longitude_deg, geodetic.height_km};
}

void SatelliteList::update(const SlotPositions& positions) {
    satellites_.clear();
    for (int slot = 0; slot < constellation_slots; ++slot) {
        const SatellitePosition& position = positions[slot];
        if (position.prn <= 0) continue;
        TrackedSatellite satellite;
        satellite.slot = slot;
        satellite.prn = position.prn;
        satellite.position_km = scaled(position.position_m, 1.0f / 1000.0f);
        satellite.velocity_m_s = position.velocity_m_s;
        satellite.geographic = geographic_position(satellite.position_km);
        satellites_.push_back(satellite);
    }
}

// Slots without a PRN are left out of the list, so index and slot can differ: with only slot 1
// empty, slot 2 stands at index 1.
void SatelliteList::mark_visible(int index) { ever_visible_.at(satellites_.at(index).slot) = true; }

}  // namespace tavo
