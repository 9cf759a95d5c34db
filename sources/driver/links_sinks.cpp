/*
 * Turns the records of a links run into its outputs, each sink taking the same stream of records
 * and producing one kind of output from it. Text that is written link by link is flushed when a
 * block ends, while the summary and the plots gather values during the run and are written when it
 * ends. LinksFileSinks builds the sinks over files held by RunFiles and gives them out as one
 * ordered list. LinkResultsCollector instead keeps the traced links in memory and makes its
 * columns through link_row, the function that also fills the rows of results.csv.
 */
#include "driver/links_sinks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "driver/geometry_records.h"
#include "driver/link_records.h"
#include "driver/result_quantities.h"
#include "driver/run.h"
#include "driver/run_carriers.h"
#include "driver/statistics_sink.h"
#include "driver/summary.h"
#include "map_values/map_colours.h"
#include "maps/series_files.h"
#include "pictures/images.h"
#include "pictures/link_plots.h"
#include "pictures/sky_plot.h"
#include "platform/free_format.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The two synthesis files, the per-satellite track files of a constellation
// run, and the records of each.
class SynthesisFilesSink : public LinksRecordSink {
public:
    // The files of the links at the carrier of place `carrier` in their lists.
    SynthesisFilesSink(const Scenario& scenario, std::string_view project_folder, int carrier,
                       TextOutput& scintillation_synthesis, TextOutput& mean_effects_synthesis)
        : scenario_(scenario),
          project_folder_(project_folder),
          carrier_(carrier),
          scintillation_synthesis_(scintillation_synthesis),
          mean_effects_synthesis_(mean_effects_synthesis) {}

    // The titles go to both synthesis files whether or not the scenario asks for scintillations,
    // so the scintillation file then holds titles and frequencies but no records.
    void station_opened(const StationOpened& station) override {
        for (TextOutput* synthesis : synthesis_files())
            write_station_titles(station.name, station.latitude_deg, station.longitude_deg, station.altitude_km,
                                 *synthesis);
    }

    // The records that open a frequency pass.
    void step_opened(const StepOpened& step) override {
        const Scenario& s = scenario_;
        // Glonass satellites, and the systems of orbit files, each have their own carrier.
        if (s.transmitter_kind != TransmitterKind::glonass && s.transmitter_kind != TransmitterKind::orbit_files) {
            // The step gives the frequency of the first carrier only. A later carrier looks its
            // own up in the scenario's list by its place, and since that index is not checked
            // here, carrier_ must be a valid place in the list.
            const float frequency_hz =
                carrier_ == 0 ? step.frequency_hz
                              : link_carriers(s, 0)[static_cast<std::size_t>(carrier_)].frequency_hz;
            for (TextOutput* synthesis : synthesis_files()) write_operating_frequency(frequency_hz, *synthesis);
        }
        // Column headers are written only for a defined station, and the frequency line above must
        // come before them. The scintillation header has the further condition that the scenario
        // computes scintillations.
        if (s.station_defined) {
            if (s.scintillations) write_scintillation_header(step.constellation, scintillation_synthesis_);
            write_mean_effects_header(step.constellation, mean_effects_synthesis_);
        }
    }

    void link_done(const LinkDone& link) override {
        // Each carrier has a sink of its own and each of these sinks is given the links of all
        // carriers, so a link of another carrier is passed over here. The traced() test also
        // guards the reads of link.effects below, which are not checked again.
        if (!link.traced() || link.carrier != carrier_) return;
        const Scenario& s = scenario_;
        const bool constellation = has_satellites(s.transmitter_kind);
        // Stays null for a transmitter without satellites, which has no track files. The later
        // test of this pointer therefore also tells whether the run is of a constellation.
        TrackPair* track = nullptr;
        if (constellation) {
            const TrackNaming naming{project_folder_, s.station_name, s.day_of_month, s.month, s.year};
            // The pair of files is chosen by station, PRN and frequency. Its scintillation file is
            // dereferenced further down, so it has to exist whenever a link brings scintillation
            // effects; that is why the scenario's flag is passed along.
            track = &tracks_.files_for(link.station, link.prn, link.frequency_hz, s.scintillations, naming,
                                       link.satellite);
            write_mean_effects_record(true, link.sighting, link.effects->mean_effects, track->mean_effects);
        }
        // The flag says whether the record has the PRN column: always in a track file, in a
        // synthesis file only for a constellation. It must match what SummarySink passes when it
        // formats the same record.
        write_mean_effects_record(constellation, link.sighting, link.effects->mean_effects, mean_effects_synthesis_);
        if (!link.effects->scintillations) return;
        const ScintillationEffects& scintillations = *link.effects->scintillations;
        if (track) write_scintillation_record(true, link.sighting, scintillations, *track->scintillations);
        write_scintillation_record(constellation, link.sighting, scintillations, scintillation_synthesis_);
    }

