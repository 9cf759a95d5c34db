// The outputs of a links run as sinks of its records: the fixed-layout
// synthesis and track files, results.csv, the console blocks, the summary,
// the plots and the history, which `tavo -d` writes together, and a table of
// the rows of results.csv kept in memory.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/link_results_table.h"
#include "driver/links_run_records.h"
#include "driver/result_files.h"
#include "platform/text_file.h"
#include "scenario/scenario.h"

namespace tavo {

// Which columns results.csv of the scenario's run has.
LinkTableKind link_table_kind(const Scenario& scenario);

// The row of results.csv of a traced link; it points into `link`, and into
// the names it is given.
LinkRow link_row(const LinkDone& link, std::string_view station, std::string_view transmitter);

// Every file sink of a run into the project folder, in the order they are
// fed: the synthesis and track files, results.csv (created here), the
// console blocks (none with `quiet`), the history, the summary, the plots.
// The run-wide files are those of `files`.
class LinksFileSinks {
public:
    LinksFileSinks(const Scenario& scenario, std::string_view project_folder, bool quiet, RunFiles& files,
                   TextOutput& console);
    LinksFileSinks(const LinksFileSinks&) = delete;
    LinksFileSinks& operator=(const LinksFileSinks&) = delete;
    ~LinksFileSinks();

    std::span<LinksRecordSink* const> sinks() const { return sinks_; }

private:
    std::vector<std::unique_ptr<LinksRecordSink>> owned_;
    std::vector<LinksRecordSink*> sinks_;
};

// A column of the rows of results.csv, in memory: its values as numbers
// (each the 32-bit value the CSV writes as text) or, for a text column, as
// the CSV's texts.
struct LinkResultColumn {
    std::string name;  // results.csv's header
    std::string unit;  // as docs/results.md writes it
    bool text = false;
    std::vector<double> numbers;     // a number column
    std::vector<std::string> texts;  // a text column
};

// Keeps the rows results.csv would hold, as values, and gives them as the
// columns of results.csv, in its order, by the registry of result
// quantities: a run with this sink alone writes no file.
class LinkResultsCollector : public LinksRecordSink {
public:
    explicit LinkResultsCollector(const Scenario& scenario);

    void link_done(const LinkDone& link) override;

    std::size_t row_count() const { return rows_.size(); }
    std::vector<LinkResultColumn> columns() const;

private:
    std::string station_;
    std::string transmitter_;
    LinkTableKind kind_;
    std::vector<LinkDone> rows_;  // the traced links, with their effects
};

}  // namespace tavo
