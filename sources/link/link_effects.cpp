/*
 * Computes one link in a fixed order on a worker's own models and buffers. The ray is traced first
 * and stays in the worker's ray path; pierce point, Doppler shift and power follow, and the
 * optional scintillation step then reads that path through a pointer. A worker therefore serves
 * one link at a time, and its path holds only the latest ray.
 */
#include "link/link_effects.h"

#include "link/scintillation_effects.h"
#include "platform/process.h"

namespace tavo {

LinkWorker::LinkWorker(const std::string& program_folder, const IgrfCoefficientFile& field_coefficients, int year,
                       int recent_profiles, const DipLatitudeFiles& dip_latitude_files)
    : ionosphere(program_folder, recent_profiles, dip_latitude_files) {
    field.init_geomagnetic_field(field_coefficients, static_cast<float>(year));
}

LinkEffects link_effects(const LinkGeometry& geometry, const LinkSetup& setup, LinkWorker& worker) {
    const float k = wave_number(setup.frequency_hz);
    LinkEffects effects;
    // The field time is the bare year: 2024 gives 2024.0 in every month.
    const LinkConditions conditions{{setup.month, setup.flux, setup.ut_hours, k}, setup.frequency_hz,
                                    static_cast<float>(setup.year)};
    try {
        // This assigns the whole MeanEffects, with Doppler shift and power still zero, so those
        // two must be filled in afterwards.
        effects.mean_effects = trace_mean_effects(geometry, conditions, worker.ionosphere, worker.field,
                                                  worker.ray_path, &effects.higher_order);
    } catch (const RayPathOverflow&) {
        // The exception leaves before either result is written, so mean_effects and higher_order
        // keep their zeros.
        effects.ray_overflow = true;
        return effects;
    }
    const RayState& start = geometry.ray_state;
    const Vector3& end = geometry.transmitter_position_m;
    effects.pierce_point = pierce_point({start[0], start[1], start[2]}, {end[0], end[1], end[2]},
                                        setup.shell_height_km, conditions.ray, worker.ionosphere);
    effects.mean_effects.doppler_hz =
        setup.velocity_m_s ? doppler_shift(geometry.line_of_sight, *setup.velocity_m_s, k) : 0.0f;
    effects.mean_effects.received_power_db = received_power(geometry, setup.frequency_hz, setup.budget);
    // Without a receiver both optionals stay empty, even if series_layer is set.
    if (setup.receiver == nullptr) return effects;
    const ScintillationInputs inputs =
        scintillation_inputs(geometry, setup, worker, effects.mean_effects.received_power_db);
    const float started = thread_cpu_seconds();
    effects.scintillations = scintillation_effects(inputs);
    effects.scintillation_cpu_seconds = thread_cpu_seconds() - started;
    if (setup.series_layer) effects.series_layer = screen_layer(inputs);
    return effects;
}

// The result borrows the worker's path and autocorrelation and the setup's receiver and table, so
// use it while they live and before the worker traces another link.
ScintillationInputs scintillation_inputs(const LinkGeometry& geometry, const LinkSetup& setup, LinkWorker& worker,
                                         float received_power_db) {
    ScintillationInputs inputs;
    inputs.path = &worker.ray_path;
    inputs.local_time_hours = setup.local_time_hours;
    inputs.wave_number_rad_m = wave_number(setup.frequency_hz);
    inputs.link_distance_m = geometry.distance_m;
    inputs.transmitter_altitude_km = setup.transmitter_altitude_km;
    inputs.received_power_db = received_power_db;
    inputs.receiver = setup.receiver;
    inputs.corrected_geomagnetic = setup.corrected_geomagnetic;
    inputs.project_folder = setup.project_folder;
    inputs.field_autocorrelation = &worker.field_autocorrelation;
    inputs.screen_identity = setup.screen_identity;
    inputs.screen_realisations = setup.screen_realisations;
    return inputs;
}

}  // namespace tavo
