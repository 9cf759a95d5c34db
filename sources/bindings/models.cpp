// The models over numpy arrays: electron density, profile parameters,
// vertical TEC, geomagnetic field, corrected geomagnetic coordinates, dip
// latitude, satellite positions.
#include <pybind11/stl.h>

#include <cmath>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "link/geometry.h"
#include "link/geophysical_data.h"
#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"

namespace tavo::bindings {

namespace {

std::string with_value(const std::string& complaint, double value) {
    std::ostringstream text;
    text << complaint << " (got " << value << ")";
    return text.str();
}

double checked_latitude(double latitude_deg) {
    if (!(std::fabs(latitude_deg) <= 90)) throw std::invalid_argument(with_value("the latitude must lie within -90 .. 90", latitude_deg));
    return latitude_deg;
}

int checked_month(double month) {
    if (!(month == std::floor(month) && month >= 1 && month <= 12))
        throw std::invalid_argument(with_value("the month must be a whole number 1 .. 12", month));
    return static_cast<int>(month);
}

double checked_flux(double flux) {
    if (!(flux >= 0)) throw std::invalid_argument(with_value("the solar flux must not be negative", flux));
    return flux;
}

// The conditions of a density-model query: latitude, longitude, month, flux, UT.
struct ModelQuery {
    double latitude_deg, longitude_deg;
    int month;
    double flux, ut_hours;
};
ModelQuery model_query(double latitude, double longitude, double month, double flux, double ut) {
    return {checked_latitude(latitude), longitude, checked_month(month), checked_flux(flux), ut};
}

py::array_t<double> electron_density(DoubleArray height_km, DoubleArray latitude_deg, DoubleArray longitude_deg,
                                     DoubleArray month, DoubleArray flux, DoubleArray ut_hours,
                                     std::optional<double> year, const std::string& data_folder,
                                     std::optional<int> threads) {
    const Broadcast<6> inputs({height_km, latitude_deg, longitude_deg, month, flux, ut_hours});
    py::array_t<double> result = inputs.make_result();
    double* out = result.mutable_data();
    const std::string folder = folder_text(data_folder);
    const DipLatitudeFiles dip_latitudes = dip_latitude_files_of(year);
    for_elements<ElectronDensityModel>(
        inputs.size(), thread_count(threads),
        [&] { return ElectronDensityModel(folder, default_recent_profiles, dip_latitudes); },
        [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [h, lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                out[k] = model.electron_density(h, q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
            }
        });
    return result;
}

// Named result arrays of one shape, filled element by element off the GIL.
class NamedResults {
public:
    NamedResults(const std::vector<std::string>& names, const std::vector<py::ssize_t>& shape) {
        for (const std::string& name : names) {
            arrays_.emplace_back(shape);
            names_.push_back(name);
        }
        for (py::array_t<double>& array : arrays_) data_.push_back(array.mutable_data());
    }
    void set(std::size_t column, py::ssize_t element, double value) { data_[column][element] = value; }
    py::dict dictionary() const {
        py::dict result;
        for (std::size_t k = 0; k < arrays_.size(); ++k) result[py::str(names_[k])] = arrays_[k];
        return result;
    }

private:
    std::vector<py::array_t<double>> arrays_;
    std::vector<std::string> names_;
    std::vector<double*> data_;
};

py::dict profile(DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray month, DoubleArray flux,
                 DoubleArray ut_hours, std::optional<double> year, const std::string& data_folder,
                 std::optional<int> threads) {
    const Broadcast<5> inputs({latitude_deg, longitude_deg, month, flux, ut_hours});
    NamedResults results({"foF2", "M3000F2", "foE", "foF1", "hmF2", "hmF1", "hmE", "NmF2", "modip", "dip", "B2bot",
                          "B1top", "B1bot", "BEtop", "BEbot"},
                         inputs.shape());
    const std::string folder = folder_text(data_folder);
    const DipLatitudeFiles dip_latitudes = dip_latitude_files_of(year);
    for_elements<ElectronDensityModel>(
        inputs.size(), thread_count(threads),
        [&] { return ElectronDensityModel(folder, default_recent_profiles, dip_latitudes); },
        [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                const PointIonosphere p = model.point_ionosphere(q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
                const double values[] = {p.ccir.fo_f2,     p.ccir.m3000_f2,   p.e_layers.fo_e,   p.e_layers.fo_f1,
                                         p.profile.hm_f2,  p.profile.hm_f1,   p.profile.hm_e,    p.profile.nm_f2 * 1e11,
                                         p.modip_deg,      p.dip_deg,         p.profile.b2_bot,  p.profile.b1_top,
                                         p.profile.b1_bot, p.profile.be_top,  p.profile.be_bot};
                for (std::size_t c = 0; c < std::size(values); ++c) results.set(c, k, values[c]);
            }
        });
    return results.dictionary();
}

py::array_t<double> vertical_tec_of(DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray month,
                                    DoubleArray flux, DoubleArray ut_hours, std::optional<double> year,
                                    const std::string& data_folder, std::optional<int> threads) {
    const Broadcast<5> inputs({latitude_deg, longitude_deg, month, flux, ut_hours});
    py::array_t<double> result = inputs.make_result();
    double* out = result.mutable_data();
    const std::string folder = folder_text(data_folder);
    const DipLatitudeFiles dip_latitudes = dip_latitude_files_of(year);
    for_elements<ElectronDensityModel>(
        inputs.size(), thread_count(threads),
        [&] { return ElectronDensityModel(folder, default_recent_profiles, dip_latitudes); },
        [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                out[k] = vertical_tec(model, q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
            }
        });
    return result;
}

// The field model of one thread, initialised again whenever the year changes.
struct FieldWorker {
    const IgrfCoefficientFile* coefficients;
    GeomagneticField field;
    std::optional<float> year;

    GeomagneticElements at(float altitude_km, float latitude_deg, float longitude_deg, float time) {
        if (year != time) {
            field.init_geomagnetic_field(*coefficients, time);
            year = time;
        }
        return field.geomagnetic_field(altitude_km, latitude_deg, longitude_deg, time);
    }
};

py::dict field(DoubleArray altitude_km, DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray year,
               const std::string& data_folder, std::optional<int> threads) {
    const Broadcast<4> inputs({altitude_km, latitude_deg, longitude_deg, year});
    NamedResults results({"D", "I", "F", "grid_variation"}, inputs.shape());
    const std::string folder = folder_text(data_folder);
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
    for_elements<FieldWorker>(
        inputs.size(), thread_count(threads), [&] { return FieldWorker{&coefficients, {}, {}}; },
        [&](py::ssize_t first, py::ssize_t end, FieldWorker& worker) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [alt, lat, lon, y] = inputs.at(k);
                const float time = static_cast<float>(y);
                checked_latitude(static_cast<float>(lat));
                // Without a block for the year the model would give a zero field.
                if (coefficients.block_for(time) == nullptr || time < coefficients.blocks().front().first_year)
                    throw std::invalid_argument(with_value(
                        "no coefficient block of " + igrf_file_path(folder) + " covers the year", y));
                const GeomagneticElements e =
                    worker.at(static_cast<float>(alt), static_cast<float>(lat), static_cast<float>(lon), time);
                const double values[] = {e.declination_deg, e.inclination_deg, e.total_intensity_nt,
                                         e.grid_variation_deg};
                for (std::size_t c = 0; c < std::size(values); ++c) results.set(c, k, values[c]);
            }
        });
    return results.dictionary();
}

struct NoWorker {};

py::dict corrected_geomagnetic(DoubleArray latitude_deg, DoubleArray longitude_deg, std::optional<double> year,
                               const std::string& data_folder, std::optional<int> threads) {
    const Broadcast<2> inputs({latitude_deg, longitude_deg});
    NamedResults results({"latitude", "longitude"}, inputs.shape());
    // The tables of `year` (a decimal year), as tavo-query takes them; the latest epoch's without it.
    const CorrectedGeomagneticTable table = corrected_geomagnetic_of(folder_text(data_folder), year);
    for_elements<NoWorker>(
        inputs.size(), thread_count(threads), [] { return NoWorker{}; },
        [&](py::ssize_t first, py::ssize_t end, NoWorker&) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon] = inputs.at(k);
                const CorrectedGeomagnetic point =
                    CGLAL1(static_cast<float>(checked_latitude(lat)), static_cast<float>(lon), table.data());
                results.set(0, k, point.latitude_deg);
                results.set(1, k, point.longitude_deg);
            }
        });
    return results.dictionary();
}

