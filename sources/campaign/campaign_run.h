// A campaign run: every run of the plan that is not complete yet is run in
// its project folder, and the index says what each run gave.
//
// A run is complete when the index says so, its data.txt is the one the plan
// gives and every result file the index names is there; such runs are kept
// as they are. Every other run (never run, interrupted, failed, or whose
// data.txt the campaign now writes otherwise) is run again, in its folder
// rid of the files the campaign wrote there before (a file it did not write
// stays). The index gets a record for every run that starts or ends, so that
// an interrupted campaign resumes where it stopped, and is rewritten with one
// record per run at the start and at the end.
//
// SIGINT or SIGTERM stops the campaign: the runs under way stop early and are
// indexed as interrupted, to be run again on resume; no other run starts.
//
// The processes of the job run the rounds together: with K processes and R
// runs to do, min(K, R) groups each run one run of a round, the processes of
// a group sharing its work. Each run's files are written by its group's
// leader, the index and the console lines by the job's leader.
#pragma once

#include <functional>
#include <string>

#include "campaign/campaign_plan.h"
#include "platform/distributed.h"
#include "platform/text_file.h"

namespace tavo {

// Runs the project in `project_folder` (ends with "/") with the processes of
// `group`, its console lines to `console`; returns the exit status of the run.
using ProjectRunner =
    std::function<int(const std::string& project_folder, TextOutput& console, const ProcessGroup& group)>;

// Returns 0 when every run is complete, 128 + the signal when a signal
// stopped the campaign, 1 otherwise. The console of each run
// goes to console.txt in its folder; `console` receives one line per run.
int run_campaign(const CampaignPlan& plan, const ProjectRunner& run_project, TextOutput& console,
                 const ProcessGroup& world);

}  // namespace tavo
