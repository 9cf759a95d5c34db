#include "campaign/campaign_run.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "campaign/campaign_index.h"
#include "platform/folder_lock.h"
#include "platform/free_format.h"
#include "platform/interruption.h"
#include "platform/layout.h"
#include "platform/process.h"

namespace tavo {

namespace {

namespace fs = std::filesystem;

// What the leader of a group tells the leader of the job about its run.
struct RunOutcome {
    long long run = 0;
    RunStatus status = RunStatus::failed;
    int signal = 0;  // that stopped the run, when interrupted
    double seconds = 0;
    std::string message;
    std::vector<std::string> results;
};

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string encoded(const RunOutcome& outcome) {
    std::string text = std::to_string(outcome.run) + "\n" + std::string(status_name(outcome.status)) + "\n" +
                       std::to_string(outcome.signal) + "\n" + std::to_string(outcome.seconds) + "\n" +
                       one_line(outcome.message) + "\n";
    for (const std::string& result : outcome.results) text += result + "\n";
    return text;
}

RunOutcome decoded(const std::string& text) {
    std::istringstream lines(text);
    RunOutcome outcome;
    std::string line;
    std::getline(lines, line);
    outcome.run = std::stoll(line);
    std::getline(lines, line);
    for (const RunStatus status : {RunStatus::complete, RunStatus::failed, RunStatus::interrupted})
        if (line == status_name(status)) outcome.status = status;
    std::getline(lines, line);
    outcome.signal = std::stoi(line);
    std::getline(lines, line);
    outcome.seconds = std::stod(line);
    std::getline(lines, outcome.message);
    while (std::getline(lines, line)) outcome.results.push_back(line);
    return outcome;
}

std::string encoded(const std::vector<long long>& runs) {
    std::string text;
    for (const long long run : runs) text += std::to_string(run) + "\n";
    return text;
}

std::vector<long long> decoded_runs(const std::string& text) {
    std::istringstream lines(text);
    std::vector<long long> runs;
    for (std::string line; std::getline(lines, line);) runs.push_back(std::stoll(line));
    return runs;
}

std::string run_folder(const Campaign& campaign, const std::string& folder_name) {
    return campaign.runs_folder + folder_name + "/";
}

// The files of a folder besides data.txt and its lock file, with the time
// each was last written.
using FolderFiles = std::map<std::string, fs::file_time_type>;
FolderFiles folder_files(const std::string& folder) {
    FolderFiles files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "data.txt" && name != folder_lock_file)
            files[name] = entry.last_write_time(error);
    }
    return files;
}

// The files the run wrote, relative to the runs folder: those that were not
// in its folder before it, or that it rewrote. A file someone else keeps
// there is neither listed nor, on a later run, removed.
std::vector<std::string> result_files(const std::string& folder_name, const FolderFiles& before,
                                      const FolderFiles& after) {
    std::vector<std::string> results;
    for (const auto& [name, written] : after) {
        const auto found = before.find(name);
        if (found == before.end() || found->second != written) results.push_back(folder_name + "/" + name);
    }
    return results;  // sorted, as the map is
}

bool holds_lines(const std::string& path, const std::vector<std::string>& lines) {
    TextInput file = TextInput::open_or_empty(path);
    for (const std::string& line : lines)
        if (file.next_line() != line) return false;
    return file.at_end();
}

bool complete_before(const std::optional<IndexEntry>& previous, const Campaign& campaign, const CampaignRun& run) {
    if (!previous || previous->status != RunStatus::complete || previous->results.empty()) return false;
    for (const std::string& result : previous->results)
        if (!fs::is_regular_file(campaign.runs_folder + result)) return false;
    return holds_lines(run_folder(campaign, run.folder_name) + "data.txt", run.data_lines);
}

// The run's folder with its data.txt and none of the files the campaign wrote
// there before (`earlier`, relative to the runs folder); any other file stays.
void prepare_folder(const std::string& folder, const std::string& folder_name,
                    const std::vector<std::string>& earlier, const std::vector<std::string>& data_lines) {
    make_folder(folder);
    const std::string prefix = folder_name + "/";
    for (const std::string& result : earlier) {
        if (!result.starts_with(prefix)) continue;
        const std::string name = result.substr(prefix.size());
        // Only a file of this folder itself, as result_files names them.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
            name == folder_lock_file)
            continue;
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(folder + name, error))) fs::remove(folder + name, error);
    }
    TextOutput data = TextOutput::create(folder + "data.txt");
    data.write_lines(data_lines);
    data.flush();
}

