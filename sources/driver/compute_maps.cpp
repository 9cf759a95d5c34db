#include "driver/compute_maps.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "link/geometry.h"
#include "driver/geometry_records.h"
#include "driver/result_quantities.h"
#include "driver/run.h"
#include "ionosphere/ccir_maps.h"
#include "maps/coastline.h"
#include "maps/map_netcdf.h"
#include "maps/map_point.h"
#include "maps/map_table.h"
#include "maps/surface_scene.h"
#include "pictures/images.h"
#include "pictures/map_image.h"
#include "platform/free_format.h"
#include "platform/parallel.h"
#include "platform/progress.h"
#include "platform/process.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

const Layout mean_effects_titles{R"~(4X,"UT",8X,"LT",8X,"latitude",5X,"longitude",8X,"TEC",7X,"Far. rot.")~"};
const Layout scintillation_titles{R"~(4X,"UT",8X,"LT",8X,"latitude",5X,"longitude",8X,"s4",9X,"sigmaphi")~"};
const Layout line_of_sight_block{
    R"~(/,35X,"Line of sight",/,/,5X," local time",3X,"universal time",5X,"latitude",7X,"longitude",)~"
    R"~(5X,"altitude",/,5X," at  ground  station (hours)",5X,"degrees N",6X,"degrees E",8X,"km",/,/,)~"
    R"~(7X,F6.2,8X,F6.2,12X,F6.2,8X,F7.2,6X,F8.0)~"};
const Layout tec_line{R"~(/,5X,"T.E.C. = ",F7.3," tec units")~"};
const Layout scintillation_ratio_line{R"~(/,5X,"scintillation ratio = ",F5.3)~"};
const Layout mean_effects_record{R"~(1X,F6.2,4X,F6.2,6X,F7.2,7X,F7.2,7X,F7.2,6X,F7.2)~"};
const Layout scintillation_record{R"~(2X,F6.3,3X,F7.3,6X,4(F8.3,5X))~"};

// One map of the run: its grid, its files and its scene wrapper.
struct MapProduct {
    const std::vector<float>* values;
    std::string_view table_name;
    std::string_view scene_name;
    void (*write_scene)(std::string_view, const MapTitle&, const ColourPalette&, TextOutput&, TextOutput&);
    MapVariant variant;
    std::string_view picture_name;
};

// The grids of the map, one per map variable of the quantities in their
// order, one value per grid point in point order, 0 until computed.
struct MapGrids {
    std::vector<const MapVariable*> variables;
    std::vector<std::vector<float>> layers;

    explicit MapGrids(int points) {
        for (const ResultQuantity& quantity : result_quantities())
            if (!quantity.map.name.empty()) {
                variables.push_back(&quantity.map);
                layers.emplace_back(static_cast<std::size_t>(points));
            }
    }

    void store(std::size_t entry, const MapPointResult& result) {
        for (std::size_t k = 0; k < variables.size(); ++k) layers[k][entry] = variables[k]->value(result);
    }

    // The grid of the variable of that name, which the text tables and scenes show too.
    std::vector<float>& layer(std::string_view name) {
        for (std::size_t k = 0; k < variables.size(); ++k)
            if (variables[k]->name == name) return layers[k];
        throw std::logic_error("no map variable " + std::string(name));
    }
};

// The text a point adds to the console and to the synthesis files,
// formatted on the thread that computed the point.
struct PointText {
    std::string console, mean_effects, scintillation;
};

// The point's console block unless `quiet`, and its records.
PointText format_point(int point, const MapPointPlace& place, const MapConditions& conditions,
                       const MapPointResult& result, bool quiet) {
    std::ostringstream console_text, mean_effects_text, scintillation_text;
    TextOutput console(console_text), mean_effects(mean_effects_text), scintillation(scintillation_text);
    if (!quiet) {
        write_link_heading(point, conditions.frequency_hz, console);
        console.write(line_of_sight_block, {place.local_time_hours, conditions.ut_hours, place.latitude_deg,
                                            place.longitude_deg, map_end_altitude_km});
        console.write(tec_line, {result.tec_units});
    }
    mean_effects.write(mean_effects_record, {conditions.ut_hours, place.local_time_hours, place.latitude_deg,
                                             place.longitude_deg, result.tec_units, result.faraday_rotation_deg});
    if (conditions.scintillations) {
        if (result.layer_active && !quiet) console.write(scintillation_ratio_line, {result.s4});
        scintillation.write(scintillation_record, {conditions.ut_hours, place.local_time_hours, place.latitude_deg,
                                                   place.longitude_deg, result.s4, result.sigma_phi_rad});
    }
    return {std::move(console_text).str(), std::move(mean_effects_text).str(), std::move(scintillation_text).str()};
}

