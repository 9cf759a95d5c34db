#include "driver/result_files.h"

#include <optional>

#include "platform/free_format.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

const Layout scintillation_synthesis_title{R"~(/,/,/,80X,"Scintillations synthesis",/,/,/)~"};
const Layout mean_effects_synthesis_title{R"~(/,/,/,50X,"Mean effects synthesis",/,/,/)~"};
const Layout summary_title{R"~(/,/,/,50X,"Summary of results",/,/)~"};

const Layout geophysical_title_history{R"~("Geophysical parameters")~"};
const Layout geophysical_title_console{R"~(20X,"Geophysical parameters")~"};
const Layout geophysical_values{R"~(10X,"F10.7 = ",F7.2,/,10X,"year ",I4," month = ",I4," day of month = ",I4)~"};
const Layout geomagnetic_epoch{R"~(10X,"geomagnetic tables of epoch ",I4)~"};
const Layout geomagnetic_epochs{R"~(10X,"geomagnetic tables of ",F8.3,", interpolated between the epochs ",I4," and ",I4)~"};

std::string in_folder(std::string_view folder, std::string_view name) {
    return std::string(trimmed(folder)) + std::string(name);
}

void write_geophysical(const Scenario& scenario, const Layout& title, const TableEpochs* epochs, TextOutput& out) {
    out.write_line(free_format_line({}));
    out.write(title, {});
    out.write_line(free_format_line({}));
    out.write(geophysical_values, {scenario.flux, scenario.year, scenario.month, scenario.day_of_month});
    if (epochs && epochs->single()) out.write(geomagnetic_epoch, {epochs->earlier});
    if (epochs && !epochs->single())
        out.write(geomagnetic_epochs,
                  {epochs->earlier + table_epoch_step * epochs->later_weight, epochs->earlier, epochs->later});
    out.write_line(free_format_line({}));
}

}  // namespace

RunFiles RunFiles::create(std::string_view project_folder, bool written) {
    const auto file = [&](std::string_view name) {
        const std::string path = in_folder(project_folder, name);
        return written ? TextOutput::create(path) : TextOutput::discarding(path);
    };
    RunFiles files{file("scintillations_synthesis.txt"), file("mean_effects_link_budget_synthesis.txt"),
                   file("history.txt"), file("Summary.txt"), std::nullopt};
    files.scintillation_synthesis.write(scintillation_synthesis_title, {});
    files.mean_effects_synthesis.write(mean_effects_synthesis_title, {});
    files.summary.write(summary_title, {});
    return files;
}

void RunFiles::flush_all() {
    for (TextOutput* file : {&scintillation_synthesis, &mean_effects_synthesis, &history, &summary}) file->flush();
    if (link_results) link_results->flush();
}

void write_geophysical_block(const Scenario& scenario, const TableEpochs& geomagnetic_epochs, TextOutput& history,
                             TextOutput& console) {
    write_geophysical(scenario, geophysical_title_history, &geomagnetic_epochs, history);
    write_geophysical(scenario, geophysical_title_console, nullptr, console);
}

}  // namespace tavo
