#include "campaign/campaign_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>

#include "campaign/campaign_index.h"
#include "platform/folder_lock.h"
#include "platform/free_format.h"
#include "platform/layout.h"
#include "platform/process.h"

namespace tavo {

namespace {

namespace fs = std::filesystem;

// What the leader of a group tells the leader of the job about its run.
struct RunOutcome {
    long long run = 0;
    RunStatus status = RunStatus::failed;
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
                       std::to_string(outcome.seconds) + "\n" + one_line(outcome.message) + "\n";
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
    outcome.status = line == status_name(RunStatus::complete) ? RunStatus::complete : RunStatus::failed;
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

// The files a run left in its folder besides data.txt and its lock file,
// relative to the runs folder.
std::vector<std::string> result_files(const Campaign& campaign, const std::string& folder_name) {
    std::vector<std::string> results;
    for (const fs::directory_entry& entry : fs::directory_iterator(run_folder(campaign, folder_name)))
        if (entry.is_regular_file() && entry.path().filename() != "data.txt" &&
            entry.path().filename() != folder_lock_file)
            results.push_back(folder_name + "/" + entry.path().filename().string());
    std::sort(results.begin(), results.end());
    return results;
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

// The run's folder with its data.txt and nothing of an earlier run.
void prepare_folder(const std::string& folder, const std::vector<std::string>& data_lines) {
    make_folder(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) fs::remove(entry.path());
    TextOutput data = TextOutput::create(folder + "data.txt");
    data.write_lines(data_lines);
    data.flush();
}

// Runs one run with the processes of `group`; the outcome, on the group's leader.
std::string run_one(const CampaignPlan& plan, long long index, const ProjectRunner& run_project,
                    const ProcessGroup& group) {
    const Campaign& campaign = plan.campaign();
    const CampaignRun run = plan.run(index);
    const std::string folder = run_folder(campaign, run.folder_name);
    if (group.leader()) prepare_folder(folder, run.data_lines);
    group.broadcast("");  // every process of the group waits for the folder
    const auto start = std::chrono::steady_clock::now();
    RunOutcome outcome{index, RunStatus::failed, 0, "", {}};
    {
        TextOutput run_console =
            group.leader() ? TextOutput::create(folder + "console.txt") : TextOutput::discarding("console.txt");
        try {
            const int status = run_project(folder, run_console, group);
            outcome.status = status == 0 ? RunStatus::complete : RunStatus::failed;
            if (status != 0) outcome.message = "exit status " + std::to_string(status);
        } catch (const std::exception& error) {
            // The processes of a group that share a run stop together.
            if (group.size() > 1) throw;
            outcome.message = error.what();
        }
    }
    if (!group.leader()) return "";
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.results = result_files(campaign, run.folder_name);
    return encoded(outcome);
}

const Layout run_line{R"~(1X,"run",I8," of",I8,2X,A,2X,A8,F10.1," s")~"};

}  // namespace

int run_campaign(const CampaignPlan& plan, const ProjectRunner& run_project, TextOutput& console,
                 const ProcessGroup& world) {
    const Campaign& campaign = plan.campaign();
    const std::string index_path = campaign.runs_folder + "index.csv";
    const long long total = plan.run_count();
    const std::vector<std::string> columns = plan.parameter_columns();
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
            if (complete_before(found == previous.end() ? std::nullopt : std::optional(found->second), campaign, run)) {
                entry.status = RunStatus::complete;
                entry.results = found->second.results;
            } else {
                to_do.push_back(k);
            }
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
    for (std::size_t round = 0; round < to_do.size(); round += static_cast<std::size_t>(groups)) {
        const std::size_t round_end = std::min(to_do.size(), round + static_cast<std::size_t>(groups));
        if (world.leader()) {
            std::vector<std::size_t> started;
            for (std::size_t k = round; k < round_end; ++k) {
                started.push_back(static_cast<std::size_t>(to_do[k]));
                entries[started.back()].status = RunStatus::running;
            }
            append_campaign_index(index_path, entries, started);
        }
        const std::size_t mine = round + static_cast<std::size_t>(colour);
        const std::string outcome = mine < round_end ? run_one(plan, to_do[mine], run_project, group) : "";
        const std::vector<std::string> outcomes = world.gather(group.leader() ? outcome : "");
        if (!world.leader()) continue;
        std::vector<std::size_t> ended;
        for (const std::string& text : outcomes) {
            if (text.empty()) continue;
            const RunOutcome done = decoded(text);
            ended.push_back(static_cast<std::size_t>(done.run));
            IndexEntry& entry = entries[static_cast<std::size_t>(done.run)];
            entry.status = done.status;
            entry.results = done.results;
            entry.message = done.message;
            if (done.status != RunStatus::complete) ++failed;
            console.write(run_line, {done.run + 1, total, entry.folder, status_name(done.status), done.seconds});
            if (!done.message.empty()) console.write_line(free_format_line({"  ", done.message}));
        }
        append_campaign_index(index_path, entries, ended);
        console.flush();
    }
    if (!world.leader()) return 0;
    // One record per run again, the index of a campaign never stopped.
    write_campaign_index(index_path, columns, entries);
    console.write_line(free_format_line({"campaign", campaign.file_name, ":", total - failed, "runs complete,", failed,
                                         "failed; index", index_path}));
    return failed == 0 ? 0 : 1;
}

}  // namespace tavo
