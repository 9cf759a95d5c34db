// Titles and blocks of the run-wide result files and of the console.
#pragma once

#include <optional>

#include "driver/link_results_table.h"
#include "link/geophysical_data.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// The run-wide files of a links run, in the project folder, created or
// overwritten at the start of a run; they stay open until its end.
struct RunFiles {
    TextOutput scintillation_synthesis;
    TextOutput mean_effects_synthesis;
    TextOutput history;
    TextOutput summary;
    // results.csv, opened by a links run (a map run writes maps.nc instead).
    std::optional<LinkResultsTable> link_results;

    // Creates the four files and writes the titles of the two synthesis files
    // and of the summary; unless `written`, the outputs keep nothing (a
    // process that shares the run's work without writing its files).
    static RunFiles create(std::string_view project_folder, bool written = true);
    void flush_all();
};

// Solar flux, year, month and day of month, to the history file and then to
// the console; the history file also names the epoch of the geomagnetic
// tables the run uses, or the two epochs it interpolates between.
void write_geophysical_block(const Scenario& scenario, const TableEpochs& geomagnetic_epochs, TextOutput& history,
                             TextOutput& console);

}  // namespace tavo
