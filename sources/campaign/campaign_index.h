// The index of a campaign, index.csv in its runs folder: one row per run
// with its folder, its swept values, its status and its result files.
//
//   run,folder,<swept values>,status,results,message
//
// status is pending, running, complete, failed or interrupted (stopped by a
// signal, to be run again); results holds the files
// of the run's folder besides data.txt, as paths relative to the runs
// folder separated by ";"; message says why a run failed. Fields holding a
// comma or a double quote are quoted, as CSV does.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

enum class RunStatus { pending, running, complete, failed, interrupted };

std::string_view status_name(RunStatus status);

struct IndexEntry {
    std::string folder;
    std::vector<std::string> parameters;  // in the order of the parameter columns
    RunStatus status = RunStatus::pending;
    std::vector<std::string> results;
    std::string message;
};

// Writes the index to `path` through a file beside it that then replaces it,
// so that an interrupted write leaves the previous index whole.
void write_campaign_index(std::string_view path, const std::vector<std::string>& parameter_columns,
                          const std::vector<IndexEntry>& entries);

// The runs of an index written before, by folder: status and results (the
// other fields left empty). A missing index holds no run; one that is not an
// index raises an InputError naming the file and the line.
std::map<std::string, IndexEntry> read_campaign_index(std::string_view path);

// One CSV record: the fields, quoted where they need it, separated by commas.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace tavo
