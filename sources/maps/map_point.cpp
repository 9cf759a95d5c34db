/*
 * Works out the TEC, the Faraday rotation and, when asked, the scintillation indices of one
 * vertical link. Control enters at compute_map_point, which readies the field, integrates along
 * the link by ray tracing or by quadrature, converts the integrals to map units and may then run
 * the scintillation step. That step reads the path which the tracer left in the shared models, so
 * the tracing must come first. Because a call writes into those models, two threads must not use
 * the same MapPointModels at once.
 */
#include "maps/map_point.h"

#include <algorithm>
#include <cmath>

#include "ionosphere/vertical_tec.h"
#include "link/scintillation_effects.h"
#include "link/screen_seed.h"
#include "platform/process.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

// The field member is not ready after construction: the coefficients are merely loaded here, and
// compute_map_point initialises the field from them for the map's year.
MapPointModels::MapPointModels(const std::string& program_folder, int recent_profiles,
                               const DipLatitudeFiles& dip_latitude_files)
    : ionosphere(program_folder, recent_profiles, dip_latitude_files),
      field_coefficients(IgrfCoefficientFile::read_program_folder(program_folder)) {}

float map_wave_number(float frequency_hz) {
    const float k0 = 2.0f * pi * frequency_hz / speed_of_light;
    // A zero wave number would give the ray a starting wave vector of length zero, hence no
    // direction, so 1 stands in for it.
    return k0 == 0.0f ? 1.0f : k0;
}

VerticalLink vertical_link(float latitude_deg, float longitude_deg) {
    const float colatitude = (90.0f - latitude_deg) * pi / 180.0f;
    // Western longitudes move into 0 to 360 before the conversion: -90 becomes 270 degrees.
    const float longitude = (longitude_deg < 0.0f ? longitude_deg + 360.0f : longitude_deg) * pi / 180.0f;
    const Vector3 up{std::sin(colatitude) * std::cos(longitude), std::sin(colatitude) * std::sin(longitude),
                     std::cos(colatitude)};
    const float ground_radius_m = earth_radius_km * 1000.0f;
    const float end_radius_m = (earth_radius_km + map_end_altitude_km) * 1000.0f;
    VerticalLink link;
    // Both ends are multiples of one unit vector, so the link is vertical for a spherical Earth
    // and its chord points straight up.
    for (std::size_t c = 0; c < 3; ++c) {
        link.ground_m[c] = ground_radius_m * up[c];
        link.end_m[c] = end_radius_m * up[c];
    }
    return link;
}

VerticalRay trace_vertical_ray(float latitude_deg, float longitude_deg, const MapConditions& conditions,
                               ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path) {
    const float k0 = map_wave_number(conditions.frequency_hz);
    const VerticalLink link = vertical_link(latitude_deg, longitude_deg);
    const Vector3 chord = difference(link.end_m, link.ground_m);
    const float chord_length = length(chord);
    // Position first (m), then the wave vector: the chord scaled to length k0, so the ray sets out
    // straight at the end point.
    RayState state{link.ground_m[0],
                   link.ground_m[1],
                   link.ground_m[2],
                   k0 * chord[0] / chord_length,
                   k0 * chord[1] / chord_length,
                   k0 * chord[2] / chord_length};
    // The ray stops silently when its path is full.
    const TracedRay ray = trace_ray(state, link.end_m, {conditions.month, conditions.flux, conditions.ut_hours, k0},
                                    conditions.frequency_hz, static_cast<float>(conditions.year), ionosphere, field,
                                    path, map_end_altitude_km);
    VerticalRay result;
    result.faraday_rad = ray.faraday_rad;
    result.tec_integral = ray.accumulators.tec_integral;
    return result;
}

