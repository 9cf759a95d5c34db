// The equivalent thin layer of a propagation path: where the phase screen
// sits and how much phase variance its irregularities impose.
#pragma once

#include <span>

namespace tavo {

// Coordinates stored per path point: the ECEF position (m) and three values
// of the caller's ray state.
inline constexpr int path_record_values = 6;

struct EquivalentLayer {
    float screen_distance;  // straight-line distance from the receiver to the density peak (m)
    float phase_variance;   // phase variance of the layer (rad^2), 0 when no point is active
};

// True at night, when irregularities are active: before 4 h or after 19 h
// local time (hours).
bool irregularities_active(float local_time);

// Relative density fluctuation at a point of the active layer.
//   corrected_latitude: corrected geomagnetic latitude (degrees).
//   height_from_peak: height of the point minus the height of the density peak (m),
//     inside the layer half-thickness.
//   local_time: local time (hours), a night time.
float fluctuation_ratio(float corrected_latitude, float height_from_peak, float local_time);

// Equivalent layer of a path. Every point inside the layer (within its
// half-thickness of the peak's height) adds its fluctuation over the path
// length from the point before it.
//   path: path_record_values doubles per point, point 0 the receiver end.
//   density: electron density per point (electrons per m^3), one per path record.
//   local_time: local time of the link (hours).
//   wave_number: carrier wave number (rad/m).
//   geomagnetic_table: the corrected geomagnetic table handed to CGLAL1.
EquivalentLayer equivalent_layer(std::span<const double> path, std::span<const float> density, float local_time,
                                 float wave_number, const float* geomagnetic_table);

}  // namespace tavo
