/*
 * Gathers the points of a map run into grids and writes the maps from them. MapGridCollector files
 * each point's results under its place in the grid, while the console and synthesis sinks write
 * theirs as the points arrive. Once the points are in, the complete() methods write the finished
 * products: MapFilesSink the tables, scenes and pictures, possibly on several threads, and the
 * others the NetCDF and IONEX files. These read the collector's grids by reference, so the grids
 * must be filled before complete() is called and left unchanged while it runs.
 */
#include "driver/map_sinks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "driver/geometry_records.h"
#include "driver/run.h"
#include "ionosphere/ccir_maps.h"
#include "link/geophysical_data.h"
#include "magnetic_field/dip_latitude_lines.h"
#include "maps/coastline.h"
#include "maps/map_netcdf.h"
#include "maps/map_table.h"
#include "map_values/map_colours.h"
#include "maps/surface_scene.h"
#include "pictures/images.h"
#include "pictures/map_frame.h"
#include "pictures/map_image.h"
#include "platform/free_format.h"
#include "utilities/constants.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

const Layout mean_effects_titles{R"~(4X,"UT",8X,"LT",8X,"latitude",5X,"longitude",8X,"TEC",7X,"Far. rot.")~"};
const Layout scintillation_titles{R"~(4X,"UT",8X,"LT",8X,"latitude",5X,"longitude",8X,"s4",9X,"sigmaphi")~"};
// Takes five values in the order local time, universal time, latitude, longitude, altitude. The
// synthesis records below begin with universal time instead, so the value lists are not
// interchangeable.
const Layout line_of_sight_block{
    R"~(/,35X,"Line of sight",/,/,5X," local time",3X,"universal time",5X,"latitude",7X,"longitude",)~"
    R"~(5X,"altitude",/,5X," at  ground  station (hours)",5X,"degrees N",6X,"degrees E",8X,"km",/,/,)~"
    R"~(7X,F6.2,8X,F6.2,12X,F6.2,8X,F7.2,6X,F8.0)~"};
const Layout tec_line{R"~(/,5X,"T.E.C. = ",F7.3," tec units")~"};
const Layout scintillation_ratio_line{R"~(/,5X,"scintillation ratio = ",F5.3)~"};
const Layout mean_effects_record{R"~(1X,F6.2,4X,F6.2,6X,F7.2,7X,F7.2,7X,F7.2,6X,F7.2)~"};
// The group 4(F8.3,5X) serves four values, so the record takes six: the two times, latitude,
// longitude, s4 and the phase index.
const Layout scintillation_record{R"~(2X,F6.3,3X,F7.3,6X,4(F8.3,5X))~"};

// One map of the run: its grid, its files and its scene wrapper.
struct MapProduct {
    // A view into the collected grids, which must stay in place until the map is written.
    std::span<const float> values;
    std::string_view table_name;
    std::string_view scene_name;
    // Writes the part of the scene that is particular to the map; the surface is added afterwards
    // by write_map_product. The last two arguments are the scene file and the console, in that
    // order.
    void (*write_scene)(std::string_view, const MapTitle&, const ColourPalette&, TextOutput&, TextOutput&);
    MapVariant variant;
    std::string_view picture_name;
};