VerticalRay integrate_vertical_link(float latitude_deg, float longitude_deg, const MapConditions& conditions,
                                    ElectronDensityModel& ionosphere, GeomagneticField& field) {
    // Latitude and longitude do not change along the vertical, so one profile serves every height
    // of the quadrature.
    const PeakedProfile profile(
        ionosphere.point_ionosphere(latitude_deg, longitude_deg, conditions.month, conditions.flux, conditions.ut_hours)
            .profile);
    // The rotation per electron and metre along the upward vertical (rad m^2):
    // faraday_constant / f^2 times the radial field (T), as the ray's chords add it.
    const double f = conditions.frequency_hz;
    const float year = static_cast<float>(conditions.year);
    const auto rotation_weight = [&](double height_km) {
        const SphericalFieldComponents at = field.spherical_field(
            earth_radius_km + static_cast<float>(height_km), latitude_deg, longitude_deg, year);
        // The factor 1e-9 turns nT into T. Since f is a double, f * f is formed in double
        // precision.
        return faraday_constant / (f * f) * at.radial_nt * 1e-9;
    };
    const VerticalIntegrals integrals = integrate_vertical(profile, map_end_altitude_km, rotation_weight);
    VerticalRay result;
    result.tec_integral = static_cast<float>(integrals.electrons_per_m2);
    result.faraday_rad = static_cast<float>(integrals.weighted);
    return result;
}

// Solar flux and local time are left out: two maps that differ just in flux give a grid point the
// same identity.
std::uint32_t map_screen_identity(const MapPointPlace& place, const MapConditions& conditions) {
    ScreenIdentity identity;
    identity.add(place.latitude_deg)
        .add(place.longitude_deg)
        .add(static_cast<std::int32_t>(conditions.year))
        .add(static_cast<std::int32_t>(conditions.month))
        .add(static_cast<std::int32_t>(conditions.day_of_month))
        .add(conditions.ut_hours)
        .add(conditions.frequency_hz);
    return identity.value();
}

MapPointResult compute_map_point(const MapPointPlace& place, const MapConditions& conditions,
                                 MapPointModels& models) {
    models.field.init_geomagnetic_field(models.field_coefficients, static_cast<float>(conditions.year));
    const bool by_quadrature = conditions.integration == MapIntegration::quadrature && !conditions.scintillations;
    const VerticalRay ray =
        by_quadrature ? integrate_vertical_link(place.latitude_deg, place.longitude_deg, conditions, models.ionosphere,
                                                models.field)
                      : trace_vertical_ray(place.latitude_deg, place.longitude_deg, conditions, models.ionosphere,
                                           models.field, models.path);
    MapPointResult result;
    // For example, 2.5e17 electrons/m^2 become 25 TEC units.
    result.tec_units = ray.tec_integral / 1e16f;
    result.faraday_rotation_deg = ray.faraday_rad * 180.0f / pi;
    // The scintillation fields keep their defaults here: no active layer, and zero for both
    // indices and the CPU time.
    if (!conditions.scintillations) return result;

    // The link's scintillation step; a map keeps only S4 and sigma-phi, so
    // the receiver and the link budget are left at their defaults.
    const Receiver receiver;
    ScintillationInputs inputs;
    // The inputs hold pointers to the path, the receiver and the autocorrelation, so these must
    // outlive the call below. The path is the one just traced for this point.
    inputs.path = &models.path;
    inputs.local_time_hours = place.local_time_hours;
    inputs.wave_number_rad_m = map_wave_number(conditions.frequency_hz);
    // The same 20000 km twice, here in metres (2e7) and below as an altitude in km; they agree
    // because the link starts at altitude 0.
    inputs.link_distance_m = map_end_altitude_km * 1000.0f;
    inputs.transmitter_altitude_km = map_end_altitude_km;
    inputs.receiver = &receiver;
    inputs.corrected_geomagnetic = conditions.corrected_geomagnetic;
    inputs.project_folder = conditions.project_folder;
    inputs.field_autocorrelation = &models.field_autocorrelation;
    inputs.screen_identity = map_screen_identity(place, conditions);
    inputs.screen_realisations = conditions.screen_realisations;
    const float started = thread_cpu_seconds();
    const ScintillationEffects effects = scintillation_effects(inputs);
    result.scintillation_cpu_seconds = thread_cpu_seconds() - started;
    result.layer_active = effects.layer_active;
    result.s4 = effects.s4;
    result.sigma_phi_rad = effects.sigma_phi_rad;
    return result;
}

}  // namespace tavo
