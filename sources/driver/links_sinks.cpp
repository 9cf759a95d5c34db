#include "driver/links_sinks.h"

#include <array>
#include <map>
#include <optional>
#include <tuple>

#include "driver/geometry_records.h"
#include "driver/link_records.h"
#include "driver/result_quantities.h"
#include "driver/run.h"
#include "driver/summary.h"
#include "maps/series_files.h"
#include "pictures/images.h"
#include "pictures/link_plots.h"
#include "platform/free_format.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The two synthesis files, the per-satellite track files of a constellation
// run, and the records of each.
class SynthesisFilesSink : public LinksRecordSink {
public:
    SynthesisFilesSink(const Scenario& scenario, std::string_view project_folder, RunFiles& files)
        : scenario_(scenario), project_folder_(project_folder), files_(files) {}

    void station_opened(const StationOpened& station) override {
        for (TextOutput* synthesis : synthesis_files())
            write_station_titles(station.name, station.latitude_deg, station.longitude_deg, station.altitude_km,
                                 *synthesis);
    }

    // The records that open a frequency pass.
    void step_opened(const StepOpened& step) override {
        const Scenario& s = scenario_;
        // Glonass satellites, and the systems of orbit files, each have their own carrier.
        if (s.transmitter_kind != TransmitterKind::glonass && s.transmitter_kind != TransmitterKind::orbit_files)
            for (TextOutput* synthesis : synthesis_files()) write_operating_frequency(step.frequency_hz, *synthesis);
        if (s.station_defined) {
            if (s.scintillations) write_scintillation_header(step.constellation, files_.scintillation_synthesis);
            write_mean_effects_header(step.constellation, files_.mean_effects_synthesis);
        }
    }

    void link_done(const LinkDone& link) override {
        if (!link.traced()) return;
        const Scenario& s = scenario_;
        const bool constellation = has_satellites(s.transmitter_kind);
        TrackPair* track = nullptr;
        if (constellation) {
            const TrackNaming naming{project_folder_, s.station_name, s.day_of_month, s.month, s.year};
            track = &tracks_.files_for(link.station, link.prn, link.frequency_hz, s.scintillations, naming,
                                       link.satellite);
            write_mean_effects_record(true, link.sighting, link.effects->mean_effects, track->mean_effects);
        }
        write_mean_effects_record(constellation, link.sighting, link.effects->mean_effects,
                                  files_.mean_effects_synthesis);
        if (!link.effects->scintillations) return;
        const ScintillationEffects& scintillations = *link.effects->scintillations;
        if (track) write_scintillation_record(true, link.sighting, scintillations, *track->scintillations);
        write_scintillation_record(constellation, link.sighting, scintillations, files_.scintillation_synthesis);
    }

    void step_closed(const StepClosed& step) override {
        if (!has_satellites(scenario_.transmitter_kind)) return;
        for (TextOutput* synthesis : synthesis_files()) write_satellites_in_view(step.satellites_in_view, *synthesis);
    }

    void block_ended() override {
        for (TextOutput* synthesis : synthesis_files()) synthesis->flush();
        tracks_.flush_all();
    }

private:
    std::array<TextOutput*, 2> synthesis_files() {
        return {&files_.scintillation_synthesis, &files_.mean_effects_synthesis};
    }

    const Scenario& scenario_;
    std::string project_folder_;
    RunFiles& files_;
    TrackFiles tracks_;
};

// A row of results.csv per traced link.
class ResultsTableSink : public LinksRecordSink {
public:
    ResultsTableSink(const Scenario& scenario, LinkResultsTable& table)
        : scenario_(scenario), transmitter_(transmitter_kind_name(scenario.transmitter_kind)), table_(table) {}

    void link_done(const LinkDone& link) override {
        if (link.traced()) table_.write(link_row(link, scenario_.station_name, transmitter_));
    }
    void block_ended() override { table_.flush(); }

private:
    const Scenario& scenario_;
    std::string_view transmitter_;
    LinkResultsTable& table_;
};