// Smallest and largest value; +max and -max of 32-bit reals for no value.
std::pair<float, float> value_range(std::span<const float> values) {
    float low = std::numeric_limits<float>::max(), high = -std::numeric_limits<float>::max();
    for (const float v : values) {
        // The order of the arguments matters. std::min and std::max return their first argument
        // when the comparison is false, as it is with NaN, so a point without a value leaves the
        // range as it was; swapped, a NaN would replace it.
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

// Only the largest value of the range enters the title. For a grid without points that is the
// negative limit value_range starts from.
MapTitle map_title(const MapProduct& product, const Scenario& scenario) {
    return {value_range(product.values).second, scenario.flux, scenario.year, scenario.month, scenario.day_of_month,
            scenario.map_ut_hours};
}

// The latitude and the longitude of every point, longitude index fastest, for the surfaces of the scenes.
struct PointPlaces {
    std::vector<float> latitudes_deg, longitudes_deg;
};

// The order must be that of the grid values, since the surface pairs places and values by index.
// With 2 latitudes and 3 longitudes there are 6 entries, and index 4 is the second latitude with
// the second longitude.
PointPlaces point_places(const MapGrids& grids) {
    PointPlaces places;
    for (const float latitude : grids.latitudes_deg)
        for (const float longitude : grids.longitudes_deg) {
            places.latitudes_deg.push_back(latitude);
            places.longitudes_deg.push_back(longitude);
        }
    return places;
}

void write_map_product(const MapProduct& product, const Scenario& scenario, const PointPlaces& places,
                       const ColourPalette& palette, const std::string& folder, const std::string& coastline_file,
                       TextOutput& console) {
    // The table is finished and flushed before the scene is begun, so a failure in the scene
    // leaves a complete table behind.
    TextOutput table = TextOutput::create(folder + std::string(product.table_name));
    write_map_table(scenario.map_grid, product.values, table);
    table.flush();
    console.write_line(free_format_line({"write of file " + std::string(product.scene_name)}));
    TextOutput scene = TextOutput::create(folder + std::string(product.scene_name));
    // The order of the two calls is the order of the file's contents: this one begins the scene
    // and the surface follows in the same output. Problems met on the way are told to the console
    // passed in.
    product.write_scene(coastline_file, map_title(product, scenario), palette, scene, console);
    write_surface_scene({scenario.map_grid.longitude_count, scenario.map_grid.latitude_count, places.longitudes_deg,
                         places.latitudes_deg, product.values},
                        palette, scene);
    scene.flush();
}

// The coastlines of the pictures. Read after the first scene, which has
// reported a missing file and any record it skipped.
struct PictureCoastline {
    std::vector<ScenePoint> nodes;
    std::vector<SceneSegment> segments;
};

PictureCoastline read_picture_coastline(const std::string& coastline_file) {
    TextInput file = TextInput::open(coastline_file);
    // Takes the warnings of this second reading and is thrown away with them, as the scene has
    // already given them to the user.
    std::ostringstream warnings_already_given;
    TextOutput quiet(warnings_already_given);
    PictureCoastline coastline{read_coastline(file, quiet), {}};
    coastline.segments = coastline_segments(coastline.nodes);
    return coastline;
}

// The dip equator and the lines of 15 degrees of dip latitude either side
// of it, at the map's date, across the map's longitudes.
struct DipOverlays {
    std::vector<MapOverlayLine> lines;
    std::string legend;
};

DipOverlays dip_overlays(const Scenario& scenario, const std::string& program_folder) {
    // Without a program folder there are no field coefficients to read, and without points there
    // is no extent to cross; either way the picture simply has no lines and no legend.
    if (program_folder.empty() || map_point_count(scenario.map_grid) == 0) return {};
    const IgrfCoefficientFile coefficients = IgrfCoefficientFile::read_program_folder(program_folder);
    const float time = static_cast<float>(decimal_year(scenario.year, scenario.month, scenario.day_of_month));
    GeomagneticField field;
    field.init_geomagnetic_field(coefficients, time);
    const MapExtent extent = map_extent(scenario.map_grid);
    // At least 240 steps cross the map, and a step is never more than one degree. A map 360
    // degrees wide would get 1.5 and is held to 1; one 60 degrees wide gets 0.25.
    const double step = std::min(1.0, (extent.east - extent.west) / 240);
    DipOverlays overlays;
    for (const double dip_latitude : {0.0, 15.0, -15.0}) {
        // Starts with one empty piece, so that pieces.back() is valid from the first point on. The
        // flag marks the lines other than the dip equator as dashed.
        MapOverlayLine line{{{}}, dip_latitude != 0};
        for (const DipLinePoint& point : dip_latitude_line(field, time, dip_latitude, extent.west, extent.east, step)) {
            // A longitude where the line has no latitude ends the current piece, so that the
            // picture does not join across the gap. A new piece is opened only if the current one
            // has points; several missing points in a row thus leave a single empty piece.
            if (point.latitude_deg) line.pieces.back().push_back({point.longitude_deg, *point.latitude_deg});
            else if (!line.pieces.back().empty()) line.pieces.emplace_back();
        }
        overlays.lines.push_back(std::move(line));
    }
    // Month and day are padded by hand to two digits: 5 March 2020 reads 2020-03-05.
    overlays.legend = "solid: dip equator   dashed: ±15° dip latitude   (IGRF, " + std::to_string(scenario.year) +
                      "-" + (scenario.month < 10 ? "0" : "") + std::to_string(scenario.month) + "-" +
                      (scenario.day_of_month < 10 ? "0" : "") + std::to_string(scenario.day_of_month) + ", " +
                      std::to_string(static_cast<int>(dip_line_altitude_km)) + " km)";
    return overlays;
}

// The picture beside the scene, when the grid has points.
void write_product_picture(const MapProduct& product, const Scenario& scenario, const PictureCoastline& coastline,
                           const DipOverlays& overlays, const ColourPalette& palette, const std::string& folder) {
    if (product.values.empty()) return;
    write_map_picture({product.variant, scenario.map_grid, product.values, map_title(product, scenario),
                       overlays.lines, overlays.legend},
                      {coastline.nodes, coastline.segments}, palette, folder + std::string(product.picture_name));
}

}  // namespace

std::vector<MapGridName> map_grid_names(bool scintillation_maps) {
    std::vector<MapGridName> names;
    for (const ResultQuantity& quantity : result_quantities()) {
        const MapVariable& variable = quantity.map;
        // The condition must stay the same as in the constructor of MapGridCollector, or the names
        // given here would no longer match the grids collected. Quantities without a map name have
        // no grid.
        if (!variable.name.empty() && (scintillation_maps || !variable.scintillation))
            names.push_back({variable.name, variable.long_name, variable.units});
    }
    return names;
}

int map_point_count(const MapGrid& grid) {
    // Tested on each count, because two negative counts would otherwise multiply to a positive
    // number: -2 by -3 would pass for 6 points.
    if (grid.latitude_count < 0 || grid.longitude_count < 0) return 0;
    return grid.latitude_count * grid.longitude_count;
}

// Asking for a grid that was not collected is a programming error, not a fault of the input, hence
// the logic_error. The scintillation grids exist only if the map kind has them, so callers test
// that first.
std::span<const float> MapGrids::values(std::string_view name) const {
    for (const MapGridValues& grid : grids)
        if (grid.variable->name == name) return grid.values;
    throw std::logic_error("no map grid " + std::string(name));
}

MapGridCollector::MapGridCollector(const Scenario& scenario) {
    const MapGrid& grid = scenario.map_grid;
    for (int row = 0; row < grid.latitude_count; ++row) grids_.latitudes_deg.push_back(grid_latitude_deg(grid, row));
    for (int column = 0; column < grid.longitude_count; ++column)
        grids_.longitudes_deg.push_back(grid_longitude_deg(grid, column));
    const std::size_t points = static_cast<std::size_t>(map_point_count(grid));
    // The grids have their full size from the start, so points can arrive in any order, and one
    // that never arrives stays NaN instead of looking like a computed zero.
    const float none = std::numeric_limits<float>::quiet_NaN();
    grids_.local_time_hours.assign(points, none);
    // The grids of map_grid_names, with the registry's readings of a point.
    const bool scintillation_maps = has_scintillation_maps(scenario.map_kind);
    for (const ResultQuantity& quantity : result_quantities()) {
        const MapVariable& variable = quantity.map;
        if (!variable.name.empty() && (scintillation_maps || !variable.scintillation))
            grids_.grids.push_back({&variable, std::vector<float>(points, none)});
    }
}

void MapGridCollector::point(const MapPointRecord& record) {
    // Point numbers start at 1 and entries at 0. A number of 0 or less would wrap to a huge index
    // here, so nothing is stored until the check below has passed.
    const std::size_t entry = static_cast<std::size_t>(record.number - 1);
    if (record.number < 1 || entry >= grids_.local_time_hours.size())
        throw std::logic_error("map point " + std::to_string(record.number) + " outside the grid of " +
                               std::to_string(grids_.local_time_hours.size()) + " points");
    grids_.local_time_hours[entry] = record.place.local_time_hours;
    // Each quantity reads its own value from the result through its registry entry, so a new map
    // quantity needs no change here.
    for (MapGridValues& grid : grids_.grids) grid.values[entry] = grid.variable->value(record.result);
    // Counts records, not distinct points: a number sent twice overwrites its values and is
    // counted twice.
    ++grids_.points_received;
}

void MapConsoleSink::point(const MapPointRecord& record) {
    if (quiet_) return;
    const MapPointPlace& place = record.place;
    write_link_heading(record.number, scenario_.frequency_hz, console_);
    console_.write(line_of_sight_block, {place.local_time_hours, scenario_.map_ut_hours, place.latitude_deg,
                                         place.longitude_deg, record.end_altitude_km});
    console_.write(tec_line, {record.result.tec_units});
    // The ratio needs both the scenario's flag and an active layer at this point; without the
    // layer the block ends with the TEC line.
    if (scenario_.scintillations && record.result.layer_active)
        console_.write(scintillation_ratio_line, {record.result.s4});
}

// The notices are given even when the blocks of the points are quiet.
void MapConsoleSink::complete() {
    announce_images_off(console_);
    announce_netcdf_off(console_);
}

MapSynthesisSink::MapSynthesisSink(Kind kind, const Scenario& scenario, TextOutput& file)
    : kind_(kind), scenario_(scenario), file_(file) {
    // Written on construction, so the titles stand in the file before the first point and also
    // when no point follows.
    file_.write(kind_ == Kind::mean_effects ? mean_effects_titles : scintillation_titles, {});
}

// Two sinks of this class can share the run, each writing its own kind. The scintillation kind
// writes no records when the scenario computes no scintillations, leaving only the titles.
void MapSynthesisSink::point(const MapPointRecord& record) {
    const MapPointPlace& place = record.place;
    const MapPointResult& result = record.result;
    if (kind_ == Kind::mean_effects)
        file_.write(mean_effects_record, {scenario_.map_ut_hours, place.local_time_hours, place.latitude_deg,
                                          place.longitude_deg, result.tec_units, result.faraday_rotation_deg});
    else if (scenario_.scintillations)
        file_.write(scintillation_record, {scenario_.map_ut_hours, place.local_time_hours, place.latitude_deg,
                                           place.longitude_deg, result.s4, result.sigma_phi_rad});
}

// With more than one thread the maps are written side by side, each telling
// the console through a text of its own that reaches the console in map
// order; a map that fails stops the run with its error once the console has
// the texts of the maps before it and its own.
void MapFilesSink::complete() {
    const ColourPalette palette = build_colour_palette();
    // Concerns the pictures only: the scenes use the palette above in any case, and the pictures
    // share it when the scenario asks for the rainbow.
    const ColourPalette picture_palette =
        scenario_.map_palette == MapPalette::rainbow ? palette : perceptual_palette();
    const std::string folder(trimmed(project_folder_));
    const PointPlaces places = point_places(grids_);
    // The TEC map always comes first. This order is also that of the writing on one thread and of
    // the texts on the console.
    std::vector<MapProduct> products{
        {grids_.values("tec"), "TEC map.txt", "TEC_map.wrl", write_tec_map_scene, MapVariant::tec, "TEC_map.png"}};
    if (has_scintillation_maps(scenario_.map_kind)) {
        products.push_back({grids_.values("sigma_phi"), "phase_scint map.txt", "phase_map.wrl", write_phase_map_scene,
                            MapVariant::phase_scintillation, "phase_map.png"});
        products.push_back(
            {grids_.values("s4"), "s4 map.txt", "S4_map.wrl", write_s4_map_scene, MapVariant::s4, "S4_map.png"});
    }
    std::optional<PictureCoastline> coastline;
    // Computed once before any writing, then only read, so the threads can share the lines without
    // a lock.
    const DipOverlays overlays = images_enabled() ? dip_overlays(scenario_, program_folder_) : DipOverlays{};
    const auto write_product = [&](const MapProduct& product, TextOutput& product_console) {
        write_map_product(product, scenario_, places, palette, folder, coastline_file_, product_console);
        if (!images_enabled()) return;
        // On one thread this reads the coastline after the first scene has been written. With
        // several threads it is already filled when pictures are wanted, so no thread assigns the
        // shared optional; starting the threads without it would make this a data race.
        if (!coastline) coastline = read_picture_coastline(coastline_file_);
        write_product_picture(product, scenario_, *coastline, overlays, picture_palette, folder);
    };
    // Side by side only with the pictures' coastline in hand: a coastline file
    // that cannot be read is reported by the first scene, the maps written in
    // turn as on one thread.
    if (threads_ > 1 && images_enabled()) {
        try {
            // Only an InputError is held back, leaving the coastline empty so that the maps are
            // written in turn below. Any other exception ends complete() here.
            coastline = read_picture_coastline(coastline_file_);
        } catch (const InputError&) {
        }
    }
    if (threads_ <= 1 || (images_enabled() && !coastline)) {
        for (const MapProduct& product : products) write_product(product, console_);
        return;
    }
    // One text and one failure slot per map, sized before the threads start. Each thread touches
    // only its own entries and the vectors do not grow, so no lock is needed.
    std::vector<std::ostringstream> texts(products.size());
    std::vector<std::exception_ptr> failures(products.size());
    {
        // The threads join when this vector is destroyed at the end of the block. The inner braces
        // are therefore essential: the texts and failures are read only after all writers have
        // finished.
        std::vector<std::jthread> writers;
        for (std::size_t k = 0; k < products.size(); ++k)
            writers.emplace_back([&, k] {
                TextOutput product_console(texts[k]);
                try {
                    write_product(products[k], product_console);
                } catch (...) {
                    // An exception leaving a thread's function would terminate the program, so it
                    // is kept and thrown again later on the calling thread.
                    failures[k] = std::current_exception();
                }
            });
    }
    for (std::size_t k = 0; k < products.size(); ++k) {
        console_.write_text(texts[k].str());
        // Thrown after the failing map's own text, and the first failure in map order wins. The
        // later maps may already have been written to their files, but their texts are not shown.
        if (failures[k]) std::rethrow_exception(failures[k]);
    }
}

MapDataset map_dataset(const Scenario& scenario, const GeophysicalData& geophysical_data, const MapGrids& grids) {
    MapDataset dataset;
    dataset.latitudes_deg = grids.latitudes_deg;
    dataset.longitudes_deg = grids.longitudes_deg;
    dataset.year = scenario.year;
    dataset.month = scenario.month;
    dataset.day_of_month = scenario.day_of_month;
    dataset.ut_hours = scenario.map_ut_hours;
    dataset.flux = scenario.flux;
    dataset.frequency_hz = scenario.frequency_hz;
    const GeophysicalData& tables = geophysical_data;
    // Between two epochs the tables of both are named, the earlier first.
    const auto both = [&](std::string (*name)(int)) {
        // When a single epoch applies, only one file is named, so the description never lists the
        // same table twice.
        std::string text = "geophysical data/" + name(tables.epochs.earlier);
        if (!tables.epochs.single()) text += ", geophysical data/" + name(tables.epochs.later);
        return text;
    };
    dataset.geophysical_tables = "CCIR/" + ccir_file_name(scenario.month) + ", " + both(dip_latitude_file_name) +
                                 ", geophysical data/igrf, " + both(corrected_geomagnetic_file_name);
    // The epoch lies between the tables in proportion to the weight of the later one: a weight of
    // 0 gives the earlier epoch, and 0.5 gives half of table_epoch_step after it.
    dataset.geomagnetic_epoch = tables.epochs.earlier + table_epoch_step * tables.epochs.later_weight;
    dataset.program = std::string(trimmed(version_text()));
    for (const MapGridValues& grid : grids.grids)
        dataset.layers.push_back({grid.variable->name, grid.variable->long_name, grid.variable->units, grid.values});
    return dataset;
}

void MapNetcdfSink::complete() {
    // A grid without points produces no maps.nc at all, not an empty one.
    if (grids_.point_count() == 0) return;
    write_map_netcdf(std::string(trimmed(project_folder_)) + "maps.nc",
                     map_dataset(scenario_, geophysical_data_, grids_));
}

std::optional<IonexFile> map_ionex(const Scenario& scenario, const MapGrids& grids, std::string* why_not) {
    // The axes decide whether the grid fits the format. If they cannot be made, the result is
    // empty and the reason is left to ionex_axes through why_not.
    const std::optional<IonexGridAxes> axes = ionex_axes(scenario.map_grid, why_not);
    if (!axes) return std::nullopt;
    IonexFile file;
    file.program = "tavo";
    file.run_by = "tavo map run";
    // Rounded to whole seconds before being split, since hours held in 32 bits may fall just
    // short. 0.7 h is stored slightly low and comes to about 2519.99996 s; rounding gives 2520 and
    // so 0:42:00, where cutting off would give 0:41:59.
    const long long seconds = std::llround(static_cast<double>(scenario.map_ut_hours) * 3600);
    const IonexEpoch epoch{scenario.year, scenario.month, scenario.day_of_month, static_cast<int>(seconds / 3600),
                           static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
    // The file's date is the map's own, so that a run writes the same bytes again.
    static constexpr std::array<const char*, 12> months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char date[32];
    // The clamp keeps the index within the twelve names whatever the month. 5 March 2021 at 10:06
    // gives "05-MAR-21 10:06".
    std::snprintf(date, sizeof date, "%02d-%s-%02d %02d:%02d", epoch.day,
                  months[static_cast<std::size_t>(std::clamp(epoch.month, 1, 12) - 1)], epoch.year % 100, epoch.hour,
                  epoch.minute);
    file.date = date;
    file.descriptions = {"Vertical TEC of the NeQuick electron density model, from",
                         "the ground to 20000 km above each grid point, " +
                             std::string(scenario.map_integration == MapIntegration::quadrature
                                             ? "by quadrature"
                                             : "along the ray")};
    file.first_epoch = file.last_epoch = epoch;
    file.map_count = 1;
    // Vertical links: no mapping, the zenith only; the columns start at the ground.
    file.elevation_cutoff_deg = 90;
    file.base_radius_km = earth_radius_km;
    file.latitude_deg = axes->latitude_deg;
    file.longitude_deg = axes->longitude_deg;
    const std::span<const float> tec = grids.values("tec");
    // The values are widened to double in the order of the grid, so the axes above must describe
    // that same order. The one map shares its epoch with the file's first and last.
    file.maps.push_back({epoch, std::vector<double>(tec.begin(), tec.end())});
    return file;
}

void MapIonexSink::complete() {
    if (!has_tec_map(scenario_.map_kind) || grids_.point_count() == 0) return;
    std::string why_not;
    const std::optional<IonexFile> file = map_ionex(scenario_, grids_, &why_not);
    // A grid the format cannot hold is no error: the reason goes to the console and the run
    // continues. The file is created only after this test, so a refusal leaves no empty
    // maps.ionex.
    if (!file) {
        console_.write_line(free_format_line({"maps.ionex is not written: IONEX cannot hold this map's grid (" +
                                              why_not + ")"}));
        return;
    }
    TextOutput out = TextOutput::create(std::string(trimmed(project_folder_)) + "maps.ionex");
    write_ionex(*file, out);
    out.flush();
}

}  // namespace tavo
