// The effects of one visible link: its ray traced through the ionosphere,
// the mean effects, Doppler shift and link budget, and on request the
// scintillation effects. Shared by the links run and the language bindings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/field_statistics.h"
#include "link/geometry.h"
#include "link/link_result.h"
#include "link/mean_effects.h"
#include "link/pierce_point.h"
#include "link/receiver.h"
#include "link/scintillation_series.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "phase/engine_constants.h"

namespace tavo {

// The models and the ray path one thread computes links with.
struct LinkWorker {
    ElectronDensityModel ionosphere;
    GeomagneticField field;
    RayPath ray_path;
    FieldAutocorrelation field_autocorrelation{screen_points};

    // The density model of the program folder (ending with a folder
    // separator) with the dip-latitude grids of those names in "geophysical
    // data/", keeping the profiles of `recent_profiles` positions, and the
    // field of the coefficient block for `year`.
    LinkWorker(const std::string& program_folder, const IgrfCoefficientFile& field_coefficients, int year,
               int recent_profiles = default_recent_profiles, const DipLatitudeFiles& dip_latitude_files = {});
};

// What a link needs besides its geometry.
struct LinkSetup {
    int year = 0;                  // of the field, and of the density model's conditions
    int month = 1;                 // 1 = January
    float flux = 0;                // solar flux F10.7
    float ut_hours = 0;            // universal time (hours)
    float local_time_hours = 0;    // at the station (hours)
    float frequency_hz = 0;        // carrier (Hz)
    float transmitter_altitude_km = 0;
    float shell_height_km = default_shell_height_km;  // of the pierce point
    std::optional<Vector3> velocity_m_s;  // transmitter velocity (m/s, Earth-fixed); no Doppler shift without it
    LinkBudget budget;
    // The scintillation step runs when a receiver is given; it needs the
    // corrected geomagnetic table and the project folder (blank padded).
    const Receiver* receiver = nullptr;
    const CorrectedGeomagneticTable* corrected_geomagnetic = nullptr;
    std::string project_folder;
    // What identifies the link-step, for the seeds of its screen's
    // realisations (ScreenIdentity), and how many are averaged.
    std::uint32_t screen_identity = 0;
    int screen_realisations = 1;
    // With scintillations, also the layer a time series of the link is made from.
    bool series_layer = false;
};

// What a visible link gives.
struct LinkEffects {
    MeanEffects mean_effects;
    HigherOrderEffects higher_order;
    PiercePoint pierce_point;
    std::optional<ScintillationEffects> scintillations;
    std::optional<ScreenLayer> series_layer;  // when the setup asks for it
    bool ray_overflow = false;  // the ray used every point of its path; nothing else is computed
    float scintillation_cpu_seconds = 0;  // spent by the thread in the scintillation step, for the run log
};

// The effects of the visible link `geometry`; the traced ray stays in
// worker.ray_path.
LinkEffects link_effects(const LinkGeometry& geometry, const LinkSetup& setup, LinkWorker& worker);

// What the scintillation step of the link `geometry` receives, once
// link_effects has traced its ray into worker.ray_path.
ScintillationInputs scintillation_inputs(const LinkGeometry& geometry, const LinkSetup& setup, LinkWorker& worker,
                                         float received_power_db);

}  // namespace tavo
