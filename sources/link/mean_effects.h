// Mean effects of the ionosphere along one link: the ray traced from the
// station to the plane through the transmitter, TEC, range delay, phase,
// Faraday rotation, angular deviation, pseudo range; Doppler shift and link
// budget.
#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "link/geometry.h"
#include "link/link_result.h"
#include "link/propag.h"
#include "ionosphere/ray.h"

namespace tavo {

class GeomagneticField;
struct SphericalFieldComponents;

// Propagation time of one ray step (s): the ray advances about 15 km.
inline constexpr float ray_step_s = 5e-5f;

// CODATA 2018 values (SI) of the constants in the refractive index of the
// magnetised plasma; 64-bit, as the constants derived from them.
namespace codata {
inline constexpr double charge_c = 1.602176634e-19;
inline constexpr double electron_mass_kg = 9.1093837015e-31;
inline constexpr double permittivity_f_m = 8.8541878128e-12;
inline constexpr double light_speed_m_s = 299792458.0;
inline constexpr double pi = 3.14159265358979323846;
}  // namespace codata

// The ionospheric group delay (m) of a path is group_delay_constant / f^2
// times its TEC (electrons/m^2, f in Hz): e^2 / (8 pi^2 eps0 m_e), about
// 40.308 m^3 s^-2.
inline constexpr double group_delay_constant =
    codata::charge_c * codata::charge_c /
    (8.0 * codata::pi * codata::pi * codata::permittivity_f_m * codata::electron_mass_kg);
// The carrier phase advance (rad) is 2 pi f / c times the group delay at
// first order: phase_advance_constant / f times the TEC, about 8.448e-7 in SI.
inline constexpr double phase_advance_constant = 2.0 * codata::pi * group_delay_constant / codata::light_speed_m_s;
// The Faraday rotation (rad) of a path is faraday_constant / f^2 times the
// integral of N B.ds (N in electrons/m^3, B in tesla, ds in metres, f in Hz):
// e^3 / (8 pi^2 eps0 m_e^2 c), about 2.365e4 in SI units.
inline constexpr double faraday_constant =
    codata::charge_c * codata::charge_c * codata::charge_c /
    (8.0 * codata::pi * codata::pi * codata::permittivity_f_m * codata::electron_mass_kg * codata::electron_mass_kg *
     codata::light_speed_m_s);

// The refractive index of the magnetised plasma expanded to 1/f^4 has
// X = plasma_term_constant N / f^2 and Y = gyro_term_constant B / f (N in
// electrons/m^3, B in tesla): e^2 / (4 pi^2 eps0 m_e), about 80.62 m^3 s^-2,
// twice the group delay constant; and e / (2 pi m_e), about 2.799e10 Hz/T.
inline constexpr double plasma_term_constant = 2.0 * group_delay_constant;
inline constexpr double gyro_term_constant = codata::charge_c / (2.0 * codata::pi * codata::electron_mass_kg);

// The traced ray: npray columns of the 6 values of the ray state (64-bit)
// and the electron density at each point (electrons/m^3; 0 at the station).
// Allocated once and reused for every link.
struct RayPath {
    std::vector<double> columns = std::vector<double>(6 * npray, 0.0);
    std::vector<float> density = std::vector<float>(npray, 0.0f);
    int point_count = 0;

