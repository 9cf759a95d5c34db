/*
 * Gathers scintillation samples while a run goes on and turns them into statistics once it has
 * ended. link_done passes the links through scintillation_sample and stores what comes back; the
 * samples stay in memory until run_ended. That method computes the rows once and gives the same
 * rows to the CSV file, the picture and the summary section, so the three rest on the same
 * figures.
 */
#include "driver/statistics_sink.h"

#include <algorithm>
#include <vector>

#include "pictures/link_plots.h"
#include "pictures/statistics_plot.h"
#include "platform/layout.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

const Layout statistics_title{R"~(/,/,30X,"scintillation statistics of the run (statistics.csv)",/)~"};
const Layout statistics_count{R"~(3X,A,I8)~"};
const Layout statistics_three{R"~(3X,A,3F8.2,A)~"};
const Layout statistics_fractions{R"~(3X,A,3(F7.1," %"))~"};
const Layout statistics_loss_of_lock{R"~(3X,A,I8," intervals, longest",F7.2," h, in all",F7.2," h")~"};

constexpr std::size_t label_width = 44;

class StatisticsSink : public LinksRecordSink {
public:
    // The folder is copied, but the scenario and the summary are kept by reference and must
    // outlive the sink. File names are appended to the folder as it stands, so it has to end with
    // its separator.
    StatisticsSink(const Scenario& scenario, std::string_view project_folder, TextOutput& summary)
        : scenario_(scenario), project_folder_(trimmed(project_folder)), summary_(summary) {}

    // A link traced at several carriers counts once, at its first carrier.
    void link_done(const LinkDone& link) override {
        if (link.carrier != 0) return;
        std::optional<ScintillationSample> sample = scintillation_sample(link, scenario_.transmitter_kind);
        if (sample) samples_.push_back(std::move(*sample));
    }

    void run_ended(const RunEnded&) override {
        // A run without samples leaves no files and no section; past this point samples_.front()
        // is valid.
        if (samples_.empty()) return;
        const std::vector<StatisticsRow> rows = scintillation_statistics(samples_);
        TextOutput csv = TextOutput::create(project_folder_ + "statistics.csv");
        csv.write_text(statistics_csv(rows, scenario_.time_step_hours));
        csv.flush();
        const Scenario& s = scenario_;
        // GLONASS satellites transmit on carriers of their own, so no single frequency describes
        // the run: for these two kinds the title gets 0 instead of the scenario's frequency.
        const bool own_carriers =
            s.transmitter_kind == TransmitterKind::glonass || s.transmitter_kind == TransmitterKind::orbit_files;
        const LinkPlotTitle title{std::string(trimmed(s.station_name)), s.day_of_month, s.month, s.year,
                                  own_carriers ? 0.0f : s.frequency_hz, false};
        write_statistics_plot(rows, samples_.front().local_time_hours, title, project_folder_ + "statistics.png");
        write_statistics_summary(rows, s.time_step_hours, summary_);
        summary_.flush();
    }

private:
    const Scenario& scenario_;
    std::string project_folder_;
    TextOutput& summary_;
    std::vector<ScintillationSample> samples_;
};

}  // namespace

// A name carried by the link wins over its number; the number is used only where the transmitter
// kind has satellites.
std::string link_label(const LinkDone& link, TransmitterKind transmitter) {
    if (!link.satellite.empty()) return link.satellite;
    if (has_satellites(transmitter)) return "PRN " + std::to_string(link.prn);
    return transmitter == TransmitterKind::trajectory ? "trajectory" : "transmitter";
}

std::optional<ScintillationSample> scintillation_sample(const LinkDone& link, TransmitterKind transmitter) {
    // traced() is tested first because effects is dereferenced right after it.
    if (!link.traced() || !link.effects->scintillations) return std::nullopt;
    const ScintillationEffects& e = *link.effects->scintillations;
    // The plots' curve of the link, at its station: a satellite per station.
    const int key = has_satellites(transmitter) ? link.prn : 0;
    // The first value joins station and PRN: station 2 with PRN 17 gives 200017, and 200000
    // without satellites. It stays unique as long as PRNs are below 100000.
    return ScintillationSample{link.station * 100000 + key, link_label(link, transmitter), link.step,
                               link.sighting.elevation_deg, link.sighting.local_time_hours, e.s4, e.sigma_phi_rad,
                               e.loss_of_lock_probability};
}

void write_statistics_summary(std::span<const StatisticsRow> rows, float time_step_hours, TextOutput& summary) {
    // The headline figures come from the one row over all satellites and the whole run; without it
    // not even the title is written.
    const auto all = std::find_if(rows.begin(), rows.end(), [](const StatisticsRow& row) {
        return row.satellite == "all" && row.binning == StatisticsBinning::whole_run;
    });
    if (all == rows.end()) return;
    const StatisticsCell& c = all->cell;
    const auto label = [](std::string_view text) { return fixed_text(text, label_width); };
    int steps = 0, longest = 0;
    // Intervals are counted in time steps: lengths 3, 5 and 2 at 0.25 h per step print as 3
    // intervals, longest 1.25 h, in all 2.50 h.
    for (const int interval : c.loss_of_lock_intervals) {
        steps += interval;
        longest = std::max(longest, interval);
    }
    const double step_hours = static_cast<double>(time_step_hours);
    summary.write(statistics_title, {});
    summary.write(statistics_count, {label("links with scintillation results"), c.records});
    summary.write(statistics_three, {label("S4 percentiles 50 / 90 / 99"), c.s4_percentiles[0], c.s4_percentiles[1],
                                     c.s4_percentiles[2], ""});
    summary.write(statistics_three, {label("sigmaphi percentiles 50 / 90 / 99"), c.sigma_phi_percentiles[0],
                                     c.sigma_phi_percentiles[1], c.sigma_phi_percentiles[2], "  (rad)"});
    summary.write(statistics_fractions, {label("time with S4 above 0.3 / 0.5 / 0.7"), 100 * c.s4_fraction_above[0],
                                         100 * c.s4_fraction_above[1], 100 * c.s4_fraction_above[2]});
    summary.write(statistics_loss_of_lock, {label("loss of lock (probability 0.5 or more)"),
                                            static_cast<int>(c.loss_of_lock_intervals.size()), longest * step_hours,
                                            steps * step_hours});
    // The satellite that scintillated most, by its 99th percentile of S4.
    const StatisticsRow* strongest = nullptr;
    // The strict comparison keeps the earlier row on a tie. Without a satellite row strongest
    // stays null and the last line is left out.
    for (const StatisticsRow& row : rows)
        if (row.satellite != "all" && row.binning == StatisticsBinning::whole_run &&
            (!strongest || row.cell.s4_percentiles[2] > strongest->cell.s4_percentiles[2]))
            strongest = &row;
    if (strongest)
        summary.write(statistics_three, {label("S4 percentiles of " + strongest->satellite + ", the highest 99th"),
                                         strongest->cell.s4_percentiles[0], strongest->cell.s4_percentiles[1],
                                         strongest->cell.s4_percentiles[2], ""});
}

std::unique_ptr<LinksRecordSink> make_statistics_sink(const Scenario& scenario, std::string_view project_folder,
                                                      TextOutput& summary) {
    return std::make_unique<StatisticsSink>(scenario, project_folder, summary);
}

}  // namespace tavo