    // The count of satellites in view closes the step in both files, so it follows the records
    // that link_done wrote for that step. A transmitter without satellites has no such line.
    void step_closed(const StepClosed& step) override {
        if (!has_satellites(scenario_.transmitter_kind)) return;
        for (TextOutput* synthesis : synthesis_files()) write_satellites_in_view(step.satellites_in_view, *synthesis);
    }

    void block_ended() override {
        for (TextOutput* synthesis : synthesis_files()) synthesis->flush();
        tracks_.flush_all();
    }

private:
    // Pointers are used because an array cannot hold references; both refer to files owned by the
    // caller, so neither is ever null.
    std::array<TextOutput*, 2> synthesis_files() { return {&scintillation_synthesis_, &mean_effects_synthesis_}; }

    // Held by reference, as are the two files: the scenario and the files must outlive the sink.
    // The project folder is copied, since it arrives as a view whose text may not last.
    const Scenario& scenario_;
    std::string project_folder_;
    int carrier_;
    TextOutput& scintillation_synthesis_;
    TextOutput& mean_effects_synthesis_;
    TrackFiles tracks_;
};

// A row of results.csv per traced link.
class ResultsTableSink : public LinksRecordSink {
public:
    ResultsTableSink(const Scenario& scenario, LinkResultsTable& table)
        : scenario_(scenario), transmitter_(transmitter_kind_name(scenario.transmitter_kind)), table_(table) {}

    void link_done(const LinkDone& link) override {
        // The row only points into the link and the names given to it, so it is built and written
        // in one expression and never kept beyond this call.
        if (link.traced()) table_.write(link_row(link, scenario_.station_name, transmitter_));
    }
    void block_ended() override { table_.flush(); }

private:
    const Scenario& scenario_;
    // A view, not a copy: the text behind transmitter_kind_name must last as long as the sink.
    std::string_view transmitter_;
    LinkResultsTable& table_;
};

// The console blocks: the station's coordinates, then a block per link
// unless quiet.
class ConsoleSink : public LinksRecordSink {
public:
    ConsoleSink(const Scenario& scenario, bool quiet, TextOutput& console)
        : constellation_(has_satellites(scenario.transmitter_kind)), quiet_(quiet), console_(console) {}