py::dict dip_latitude(DoubleArray latitude_deg, DoubleArray longitude_deg, std::optional<double> year,
                      const std::string& data_folder, std::optional<int> threads) {
    const Broadcast<2> inputs({latitude_deg, longitude_deg});
    NamedResults results({"dip_latitude", "modip"}, inputs.shape());
    const std::string folder = folder_text(data_folder);
    for_elements<ElectronDensityModel>(
        inputs.size(), thread_count(threads), [&] { return ElectronDensityModel(folder, default_recent_profiles, dip_latitude_files_of(year)); },
        [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon] = inputs.at(k);
                const double dip_latitude = model.dip_latitude(checked_latitude(lat), lon);
                results.set(0, k, dip_latitude);
                results.set(1, k, magnetic_dip(dip_latitude, lat).modip_deg);
            }
        });
    return results.dictionary();
}

// The constellation of an almanac file (YUMA layout), or the built-in Galileo
// constellation; warnings of the reader go to `warnings`.
Constellation constellation_named(const std::string& almanac, std::ostream& warnings) {
    if (almanac == "galileo") return build_galileo_constellation();
    TextOutput output(warnings, "warnings");
    Constellation constellation;
    read_almanac(almanac, constellation, output);
    if (constellation.satellite_count == 0) throw InputError("no almanac record in " + almanac);
    return constellation;
}