void write_point_text(const PointText& text, const MapRunFiles& files) {
    files.console.write_text(text.console);
    files.mean_effects_synthesis.write_text(text.mean_effects);
    files.scintillation_synthesis.write_text(text.scintillation);
}

void append_point_text(const PointText& text, PointText& to) {
    to.console += text.console;
    to.mean_effects += text.mean_effects;
    to.scintillation += text.scintillation;
}

// The texts of every process's share, on the leader, in rank order.
std::vector<PointText> gather_point_texts(const ProcessGroup& group, const PointText& share_text) {
    const std::vector<std::string> console = group.gather(share_text.console);
    const std::vector<std::string> mean_effects = group.gather(share_text.mean_effects);
    const std::vector<std::string> scintillation = group.gather(share_text.scintillation);
    std::vector<PointText> texts;
    for (std::size_t rank = 0; rank < console.size(); ++rank)
        texts.push_back({console[rank], mean_effects[rank], scintillation[rank]});
    return texts;
}

// The map values of every point, on the leader, from the shares of the processes.
void gather_grids(const ProcessGroup& group, const IndexRange& share, MapGrids& grids) {
    for (std::vector<float>& grid : grids.layers) {
        const std::vector<float> mine(grid.begin() + share.begin, grid.begin() + share.end);
        const std::vector<float> all = gather_in_rank_order(group, mine);
        if (group.leader()) grid = all;
    }
}

// Raised by a point begun after a stop was asked for: the points before it
// are written, the others left.
struct PointsStopped {};

// How far the run went, on every process: the points written (the leader's,
// then those of the processes after it in rank order, up to the first share
// left unfinished) and, when that is not every point, the signal of the
// first process that stopped. A signal that came once every point was done
// stops nothing.
MapRunEnd agreed_end(const ProcessGroup& group, std::optional<int> signal, int share_done, int points) {
    int done = share_done;
    if (group.size() > 1) {
        const std::vector<std::string> shares =
            group.gather(std::to_string(signal.value_or(0)) + " " + std::to_string(share_done));
        std::string agreed;
        if (group.leader()) {
            int first_signal = 0;
            done = 0;
            bool whole_before = true;
            for (std::size_t rank = 0; rank < shares.size(); ++rank) {
                std::istringstream fields(shares[rank]);
                int rank_signal = 0, rank_done = 0;
                fields >> rank_signal >> rank_done;
                if (first_signal == 0) first_signal = rank_signal;
                if (whole_before) done += rank_done;
                whole_before = whole_before && rank_done == share_of(points, static_cast<int>(rank), group.size()).size();
            }
            agreed = std::to_string(first_signal) + " " + std::to_string(done);
        }
        std::istringstream fields(group.broadcast(agreed));
        int agreed_signal = 0;
        fields >> agreed_signal >> done;
        signal = agreed_signal == 0 ? std::nullopt : std::optional<int>(agreed_signal);
    }
    if (done == points) signal.reset();
    return {signal, done, points};
}