    // Written even when the console is quiet, as quiet_ only suppresses the blocks of the links.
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
        // A link below visibility still gets its heading and location, then the notice, and
        // nothing after it. The opening line of the mean effects must stay below this test, so
        // that it appears only for visible links.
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
        // A station without an almanac leaves no trace in the history. With one, the week is
        // always written, while the reference time and the age warning are each written only if
        // present.
        if (!station.almanac) return;
        const AlmanacReading& almanac = *station.almanac;
        write_almanac_week(almanac.week, history_);
        if (almanac.reference)
            history_.write_line(free_format_line({"almanac reference time: " + *almanac.reference}));
        if (almanac.age_warning) history_.write_line(free_format_line({"warning:", *almanac.age_warning}));
    }

    void block_ended() override { history_.flush(); }

    void run_ended(const RunEnded& end) override {
        // The table needs both the constellation and the satellites seen, so a run that ends with
        // a constellation must also supply its satellites. Without a constellation the history has
        // no table.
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

    // The averages are those of the first carrier's records; the pairs of
    // carriers have their own lines.
    void link_done(const LinkDone& link) override {
        if (!link.traced()) return;
        // The pairs are taken only from the link of the first carrier, so that a set of carriers
        // adds its pairs once. This has to precede the return for the other carriers only in the
        // sense that carrier 0 goes on to the averages as well.
        if (link.carrier == 0) add_carrier_pairs(link);
        if (link.carrier != 0) return;
        const bool constellation = has_satellites(scenario_.transmitter_kind);
        // A constellation's track records have the PRN column, as its synthesis records.
        const MeanEffects& mean_effects = link.effects->mean_effects;
        // The record is formatted once and both sums read the same text, so that the averages
        // carry the rounding of the files. The flag passed with the lines tells whether the PRN
        // column is there; the track sums can pass true because a track exists only when
        // constellation is true.
        const std::vector<std::string> mean_lines =
            mean_effects_record_lines(constellation, link.sighting, mean_effects);
        // The first link of a station, PRN and frequency creates the entry with empty sums. The
        // pointer is used only within this call, during which no other entry is added.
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
        // The satellites are read for any kind of transmitter, so the end record must carry them
        // even for a run without a constellation, where HistorySink does not need them.
        for (const TrackedSatellite& satellite : end.satellites->satellites()) run.prns.push_back(satellite.prn);
        // For orbit files the satellites are named by the run's own keys instead, so the numbers
        // gathered above are dropped first. The two lists grow together, a label at the same place
        // as its key; for other transmitters the labels stay empty.
        if (scenario_.transmitter_kind == TransmitterKind::orbit_files) {
            run.prns.clear();
            for (const auto& [key, name] : end.orbit_satellites) {
                run.prns.push_back(key);
                run.labels.push_back(name);
            }
        }
        write_results_summary(run, track_sums_, synthesis_sums_, summary_);
        if (several_carriers(scenario_)) write_carrier_pairs_summary(pair_sums_, summary_);
    }

private:
    void add_carrier_pairs(const LinkDone& link) {
        for (const CarrierPairResult& pair : link.carrier_pairs) {
            // Searched in sequence, so that the pairs stay in the order in which they were first
            // met, which is the order handed to the summary.
            auto found = std::find_if(pair_sums_.begin(), pair_sums_.end(),
                                      [&](const auto& entry) { return entry.first == pair.pair; });
            // A new pair goes at the end, and found is set from the insertion's result, because
            // adding an entry may invalidate iterators taken before it.
            if (found == pair_sums_.end()) found = pair_sums_.insert(pair_sums_.end(), {pair.pair, {}});
            // Adds the pair's combination together with the TEC of the first carrier's link, the
            // caller having let only carrier 0 through.
            found->second.add(pair.combination, link.effects->mean_effects.tec_units);
        }
    }

    const Scenario& scenario_;
    TextOutput& summary_;
    TrackSums track_sums_;
    RecordSums synthesis_sums_;
    CarrierPairTable pair_sums_;
};

// The station's plots, beside the synthesis files: a curve per satellite or
// for the transmitter.
class PlotsSink : public LinksRecordSink {
public:
    PlotsSink(const Scenario& scenario, std::string_view project_folder, TextOutput& console)
        : scenario_(scenario),
          project_folder_(project_folder),
          console_(console),
          plots_(plot_gap_hours(scenario)),
          local_time_plots_(plot_gap_hours(scenario)) {}

    // The curves are those of the first carrier.
    void link_done(const LinkDone& link) override {
        if (!link.traced() || link.carrier != 0) return;
        const LinkEffects& effects = *link.effects;
        // Left empty, not zero, when the link has no scintillation effects, so that a missing
        // value is not taken for a measured zero.
        std::optional<ScintillationIndices> indices;
        if (effects.scintillations)
            indices = {effects.scintillations->s4, effects.scintillations->sigma_phi_rad};
        const bool constellation = has_satellites(scenario_.transmitter_kind);
        const std::string label = link_label(link, scenario_.transmitter_kind);
        // The key gathers points into a curve: a constellation has one per PRN, and any other
        // transmitter puts all of its points on the single curve 0.
        const int key = constellation ? link.prn : 0;
        const SkyDirection direction{link.sighting.azimuth_deg, link.sighting.elevation_deg};
        // Both series get the same key, values and direction and differ only in the hour,
        // universal here and the station's local time below. A change to one call normally belongs
        // in the other too.
        plots_.add(key, label, link.location.universal_time_hours, effects.mean_effects.tec_units, indices, direction);
        local_time_plots_.add(key, label, link.sighting.local_time_hours, effects.mean_effects.tec_units, indices,
                              direction);
    }

