// The scintillation statistics of a links run as one of its sinks:
// statistics.csv and its picture in the project folder, and the headline
// figures in a section at the end of the summary.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "driver/links_run_records.h"
#include "link/scintillation_statistics.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// The name a link's satellite goes by in the plots and the statistics: its
// name in orbit files, "PRN n" in a constellation, else "trajectory" or
// "transmitter".
std::string link_label(const LinkDone& link, TransmitterKind transmitter);

// The sample of a traced link with scintillation results (nothing otherwise).
std::optional<ScintillationSample> scintillation_sample(const LinkDone& link, TransmitterKind transmitter);

// The headline figures of the statistics (their "all" rows) as the summary's
// last section; nothing without rows.
void write_statistics_summary(std::span<const StatisticsRow> rows, float time_step_hours, TextOutput& summary);

// Takes the links of a scintillation run (none of another run) and, at the
// run's end, writes statistics.csv and statistics.png into `project_folder`
// and the summary's section.
std::unique_ptr<LinksRecordSink> make_statistics_sink(const Scenario& scenario, std::string_view project_folder,
                                                      TextOutput& summary);

}  // namespace tavo