// The console blocks: the station's coordinates, then a block per link
// unless quiet.
class ConsoleSink : public LinksRecordSink {
public:
    ConsoleSink(const Scenario& scenario, bool quiet, TextOutput& console)
        : constellation_(has_satellites(scenario.transmitter_kind)), quiet_(quiet), console_(console) {}

    void station_opened(const StationOpened& station) override {
        write_station_coordinates(station.latitude_deg, station.longitude_deg, station.altitude_km, console_);
    }

    // A link's block opens with its heading and location; one that overflowed
    // its ray ends with the opening line of its mean effects.
    void link_done(const LinkDone& link) override {
        if (quiet_) return;
        if (constellation_) write_satellite_heading(link.sighting.prn, link.frequency_hz, console_);
        else write_link_heading(link.link_number, link.frequency_hz, console_);
        write_satellite_location(link.location, console_);
        if (!link.visible) {
            write_not_visible(console_);
            return;
        }
        write_mean_effects_start(console_);
        if (!link.traced()) return;
        write_mean_effects_console(link.effects->mean_effects, console_);
        if (link.effects->scintillations) write_scintillation_console(*link.effects->scintillations, console_);
    }

    void block_ended() override { console_.flush(); }

private:
    bool constellation_;
    bool quiet_;
    TextOutput& console_;
};

// The history: the almanac of each station, then the table of the
// satellites seen.
class HistorySink : public LinksRecordSink {
public:
    explicit HistorySink(TextOutput& history) : history_(history) {}

    void station_opened(const StationOpened& station) override {
        if (!station.almanac) return;
        const AlmanacReading& almanac = *station.almanac;
        write_almanac_week(almanac.week, history_);
        if (almanac.reference)
            history_.write_line(free_format_line({"almanac reference time: " + *almanac.reference}));
        if (almanac.age_warning) history_.write_line(free_format_line({"warning:", *almanac.age_warning}));
    }

    void block_ended() override { history_.flush(); }

    void run_ended(const RunEnded& end) override {
        if (end.constellation) write_history_almanac_table(*end.constellation, *end.satellites, history_);
    }

private:
    TextOutput& history_;
};

// The summary's sums, kept as the records are written (read back from their
// columns, as the files hold them), and the summary at the end.
class SummarySink : public LinksRecordSink {
public:
    SummarySink(const Scenario& scenario, TextOutput& summary) : scenario_(scenario), summary_(summary) {}

    void link_done(const LinkDone& link) override {
        if (!link.traced()) return;
        const bool constellation = has_satellites(scenario_.transmitter_kind);
        // A constellation's track records have the PRN column, as its synthesis records.
        const MeanEffects& mean_effects = link.effects->mean_effects;
        const std::vector<std::string> mean_lines =
            mean_effects_record_lines(constellation, link.sighting, mean_effects);
        RecordSums* track = constellation ? &track_sums_[{link.station, link.prn, link.frequency_hz}] : nullptr;
        if (track) add_mean_effects_record(mean_lines, true, mean_effects, *track);
        add_mean_effects_record(mean_lines, constellation, mean_effects, synthesis_sums_);
        if (!link.effects->scintillations) return;
        const ScintillationEffects& scintillations = *link.effects->scintillations;
        const std::vector<std::string> lines = scintillation_record_lines(constellation, link.sighting, scintillations);
        if (track) add_scintillation_record(lines, true, scintillations, *track);
        add_scintillation_record(lines, constellation, scintillations, synthesis_sums_);
    }

    void block_ended() override { summary_.flush(); }

    void run_ended(const RunEnded& end) override {
        SummaryRun run{scenario_.transmitter_kind, {}};
        for (const TrackedSatellite& satellite : end.satellites->satellites()) run.prns.push_back(satellite.prn);
        if (scenario_.transmitter_kind == TransmitterKind::orbit_files) {
            run.prns.clear();
            for (const auto& [key, name] : end.orbit_satellites) {
                run.prns.push_back(key);
                run.labels.push_back(name);
            }
        }
        write_results_summary(run, track_sums_, synthesis_sums_, summary_);
    }

private:
    const Scenario& scenario_;
    TextOutput& summary_;
    TrackSums track_sums_;
    RecordSums synthesis_sums_;
};