bool interrupting_status(int status) { return status == 128 + SIGINT || status == 128 + SIGTERM; }

// Runs one run with the processes of `group`; the outcome, on the group's leader.
std::string run_one(const CampaignPlan& plan, long long index, const std::vector<std::string>& earlier,
                    const ProjectRunner& run_project, const Interruption& interruption, const ProcessGroup& group) {
    const Campaign& campaign = plan.campaign();
    const CampaignRun run = plan.run(index);
    const std::string folder = run_folder(campaign, run.folder_name);
    FolderFiles before;
    if (group.leader()) {
        prepare_folder(folder, run.folder_name, earlier, run.data_lines);
        before = folder_files(folder);
    }
    group.broadcast("");  // every process of the group waits for the folder
    const auto start = std::chrono::steady_clock::now();
    RunOutcome outcome{index, RunStatus::failed, 0, 0, "", {}};
    {
        TextOutput run_console =
            group.leader() ? TextOutput::create(folder + "console.txt") : TextOutput::discarding("console.txt");
        try {
            const int status = run_project(folder, run_console, group);
            if (status == 0) {
                outcome.status = RunStatus::complete;
            } else if (interrupting_status(status)) {
                outcome.status = RunStatus::interrupted;
                outcome.signal = status - 128;
            } else {
                outcome.message = "exit status " + std::to_string(status);
            }
        } catch (const std::exception& error) {
            // The processes of a group that share a run stop together.
            if (group.size() > 1) throw;
            outcome.message = error.what();
        }
    }
    if (!group.leader()) return "";
    // A run that failed once a signal came was stopped by it.
    if (outcome.status == RunStatus::failed && interruption.requested()) {
        outcome.status = RunStatus::interrupted;
        outcome.signal = *interruption.requested();
    }
    if (outcome.status == RunStatus::interrupted) outcome.message = "interrupted by " + signal_name(outcome.signal);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.results = result_files(run.folder_name, before, folder_files(folder));
    return encoded(outcome);
}

// What every process of the job must hold alike: the campaign file, the
// template's data.txt and the folders as each process finds them.
std::string campaign_input_bytes(const Campaign& campaign) {
    std::string bytes;
    for (const std::string& path : {campaign.file_name, campaign.template_folder + "data.txt"}) {
        std::ifstream file(native_path(path), std::ios::binary);
        std::ostringstream text;
        if (file) text << file.rdbuf();
        bytes += text.str() + '\0';
    }
    std::error_code error;
    for (const std::string& folder : {campaign.runs_folder, campaign.template_folder})
        bytes += fs::absolute(native_path(folder), error).lexically_normal().string() + '\0';
    return bytes;
}

const Layout run_line{R"~(1X,"run",I8," of",I8,2X,A,2X,A8,F10.1," s")~"};

}  // namespace