    void run_ended(const RunEnded&) override {
        const Scenario& s = scenario_;
        announce_images_off(console_);
        const std::string station(trimmed(s.station_name));
        // The title carries a frequency only when the satellites share one. Glonass satellites and
        // those of orbit files have their own carriers, so 0 is passed in its place.
        const LinkPlotTitle title{station, s.day_of_month, s.month, s.year,
                                  s.transmitter_kind == TransmitterKind::glonass ||
                                          s.transmitter_kind == TransmitterKind::orbit_files
                                      ? 0.0f
                                      : s.frequency_hz};
        // The plots differ only by the suffix of their file names; station, date and folder are
        // the same for all, with the station name and folder trimmed of their padding.
        const auto path = [&](std::string_view suffix) {
            return link_plot_path(trimmed(project_folder_), station, s.day_of_month, s.month, s.year, suffix);
        };
        write_tec_plot(plots_, title, path("_tec.png"));
        if (s.scintillations) write_scintillation_plot(plots_, title, path("_scintillation.png"));
        LinkPlotTitle local_time_title = title;
        local_time_title.local_time = true;
        write_tec_plot(local_time_plots_, local_time_title, path("_tec_local_time.png"));
        if (s.scintillations)
            write_scintillation_plot(local_time_plots_, local_time_title, path("_scintillation_local_time.png"));
        // The sky plot is drawn once, from the universal time series, since the directions in the
        // local time series are the same. It is skipped when no link was added or images are off.
        if (images_enabled() && !plots_.empty())
            write_sky_plot(plots_, title, s.receiver.mask_angle, perceptual_palette(), path("_sky.png"));
    }

private:
    // A satellite's curve breaks where it was not seen for a time step; a
    // trajectory's points are always joined.
    static double plot_gap_hours(const Scenario& s) {
        // One and a half steps lies between the spacing of neighbouring points and that of points
        // with one step missing. With a step of 0.25 h the limit is 0.375 h: points 0.25 h apart
        // are joined, and points 0.5 h apart are not. For a trajectory 0.0 turns the breaking off.
        return s.transmitter_kind == TransmitterKind::trajectory ? 0.0 : 1.5 * static_cast<double>(s.time_step_hours);
    }

    const Scenario& scenario_;
    std::string project_folder_;
    TextOutput& console_;
    LinkPlotSeries plots_;
    LinkPlotSeries local_time_plots_;  // the same links against the station's local time
};

}  // namespace

// Both the results.csv table and LinkResultsCollector take their layout from here, which keeps
// their columns the same. The values fill an aggregate by position, so their order must follow its
// fields.
LinkTableKind link_table_kind(const Scenario& scenario) {
    return {has_satellites(scenario.transmitter_kind), scenario.scintillations, several_carriers(scenario),
            carrier_pair_names(scenario)};
}