// Smallest and largest value; +max and -max of 32-bit reals for no value.
std::pair<float, float> value_range(const std::vector<float>& values) {
    float low = std::numeric_limits<float>::max(), high = -std::numeric_limits<float>::max();
    for (const float v : values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

MapTitle map_title(const MapProduct& product, const Scenario& scenario) {
    return {value_range(*product.values).second, scenario.flux, scenario.year, scenario.month, scenario.day_of_month,
            scenario.map_ut_hours};
}

void write_map_product(const MapProduct& product, const Scenario& scenario, const LinkLists& links,
                       const ColourPalette& palette, const MapRunContext& context, TextOutput& console) {
    const std::string folder(trimmed(context.project_folder));
    TextOutput table = TextOutput::create(folder + std::string(product.table_name));
    write_map_table(scenario.map_grid, *product.values, table);
    table.flush();
    console.write_line(free_format_line({"write of file " + std::string(product.scene_name)}));
    TextOutput scene = TextOutput::create(folder + std::string(product.scene_name));
    product.write_scene(context.program_folder, map_title(product, scenario), palette, scene, console);
    const std::size_t points = product.values->size();
    write_surface_scene({scenario.map_grid.longitude_count, scenario.map_grid.latitude_count,
                         std::span(links.longitude).first(points), std::span(links.latitude).first(points),
                         *product.values},
                        palette, scene);
    scene.flush();
}

// The coastlines of the pictures. Read after the first scene, which has
// reported a missing file and any record it skipped.
struct PictureCoastline {
    std::vector<ScenePoint> nodes;
    std::vector<SceneSegment> segments;
};

PictureCoastline read_picture_coastline(std::string_view data_folder) {
    TextInput file = TextInput::open(coastline_file_path(data_folder));
    std::ostringstream warnings_already_given;
    TextOutput quiet(warnings_already_given);
    PictureCoastline coastline{read_coastline(file, quiet), {}};
    coastline.segments = coastline_segments(coastline.nodes);
    return coastline;
}

// Whether every point of the grid has its value (a scenario may list fewer links than points).
bool complete_grid(const std::vector<float>& values, const MapGrid& grid) {
    return !values.empty() && values.size() == static_cast<std::size_t>(map_point_count(grid));
}

// The picture beside the scene, when the grid has a value at every point.
void write_product_picture(const MapProduct& product, const Scenario& scenario, const PictureCoastline& coastline,
                           const ColourPalette& palette, const MapRunContext& context) {
    if (!complete_grid(*product.values, scenario.map_grid)) return;
    write_map_picture({product.variant, scenario.map_grid, *product.values, map_title(product, scenario)},
                      {coastline.nodes, coastline.segments}, palette,
                      std::string(trimmed(context.project_folder)) + std::string(product.picture_name));
}

// Every map's table, scene and picture. With more than one thread the maps
// are written side by side, each telling the console through a text of its
// own that reaches the console in map order; a map that fails stops the run
// with its error once the console has the texts of the maps before it and
// its own.
void write_map_products(const std::vector<MapProduct>& products, const Scenario& scenario, const LinkLists& links,
                        const ColourPalette& palette, const MapRunContext& context, TextOutput& console) {
    std::optional<PictureCoastline> coastline;
    const auto write_product = [&](const MapProduct& product, TextOutput& product_console) {
        write_map_product(product, scenario, links, palette, context, product_console);
        if (!images_enabled()) return;
        if (!coastline) coastline = read_picture_coastline(context.program_folder);
        write_product_picture(product, scenario, *coastline, palette, context);
    };
    // Side by side only with the pictures' coastline in hand: a coastline file
    // that cannot be read is reported by the first scene, the maps written in
    // turn as on one thread.
    if (context.threads > 1 && images_enabled()) {
        try {
            coastline = read_picture_coastline(context.program_folder);
        } catch (const InputError&) {
        }
    }
    if (context.threads <= 1 || (images_enabled() && !coastline)) {
        for (const MapProduct& product : products) write_product(product, console);
        return;
    }
    std::vector<std::ostringstream> texts(products.size());
    std::vector<std::exception_ptr> failures(products.size());
    {
        std::vector<std::jthread> writers;
        for (std::size_t k = 0; k < products.size(); ++k)
            writers.emplace_back([&, k] {
                TextOutput product_console(texts[k]);
                try {
                    write_product(products[k], product_console);
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            });
    }
    for (std::size_t k = 0; k < products.size(); ++k) {
        console.write_text(texts[k].str());
        if (failures[k]) std::rethrow_exception(failures[k]);
    }
}

// maps.nc: the grids of the map with their axes and scenario.
void write_map_dataset(const Scenario& scenario, MapGrids& grids, const MapRunContext& context) {
    const MapGrid& grid = scenario.map_grid;
    if (!complete_grid(grids.layer("tec"), grid)) return;
    MapDataset dataset;
    for (int row = 0; row < grid.latitude_count; ++row) dataset.latitudes_deg.push_back(grid_latitude_deg(grid, row));
    for (int column = 0; column < grid.longitude_count; ++column)
        dataset.longitudes_deg.push_back(grid_longitude_deg(grid, column));
    dataset.year = scenario.year;
    dataset.month = scenario.month;
    dataset.day_of_month = scenario.day_of_month;
    dataset.ut_hours = scenario.map_ut_hours;
    dataset.flux = scenario.flux;
    dataset.frequency_hz = scenario.frequency_hz;
    const GeophysicalData& tables = *context.geophysical_data;
    // Between two epochs the tables of both are named, the earlier first.
    const auto both = [&](std::string (*name)(int)) {
        std::string text = "geophysical data/" + name(tables.epochs.earlier);
        if (!tables.epochs.single()) text += ", geophysical data/" + name(tables.epochs.later);
        return text;
    };
    dataset.geophysical_tables = "CCIR/" + ccir_file_name(scenario.month) + ", " + both(dip_latitude_file_name) +
                                 ", geophysical data/igrf, " + both(corrected_geomagnetic_file_name);
    dataset.geomagnetic_epoch = tables.epochs.earlier + table_epoch_step * tables.epochs.later_weight;
    dataset.program = std::string(trimmed(version_text()));
    const bool scintillation_maps = has_scintillation_maps(scenario.map_kind);
    for (std::size_t k = 0; k < grids.variables.size(); ++k) {
        const MapVariable& variable = *grids.variables[k];
        if (variable.scintillation && !scintillation_maps) continue;
        dataset.layers.push_back({variable.name, variable.long_name, variable.units, grids.layers[k]});
    }
    write_map_netcdf(std::string(trimmed(context.project_folder)) + "maps.nc", dataset);
}

// The timing statistics, and the end of the run when it ran to its end (a
// run stopped short gets its closing line from its caller).
void write_map_run_log(const MapRunFiles& files, CpuInstants& cpu_instants, bool ran_to_end) {
    cpu_instants[2] = process_cpu_seconds();
    files.console.write_line(free_format_line({}));
    RunLog log(files.console, files.history);
    log.write_log_line("Statistiques...");
    log.write_log_line("  Temps CPU : ");
    print_timing_statistics(cpu_instants, true, log);
    if (ran_to_end) log.write_log_line("Fin de l'execution.");
    for (TextOutput* file : {&files.history, &files.mean_effects_synthesis, &files.scintillation_synthesis})
        file->flush();
}

}  // namespace

std::vector<MapGridName> map_grid_names(bool scintillation_maps) {
    std::vector<MapGridName> names;
    for (const ResultQuantity& quantity : result_quantities()) {
        const MapVariable& variable = quantity.map;
        if (!variable.name.empty() && (scintillation_maps || !variable.scintillation))
            names.push_back({variable.name, variable.long_name, variable.units});
    }
    return names;
}

int map_point_count(const MapGrid& grid) {
    if (grid.latitude_count < 0 || grid.longitude_count < 0) return 0;
    return grid.latitude_count * grid.longitude_count;
}

MapRunEnd compute_maps(const Scenario& scenario, LinkLists& links, const MapRunContext& context,
                       const MapRunFiles& files, CpuInstants& cpu_instants) {
    TextOutput& console = files.console;
    console.write_line(free_format_line({}));
    console.write_line(
        free_format_line({has_tec_map(scenario.map_kind) ? "Calculation of a TEC map" : "Calculation of a S4 map"}));
    console.write_line(free_format_line({}));
    files.mean_effects_synthesis.write(mean_effects_titles, {});
    files.scintillation_synthesis.write(scintillation_titles, {});

    const MapGrid& grid = scenario.map_grid;
    const int points = std::min(map_point_count(grid), static_cast<int>(links.size()));
    const MapConditions conditions{scenario.year,
                                   scenario.month,
                                   scenario.flux,
                                   scenario.map_ut_hours,
                                   scenario.frequency_hz,
                                   scenario.scintillations,
                                   &context.geophysical_data->corrected_geomagnetic,
                                   fixed_text(context.project_folder, folder_text_width),
                                   scenario.screen_realisations,
                                   scenario.day_of_month};
    // The places are set in point order, the points computed on every
    // thread, and everything written in point order.
    std::vector<MapPointPlace> places(static_cast<std::size_t>(points));
    for (int k = 1; k <= points; ++k) {
        const int i = (k - 1) % grid.longitude_count + 1;
        const int j = (k - 1) / grid.longitude_count + 1;
        MapPointPlace& place = places[static_cast<std::size_t>(k - 1)];
        place.latitude_deg = grid_latitude_deg(grid, j - 1);
        place.longitude_deg = grid_longitude_deg(grid, i - 1);
        place.local_time_hours = local_time_hours(conditions.ut_hours, place.longitude_deg);
        const std::size_t entry = static_cast<std::size_t>(k - 1);
        links.latitude[entry] = place.latitude_deg;
        links.longitude[entry] = place.longitude_deg;
        links.altitude[entry] = map_end_altitude_km;
        links.local_time[entry] = place.local_time_hours;
    }
    // Each point is computed and formatted on a computing thread, and the
    // leader writes its own share (the first points) in point order while the
    // later points are computed; the other processes of the group keep the
    // text of their share, which the leader writes after it, in rank order.
    const ProcessGroup alone;
    const ProcessGroup& group = context.group ? *context.group : alone;
    const IndexRange share = group.share(points);
    MapGrids grids(points);
    std::vector<PointText> texts(static_cast<std::size_t>(share.size()));
    PointText share_text;
    const auto stop_asked = [&]() -> std::optional<int> {
        if (!context.interruption) return std::nullopt;
        return context.interruption->requested();
    };
    int share_done = 0;  // points of the share written (leader) or kept (others), in order
    try {
        ProgressLine progress("points", share.size(), group.job_leader());
        parallel_for_in_order<MapPointModels>(
            share.size(), context.threads,
            [&] {
                return MapPointModels(context.program_folder, context.recent_profiles,
                                      context.geophysical_data->dip_latitudes);
            },
            [&](int k, MapPointModels& models) {
                if (stop_asked()) throw PointsStopped();
                const std::size_t entry = static_cast<std::size_t>(share.begin + k);
                const MapPointResult result = compute_map_point(places[entry], conditions, models);
                texts[static_cast<std::size_t>(k)] =
                    format_point(share.begin + k + 1, places[entry], conditions, result, context.quiet);
                grids.store(entry, result);
            },
            [&](int k) {
                PointText& text = texts[static_cast<std::size_t>(k)];
                if (group.leader()) {
                    cpu_instants[0] = process_cpu_seconds();
                    write_point_text(text, files);
                } else {
                    append_point_text(text, share_text);
                }
                text = PointText();
                ++share_done;
            },
            [&](int done) { progress.update(done); });
    } catch (const PointsStopped&) {
    }
    const MapRunEnd end = agreed_end(group, stop_asked(), share_done, points);
    if (group.size() > 1) {
        gather_grids(group, share, grids);
        const std::vector<PointText> shares = gather_point_texts(group, share_text);
        if (!group.leader()) return end;
        // The shares after one left unfinished would leave a gap in the files.
        int written = share_done;
        for (std::size_t rank = 1; rank < shares.size() && written < end.points_done; ++rank) {
            cpu_instants[0] = process_cpu_seconds();
            write_point_text(shares[rank], files);
            written += share_of(points, static_cast<int>(rank), group.size()).size();
        }
    }
    // No map of a grid with points missing; the synthesis files hold the points done.
    if (end.interrupting_signal) {
        write_map_run_log(files, cpu_instants, false);
        return end;
    }

    const ColourPalette palette = build_colour_palette();
    // The summary of a map run keeps only its title block.
    files.summary.flush();
    std::vector<MapProduct> products{
        {&grids.layer("tec"), "TEC map.txt", "TEC_map.wrl", write_tec_map_scene, MapVariant::tec, "TEC_map.png"}};
    if (has_scintillation_maps(scenario.map_kind)) {
        products.push_back({&grids.layer("sigma_phi"), "phase_scint map.txt", "phase_map.wrl", write_phase_map_scene,
                            MapVariant::phase_scintillation, "phase_map.png"});
        products.push_back(
            {&grids.layer("s4"), "s4 map.txt", "S4_map.wrl", write_s4_map_scene, MapVariant::s4, "S4_map.png"});
    }
    announce_images_off(console);
    announce_netcdf_off(console);
    write_map_products(products, scenario, links, palette, context, console);
    write_map_dataset(scenario, grids, context);

    write_map_run_log(files, cpu_instants, true);
    return end;
}

}  // namespace tavo
