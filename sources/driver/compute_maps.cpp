#include "driver/compute_maps.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/geometry.h"
#include "maps/coastline.h"
#include "maps/map_point.h"
#include "maps/map_table.h"
#include "platform/free_format.h"
#include "platform/parallel.h"
#include "platform/progress.h"
#include "platform/process.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// Raised by a point begun after a stop was asked for: the points before it
// are given to the sinks, the others left.
struct PointsStopped {};

// How far the run went, on every process: the points given to the sinks
// (the leader's, then those of the processes after it in rank order, up to
// the first share left unfinished) and, when that is not every point, the
// signal of the first process that stopped. A signal that came once every
// point was done stops nothing.
// How far one process went: the signal that stopped it (0 for none) and the
// points of its share done, in order.
struct ShareEnd {
    int signal = 0;
    int done = 0;
};

MapRunEnd agreed_end(const ProcessGroup& group, std::optional<int> signal, int share_done, int points) {
    int done = share_done;
    if (group.size() > 1) {
        const std::vector<ShareEnd> shares =
            gather_in_rank_order(group, std::vector<ShareEnd>{{signal.value_or(0), share_done}});
        ShareEnd agreed;
        if (group.leader()) {
            bool whole_before = true;
            for (std::size_t rank = 0; rank < shares.size(); ++rank) {
                if (agreed.signal == 0) agreed.signal = shares[rank].signal;
                if (whole_before) agreed.done += shares[rank].done;
                whole_before = whole_before &&
                               shares[rank].done == share_of(points, static_cast<int>(rank), group.size()).size();
            }
        }
        const std::string bytes =
            group.broadcast(std::string_view(reinterpret_cast<const char*>(&agreed), sizeof agreed));
        std::memcpy(&agreed, bytes.data(), sizeof agreed);
        done = agreed.done;
        signal = agreed.signal == 0 ? std::nullopt : std::optional<int>(agreed.signal);
    }
    if (done == points) signal.reset();
    return {signal, done, points};
}

void feed(std::span<MapRecordSink* const> sinks, const MapPointRecord& record) {
    for (MapRecordSink* sink : sinks) sink->point(record);
}

// Adds up the CPU time that the points' scintillation steps took.
class ScintillationCpuSink : public MapRecordSink {
public:
    void point(const MapPointRecord& record) override { seconds += record.result.scintillation_cpu_seconds; }
    float seconds = 0;
};