// The link must be traced, as its effects are dereferenced without a test.
LinkRow link_row(const LinkDone& link, std::string_view station, std::string_view transmitter) {
    LinkRow row;
    row.utc_instant = link.utc_instant;
    row.station = station;
    // A link that names its own system, as may differ between links of one run, takes precedence
    // over the transmitter name of the whole run.
    row.transmitter = link.system.empty() ? transmitter : link.system;
    row.satellite = link.satellite;
    row.link_number = link.link_number;
    row.frequency_hz = link.frequency_hz;
    row.carrier = link.carrier_name;
    row.carrier_pairs = link.carrier_pairs;
    row.transmitter_altitude_km = link.location.altitude_km;
    row.sighting = link.sighting;
    // These are addresses inside the link's effects, so the row is valid only while the link and
    // its effects stay in place. The scintillations are set only if the link has them.
    row.mean_effects = &link.effects->mean_effects;
    row.higher_order = &link.effects->higher_order;
    row.pierce_point = &link.effects->pierce_point;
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
        // Three things are needed: traced effects, the series itself and the layer it was computed
        // for. A link lacking one of them produces no files and no message.
        if (!link.traced() || !link.series || !link.effects->series_layer) return;
        const ScintillationSeries& series = *link.series;
        const ScreenLayer& layer = *link.effects->series_layer;
        // A link can have a series without scintillation effects; the indices in the description
        // then take the defaults of ScintillationEffects.
        const ScintillationEffects effects = link.effects->scintillations.value_or(ScintillationEffects{});
        const std::string station(trimmed(scenario_.station_name));
        // A satellite's own name is used if it has one. Otherwise the kind of transmitter is
        // followed by the PRN, or by the link number when the PRN is not positive: kind "gps" with
        // PRN 5 gives "gps5".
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
        // The folder is joined without a separator, so it has to end with one already. The same
        // stem serves both formats, and one description feeds both, so the two files agree.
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
    // Created before the sinks, because ResultsTableSink keeps a reference to the table inside
    // files. For the same reason files must outlive this object and the table must not be replaced
    // meanwhile.
    files.link_results.emplace(LinkResultsTable::create(std::string(trimmed(project_folder)) + "results.csv",
                                                        link_table_kind(scenario)));
    owned_.push_back(std::make_unique<SynthesisFilesSink>(scenario, project_folder, 0, files.scintillation_synthesis,
                                                          files.mean_effects_synthesis));
    if (several_carriers(scenario)) {
        // The files of all later carriers are made before the loop, since the sinks keep
        // references to the elements; adding or removing elements afterwards could leave those
        // references dangling.
        files.create_later_carriers(project_folder, carrier_slots(scenario));
        // Place 0 is the first carrier, served by the sink above with the run's main files, so
        // element k of the later carriers belongs to place k + 1.
        for (std::size_t k = 0; k < files.later_carriers.size(); ++k)
            owned_.push_back(std::make_unique<SynthesisFilesSink>(scenario, project_folder, static_cast<int>(k) + 1,
                                                                  files.later_carriers[k].scintillation_synthesis,
                                                                  files.later_carriers[k].mean_effects_synthesis));
    }
    owned_.push_back(std::make_unique<ResultsTableSink>(scenario, *files.link_results));
    owned_.push_back(std::make_unique<ConsoleSink>(scenario, quiet, console));
    owned_.push_back(std::make_unique<HistorySink>(files.history));
    owned_.push_back(std::make_unique<SummarySink>(scenario, files.summary));
    owned_.push_back(std::make_unique<PlotsSink>(scenario, project_folder, console));
    // After the summary's sink: its section follows the summary's tables.
    if (scenario.scintillations) owned_.push_back(make_statistics_sink(scenario, project_folder, files.summary));
    if (scenario.scintillation_series) owned_.push_back(std::make_unique<SeriesFilesSink>(scenario, project_folder));
    // The plain pointers follow the order of owned_, which is the order of feeding. They refer to
    // the sinks on the heap and stay valid as long as owned_ keeps them.
    for (const auto& sink : owned_) sinks_.push_back(sink.get());
}

LinksFileSinks::~LinksFileSinks() = default;

// The names are copied into strings, so the rows made later can point at them and the scenario
// need not be kept by reference.
LinkResultsCollector::LinkResultsCollector(const Scenario& scenario)
    : station_(scenario.station_name),
      transmitter_(transmitter_kind_name(scenario.transmitter_kind)),
      kind_(link_table_kind(scenario)) {}

void LinkResultsCollector::link_done(const LinkDone& link) {
    if (link.traced()) rows_.push_back(link);
}

// Goes through the layout column by column and, within each, through the links in the order
// received, so that entry k of every column belongs to the same link. The rows are rebuilt from
// the kept links on each call and point into members, which therefore must not change meanwhile.
std::vector<LinkResultColumn> LinkResultsCollector::columns() const {
    std::vector<LinkResultColumn> columns;
    for (const LinkTableColumn& column : link_table_layout(kind_)) {
        // A column is text when the registry gives it a text function. Only one of the two value
        // lists is then filled, with row_count() entries, and the other stays empty.
        LinkResultColumn values{column.name, std::string(column.column->unit), column.column->text != nullptr, {}, {}};
        for (const LinkDone& link : rows_) {
            const LinkRow row = link_row(link, station_, transmitter_);
            if (values.text) {
                values.texts.push_back(column.column->text(row));
            } else {
                // A pair the link's carriers do not make is not a number.
                const std::optional<float> number = link_table_number(column, row);
                values.numbers.push_back(number ? static_cast<double>(*number) : std::nan(""));
            }
        }
        columns.push_back(std::move(values));
    }
    return columns;
}

}  // namespace tavo
