/*
 * Sends log lines to two outputs and turns a run's CPU instants into a table of stage times.
 * record_run_stages leaves instants[0] to its caller and fills the other eight;
 * print_timing_statistics then takes the differences between neighbours, so it has to run after
 * it. Each table line goes through log_stage, which sets format_duration's fixed-width text beside
 * the percentage and hands the result to RunLog::write_log_line.
 */
#include "driver/run_log.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/layout.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The duration layouts end with the blanks that complete the 30 columns.
const Layout seconds_only{"18X,F5.2,\" s\",5X"};
const Layout minutes_seconds{"11X,I2,\" mn, \",F5.2,\" s\",5X"};
const Layout hours_minutes_seconds{"3X,I4,\" h, \",I2,\" mn, \",F5.2,\" s\",5X"};

const Layout stage_line{"5X,A32,A30,3X,\"(\",F6.2,\"%)\""};
constexpr std::size_t label_width = 32;
constexpr int stages = static_cast<int>(CpuInstants().size()) - 1;
// Only the first three of the eight intervals get a line of their own; record_run_stages makes the
// later instants equal, so the other five last 0 s.
constexpr int labelled_stages = 3;
constexpr std::array<std::string_view, labelled_stages> stage_labels{
    "Lecture des fichiers d'entree : ", "Calcul scintillations :", "Post-traitement :"};
constexpr std::string_view total_label = "Total :";

std::string_view without_trailing_blanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

void log_stage(RunLog& log, std::string_view label, float seconds, float percentage) {
    const std::string line = stage_line.format({fixed_text(label, label_width), format_duration(seconds), percentage})[0];
    log.write_log_line(line);
}

}  // namespace

RunLog::RunLog(TextOutput& console, TextOutput& history) : console_(console), history_(history) {}

void RunLog::write_log_line(std::string_view text, bool to_console, bool to_history, bool keep_console_line_open) {
    const std::string_view line = without_trailing_blanks(text);
    if (to_console) {
        if (keep_console_line_open) console_.write_text(line);
        else console_.write_line(line);
    }
    if (to_history) history_.write_line(line);
}

std::string format_duration(float seconds) {
    const int hours = static_cast<int>(seconds / 3600.0f);
    const int minutes = static_cast<int>(std::fmod(seconds, 3600.0f) / 60.0f);
    // For 3725.5 s this leaves 3725.5 - 3600 - 120 = 5.5, after 1 h and 2 mn.
    const float rest = seconds - 3600.0f * static_cast<float>(hours) - 60.0f * static_cast<float>(minutes);
    if (hours == 0 && minutes == 0) return seconds_only.format({rest})[0];
    if (hours == 0) return minutes_seconds.format({minutes, rest})[0];
    return hours_minutes_seconds.format({hours, minutes, rest})[0];
}

void record_run_stages(CpuInstants& instants, float inputs_read, float scintillation_seconds, float end) {
    // Thread and process clocks tick apart: the step never takes more than
    // the time after the inputs were read.
    const float computing = std::max(end - inputs_read, 0.0f);
    instants[1] = inputs_read;
    // With inputs read at 3, the end at 8 and 12 s summed over the threads, the step is cut to 5 s
    // and post-processing gets 0. computing is never negative, which std::clamp needs for its
    // bounds to be in order.
    instants[2] = inputs_read + std::clamp(scintillation_seconds, 0.0f, computing);
    std::fill(instants.begin() + 3, instants.end(), inputs_read + computing);
}

void print_timing_statistics(const CpuInstants& instants, bool compute, RunLog& log) {
    if (!compute) return;
    std::array<float, stages> durations{};
    // An instant left at 0 after a recorded one would give a negative difference; it counts as no
    // time.
    for (int i = 0; i < stages; ++i) durations[i] = std::max(instants[i + 1] - instants[i], 0.0f);
    const float total = std::accumulate(durations.begin(), durations.end(), 0.0f);
    if (total == 0.0f) return;
    std::array<float, stages> percentages{};
    for (int i = 0; i < stages; ++i) percentages[i] = durations[i] * 100.0f / total;
    for (int i = 0; i < labelled_stages; ++i) log_stage(log, stage_labels[i], durations[i], percentages[i]);
    log_stage(log, total_label, total, std::accumulate(percentages.begin(), percentages.end(), 0.0f));
}

}  // namespace tavo
