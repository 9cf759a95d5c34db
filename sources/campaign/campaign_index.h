// The index of a campaign, index.csv in its runs folder: a row per run
// with its folder, its swept values, its status and its result files.
//
//   run,folder,<swept values>,status,results,message
//
// status is pending, running, complete, failed or interrupted (stopped by a
// signal, to be run again); results holds the files
// of the run's folder besides data.txt, as paths relative to the runs
// folder separated by ";"; message says why a run failed. Fields holding a
// comma or a double quote are quoted, as CSV does. While a campaign runs,
// records are added at the end as runs start and end, so that a run may
// have several; the last one counts.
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

// Writes the index to `path` through a file beside it that, synced, then
// replaces it: an interrupted or failed write leaves the previous index
// whole, and a failed one raises "write failed".
void write_campaign_index(std::string_view path, const std::vector<std::string>& parameter_columns,
                          const std::vector<IndexEntry>& entries);

// Adds the records of the runs `changed` (indices into `entries`) at the end
// of the index at `path`, which write_campaign_index wrote with the same
// columns: a run's last record in the file is the one that counts. Each call
// reaches the file whole or, when the write fails, not at all; a crash in the
// middle leaves at most a torn last line, which read_campaign_index passes
// over. Rewriting the index whole with write_campaign_index compacts it to one
// record per run.
void append_campaign_index(std::string_view path, const std::vector<IndexEntry>& entries,
                           const std::vector<std::size_t>& changed);

// The runs of an index written before, by folder, each from its last record:
// status and results (the other fields left empty). A missing index holds no
// run; one that is not an index raises an InputError naming the file and the
// line. A last line that does not end the file with a line break and is not
// a whole record (an append cut short) is left out.
std::map<std::string, IndexEntry> read_campaign_index(std::string_view path);

// One CSV record: the fields, quoted where they need it, separated by commas.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace tavo
