// Corrected geomagnetic coordinates: the table read from "cglalo.dat" and the
// interpolation in it. CGLAL1 is compiled into both deliverables.
#pragma once

#include <array>

namespace tavo {

class TextInput;

// Columns at geographic longitudes 0, 10, ..., 350 degrees; rows at geographic
// latitudes 88, 86, ..., -88 degrees.
inline constexpr int cgm_columns = 36;
inline constexpr int cgm_rows = 89;

// Corrected geomagnetic latitude and longitude (degrees) per grid node, the
// component varying fastest, then the longitude column, then the latitude row.
using CorrectedGeomagneticTable = std::array<float, 2 * cgm_columns * cgm_rows>;

struct CorrectedGeomagnetic {
    float latitude_deg;   // corrected geomagnetic latitude (degrees)
    float longitude_deg;  // corrected geomagnetic longitude, 0 to 360 (degrees)
};

// Reads the 6408 values of the table (layout 8F6.1) from the open file.
CorrectedGeomagneticTable RDCGDB(TextInput& file);

// The table (1 - later_weight) earlier + later_weight later, node by node:
// the coordinates of a date between the epochs of the two tables. Longitudes
// move along the shorter arc and stay within 0 .. 360.
CorrectedGeomagneticTable blend_corrected_geomagnetic(const CorrectedGeomagneticTable& earlier,
                                                      const CorrectedGeomagneticTable& later, double later_weight);

// Corrected geomagnetic coordinates of a geographic point (latitude and
// longitude in degrees; any longitude, latitudes between -270 and 270),
// interpolated bilinearly in `table` (laid out as CorrectedGeomagneticTable).
// Beyond 88 degrees the pole's corner is taken from the table itself: the
// mean direction of the corrected positions of the row next to the pole.
CorrectedGeomagnetic CGLAL1(float latitude_deg, float longitude_deg, const float* table);

}  // namespace tavo