// The station's plots, beside the synthesis files: a curve per satellite or
// for the transmitter.
class PlotsSink : public LinksRecordSink {
public:
    PlotsSink(const Scenario& scenario, std::string_view project_folder, TextOutput& console)
        : scenario_(scenario), project_folder_(project_folder), console_(console), plots_(plot_gap_hours(scenario)) {}

    void link_done(const LinkDone& link) override {
        if (!link.traced()) return;
        const LinkEffects& effects = *link.effects;
        std::optional<ScintillationIndices> indices;
        if (effects.scintillations) indices = {effects.scintillations->s4, effects.scintillations->sigma_phi_rad};
        const bool constellation = has_satellites(scenario_.transmitter_kind);
        const std::string label = !link.satellite.empty() ? link.satellite
                                  : constellation         ? "PRN " + std::to_string(link.prn)
                                  : trajectory()  ? "trajectory"
                                                  : "transmitter";
        plots_.add(constellation ? link.prn : 0, label, link.location.universal_time_hours,
                   effects.mean_effects.tec_units, indices);
    }

    void run_ended(const RunEnded&) override {
        const Scenario& s = scenario_;
        announce_images_off(console_);
        const std::string station(trimmed(s.station_name));
        const LinkPlotTitle title{station, s.day_of_month, s.month, s.year,
                                  s.transmitter_kind == TransmitterKind::glonass ||
                                          s.transmitter_kind == TransmitterKind::orbit_files
                                      ? 0.0f
                                      : s.frequency_hz};
        const auto path = [&](std::string_view suffix) {
            return link_plot_path(trimmed(project_folder_), station, s.day_of_month, s.month, s.year, suffix);
        };
        write_tec_plot(plots_, title, path("_tec.png"));
        if (s.scintillations) write_scintillation_plot(plots_, title, path("_scintillation.png"));
    }

private:
    bool trajectory() const { return scenario_.transmitter_kind == TransmitterKind::trajectory; }

    // A satellite's curve breaks where it was not seen for a time step; a
    // trajectory's points are always joined.
    static double plot_gap_hours(const Scenario& s) {
        return s.transmitter_kind == TransmitterKind::trajectory ? 0.0 : 1.5 * static_cast<double>(s.time_step_hours);
    }

    const Scenario& scenario_;
    std::string project_folder_;
    TextOutput& console_;
    LinkPlotSeries plots_;
};

}  // namespace

LinkRow link_row(const LinkDone& link, std::string_view station, std::string_view transmitter) {
    LinkRow row;
    row.utc_instant = link.utc_instant;
    row.station = station;
    row.transmitter = link.system.empty() ? transmitter : link.system;
    row.satellite = link.satellite;
    row.link_number = link.link_number;
    row.frequency_hz = link.frequency_hz;
    row.transmitter_altitude_km = link.location.altitude_km;
    row.sighting = link.sighting;
    row.mean_effects = &link.effects->mean_effects;
    if (link.effects->scintillations) row.scintillations = &*link.effects->scintillations;
    return row;
}

namespace {

// The scintillation time series of the links at the steps of
// #scintillation_series, each as NetCDF and CSV in the project folder.
class SeriesFilesSink : public LinksRecordSink {
public:
    SeriesFilesSink(const Scenario& scenario, std::string_view project_folder)
        : scenario_(scenario), project_folder_(trimmed(project_folder)) {}