// The timing statistics, and the end of the run when it ran to its end (a
// run stopped short gets its closing line from its caller).
void write_map_run_log(const MapRunFiles& files, CpuInstants& cpu_instants, float inputs_read,
                       float scintillation_seconds, bool ran_to_end) {
    record_run_stages(cpu_instants, inputs_read, scintillation_seconds, process_cpu_seconds());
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

MapRunEnd run_map(const Scenario& scenario, const MapComputation& computation, std::span<MapRecordSink* const> sinks) {
    const MapGrid& grid = scenario.map_grid;
    const int points = map_point_count(grid);
    const MapConditions conditions{scenario.year,
                                   scenario.month,
                                   scenario.flux,
                                   scenario.map_ut_hours,
                                   scenario.frequency_hz,
                                   scenario.scintillations,
                                   &computation.geophysical_data->corrected_geomagnetic,
                                   fixed_text(computation.project_folder, folder_text_width),
                                   scenario.screen_realisations,
                                   scenario.day_of_month,
                                   scenario.map_integration};
    // Each point is computed on a computing thread, and the leader gives its
    // own share (the first points) to the sinks in point order while the
    // later points are computed; the other processes of the group keep the
    // records of their share, which the leader gives after it, in rank order.
    const ProcessGroup alone;
    const ProcessGroup& group = computation.group ? *computation.group : alone;
    const IndexRange share = group.share(points);
    std::vector<MapPointRecord> records(static_cast<std::size_t>(share.size()));
    const auto stop_asked = [&]() -> std::optional<int> {
        if (!computation.interruption) return std::nullopt;
        return computation.interruption->requested();
    };
    int share_done = 0;  // points of the share given to the sinks (leader) or kept (others), in order
    try {
        ProgressLine progress("points", share.size(), group.job_leader());
        parallel_for_in_order<MapPointModels>(
            share.size(), computation.threads,
            [&] {
                return MapPointModels(computation.program_folder, computation.recent_profiles,
                                      computation.geophysical_data->dip_latitudes);
            },
            [&](int k, MapPointModels& models) {
                if (stop_asked()) throw PointsStopped();
                const int index = share.begin + k;
                MapPointRecord& record = records[static_cast<std::size_t>(k)];
                record.number = index + 1;
                record.place.latitude_deg = grid_latitude_deg(grid, index / grid.longitude_count);
                record.place.longitude_deg = grid_longitude_deg(grid, index % grid.longitude_count);
                record.place.local_time_hours = local_time_hours(conditions.ut_hours, record.place.longitude_deg);
                record.result = compute_map_point(record.place, conditions, models);
            },
            [&](int k) {
                if (group.leader()) feed(sinks, records[static_cast<std::size_t>(k)]);
                ++share_done;
            },
            [&](int done) { progress.update(done); });
    } catch (const PointsStopped&) {
    }
    const MapRunEnd end = agreed_end(group, stop_asked(), share_done, points);
    if (group.size() > 1) {
        // The leader's share has reached the sinks already.
        records.resize(group.leader() ? 0 : static_cast<std::size_t>(share_done));
        const std::vector<MapPointRecord> others = gather_in_rank_order(group, records);
        if (!group.leader()) return end;
        // The shares after one left unfinished would leave a gap.
        int next = share.end + 1;
        for (MapPointRecord record : others) {
            if (record.number != next || next > end.points_done) break;
            // The run log counts the CPU time of this process only.
            record.result.scintillation_cpu_seconds = 0;
            feed(sinks, record);
            ++next;
        }
    }
    if (!end.interrupting_signal)
        for (MapRecordSink* sink : sinks) sink->complete();
    return end;
}

CollectedMap collect_map(const Scenario& scenario, const MapComputation& computation) {
    MapGridCollector collector(scenario);
    MapRecordSink* const sinks[] = {&collector};
    const MapRunEnd end = run_map(scenario, computation, sinks);
    return {collector.grids(), end};
}

MapRunEnd compute_maps(const Scenario& scenario, const MapRunContext& context, const MapRunFiles& files,
                       CpuInstants& cpu_instants) {
    const float inputs_read = process_cpu_seconds();
    TextOutput& console = files.console;
    console.write_line(free_format_line({}));
    console.write_line(
        free_format_line({has_tec_map(scenario.map_kind) ? "Calculation of a TEC map" : "Calculation of a S4 map"}));
    console.write_line(free_format_line({}));

    // The maps' files take the grids the collector holds once every point is in.
    ScintillationCpuSink scintillation_cpu;
    MapGridCollector collector(scenario);
    MapConsoleSink console_blocks(scenario, context.quiet, console);
    MapSynthesisSink mean_effects(MapSynthesisSink::Kind::mean_effects, scenario, files.mean_effects_synthesis);
    MapSynthesisSink scintillation(MapSynthesisSink::Kind::scintillation, scenario, files.scintillation_synthesis);
    MapFilesSink map_files(scenario, collector.grids(), context.project_folder,
                           coastline_file_path(context.program_folder), context.threads, console,
                           context.program_folder);
    MapNetcdfSink netcdf(scenario, collector.grids(), *context.geophysical_data, context.project_folder);
    MapIonexSink ionex(scenario, collector.grids(), context.project_folder, console);
    MapRecordSink* const sinks[] = {&scintillation_cpu, &collector, &console_blocks, &mean_effects, &scintillation,
                                    &map_files, &netcdf, &ionex};
    const MapRunEnd end = run_map(scenario,
                                  {context.program_folder, context.geophysical_data, context.threads,
                                   context.recent_profiles, context.group, context.interruption,
                                   context.project_folder},
                                  sinks);
    if (context.group && !context.group->leader()) return end;
    // The summary of a map run keeps only its title block.
    if (!end.interrupting_signal) files.summary.flush();
    write_map_run_log(files, cpu_instants, inputs_read, scintillation_cpu.seconds, !end.interrupting_signal);
    return end;
}

}  // namespace tavo