    const double* column(int point) const { return &columns[6 * static_cast<std::size_t>(point)]; }
};

// Raised when a ray uses all npray points without reaching its end.
class RayPathOverflow : public std::runtime_error {
public:
    RayPathOverflow() : std::runtime_error("dimension of npray in propag.inc too small") {}
};

// What the ray loop accumulates, and where it ends.
struct RayAccumulators {
    double path_length_m = 0;
    float tec_integral = 0;           // electrons/m^2
    bool done = false;
    double angular_deviation_rad = 0;
    float pseudo_range_m = 0;         // station to the ray end (m)
};

// The end test of one step from point i - 1 to the new point i (0-based
// columns of `path`): the plane through the transmitter perpendicular to the
// initial wave vector ends the ray. Accumulates the path length and the TEC
// and stores the density of the new point; at the end, the new position is
// brought back onto the plane.
void ray_end_test(int i, float step_s, RayAccumulators& accumulators, RayState& state,
                  const Vector3& transmitter_position_m, float density, RayPath& path);

// Faraday rotation added by the chord from point i - 1 to point i of the
// path (rad): faraday_constant / f^2 * N(i) * B(i).chord, with `field_at_point`
// the geomagnetic field at point i in its geocentric spherical frame (nT) and
// the chord in metres, oriented as the ray is traced (from the station
// towards the transmitter). Positive where the field points along the ray,
// away from the station.
float faraday_increment(const SphericalFieldComponents& field_at_point, int i, float frequency_hz,
                        const RayPath& path);

// A ray traced from its first column of `path` until it reaches the plane
// through `end_m` (or, for a map point, the altitude `stop_altitude_km`), or
// until the path is full.
struct TracedRay {
    RayAccumulators accumulators;  // done is false when the path filled up first
    float faraday_rad = 0;         // Faraday rotation along the whole ray
    // Sums over the chords for the higher-order terms, in double: of
    // N B.chord (electrons/m^3 T m, the chord oriented from the station towards
    // the transmitter), and of N B^2 (1 + cos^2 theta) |chord| (electrons/m^3 T^2 m).
    double field_along_ray = 0;
    double field_squared_along_ray = 0;
};
TracedRay trace_ray(const RayState& start, const Vector3& end_m, const RayConditions& conditions, float frequency_hz,
                    float field_time_years, ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path,
                    std::optional<float> stop_altitude_km = std::nullopt);

// What stays fixed for the ray of one link.
struct LinkConditions {
    RayConditions ray;         // month, flux, universal time, wave number
    float frequency_hz = 0;    // carrier (Hz)
    float field_time_years = 0; // the scenario year, for the geomagnetic field
};

// Traces the ray of a visible link from the station state of `geometry` and
// fills TEC, range delay, phase, Faraday rotation, angular deviation and
// pseudo range, and when `higher_order` is given the terms beyond the first
// order and the bending. Raises RayPathOverflow when the path is too short.
MeanEffects trace_mean_effects(const LinkGeometry& geometry, const LinkConditions& conditions,
                               ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path,
                               HigherOrderEffects* higher_order = nullptr);

// The group delay terms beyond the first order of the traced `ray` (its
// points in `path`) at `frequency_hz`, and its bending: the excess length
// over the straight line from the station along the chord to the ray's end,
// and the first-order delay along the ray minus along that line (the model's
// density on the line queried from `ionosphere`).
HigherOrderEffects higher_order_effects(const TracedRay& ray, const RayPath& path, double frequency_hz,
                                        const RayConditions& conditions, ElectronDensitySource& ionosphere);

// Doppler shift (Hz) of a transmitter moving with `velocity_m_s` (m/s) along
// the unit line of sight, for the wave number `wave_number_rad_m` (rad/m).
float doppler_shift(const Vector3& line_of_sight, const Vector3& velocity_m_s, float wave_number_rad_m);

// Transmit antenna gain (dB) at `angle_deg` off boresight, by linear
// interpolation in the table of the constellation; 0 outside the table.
float transmit_antenna_gain(float angle_deg, bool galileo);

struct LinkBudget {
    float transmitted_power_db = 0;
    float atmospheric_losses_db = 0;
    bool transmitter_gain_pattern = true;
    bool galileo = false;  // chooses the antenna gain table
};

// Received power (dB) over the distance of the link, with the transmit
// antenna gain at the off-boresight angle seen from the transmitter. The
// station's antenna has the standard isotropic pattern: 0 dBi in every
// direction.
float received_power(const LinkGeometry& geometry, float frequency_hz, const LinkBudget& budget);

}  // namespace tavo