int run_campaign(const CampaignPlan& plan, const ProjectRunner& run_project, TextOutput& console,
                 const ProcessGroup& world) {
    const Campaign& campaign = plan.campaign();
    const std::string index_path = campaign.runs_folder + "index.csv";
    const long long total = plan.run_count();
    const std::vector<std::string> columns = plan.parameter_columns();
    // The processes of a job run one campaign into one runs folder.
    require_same_input(world, campaign_input_bytes(campaign), "campaign " + campaign.file_name);
    // SIGINT and SIGTERM stop the campaign after the runs under way, which
    // stop early themselves and are indexed as interrupted.
    const Interruption interruption;
    std::vector<IndexEntry> entries;
    std::vector<long long> to_do;
    // A second campaign on the same runs folder would empty the folders of this one's runs.
    std::optional<FolderLock> lock;
    if (world.leader()) {
        make_folder(campaign.runs_folder);
        lock.emplace(FolderLock::acquire(campaign.runs_folder));
        const std::map<std::string, IndexEntry> previous = read_campaign_index(index_path);
        for (long long k = 0; k < total; ++k) {
            const CampaignRun run = plan.run(k);
            IndexEntry entry{run.folder_name, {}, RunStatus::pending, {}, ""};
            for (const RunParameter& parameter : run.parameters) entry.parameters.push_back(parameter.value);
            const auto found = previous.find(run.folder_name);
            // The files the campaign wrote before stay listed until the run
            // is done again, so that they are removed then.
            if (found != previous.end()) entry.results = found->second.results;
            if (complete_before(found == previous.end() ? std::nullopt : std::optional(found->second), campaign, run))
                entry.status = RunStatus::complete;
            else
                to_do.push_back(k);
            entries.push_back(entry);
        }
        write_campaign_index(index_path, columns, entries);
        console.write_line(free_format_line({"campaign", campaign.file_name, ":", total, "runs,",
                                             total - static_cast<long long>(to_do.size()), "complete,",
                                             static_cast<long long>(to_do.size()), "to run on", world.size(),
                                             world.size() == 1 ? "process" : "processes"}));
    }
    to_do = decoded_runs(world.broadcast(encoded(to_do)));

    // Process p of the job is in group p % groups.
    const int groups = static_cast<int>(std::clamp<long long>(static_cast<long long>(to_do.size()), 1, world.size()));
    const int colour = world.rank() % groups;
    const ProcessGroup group = world.split(colour);
    long long failed = 0;
    int stopping_signal = 0;  // on the job's leader
    for (std::size_t round = 0; round < to_do.size(); round += static_cast<std::size_t>(groups)) {
        if (world.leader() && stopping_signal == 0 && interruption.requested()) stopping_signal = *interruption.requested();
        // Every process stops at the same round, as the job's leader says.
        if (world.broadcast(stopping_signal == 0 ? "" : "stop") == "stop") break;
        const std::size_t round_end = std::min(to_do.size(), round + static_cast<std::size_t>(groups));
        if (world.leader()) {
            std::vector<std::size_t> started;
            for (std::size_t k = round; k < round_end; ++k) {
                started.push_back(static_cast<std::size_t>(to_do[k]));
                entries[started.back()].status = RunStatus::running;
            }
            append_campaign_index(index_path, entries, started);
        }
        // The files the campaign wrote before in the round's folders, which
        // the leaders of the groups remove: "<place in the round> <file>" lines.
        std::string earlier_text;
        if (world.leader())
            for (std::size_t k = round; k < round_end; ++k)
                for (const std::string& result : entries[static_cast<std::size_t>(to_do[k])].results)
                    earlier_text += std::to_string(k - round) + " " + result + "\n";
        earlier_text = world.broadcast(earlier_text);
        const std::size_t mine = round + static_cast<std::size_t>(colour);
        std::string outcome;
        if (mine < round_end) {
            std::vector<std::string> earlier;
            std::istringstream lines(earlier_text);
            const std::string place = std::to_string(colour) + " ";
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with(place)) earlier.push_back(line.substr(place.size()));
            outcome = run_one(plan, to_do[mine], earlier, run_project, interruption, group);
        }
        const std::vector<std::string> outcomes = world.gather(group.leader() ? outcome : "");
        // A signal any process received stops the campaign after this round.
        const std::vector<std::string> signals =
            world.gather(interruption.requested() ? std::to_string(*interruption.requested()) : "");
        if (!world.leader()) continue;
        for (const std::string& text : signals)
            if (stopping_signal == 0 && !text.empty()) stopping_signal = std::stoi(text);
        std::vector<std::size_t> ended;
        for (const std::string& text : outcomes) {
            if (text.empty()) continue;
            const RunOutcome done = decoded(text);
            ended.push_back(static_cast<std::size_t>(done.run));
            IndexEntry& entry = entries[static_cast<std::size_t>(done.run)];
            entry.status = done.status;
            entry.results = done.results;
            entry.message = done.message;
            if (done.status == RunStatus::failed) ++failed;
            if (done.status == RunStatus::interrupted && stopping_signal == 0) stopping_signal = done.signal;
            console.write(run_line, {done.run + 1, total, entry.folder, status_name(done.status), done.seconds});
            if (!done.message.empty()) console.write_line(free_format_line({"  ", done.message}));
        }
        append_campaign_index(index_path, entries, ended);
        console.flush();
    }
    std::string status;
    if (world.leader()) {
        // One record per run again, the index of a campaign never stopped.
        write_campaign_index(index_path, columns, entries);
        long long complete = 0;
        for (const IndexEntry& entry : entries) complete += entry.status == RunStatus::complete ? 1 : 0;
        if (stopping_signal != 0) {
            console.write_line(free_format_line({"campaign", campaign.file_name, ": interrupted by",
                                                 signal_name(stopping_signal), "after", complete, "complete runs,",
                                                 failed, "failed; index", index_path}));
            status = std::to_string(128 + stopping_signal);
        } else {
            console.write_line(free_format_line({"campaign", campaign.file_name, ":", total - failed,
                                                 "runs complete,", failed, "failed; index", index_path}));
            status = failed == 0 ? "0" : "1";
        }
        console.flush();
    }
    return std::stoi(world.broadcast(status));
}

}  // namespace tavo
