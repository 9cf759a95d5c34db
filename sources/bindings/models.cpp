// The models over numpy arrays: electron density, profile parameters,
// vertical TEC, geomagnetic field, corrected geomagnetic coordinates, dip
// latitude, satellite positions.
#include <pybind11/stl.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <sstream>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "link/geometry.h"
#include "link/geophysical_data.h"
#include "ionosphere/electron_density_model.h"
#include "ionosphere/vertical_tec.h"
#include "magnetic_field/magnetic_field.h"
#include "magnetic_field/util_mag.h"
#include "orbits/almanac_orbit.h"
#include "orbits/satellite_list.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "scenario/almanac.h"
#include "scenario/orbit_file.h"

namespace tavo::bindings {

namespace {

// Evaluates ionosphere, geomagnetic field and orbit models over whole numpy arrays for Python. For
// the models of the first three, a call broadcasts its inputs to one shape, spreads the elements
// over threads, checks the latitude of an element (and its month, flux or year where there is one)
// before computing it, and writes the result through a raw pointer taken beforehand. The density
// and field classes keep per-thread workers between calls, while the corrected geomagnetic table
// is shared read-only. The satellite functions instead run on one thread and lay out their rows as
// times by satellites. A refused value throws a C++ exception, and add_models binds it all to the
// module.
std::string with_value(const std::string& complaint, double value) {
    std::ostringstream text;
    text << complaint << " (got " << value << ")";
    return text.str();
}

double checked_latitude(double latitude_deg) {
    // The comparison is negated so that NaN fails it as well: NaN <= 90 is false, hence refused.
    // Exactly 90 and -90 pass, 90.5 throws.
    if (!(std::fabs(latitude_deg) <= 90)) throw std::invalid_argument(with_value("the latitude must lie within -90 .. 90", latitude_deg));
    return latitude_deg;
}

int checked_month(double month) {
    // NaN is not equal to its own floor, so it is refused along with 3.5, 0 and 13. The cast below
    // therefore only meets whole numbers from 1 to 12, for which it is exact.
    if (!(month == std::floor(month) && month >= 1 && month <= 12))
        throw std::invalid_argument(with_value("the month must be a whole number 1 .. 12", month));
    return static_cast<int>(month);
}

double checked_flux(double flux) {
    // Written as a negation so that NaN is refused too; a flux of zero passes.
    if (!(flux >= 0)) throw std::invalid_argument(with_value("the solar flux must not be negative", flux));
    return flux;
}

// The conditions of a density-model query: latitude, longitude, month, flux, UT.
struct ModelQuery {
    // The longitude and the UT are carried as given, since model_query checks only the other
    // three.
    double latitude_deg, longitude_deg;
    int month;
    double flux, ut_hours;
};
ModelQuery model_query(double latitude, double longitude, double month, double flux, double ut) {
    // Braced initialisers are evaluated from left to right, so with several bad values the
    // complaint names the latitude first, then the month, then the flux.
    return {checked_latitude(latitude), longitude, checked_month(month), checked_flux(flux), ut};
}

// Named result arrays of one shape, filled element by element off the GIL.
class NamedResults {
public:
    // The position of a name in the list is the column number that set() expects. The arrays start
    // with unspecified contents, so a caller has to set every element of every column before
    // handing out the dictionary.
    NamedResults(const std::vector<std::string>& names, const std::vector<py::ssize_t>& shape) {
        for (const std::string& name : names) {
            arrays_.emplace_back(shape);
            names_.push_back(name);
        }
        // The pointers are taken here, while the GIL is held, so that set() needs no Python call
        // and can run on worker threads.
        for (py::array_t<double>& array : arrays_) data_.push_back(array.mutable_data());
    }
    // The element is the flat row-major index into the shape, and neither index is checked.
    // Threads may call this together as long as they write different elements.
    void set(std::size_t column, py::ssize_t element, double value) { data_[column][element] = value; }
    // Numbers for a call on numbers (no array to make and unwrap), arrays otherwise.
    py::dict dictionary() const {
        py::dict result;
        // A zero-dimensional array holds exactly one value, which its data pointer gives directly.
        // The other arrays go into the dictionary by reference, not by copy, so a set() made
        // afterwards would still show in the result.
        for (std::size_t k = 0; k < arrays_.size(); ++k)
            if (arrays_[k].ndim() == 0)
                result[py::str(names_[k])] = py::float_(*data_[k]);
            else
                result[py::str(names_[k])] = arrays_[k];
        return result;
    }

private:
    std::vector<py::array_t<double>> arrays_;
    std::vector<std::string> names_;
    std::vector<double*> data_;
};

// The density model of a program folder with the dip-latitude grids of a
// date, kept from call to call: each thread of a call keeps its model (and
// the CCIR maps and profiles it holds) for the next one.
class IonosphereModel {
public:
    // Building a model needs the folder and the dip-latitude files, so make() may run only in the
    // body, after the member initialisers.
    IonosphereModel(const std::string& data_folder, std::optional<double> year)
        : folder_(folder_text(data_folder)), dip_latitudes_(dip_latitude_files_of(year)) {
        // The first model reads the grids now: a missing file fails the construction.
        slots_.push_back(std::make_unique<ElectronDensityModel>(make()));
    }
    IonosphereModel(const IonosphereModel&) = delete;
    IonosphereModel& operator=(const IonosphereModel&) = delete;