// Positions of every satellite with a positive PRN at each time: arrays of
// shape (times, satellites).
py::dict satellite_positions_at(const std::string& almanac, DoubleArray week_seconds) {
    std::ostringstream warnings;
    const Constellation constellation = constellation_named(almanac, warnings);
    const Broadcast<1> times({week_seconds});
    std::vector<SlotPositions> positions;
    std::vector<std::vector<TrackedSatellite>> per_time;
    {
        py::gil_scoped_release release;
        for (py::ssize_t k = 0; k < times.size(); ++k) {
            positions.push_back(satellite_positions(static_cast<float>(times.at(k)[0]), constellation));
            // The satellite list of a time step gives the geographic values of a run.
            SatelliteList satellites;
            satellites.update(positions.back());
            per_time.emplace_back(satellites.satellites().begin(), satellites.satellites().end());
        }
    }
    const py::ssize_t count = per_time.empty() ? 0 : static_cast<py::ssize_t>(per_time.front().size());
    NamedResults results({"x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s", "latitude", "longitude", "altitude_km"},
                         {times.size(), count});
    py::array_t<int> slot({times.size(), count}), prn({times.size(), count});
    for (py::ssize_t t = 0; t < times.size(); ++t)
        for (py::ssize_t s = 0; s < count; ++s) {
            const TrackedSatellite& satellite = per_time[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
            const py::ssize_t k = t * count + s;
            slot.mutable_data()[k] = satellite.slot + 1;
            prn.mutable_data()[k] = satellite.prn;
            const Vector3& position_m = positions[static_cast<std::size_t>(t)][satellite.slot].position_m;
            for (std::size_t c = 0; c < 3; ++c) {
                results.set(c, k, position_m[c]);
                results.set(3 + c, k, satellite.velocity_m_s[c]);
            }
            results.set(6, k, satellite.geographic.latitude_deg);
            results.set(7, k, satellite.geographic.longitude_deg);
            results.set(8, k, satellite.geographic.altitude_km);
        }
    py::dict result = results.dictionary();
    result["slot"] = slot;
    result["prn"] = prn;
    result["warnings"] = warnings.str();
    return result;
}

}  // namespace

void add_models(py::module_& module) {
    using namespace pybind11::literals;
    module.def("electron_density", &electron_density, "height_km"_a, "latitude_deg"_a, "longitude_deg"_a, "month"_a,
               "flux"_a, "ut_hours"_a, "year"_a, "data_folder"_a, "threads"_a);
    module.def("profile", &profile, "latitude_deg"_a, "longitude_deg"_a, "month"_a, "flux"_a, "ut_hours"_a,
               "year"_a, "data_folder"_a, "threads"_a);
    module.def("vertical_tec", &vertical_tec_of, "latitude_deg"_a, "longitude_deg"_a, "month"_a, "flux"_a,
               "ut_hours"_a, "year"_a, "data_folder"_a, "threads"_a);
    module.def("field", &field, "altitude_km"_a, "latitude_deg"_a, "longitude_deg"_a, "year"_a, "data_folder"_a,
               "threads"_a);
    module.def("corrected_geomagnetic", &corrected_geomagnetic, "latitude_deg"_a, "longitude_deg"_a, "year"_a,
               "data_folder"_a, "threads"_a);
    module.def("dip_latitude", &dip_latitude, "latitude_deg"_a, "longitude_deg"_a, "year"_a, "data_folder"_a,
               "threads"_a);
    module.def("satellite_positions", &satellite_positions_at, "almanac"_a, "week_seconds"_a);
}

}  // namespace tavo::bindings
