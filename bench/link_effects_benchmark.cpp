// Cost of the effects of one GPS link: the traced ray with its mean effects,
// the density queries the ray makes, and the scintillation step.
#include <benchmark/benchmark.h>

#include "link/mean_effects.h"
#include "link/scintillation_effects.h"
#include "link/scintillation_series.h"
#include "ionosphere/electron_density_model.h"
#include "magnetic_field/magnetic_field.h"
#include "platform/text_file.h"
#include "utilities/text_and_statistics.h"

namespace {

using namespace tavo;

const std::string program_folder = std::string(TAVO_STAGE_BIN) + "/";
const float l1_hz = 1.57542e9f;

// A GPS satellite high above Sao Luis at 23 UT, flux 180, with the models
// that trace its ray, traced once.
struct GpsLink {
    StationFrame station = station_frame(-2.5f, 315.7f, 0.05f);
    LinkGeometry geometry = link_geometry(station, {Placement::position, 10.0f, 330.0f, 20200.0f, 0, 0},
                                          wave_number(l1_hz), 5.0f);
    LinkConditions conditions{{1, 180.0f, 23.0f, wave_number(l1_hz)}, l1_hz, 2020.0f};
    IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(program_folder);
    ElectronDensityModel ionosphere{program_folder};
    GeomagneticField field;
    RayPath path;

    GpsLink() {
        field.init_geomagnetic_field(coefficients, 2020.0f);
        trace();
    }
    MeanEffects trace() { return trace_mean_effects(geometry, conditions, ionosphere, field, path); }
};

void mean_effects_of_a_link(benchmark::State& state) {
    GpsLink link;
    for (auto _ : state) benchmark::DoNotOptimize(link.trace());
    state.counters["points"] = link.path.point_count;
    state.counters["elevation_deg"] = link.geometry.elevation_deg;
}
BENCHMARK(mean_effects_of_a_link)->Unit(benchmark::kMillisecond);

// The density queries of the same ray alone, 25 per path point as the ray
// step makes them: four gradient estimates of six neighbours (one degree in
// latitude and longitude, 5 km in height), then the new point.
void density_queries_of_the_ray(benchmark::State& state) {
    GpsLink link;
    const RayPath& path = link.path;
    ElectronDensityModel& ionosphere = link.ionosphere;
    std::vector<SphericalPosition> points;
    for (int i = 1; i < path.point_count; ++i) {
        const double* column = path.column(i);
        const float position[3] = {static_cast<float>(column[0]), static_cast<float>(column[1]),
                                   static_cast<float>(column[2])};
        points.push_back(CONVERT(position));
    }
    const auto query = [&](double height, double latitude, double longitude) {
        benchmark::DoNotOptimize(ionosphere.electron_density(height, latitude, longitude, 1, 180.0, 23.0));
    };
    for (auto _ : state)
        for (const SphericalPosition& p : points) {
            for (int stage = 0; stage < 4; ++stage) {
                query(p.height_km, p.latitude_deg - 1.0, p.longitude_deg);
                query(p.height_km, p.latitude_deg + 1.0, p.longitude_deg);
                query(p.height_km, p.latitude_deg, p.longitude_deg - 1.0);
                query(p.height_km, p.latitude_deg, p.longitude_deg + 1.0);
                query(p.height_km + 5.0, p.latitude_deg, p.longitude_deg);
                query(p.height_km - 5.0, p.latitude_deg, p.longitude_deg);
            }
            query(p.height_km, p.latitude_deg, p.longitude_deg);
        }
    state.counters["queries"] = 25.0 * static_cast<double>(points.size());
}
BENCHMARK(density_queries_of_the_ray)->Unit(benchmark::kMillisecond);

// The scintillation step's inputs for the same link at 20 h local time.
struct ScintillatingLink {
    GpsLink link;
    CorrectedGeomagneticTable table = [] {
        TextInput table_file = TextInput::open(program_folder + "geophysical data/cglalo.dat");
        return RDCGDB(table_file);
    }();
    Receiver receiver;
    FieldAutocorrelation autocorrelation{screen_points};
    ScintillationInputs inputs;

    ScintillatingLink() {
        inputs.path = &link.path;
        inputs.local_time_hours = 20.0f;
        inputs.wave_number_rad_m = wave_number(l1_hz);
        inputs.link_distance_m = link.geometry.distance_m;
        inputs.transmitter_altitude_km = 20200.0f;
        inputs.received_power_db = -150.0f;  // a usual GPS link budget
        inputs.receiver = &receiver;
        inputs.corrected_geomagnetic = &table;
        inputs.project_folder = fixed_text("../scenarios/bench/", 256);
        inputs.field_autocorrelation = &autocorrelation;
    }
};

// The scintillation step of that link.
void scintillation_of_a_link(benchmark::State& state) {
    const ScintillatingLink link;
    ScintillationEffects effects;
    for (auto _ : state) benchmark::DoNotOptimize(effects = scintillation_effects(link.inputs));
    state.counters["s4"] = effects.s4;
}
BENCHMARK(scintillation_of_a_link)->Unit(benchmark::kMillisecond);

// Ten minutes of that link's field at 100 Hz: it should cost less than the
// step above times the screens the series joins (the counter "screens").
void ten_minute_series_of_a_link(benchmark::State& state) {
    const ScintillatingLink link;
    const ScreenLayer layer = screen_layer(link.inputs);
    ScintillationSeries series;
    for (auto _ : state)
        benchmark::DoNotOptimize(series = scintillation_series(layer, {600.0, 100.0}, 1u, link.inputs.project_folder));
    state.counters["screens"] = series.screens;
    state.counters["drift_m_s"] = layer.drift_speed_m_s;
}
BENCHMARK(ten_minute_series_of_a_link)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