    py::array_t<double> electron_density(DoubleArray height_km, DoubleArray latitude_deg, DoubleArray longitude_deg,
                                         DoubleArray month, DoubleArray flux, DoubleArray ut_hours,
                                         std::optional<int> threads) {
        // The order of this list is the order in which inputs.at(k) gives the values back. They
        // are all doubles, so the compiler would not notice two of them swapped here or in the
        // binding inside the loop.
        const Broadcast<6> inputs({height_km, latitude_deg, longitude_deg, month, flux, ut_hours});
        py::array_t<double> result = inputs.make_result();
        double* out = result.mutable_data();
        // The lambda receives a half-open range [first, end) and a model that it has to itself for
        // that range. It writes only out[first] to out[end - 1], so the blocks need no lock on the
        // result.
        each(inputs.size(), threads, [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [h, lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                out[k] = model.electron_density(h, q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
            }
        });
        return result;
    }

    py::dict profile(DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray month, DoubleArray flux,
                     DoubleArray ut_hours, std::optional<int> threads) {
        const Broadcast<5> inputs({latitude_deg, longitude_deg, month, flux, ut_hours});
        // These fifteen names pair by position with the fifteen entries of values in the loop
        // below. A quantity added to one list has to be added at the same place in the other, or
        // set() would write to the wrong column or past the last one.
        NamedResults results({"foF2", "M3000F2", "foE", "foF1", "hmF2", "hmF1", "hmE", "NmF2", "modip", "dip",
                              "B2bot", "B1top", "B1bot", "BEtop", "BEbot"},
                             inputs.shape());
        each(inputs.size(), threads, [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                const PointIonosphere p =
                    model.point_ionosphere(q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
                // nm_f2 is multiplied by 1e11 on the way out, so a stored 10 is returned as 1e12;
                // the other quantities are passed on unscaled.
                const double values[] = {p.ccir.fo_f2,     p.ccir.m3000_f2,  p.e_layers.fo_e,  p.e_layers.fo_f1,
                                         p.profile.hm_f2,  p.profile.hm_f1,  p.profile.hm_e,   p.profile.nm_f2 * 1e11,
                                         p.modip_deg,      p.dip_deg,        p.profile.b2_bot, p.profile.b1_top,
                                         p.profile.b1_bot, p.profile.be_top, p.profile.be_bot};
                for (std::size_t c = 0; c < std::size(values); ++c) results.set(c, k, values[c]);
            }
        });
        return results.dictionary();
    }

    // The suffix in the name matters: a member called vertical_tec would hide the free function of
    // that name, which the loop calls.
    py::array_t<double> vertical_tec_of(DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray month,
                                        DoubleArray flux, DoubleArray ut_hours, std::optional<int> threads) {
        const Broadcast<5> inputs({latitude_deg, longitude_deg, month, flux, ut_hours});
        py::array_t<double> result = inputs.make_result();
        double* out = result.mutable_data();
        each(inputs.size(), threads, [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon, m, f, ut] = inputs.at(k);
                const ModelQuery q = model_query(lat, lon, m, f, ut);
                out[k] = vertical_tec(model, q.latitude_deg, q.longitude_deg, q.month, q.flux, q.ut_hours);
            }
        });
        return result;
    }

