// One point of a world map: the vertical link from the ground point to
// 20000 km above it, traced through the ionosphere, with its TEC, Faraday
// rotation and, on request, its scintillation indices.
#pragma once

#include <cstdint>
#include <string>

#include "link/field_statistics.h"
#include "link/mean_effects.h"
#include "phase/engine_constants.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "map_values/map_grid.h"

namespace tavo {

// Altitude of the end of every map link (km).
inline constexpr float map_end_altitude_km = 20000.0f;

// What is fixed for every point of a map.
struct MapConditions {
    int year = 0;
    int month = 1;                 // 1 = January
    float flux = 0;                // solar flux F10.7
    float ut_hours = 0;            // universal time of the map (hours)
    float frequency_hz = 0;        // carrier (Hz)
    bool scintillations = false;   // compute S4 and sigma-phi at every point
    const CorrectedGeomagneticTable* corrected_geomagnetic = nullptr;
    std::string project_folder;    // handed to the phase screen, blank padded to 256 characters
    int screen_realisations = 1;   // realisations of each point's phase screen averaged
    int day_of_month = 0;          // of the map's date, for the points' screens
    // Of the TEC and Faraday rotation; a point with scintillations traces
    // its ray whatever this says, since the scintillation step needs it.
    MapIntegration integration = MapIntegration::ray;
};

// Where a point is.
struct MapPointPlace {
    float latitude_deg = 0;        // degrees north
    float longitude_deg = 0;       // degrees east
    float local_time_hours = 0;    // at the ground point (hours, 0 to 24)
};

// What a point gives.
struct MapPointResult {
    float tec_units = 0;              // 1 unit = 1e16 electrons/m^2
    float faraday_rotation_deg = 0;   // signed (degrees)
    bool layer_active = false;        // the link crosses scintillating plasma
    float s4 = 0;                     // 0 without scintillations or outside the layer
    float sigma_phi_rad = 0;          // (rad), likewise
    float scintillation_cpu_seconds = 0;  // spent by the thread in the scintillation step, for the run log
};

// The models and the ray path that the points of a map share. The density
// model's caches give the same values whatever the order of the queries, and
// the field is initialised again at every point, so a point's result does not
// depend on the points computed before it with the same models.
struct MapPointModels {
    ElectronDensityModel ionosphere;
    IgrfCoefficientFile field_coefficients;
    GeomagneticField field;
    RayPath path;
    FieldAutocorrelation field_autocorrelation{screen_points};

    // Reads the coefficient file and prepares the density model of the
    // program folder (ending with a folder separator) with the dip-latitude
    // grids of those names in "geophysical data/", which keeps the profiles of
    // `recent_profiles` positions.
    explicit MapPointModels(const std::string& program_folder, int recent_profiles = default_recent_profiles,
                            const DipLatitudeFiles& dip_latitude_files = {});
};

// Free-space wave number of a map carrier (rad/m); 1 when the carrier is 0 Hz.
float map_wave_number(float frequency_hz);

// Earth-centred positions (m) of the ground point and of the link's end.
struct VerticalLink {
    Vector3 ground_m{};
    Vector3 end_m{};
};
VerticalLink vertical_link(float latitude_deg, float longitude_deg);

// What the ray of a map link accumulates.
struct VerticalRay {
    float tec_integral = 0;   // electrons/m^2
    float faraday_rad = 0;    // rotation (rad)
};

// Traces the ray of the vertical link over (latitude_deg, longitude_deg)
// through `ionosphere` into `path`, until it reaches the plane through the
// end point, rises above 20000 km or fills the path (silently). The Faraday
// rotation is summed along the whole ray, with `field` initialised for the
// map.
VerticalRay trace_vertical_ray(float latitude_deg, float longitude_deg, const MapConditions& conditions,
                               ElectronDensitySource& ionosphere, GeomagneticField& field, RayPath& path);

// The same integrals along the straight vertical from the ground to
// map_end_altitude_km by the adaptive quadrature of integrate_vertical (the
// point's profile of `ionosphere`, the field's radial component at the
// quadrature's heights, the constant and sign of the ray's rotation); `path`
// is left as it was.
VerticalRay integrate_vertical_link(float latitude_deg, float longitude_deg, const MapConditions& conditions,
                                    ElectronDensityModel& ionosphere, GeomagneticField& field);

// What identifies a map point's screen (a ScreenIdentity's value): its
// grid point, the map's date (year, month, day) and universal time, and the
// carrier.
std::uint32_t map_screen_identity(const MapPointPlace& place, const MapConditions& conditions);

// The whole computation of one point.
MapPointResult compute_map_point(const MapPointPlace& place, const MapConditions& conditions,
                                 MapPointModels& models);

}  // namespace tavo