    void link_done(const LinkDone& link) override {
        if (!link.traced() || !link.series || !link.effects->series_layer) return;
        const ScintillationSeries& series = *link.series;
        const ScreenLayer& layer = *link.effects->series_layer;
        const ScintillationEffects effects = link.effects->scintillations.value_or(ScintillationEffects{});
        const std::string station(trimmed(scenario_.station_name));
        const std::string transmitter =
            !link.satellite.empty()
                ? link.satellite
                : std::string(transmitter_kind_name(scenario_.transmitter_kind)) +
                      std::to_string(link.prn > 0 ? link.prn : link.link_number);
        SeriesDescription description;
        description.start_utc = link.utc_instant;
        description.link = station + " " + transmitter;
        description.program = std::string(trimmed(version_text()));
        description.sample_rate_hz = series.sample_rate_hz;
        description.frequency_hz = link.frequency_hz;
        description.s4 = effects.s4;
        description.sigma_phi_rad = effects.sigma_phi_rad;
        description.coherence_time_s = effects.coherence_time_s;
        description.drift_speed_m_s = series.drift_speed_m_s;
        description.phase_variance = layer.phase_variance;
        description.screen_distance_m = layer.screen_distance_m;
        description.screens = series.screens;
        description.screen_identity = series.screen_identity;
        description.amplitude = series.amplitude;
        // "series_ASC_gps5_2020-01-01T210000Z": the instant without colons, which some file systems refuse.
        std::string instant = link.utc_instant;
        std::erase(instant, ':');
        const std::string stem = project_folder_ + "series_" + station + "_" + transmitter + "_" + instant;
        write_series_netcdf(stem + ".nc", description);
        TextOutput csv = TextOutput::create(stem + ".csv");
        csv.write_text(series_csv_text(description));
        csv.flush();
    }

private:
    const Scenario& scenario_;
    std::string project_folder_;
};

}  // namespace

LinksFileSinks::LinksFileSinks(const Scenario& scenario, std::string_view project_folder, bool quiet,
                               RunFiles& files, TextOutput& console) {
    files.link_results.emplace(LinkResultsTable::create(
        std::string(trimmed(project_folder)) + "results.csv",
        {has_satellites(scenario.transmitter_kind), scenario.scintillations}));
    owned_.push_back(std::make_unique<SynthesisFilesSink>(scenario, project_folder, files));
    owned_.push_back(std::make_unique<ResultsTableSink>(scenario, *files.link_results));
    owned_.push_back(std::make_unique<ConsoleSink>(scenario, quiet, console));
    owned_.push_back(std::make_unique<HistorySink>(files.history));
    owned_.push_back(std::make_unique<SummarySink>(scenario, files.summary));
    owned_.push_back(std::make_unique<PlotsSink>(scenario, project_folder, console));
    if (scenario.scintillation_series) owned_.push_back(std::make_unique<SeriesFilesSink>(scenario, project_folder));
    for (const auto& sink : owned_) sinks_.push_back(sink.get());
}

LinksFileSinks::~LinksFileSinks() = default;

LinkResultsCollector::LinkResultsCollector(const Scenario& scenario)
    : station_(scenario.station_name),
      transmitter_(transmitter_kind_name(scenario.transmitter_kind)),
      kind_{has_satellites(scenario.transmitter_kind), scenario.scintillations} {}

void LinkResultsCollector::link_done(const LinkDone& link) {
    if (link.traced()) rows_.push_back(link);
}

std::vector<LinkResultColumn> LinkResultsCollector::columns() const {
    std::vector<LinkResultColumn> columns;
    for (const ResultQuantity& quantity : result_quantities()) {
        const LinkColumn& column = quantity.link;
        if (!has_link_column(column, kind_)) continue;
        LinkResultColumn values{std::string(column.name), std::string(column.unit), column.text != nullptr, {}, {}};
        for (const LinkDone& link : rows_) {
            const LinkRow row = link_row(link, station_, transmitter_);
            if (values.text) values.texts.push_back(column.text(row));
            else values.numbers.push_back(static_cast<double>(column.number(row)));
        }
        columns.push_back(std::move(values));
    }
    return columns;
}

}  // namespace tavo
