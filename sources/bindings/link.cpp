// Links from one station: geometry, mean effects and, with a receiver, the
// scintillation effects, one link per element of the argument arrays.
#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>

#include "bindings/bindings.h"
#include "bindings/vectorised.h"
#include "driver/link_results_table.h"
#include "link/carrier_combinations.h"
#include "link/geophysical_data.h"
#include "link/link_effects.h"
#include "link/scintillation_series.h"
#include "link/screen_seed.h"
#include "platform/text_file.h"
#include "scenario/input_limits.h"
#include "scenario/scenario.h"
#include "scenario/scenario_texts.h"
#include "utilities/text_and_statistics.h"

namespace tavo::bindings {

namespace {

// The fields of a receiver by name (the mask angle belongs to the station).
template <class R>
auto receiver_fields(R& receiver) {
    using Value = decltype(&receiver.temperature_c);
    // Pairs each name with a pointer into the receiver passed in, so the array must not outlive
    // it. A const receiver yields pointers to const, which lets one list serve both writing in
    // receiver_from and reading in receiver_defaults. The pointers share one type, so a field of
    // another type than temperature_c does not fit here.
    return std::array<std::pair<const char*, Value>, 10>{{
        {"temperature_c", &receiver.temperature_c},
        {"bandwidth_pll_hz", &receiver.bandwidth_pll_hz},
        {"bandwidth_dll_hz", &receiver.bandwidth_dll_hz},
        {"integration_time_s", &receiver.integration_time_s},
        {"loop_order", &receiver.loop_order},
        {"oscillator_noise", &receiver.oscillator_noise},
        {"loop_natural_frequency_hz", &receiver.loop_natural_frequency_hz},
        {"correlator_spacing", &receiver.correlator_spacing},
        {"chip_length_m", &receiver.chip_length_m},
        {"insertion_loss_db", &receiver.insertion_loss_db}}};
}

// The receiver of the scintillation step, from the names of its fields.
Receiver receiver_from(const py::dict& fields) {
    // Starts from the default receiver: a name absent from the dictionary keeps its default, and a
    // key that is not in the list above is ignored.
    Receiver receiver;
    for (const auto& [name, value] : receiver_fields(receiver))
        if (fields.contains(name)) *value = fields[name].cast<float>();
    return receiver;
}

// One element of every argument array.
template <class T>
T element(const py::array_t<T, py::array::c_style | py::array::forcecast>& array, py::ssize_t k) {
    // An array of one element serves every link: one flux with 500 instants gives each of the 500
    // links that flux. Any other array is read at k and must hold an element there, as no length
    // is compared here.
    return array.size() == 1 ? array.data()[0] : array.data()[k];
}

// The geometry of a link; local_time_h, elevation_deg and azimuth_deg as results.csv names them.
const std::vector<std::string> geometry_names{"visible", "elevation_deg", "azimuth_deg", "distance_m",
                                              "local_time_h"};
// The effects of a link under the names of the columns of results.csv.
std::vector<std::string> names_of(const std::vector<NamedColumnValue>& columns) {
    // Keeps the order of the columns, which add_values follows too, so that a name and its value
    // end up at the same index.
    std::vector<std::string> names;
    for (const NamedColumnValue& column : columns) names.emplace_back(column.name);
    return names;
}

// Appends to what values already holds; the order of the calls in trace_links must match the order
// in which the names were gathered.
void add_values(const std::vector<NamedColumnValue>& columns, std::vector<double>& values) {
    for (const NamedColumnValue& column : columns) values.push_back(column.value);
}

// Without an identity given, a link's screens follow from what it joins,
// on what carrier and when.
std::uint32_t own_screen_identity(float station_latitude_deg, float station_longitude_deg, float station_altitude_km,
                                  const TransmitterPlacement& placement, float frequency_hz, int year, int month,
                                  float ut_hours) {
    // Flux, velocity and receiver are left out, so two links that differ only in those get the
    // same identity and can be compared on the same screens.
    ScreenIdentity identity;
    identity.add(station_latitude_deg).add(station_longitude_deg).add(station_altitude_km);
    // The form and all five numbers of the placement go in whatever the form is, so changing any
    // of them changes what the identity is made from.
    identity.add(static_cast<std::int32_t>(placement.form))
        .add(placement.latitude_deg)
        .add(placement.longitude_deg)
        .add(placement.altitude_km)
        .add(placement.elevation_deg)
        .add(placement.azimuth_deg);
    identity.add(frequency_hz).add(static_cast<std::int32_t>(year)).add(static_cast<std::int32_t>(month)).add(ut_hours);
    return identity.value();
}

// What one link gives, kept until the arrays are made with the GIL held.
struct TracedLink {
    // Filled for links below the mask angle too, as is the local time.
    LinkGeometry geometry;
    float local_time_hours = 0;
    std::optional<LinkEffects> effects;  // visible links only
    std::vector<double> path_m;          // x, y, z of each ray point, when asked for
    ScreenLayer layer;                   // with a series asked for
    std::optional<ScintillationSeries> series;
};

// The models of one thread, with the field of the year of its last link.
struct LinkThread {
    LinkWorker worker;
    // Must change together with the field held by the worker; if it lagged behind, a link would be
    // traced in the field of another year.
    int field_year;
};

// Works in three stages. With the GIL held it checks the arguments and reads the tables and the
// receiver; with the GIL released the threads trace the links into plain C++ records; with the GIL
// held again the records become one array per column. Adding a column means adding its name and
// its value at the same place in the order, in the third stage.
py::dict trace_links(float station_latitude_deg, float station_longitude_deg, float station_altitude_km,
                     float mask_angle_deg, Placement placement_form, ContiguousArray latitude_deg, ContiguousArray longitude_deg,
                     ContiguousArray altitude_km, ContiguousArray elevation_deg, ContiguousArray azimuth_deg,
                     std::optional<ContiguousArray> velocity_m_s, ContiguousIntArray year, ContiguousIntArray month, ContiguousArray ut_hours,
                     ContiguousArray frequency_hz, ContiguousArray flux, const LinkBudget& budget,
                     std::optional<py::dict> receiver_fields, bool keep_path, const std::array<int, 3>& table_date,
                     const std::string& data_folder, std::optional<int> threads,
                     std::optional<ContiguousUnsignedArray> screen_identity, int screen_realisations,
                     float shell_height_km, std::optional<std::array<double, 2>> series) {
    // The instants alone set the number of links: 24 instants give 24 links, and the other arrays
    // then hold 1 or 24 elements. A single instant gives a single link however long the others
    // are.
    const py::ssize_t count = ut_hours.size();
    if (const auto fault = limit_fault(screen_realisations_limit, static_cast<double>(screen_realisations)))
        throw std::invalid_argument("screen_realisations: " + *fault);
    if (const auto fault = limit_fault(shell_height_limit, static_cast<double>(shell_height_km)))
        throw std::invalid_argument("shell_height_km: " + *fault);
    // The velocity is not repeated from one row as the other arrays are: 4 links need 12 numbers,
    // x, y and z of each link together.
    if (velocity_m_s && velocity_m_s->size() != 3 * count)
        throw std::invalid_argument("the transmitter velocity must hold 3 components (m/s) per link");
    const std::string folder = folder_text(data_folder);
    const StationFrame station = station_frame(station_latitude_deg, station_longitude_deg, station_altitude_km);
    // Read once here; the threads share it by reference, both to make their workers and to change
    // the year of the field.
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(folder);
    std::optional<Receiver> receiver;
    // The geomagnetic tables of the date (year, month, day), as a run takes them.
    const GeophysicalData geophysical_data =
        read_geophysical_data(folder, decimal_year(table_date[0], table_date[1], table_date[2]));
    // Reads a Python dictionary, so it has to come before the GIL is released. Without a
    // dictionary the receiver stays empty and the scintillation columns are left out of the
    // result.
    if (receiver_fields) receiver = receiver_from(*receiver_fields);
    // One slot per link, made before the threads start: each link writes only its own slot, so no
    // lock is needed and the results keep the order of the arguments whichever thread finishes
    // first.
    std::vector<TracedLink> links(static_cast<std::size_t>(count));
    {
        // Until this scope closes no Python object may be created, changed or released. The
        // threads only read numbers through the arrays' data pointers, and the arguments keep
        // those arrays alive.
        py::gil_scoped_release release;
        parallel_for<LinkThread>(
            static_cast<int>(count), thread_count(threads),
            [&] {
                // Guards against reading element 0 of an empty array when there are no links. The
                // first link's year is only a starting value, since each link checks the year for
                // itself.
                const int first_year = count > 0 ? element(year, 0) : 0;
                return LinkThread{LinkWorker(folder, coefficients, first_year, default_recent_profiles,
                                             geophysical_data.dip_latitudes),
                                  first_year};
            },
            [&](int index, LinkThread& thread) {
                const py::ssize_t k = index;
                const int link_year = element(year, k);
                // The field is set up again only when the year changes: a thread that gets links
                // of 2010, 2010 and 2011 does so once, at the third. Links sorted by year
                // therefore cost the least.
                if (link_year != thread.field_year) {
                    thread.worker.field.init_geomagnetic_field(coefficients, static_cast<float>(link_year));
                    thread.field_year = link_year;
                }
                LinkWorker& worker = thread.worker;
                TracedLink& link = links[static_cast<std::size_t>(k)];
                // The arrays hold doubles and the models take floats. The identity of the screens
                // is also made from the rounded values, so two frequencies that round to the same
                // float count as one carrier.
                const float frequency = static_cast<float>(element(frequency_hz, k));
                const TransmitterPlacement placement{placement_form,
                                                     static_cast<float>(element(latitude_deg, k)),
                                                     static_cast<float>(element(longitude_deg, k)),
                                                     static_cast<float>(element(altitude_km, k)),
                                                     static_cast<float>(element(elevation_deg, k)),
                                                     static_cast<float>(element(azimuth_deg, k))};
                link.geometry = link_geometry(station, placement, wave_number(frequency), mask_angle_deg);
                const float ut = static_cast<float>(element(ut_hours, k));
                link.local_time_hours = local_time_hours(ut, station_longitude_deg);
                // A link below the mask angle ends here with its geometry and local time set. Its
                // empty effects later become NaN, its empty series None and its empty path an
                // array without rows.
                if (!link.geometry.visible) return;
                LinkSetup setup;
                setup.year = link_year;
                setup.month = element(month, k);
                setup.flux = static_cast<float>(element(flux, k));
                setup.ut_hours = ut;
                setup.local_time_hours = link.local_time_hours;
                setup.frequency_hz = frequency;
                setup.transmitter_altitude_km = placement.altitude_km;
                setup.shell_height_km = shell_height_km;
                if (velocity_m_s) {
                    // Link k has its three components at 3k, 3k + 1 and 3k + 2: link 2 reads
                    // elements 6, 7 and 8.
                    const double* v = velocity_m_s->data() + 3 * k;
                    setup.velocity_m_s = Vector3{static_cast<float>(v[0]), static_cast<float>(v[1]),
                                                 static_cast<float>(v[2])};
                }
                setup.budget = budget;
                if (receiver) {
                    // A pointer to the one receiver of the call, shared by the threads and only
                    // read; it stays valid because the receiver is declared outside the parallel
                    // scope.
                    setup.receiver = &*receiver;
                    setup.corrected_geomagnetic = &geophysical_data.corrected_geomagnetic;
                    // Blanks over the full width of a folder text, as this call is given a data
                    // folder but no project folder.
                    setup.project_folder = std::string(folder_text_width, ' ');
                    setup.screen_realisations = screen_realisations;
                    // A single identity given for several links is shared by them all, through
                    // element; without one, each link gets an identity from its own station,
                    // placement, carrier and time.
                    setup.screen_identity = screen_identity
                                                ? element(*screen_identity, k)
                                                : own_screen_identity(station_latitude_deg, station_longitude_deg,
                                                                      station_altitude_km, placement, frequency,
                                                                      link_year, setup.month, ut);
                }
                link.effects = link_effects(link.geometry, setup, worker);
                // Thrown as an error instead of being stored like a result, so a ray that
                // overflowed never appears among the returned columns.
                if (link.effects->ray_overflow) throw RayPathOverflow();
                // Comes after link_effects because it needs the received power found there. A
                // series asked for without a receiver is not made, and the link then reports None.
                if (series && receiver) {
                    link.layer = screen_layer(scintillation_inputs(link.geometry, setup, worker,
                                                                   link.effects->mean_effects.received_power_db));
                    // Takes the same screen identity as the effects of this link, so repeating the
                    // call with the same arguments starts from the same identity.
                    link.series = scintillation_series(link.layer, {(*series)[0], (*series)[1]}, setup.screen_identity,
                                                       setup.project_folder);
                }
                // The ray path belongs to the worker, which the thread uses again for its next
                // link, so the points are copied now. The first three values of a column are x, y
                // and z: 100 points append 300 numbers.
                if (keep_path)
                    for (int p = 0; p < worker.ray_path.point_count; ++p)
                        link.path_m.insert(link.path_m.end(), worker.ray_path.column(p),
                                           worker.ray_path.column(p) + 3);
            });
    }
    // The order fixed here is the order in which the values are gathered below: geometry, mean
    // effects, scintillations, higher orders, pierce point, total delay. The column functions are
    // given default objects because only their names are wanted.
    std::vector<std::string> names = geometry_names;
    for (const std::string& name : names_of(mean_effect_columns(MeanEffects{}))) names.push_back(name);
    // Decided once for the whole call, while the values are added link by link; a visible link
    // must therefore carry scintillation effects exactly when there is a receiver, or the later
    // values would slide under wrong names.
    if (receiver)
        for (const std::string& name : names_of(scintillation_effect_columns(ScintillationEffects{})))
            names.push_back(name);
    for (const std::string& name : names_of(higher_order_columns(HigherOrderEffects{}))) names.push_back(name);
    for (const std::string& name : names_of(pierce_point_columns(PiercePoint{}))) names.push_back(name);
    // The delay the combinations of several carriers take.
    names.push_back("total_group_delay_m");
    std::vector<py::array_t<double>> arrays;
    for (std::size_t c = 0; c < names.size(); ++c) arrays.emplace_back(count);
    py::list paths;
    // Stands in the numeric columns for what was not computed, so that it cannot be mistaken for
    // an effect of zero.
    const double not_traced = std::numeric_limits<double>::quiet_NaN();
    for (py::ssize_t k = 0; k < count; ++k) {
        const TracedLink& link = links[static_cast<std::size_t>(k)];
        // The five values follow geometry_names in order, with visibility as 1 or 0 because the
        // columns are arrays of doubles.
        std::vector<double> values{link.geometry.visible ? 1.0 : 0.0, link.geometry.elevation_deg,
                                   link.geometry.azimuth_deg, link.geometry.distance_m, link.local_time_hours};
        if (link.effects) {
            add_values(mean_effect_columns(link.effects->mean_effects), values);
            if (link.effects->scintillations) add_values(scintillation_effect_columns(*link.effects->scintillations), values);
            add_values(higher_order_columns(link.effects->higher_order), values);
            add_values(pierce_point_columns(link.effects->pierce_point), values);
            values.push_back(total_group_delay_m(link.effects->mean_effects, link.effects->higher_order));
        } else {
            // Fills the row up to the number of names: with 30 names, the 5 geometry values stay
            // and 25 NaN follow.
            values.insert(values.end(), names.size() - values.size(), not_traced);
        }
        for (std::size_t c = 0; c < names.size(); ++c) arrays[c].mutable_data()[k] = values[c];
        if (keep_path) {
            // One row per ray point and three columns: 300 stored numbers give 100 rows. A link
            // that was not traced gives 0 rows but is still appended, so paths[k] belongs to link
            // k.
            py::array_t<double> path({static_cast<py::ssize_t>(link.path_m.size() / 3), py::ssize_t{3}});
            std::copy(link.path_m.begin(), link.path_m.end(), path.mutable_data());
            paths.append(path);
        }
    }
    py::dict result;
    for (std::size_t c = 0; c < names.size(); ++c) result[py::str(names[c])] = arrays[c];
    if (keep_path) result["path"] = paths;
    // Tests the request and not the receiver: a series asked for without a receiver still returns
    // these keys, filled with None and NaN.
    if (series) {
        // Per link its series (complex64, None below the mask angle) and what it was made from.
        py::list amplitudes, intensities, phases;
        std::vector<py::array_t<double>> layer_arrays;
        // The same order as the four values gathered for each link below; the two lists must
        // change together.
        const std::array<const char*, 4> layer_names{"series_screens", "drift_speed_m_s", "screen_distance_m",
                                                     "layer_phase_variance"};
        for (std::size_t c = 0; c < layer_names.size(); ++c) layer_arrays.emplace_back(count);
        for (py::ssize_t k = 0; k < count; ++k) {
            const TracedLink& link = links[static_cast<std::size_t>(k)];
            const std::array<double, 4> values{
                link.series ? static_cast<double>(link.series->screens) : not_traced, link.layer.drift_speed_m_s,
                link.layer.screen_distance_m, link.layer.phase_variance};
            // The layer of a link without a series still holds its initial values, so NaN is
            // written in their place.
            for (std::size_t c = 0; c < layer_names.size(); ++c)
                layer_arrays[c].mutable_data()[k] = link.series ? values[c] : not_traced;
            if (!link.series) {
                // None keeps the three lists as long as the number of links, so that entry k is
                // link k in each of them.
                for (py::list* list : {&amplitudes, &intensities, &phases}) list->append(py::none());
                continue;
            }
            py::array_t<std::complex<float>> amplitude(static_cast<py::ssize_t>(link.series->amplitude.size()));
            std::copy(link.series->amplitude.begin(), link.series->amplitude.end(), amplitude.mutable_data());
            amplitudes.append(amplitude);
            // Both are derived from the same complex samples, so they match the amplitude sample
            // by sample. An array_t made from a bare pointer copies the numbers, which is needed
            // because these vectors end with the loop.
            for (const auto& [list, values] : {std::pair{&intensities, series_intensity_db(link.series->amplitude)},
                                               std::pair{&phases, series_phase_rad(link.series->amplitude)}})
                list->append(py::array_t<float>(static_cast<py::ssize_t>(values.size()), values.data()));
        }
        result["series"] = amplitudes;
        result["series_intensity_db"] = intensities;
        result["series_phase_rad"] = phases;
        for (std::size_t c = 0; c < layer_names.size(); ++c) result[layer_names[c]] = layer_arrays[c];
    }
    return result;
}

}  // namespace

// Registers the link functions and the two types their arguments need. The names given to
// trace_links must stand in the order of its C++ parameters, since pybind11 pairs them by
// position.
void add_link(py::module_& module) {
    using namespace pybind11::literals;
    // Python can make a budget and pass it on but not read its fields back. The power comes in
    // watts and is kept in dB: 100 W becomes 20 dB, and 0 W becomes minus infinity.
    py::class_<LinkBudget>(module, "LinkBudget")
        .def(py::init([](float transmitted_power_w, float atmospheric_losses_db, bool transmitter_gain_pattern,
                         bool galileo) {
                 // The transmitted power in dB as the scenario reader converts it.
                 return LinkBudget{10.0f * std::log10(transmitted_power_w), atmospheric_losses_db,
                                   transmitter_gain_pattern, galileo};
             }),
             "transmitted_power_w"_a, "atmospheric_losses_db"_a, "transmitter_gain_pattern"_a, "galileo"_a);
    // The combinations of two carriers' group delays, element by element.
    module.def(
        "carrier_combinations",
        [](ContiguousArray first_hz, ContiguousArray first_delay_m, ContiguousArray second_hz,
           ContiguousArray second_delay_m) {
            // Unlike trace_links, a single element is not repeated here: all four arrays must have
            // the size of the first, and empty ones give two empty arrays.
            const py::ssize_t n = first_hz.size();
            if (first_delay_m.size() != n || second_hz.size() != n || second_delay_m.size() != n)
                throw std::invalid_argument("carrier_combinations: arrays of one size");
            py::array_t<double> tec(n), residual(n);
            for (py::ssize_t k = 0; k < n; ++k) {
                const CarrierCombination c = carrier_combination({first_hz.data()[k], first_delay_m.data()[k]},
                                                                 {second_hz.data()[k], second_delay_m.data()[k]});
                tec.mutable_data()[k] = c.geometry_free_tec_units;
                residual.mutable_data()[k] = c.ionosphere_free_residual_m;
            }
            return py::make_tuple(tec, residual);
        },
        "first_hz"_a, "first_delay_m"_a, "second_hz"_a, "second_delay_m"_a);
    module.def("band_frequencies", [] {
        py::dict bands;
        // The result of named_band is dereferenced unchecked, so every name that band_names lists
        // must be one that named_band knows.
        for (const std::string_view name : band_names()) bands[py::str(std::string(name))] = named_band(name)->frequency_hz;
        return bands;
    });
    module.def("receiver_defaults", [] {
        // The same default object that receiver_from starts from, so a caller who passes these
        // values back unchanged gets the same receiver as with an empty dictionary.
        const Receiver receiver;
        py::dict defaults;
        for (const auto& [name, value] : receiver_fields(receiver)) defaults[py::str(name)] = *value;
        return defaults;
    });
    // Registered before trace_links, so that pybind11 already knows the type when it writes that
    // function's signature.
    py::enum_<Placement>(module, "Placement")
        .value("position", Placement::position)
        .value("direction", Placement::direction);
    // Left at their defaults, the last four give each link its own screen identity, one
    // realisation, the default shell height and no series.
    module.def("trace_links", &trace_links, "station_latitude_deg"_a, "station_longitude_deg"_a,
               "station_altitude_km"_a, "mask_angle_deg"_a, "placement"_a, "latitude_deg"_a,
               "longitude_deg"_a, "altitude_km"_a, "elevation_deg"_a, "azimuth_deg"_a, "velocity_m_s"_a, "year"_a,
               "month"_a, "ut_hours"_a, "frequency_hz"_a, "flux"_a, "budget"_a, "receiver"_a, "keep_path"_a,
               "table_date"_a, "data_folder"_a, "threads"_a, "screen_identity"_a = py::none(),
               "screen_realisations"_a = 1, "shell_height_km"_a = default_shell_height_km,
               "series"_a = py::none());
    // Builds the identity from names, a number, the carrier and an instant as text, where
    // own_screen_identity uses coordinates, year, month and hours.
    module.def(
        "link_screen_identity",
        [](const std::string& station, const std::string& transmitter, int number, float frequency_hz,
           const std::string& utc_instant) {
            return link_screen_identity(station, transmitter, number, frequency_hz, utc_instant);
        },
        "station"_a, "transmitter"_a, "number"_a, "frequency_hz"_a, "utc_instant"_a);
}

}  // namespace tavo::bindings