    py::dict dip_latitude(DoubleArray latitude_deg, DoubleArray longitude_deg, std::optional<int> threads) {
        const Broadcast<2> inputs({latitude_deg, longitude_deg});
        NamedResults results({"dip_latitude", "modip"}, inputs.shape());
        each(inputs.size(), threads, [&](py::ssize_t first, py::ssize_t end, ElectronDensityModel& model) {
            for (py::ssize_t k = first; k < end; ++k) {
                const auto [lat, lon] = inputs.at(k);
                // The check runs here, ahead of the first use of the latitude, so the magnetic_dip
                // call below can take lat as it is.
                const double dip = model.dip_latitude(checked_latitude(lat), lon);
                results.set(0, k, dip);
                // The modip is derived from the dip latitude just found and the geographic
                // latitude, so the two results of an element belong together.
                results.set(1, k, magnetic_dip(dip, lat).modip_deg);
            }
        });
        return results.dictionary();
    }

private:
    // Gives a new model from the folder and grids fixed at construction, so the models of
    // different threads are interchangeable. The constructor uses it for the first slot and each()
    // passes it on as the factory for further ones.
    ElectronDensityModel make() const { return ElectronDensityModel(folder_, default_recent_profiles, dip_latitudes_); }

    // The shared path of the four queries: it hands over the kept models, their mutex and the
    // factory, so that a query supplies only its loop over a range.
    template <class Compute>
    void each(py::ssize_t size, std::optional<int> threads, Compute compute) {
        for_elements_kept<ElectronDensityModel>(slots_, mutex_, size, thread_count(threads), [this] { return make(); },
                                                compute);
    }

    const std::string folder_;
    const DipLatitudeFiles dip_latitudes_;
    std::mutex mutex_;
    WorkerSlots<ElectronDensityModel> slots_;
};

// The field model of one thread, initialised again whenever the year changes.
struct FieldWorker {
    // Not owned. It points at coefficients_ of the FieldModel whose slots hold this worker, so a
    // worker must not outlive that model.
    const IgrfCoefficientFile* coefficients;
    GeomagneticField field;
    // The year the field was last initialised for; empty until the first call.
    std::optional<float> year;

    GeomagneticElements at(float altitude_km, float latitude_deg, float longitude_deg, float time) {
        // An empty optional differs from any number, so the first call always initialises. After
        // that the years are compared exactly: 2020, 2020, 2021 initialises twice, whereas 2020,
        // 2021, 2020 does so three times, so inputs grouped by year cost less.
        if (year != time) {
            field.init_geomagnetic_field(*coefficients, time);
            year = time;
        }
        return field.geomagnetic_field(altitude_km, latitude_deg, longitude_deg, time);
    }
};

// The coefficients of the field of a program folder, read once, with the
// field of each thread kept for the next call (of the same year, it is not
// initialised again).
class FieldModel {
public:
    explicit FieldModel(const std::string& data_folder)
        : folder_(folder_text(data_folder)), coefficients_(IgrfCoefficientFile::read_program_folder(folder_)) {}
    // The kept workers point into coefficients_ of this very object; those in a copy would still
    // refer to the original.
    FieldModel(const FieldModel&) = delete;
    FieldModel& operator=(const FieldModel&) = delete;

    py::dict field(DoubleArray altitude_km, DoubleArray latitude_deg, DoubleArray longitude_deg, DoubleArray year,
                   std::optional<int> threads) {
        const Broadcast<4> inputs({altitude_km, latitude_deg, longitude_deg, year});
        NamedResults results({"D", "I", "F", "grid_variation"}, inputs.shape());
        // slots_ starts empty here, unlike in IonosphereModel, so the factory makes the first
        // worker too. It gives a worker the address of the shared coefficients, a blank field and
        // no year.
        for_elements_kept<FieldWorker>(
            slots_, mutex_, inputs.size(), thread_count(threads), [this] { return FieldWorker{&coefficients_, {}, {}}; },
            [&](py::ssize_t first, py::ssize_t end, FieldWorker& worker) {
                for (py::ssize_t k = first; k < end; ++k) {
                    const auto [alt, lat, lon, y] = inputs.at(k);
                    // The year is rounded to float once, and this one value serves both the check
                    // and the model. Near 2020 floats lie about 0.00012 apart, roughly an hour, so
                    // years closer than that can share one initialisation.
                    const float time = static_cast<float>(y);
                    // Called for its exception only. It tests the rounded latitude that the model
                    // will receive, so 90.0000001, which becomes 90 as a float, is accepted.
                    checked_latitude(static_cast<float>(lat));
                    require_year(time, y);
                    const GeomagneticElements e =
                        worker.at(static_cast<float>(alt), static_cast<float>(lat), static_cast<float>(lon), time);
                    // In the order of the names given to results above: D, I, F, grid_variation.
                    const double values[] = {e.declination_deg, e.inclination_deg, e.total_intensity_nt,
                                             e.grid_variation_deg};
                    for (std::size_t c = 0; c < std::size(values); ++c) results.set(c, k, values[c]);
                }
            });
        return results.dictionary();
    }

