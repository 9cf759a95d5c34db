// Titles and blocks of the run-wide result files and of the console.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/link_results_table.h"
#include "link/geophysical_data.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// The result files of the run before, set aside in the folder "tavo.old"
// of the project while a run writes its own in their place (streamed, block
// by block, as always). A run that ends (whole, or stopped by a signal)
// discards them; one that fails on the way (an input, a write, memory)
// removes what it wrote and puts them back, so that the project holds the
// files of the run before, whole. Only names the program writes are moved
// (the run-wide files, track files, plots, map tables, scenes, pictures):
// a user's other files stay where they are.
class EarlierResults {
public:
    // Refuses a project whose result files a run could not replace (a
    // read-only file) before anything moves, puts back what a killed run
    // left set aside, then sets the present result files aside. Links are
    // moved as links, never followed.
    static EarlierResults set_aside(std::string_view project_folder);
    EarlierResults(EarlierResults&&) noexcept;
    EarlierResults& operator=(EarlierResults&&) = delete;
    // Unless discarded: the failed run's result files are removed and the
    // earlier ones put back.
    ~EarlierResults();

    // The run has ended with its files: each is synced to the disk, then
    // the earlier files are removed.
    void discard();

private:
    EarlierResults(std::string project_folder, std::string kept_folder)
        : project_folder_(std::move(project_folder)), kept_folder_(std::move(kept_folder)) {}

    std::string project_folder_;
    std::string kept_folder_;  // empty once discarded or put back
};

// Whether a file name is one a run writes into the project folder.
bool is_result_file_name(std::string_view name);

// The run-wide files of a links run, in the project folder, created at the
// start of a run (the earlier ones set aside); they stay open until its end.
struct RunFiles {
    TextOutput scintillation_synthesis;
    TextOutput mean_effects_synthesis;
    TextOutput history;
    TextOutput summary;
    // results.csv, opened by a links run (a map run writes maps.nc instead).
    std::optional<LinkResultsTable> link_results;
    // The synthesis files of the second and later carriers of a run of
    // several, "scintillations_synthesis_carrier2.txt" and
    // "mean_effects_link_budget_synthesis_carrier2.txt" and so on; the first
    // carrier's are the two above.
    struct CarrierSynthesis {
        TextOutput scintillation_synthesis;
        TextOutput mean_effects_synthesis;
    };
    std::vector<CarrierSynthesis> later_carriers;

    // Creates the four files and writes the titles of the two synthesis files
    // and of the summary; unless `written`, the outputs keep nothing (a
    // process that shares the run's work without writing its files).
    static RunFiles create(std::string_view project_folder, bool written = true);
    // Creates the synthesis files of the carriers after the first, with their titles.
    void create_later_carriers(std::string_view project_folder, int carrier_count);
    void flush_all();
};

// Solar flux, year, month and day of month, to the history file and then to
// the console; the history file also names the epoch of the geomagnetic
// tables the run uses, or the two epochs it interpolates between.
void write_geophysical_block(const Scenario& scenario, const TableEpochs& geomagnetic_epochs, TextOutput& history,
                             TextOutput& console);

}  // namespace tavo
