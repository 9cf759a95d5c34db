// A campaign expanded into its runs: for each combination of the swept
// values (instants outermost, then stations, fluxes, frequencies) a project
// folder name, the values that make it, and its data.txt, which is the
// template's data.txt with the records of the swept values rewritten.
#pragma once

#include <string>
#include <vector>

#include "campaign/campaign_file.h"

namespace tavo {

// One swept value of a run, as an index column and its text.
struct RunParameter {
    std::string column;
    std::string value;
};

struct CampaignRun {
    std::string folder_name;  // made of the swept values, e.g. "20010319T040000_F180.00"
    std::vector<RunParameter> parameters;
    std::vector<std::string> data_lines;  // data.txt
};

class CampaignPlan {
public:
    // Reads the template's data.txt and finds the records each sweep rewrites:
    // "#date" (a map) or "#time" (links; the span keeps its length) for the
    // instants, the name and position of "#receiver" for the stations,
    // "#maps_flux_number" or "#flux_number" for the fluxes, "#maps_frequency"
    // or "#frequency" for the carriers. A sweep the template has no record
    // for is an InputError naming both files.
    explicit CampaignPlan(Campaign campaign);

    const Campaign& campaign() const { return campaign_; }
    long long run_count() const { return campaign_.run_count(); }
    // The columns of the swept values, in the order of every run's parameters.
    std::vector<std::string> parameter_columns() const;
    // Run `index` (0 .. run_count() - 1).
    CampaignRun run(long long index) const;

    enum class Slot { map_date, span_start, span_end, station_name, station_position, flux, map_frequency, frequency };
    struct TemplateLine {
        std::string text;  // a line kept as the template has it, when slot is none
        bool is_slot = false;
        Slot slot = Slot::flux;
    };

private:
    Campaign campaign_;
    bool map_template_ = false;
    std::vector<TemplateLine> lines_;
    long long span_seconds_ = 0;  // length of the template's "#time" span
};

}  // namespace tavo