    // Without a block for the year the model would give a zero field.
    void require_year(float time, double year) const {
        // Two conditions refuse a year: no block is found for it, or it lies before the first year
        // of the first block, even if block_for gives a block for it. The comparison uses the
        // rounded time, while the message shows the year as the caller gave it.
        if (coefficients_.block_for(time) == nullptr || time < coefficients_.blocks().front().first_year)
            throw std::invalid_argument(
                with_value("no coefficient block of " + igrf_file_path(folder_) + " covers the year", year));
    }

private:
    // Has to stay declared before coefficients_, whose initialiser reads it: members are
    // initialised in the order of declaration.
    const std::string folder_;
    const IgrfCoefficientFile coefficients_;
    std::mutex mutex_;
    // Declared after coefficients_ and so destroyed before it, which keeps the workers' pointers
    // valid for as long as the workers exist.
    WorkerSlots<FieldWorker> slots_;
};

// Stands in for a worker where threads have no state of their own to keep.
struct NoWorker {};

// The corrected geomagnetic table of a date (a decimal year), as tavo-query
// takes it; the latest epoch's without one. Read once; the calls only read it.
class CorrectedGeomagneticModel {
public:
    CorrectedGeomagneticModel(const std::string& data_folder, std::optional<double> year)
        : table_(corrected_geomagnetic_of(folder_text(data_folder), year)) {}

