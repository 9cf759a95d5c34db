#include "driver/run_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tavo {
namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A log whose console and history are held in memory.
class RunLogTest : public ::testing::Test {
protected:
    std::ostringstream console_text;
    std::ostringstream history_text;
    TextOutput console{console_text, "console"};
    TextOutput history{history_text, "history.txt"};
    RunLog log{console, history};
};

TEST_F(RunLogTest, LineGoesToBothWithoutTrailingBlanks) {
    log.write_log_line("  CPU time : ");
    log.write_log_line("end of job   ");
    EXPECT_EQ(console_text.str(), "  CPU time :\nend of job\n");
    EXPECT_EQ(history_text.str(), "  CPU time :\nend of job\n");
}

TEST_F(RunLogTest, FlagsChooseTheOutputsAndKeepTheConsoleLineOpen) {
    log.write_log_line("history only", false, true);
    log.write_log_line("console only", true, false);
    log.write_log_line("open ", true, true, true);
    log.write_log_line("closed", true, false);
    EXPECT_EQ(console_text.str(), "console only\nopenclosed\n");
    EXPECT_EQ(history_text.str(), "history only\nopen\n");
}

TEST_F(RunLogTest, BlankTextIsAnEmptyLine) {
    log.write_log_line("     ");
    EXPECT_EQ(console_text.str(), "\n");
    EXPECT_EQ(history_text.str(), "\n");
}

struct DurationCase {
    float seconds;
    std::string text;
};

TEST(FormatDuration, ChoosesTheLayoutByHoursAndMinutes) {
    const DurationCase cases[] = {
        {0.0f, blanks(18) + " 0.00 s" + blanks(5)},
        {59.99f, blanks(18) + "59.99 s" + blanks(5)},
        {60.0f, blanks(11) + " 1 mn,  0.00 s" + blanks(5)},
        {125.25f, blanks(11) + " 2 mn,  5.25 s" + blanks(5)},
        {3599.5f, blanks(11) + "59 mn, 59.50 s" + blanks(5)},
        {3600.0f, blanks(3) + "   1 h,  0 mn,  0.00 s" + blanks(5)},
        {3725.5f, blanks(3) + "   1 h,  2 mn,  5.50 s" + blanks(5)},
        {36000.0f + 600.0f + 7.0f, blanks(3) + "  10 h, 10 mn,  7.00 s" + blanks(5)},
    };
    for (const DurationCase& c : cases) {
        const std::string text = format_duration(c.seconds);
        EXPECT_EQ(text.size(), 30u) << c.seconds;
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

std::string stage_line(std::string_view label, std::string_view duration_text, std::string_view percentage) {
    std::string padded_label(label);
    padded_label.resize(32, ' ');
    std::string duration(duration_text);
    duration.resize(30, ' ');
    return blanks(5) + padded_label + duration + "   (" + std::string(percentage) + "%)\n";
}

TEST_F(RunLogTest, LinksRunWithoutScintillationInstant) {
    // A links run records instants 1, 2 and 4; instant 3 stays 0, so stage 2
    // is negative (shown as 0) and stage 3 runs from 0 to instant 4.
    CpuInstants instants{};
    instants[0] = 0.5f;
    instants[1] = 1.5f;
    instants[3] = 4.0f;
    print_timing_statistics(instants, true, log);
    const std::string expected = stage_line("Lecture des fichiers d'entree : ", blanks(18) + " 1.00 s", " 20.00") +
                                 stage_line("Calcul scintillations :", blanks(18) + " 0.00 s", "  0.00") +
                                 stage_line("Post-traitement :", blanks(18) + " 4.00 s", " 80.00") +
                                 stage_line("Total :", blanks(18) + " 5.00 s", "100.00");
    EXPECT_EQ(console_text.str(), expected);
    EXPECT_EQ(history_text.str(), expected);
}

TEST_F(RunLogTest, LongStagesUseTheLongerDurationTexts) {
    CpuInstants instants{};
    instants[1] = 3725.5f;
    instants[2] = 3725.5f + 60.0f;
    instants[3] = 3725.5f + 60.0f + 3725.5f;
    print_timing_statistics(instants, true, log);
    const std::string hours = blanks(3) + "   1 h,  2 mn,  5.50 s";
    const std::string expected = stage_line("Lecture des fichiers d'entree : ", hours, " 49.60") +
                                 stage_line("Calcul scintillations :", blanks(11) + " 1 mn,  0.00 s", "  0.80") +
                                 stage_line("Post-traitement :", hours, " 49.60") +
                                 stage_line("Total :", blanks(3) + "   2 h,  5 mn, 11.00 s", "100.00");
    EXPECT_EQ(console_text.str(), expected);
}

struct RunStagesCase {
    const char* name;
    float start, inputs_read, scintillation, end;
    float expected_input, expected_scintillation, expected_rest;
};

TEST(RecordRunStages, StagesAddUpToTheRunsCpuTimeFromItsStart) {
    const RunStagesCase cases[] = {
        {"links run", 0.25f, 1.25f, 2.0f, 5.25f, 1.0f, 2.0f, 2.0f},
        {"TEC map", 0.5f, 0.75f, 0.0f, 3.75f, 0.25f, 0.0f, 3.0f},
        {"the threads' clocks run ahead", 0.0f, 1.0f, 2.5f, 3.0f, 1.0f, 2.0f, 0.0f},
        {"no time after the inputs", 0.0f, 2.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const RunStagesCase& c : cases) {
        CpuInstants instants{};
        instants[0] = c.start;
        record_run_stages(instants, c.inputs_read, c.scintillation, c.end);
        EXPECT_FLOAT_EQ(instants[1] - instants[0], c.expected_input) << c.name;
        EXPECT_FLOAT_EQ(instants[2] - instants[1], c.expected_scintillation) << c.name;
        EXPECT_FLOAT_EQ(instants[3] - instants[2], c.expected_rest) << c.name;
        for (std::size_t i = 4; i < instants.size(); ++i) EXPECT_EQ(instants[i], instants[3]) << c.name << ", " << i;
    }
}

TEST_F(RunLogTest, RecordedStagesPrintTheirPartsOfTheTotal) {
    CpuInstants instants{};
    instants[0] = 0.5f;
    record_run_stages(instants, 1.5f, 1.0f, 4.5f);
    print_timing_statistics(instants, true, log);
    const std::string expected = stage_line("Lecture des fichiers d'entree : ", blanks(18) + " 1.00 s", " 25.00") +
                                 stage_line("Calcul scintillations :", blanks(18) + " 1.00 s", " 25.00") +
                                 stage_line("Post-traitement :", blanks(18) + " 2.00 s", " 50.00") +
                                 stage_line("Total :", blanks(18) + " 4.00 s", "100.00");
    EXPECT_EQ(console_text.str(), expected);
}

TEST_F(RunLogTest, NothingWhenNotAskedOrNoTimeWasSpent) {
    CpuInstants equal;
    equal.fill(2.5f);
    print_timing_statistics(equal, true, log);
    CpuInstants spent{};
    spent[3] = 4.0f;
    print_timing_statistics(spent, false, log);
    EXPECT_EQ(console_text.str(), "");
    EXPECT_EQ(history_text.str(), "");
}

}  // namespace
}  // namespace tavo