    py::dict coordinates(DoubleArray latitude_deg, DoubleArray longitude_deg, std::optional<int> threads) const {
        const Broadcast<2> inputs({latitude_deg, longitude_deg});
        NamedResults results({"latitude", "longitude"}, inputs.shape());
        for_elements<NoWorker>(
            inputs.size(), thread_count(threads), [] { return NoWorker{}; },
            [&](py::ssize_t first, py::ssize_t end, NoWorker&) {
                for (py::ssize_t k = first; k < end; ++k) {
                    const auto [lat, lon] = inputs.at(k);
                    // Here the latitude is checked as a double before it is narrowed, so
                    // 90.0000001 is refused, unlike in FieldModel::field.
                    const CorrectedGeomagnetic point =
                        CGLAL1(static_cast<float>(checked_latitude(lat)), static_cast<float>(lon), table_.data());
                    results.set(0, k, point.latitude_deg);
                    results.set(1, k, point.longitude_deg);
                }
            });
        return results.dictionary();
    }

private:
    const CorrectedGeomagneticTable table_;
};

// The constellation of an almanac file (YUMA layout), or the built-in Galileo
// constellation; the reader writes nothing to `warnings`.
Constellation constellation_named(const std::string& almanac, std::ostream& /*warnings*/) {
    // Only this exact text selects the built-in constellation; anything else is taken as a file
    // name, so a file called galileo needs a path such as ./galileo.
    if (almanac == "galileo") return build_galileo_constellation();
    Constellation constellation;
    read_almanac(almanac, constellation);
    // A file without records would otherwise pass as a valid answer with no satellites in it.
    if (constellation.satellite_count == 0) throw InputError("no almanac record in " + almanac);
    return constellation;
}

// Positions of every satellite with a positive PRN at each time: arrays of
// shape (times, satellites).
py::dict satellite_positions_at(const std::string& almanac, DoubleArray week_seconds) {
    std::ostringstream warnings;
    const Constellation constellation = constellation_named(almanac, warnings);
    // The times are walked as one flat sequence, so a single number gives one row, and an array of
    // several dimensions gives one row per element.
    const Broadcast<1> times({week_seconds});
    std::vector<SlotPositions> positions;
    std::vector<std::vector<TrackedSatellite>> per_time;
    {
        // The loop fills only C++ containers, so other Python threads can run meanwhile. The numpy
        // results are made after this block, when the GIL is held again.
        py::gil_scoped_release release;
        for (py::ssize_t k = 0; k < times.size(); ++k) {
            positions.push_back(satellite_positions(static_cast<float>(times.at(k)[0]), constellation));
            // The satellite list of a time step gives the geographic values of a run.
            SatelliteList satellites;
            satellites.update(positions.back());
            per_time.emplace_back(satellites.satellites().begin(), satellites.satellites().end());
        }
    }
    // The width is taken from the first time, and the loop below reads that many satellites from
    // every row, so the rows have to be equally long. Without any times the arrays have the shape
    // (0, 0).
    const py::ssize_t count = per_time.empty() ? 0 : static_cast<py::ssize_t>(per_time.front().size());
    NamedResults results({"x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s", "latitude", "longitude", "altitude_km"},
                         {times.size(), count});
    py::array_t<int> slot({times.size(), count}), prn({times.size(), count});
    for (py::ssize_t t = 0; t < times.size(); ++t)
        for (py::ssize_t s = 0; s < count; ++s) {
            const TrackedSatellite& satellite = per_time[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
            // Row-major index of time t and satellite s: with 24 satellites, t = 2 and s = 3 give
            // 2 * 24 + 3 = 51.
            const py::ssize_t k = t * count + s;
            // Slots count from 0 inside the program and from 1 in the result.
            slot.mutable_data()[k] = satellite.slot + 1;
            prn.mutable_data()[k] = satellite.prn;
            // positions is indexed by slot, not by s, because the list leaves satellites out: if
            // slots 0 and 2 are listed, s = 1 means slot 2.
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

// Every satellite an orbit source of any kind gives at each instant of UTC
// (ISO texts): arrays of shape (times, satellites) over every satellite given
// at one of the times at least, NaN where a satellite is not given (outside
// its records' validity, unhealthy then).
py::dict orbit_positions_at(const std::string& source_name, const std::vector<std::string>& times) {
    const std::unique_ptr<OrbitSource> source = orbit_source_named(source_name);
    std::vector<GpsTime> instants;
    for (const std::string& text : times) {
        // The texts are all converted before any position is computed, so a bad one ends the call
        // early, with its text in the message.
        const std::optional<GpsTime> time = gps_time_from_utc_text(text);
        if (!time) throw InputError("times: \"" + text + "\" is not an instant of UTC from 1980 on");
        instants.push_back(*time);
    }
    std::vector<std::vector<SatelliteFix>> per_time;
    {
        py::gil_scoped_release release;
        for (const GpsTime& time : instants) per_time.push_back(source->fixes_at(time));
    }
    std::map<SatelliteId, std::size_t> columns;
    std::map<SatelliteId, const SatelliteFix*> first_fix;
    // emplace leaves an existing entry alone, so the map keeps a satellite's fix from the earliest
    // time that has one. The pointers lead into per_time, which must not be changed from here on.
    for (const std::vector<SatelliteFix>& fixes : per_time)
        for (const SatelliteFix& fix : fixes) first_fix.emplace(fix.satellite, &fix);
    // Columns are numbered in the map's order of satellites, not in order of appearance. The size
    // is read before the insertion, so the numbers run 0, 1, 2 and so on.
    for (const auto& [satellite, fix] : first_fix) columns.emplace(satellite, columns.size());
    const auto time_count = static_cast<py::ssize_t>(instants.size());
    const auto count = static_cast<py::ssize_t>(columns.size());
    NamedResults results({"x_m", "y_m", "z_m", "vx_m_s", "vy_m_s", "vz_m_s", "latitude", "longitude", "altitude_km"},
                         {time_count, count});
    // Has to come before the fixes are written: a satellite missing at some time leaves its
    // element untouched, and a new array holds unspecified values.
    for (std::size_t c = 0; c < 9; ++c)
        for (py::ssize_t k = 0; k < time_count * count; ++k) results.set(c, k, std::nan(""));
    for (py::ssize_t t = 0; t < time_count; ++t)
        for (const SatelliteFix& fix : per_time[static_cast<std::size_t>(t)]) {
            const py::ssize_t k = t * count + static_cast<py::ssize_t>(columns.at(fix.satellite));
            for (std::size_t c = 0; c < 3; ++c) {
                results.set(c, k, fix.position_m[c]);
                results.set(3 + c, k, fix.velocity_m_s[c]);
            }
            // The conversion takes kilometres as floats, so 6378137 m is passed as 6378.137. At an
            // orbital radius of 26560 km a float resolves about 0.002 km, which limits the
            // altitude, while x_m to z_m are written from the fix itself.
            const GeographicPosition g = geographic_position({static_cast<float>(fix.position_m[0] / 1000.0),
                                                              static_cast<float>(fix.position_m[1] / 1000.0),
                                                              static_cast<float>(fix.position_m[2] / 1000.0)});
            results.set(6, k, g.latitude_deg);
            results.set(7, k, g.longitude_deg);
            results.set(8, k, g.altitude_km);
        }
    std::vector<std::string> names, labels;
    py::array_t<int> channels(count);
    // Walks the same map that numbered the columns, so names and labels, appended in turn, line up
    // with the second axis of the arrays.
    for (const auto& [satellite, fix] : first_fix) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d", satellite.number);
        // Satellites of system T are named by their number alone, padded with zeros to five
        // digits: 900 becomes 00900. The others use their own name.
        names.push_back(satellite.system == 'T' ? std::string(name) : satellite.name());
        // The label and the channel are given once per satellite and come from its first fix, even
        // if a later fix carries different ones.
        labels.push_back(fix->label);
        channels.mutable_data()[columns.at(satellite)] = fix->glonass_channel;
    }
    py::dict result = results.dictionary();
    result["satellite"] = names;
    result["label"] = labels;
    result["glonass_channel"] = channels;
    result["skipped"] = source->skipped();
    result["description"] = source->description();
    return result;
}

}  // namespace

// The arguments have no defaults at this level, so a Python caller has to pass even the optional
// ones, with None for no year or no thread count.
void add_models(py::module_& module) {
    using namespace pybind11::literals;
    py::class_<IonosphereModel>(module, "IonosphereModel")
        .def(py::init<const std::string&, std::optional<double>>(), "data_folder"_a, "year"_a)
        .def("electron_density", &IonosphereModel::electron_density, "height_km"_a, "latitude_deg"_a,
             "longitude_deg"_a, "month"_a, "flux"_a, "ut_hours"_a, "threads"_a)
        .def("profile", &IonosphereModel::profile, "latitude_deg"_a, "longitude_deg"_a, "month"_a, "flux"_a,
             "ut_hours"_a, "threads"_a)
        .def("vertical_tec", &IonosphereModel::vertical_tec_of, "latitude_deg"_a, "longitude_deg"_a, "month"_a,
             "flux"_a, "ut_hours"_a, "threads"_a)
        .def("dip_latitude", &IonosphereModel::dip_latitude, "latitude_deg"_a, "longitude_deg"_a, "threads"_a);
    py::class_<FieldModel>(module, "FieldModel")
        .def(py::init<const std::string&>(), "data_folder"_a)
        .def("field", &FieldModel::field, "altitude_km"_a, "latitude_deg"_a, "longitude_deg"_a, "year"_a,
             "threads"_a)
        .def("require_year", [](const FieldModel& model, double year) {
            // Narrows the year just as field() does, so a check made ahead of a call reaches the
            // same verdict as the call.
            model.require_year(static_cast<float>(year), year);
        });
    py::class_<CorrectedGeomagneticModel>(module, "CorrectedGeomagneticModel")
        .def(py::init<const std::string&, std::optional<double>>(), "data_folder"_a, "year"_a)
        .def("coordinates", &CorrectedGeomagneticModel::coordinates, "latitude_deg"_a, "longitude_deg"_a,
             "threads"_a);
    module.def("satellite_positions", &satellite_positions_at, "almanac"_a, "week_seconds"_a);
    module.def("orbit_positions", &orbit_positions_at, "source"_a, "times"_a);
}

}  // namespace tavo::bindings
