/*
 * Creates, titles and flushes the text files of a run, and protects the results of the run before
 * until the new ones are complete. EarlierResults::set_aside moves the earlier result files into a
 * subfolder of the project. From then on, destroying the object puts them back, while discard()
 * gives them up. The state between runs lives in two folder names on disk, so the next run can
 * tell an unfinished run from an unfinished clean-up. set_aside has to come before
 * RunFiles::create, which opens files under the same names, and flush_all before discard(), which
 * syncs the files by path.
 */
#include "driver/result_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

#include "platform/free_format.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// These are Fortran format specifications: each slash ends a line and 80X leaves 80 blank columns
// before the quoted text.
const Layout scintillation_synthesis_title{R"~(/,/,/,80X,"Scintillations synthesis",/,/,/)~"};
const Layout mean_effects_synthesis_title{R"~(/,/,/,50X,"Mean effects synthesis",/,/,/)~"};
const Layout summary_title{R"~(/,/,/,50X,"Summary of results",/,/)~"};

const Layout geophysical_title_history{R"~("Geophysical parameters")~"};
const Layout geophysical_title_console{R"~(20X,"Geophysical parameters")~"};
// The quoted "F10.7 = " is literal text, the solar flux index; the descriptor that prints the
// value is the F7.2 after it.
const Layout geophysical_values{R"~(10X,"F10.7 = ",F7.2,/,10X,"year ",I4," month = ",I4," day of month = ",I4)~"};
const Layout geomagnetic_epoch{R"~(10X,"geomagnetic tables of epoch ",I4)~"};
const Layout geomagnetic_epochs{R"~(10X,"geomagnetic tables of ",F8.3,", interpolated between the epochs ",I4," and ",I4)~"};

// No separator is inserted, so the folder must end with one: "out/" gives "out/history.txt", while
// an empty folder gives a name in the current directory.
std::string in_folder(std::string_view folder, std::string_view name) {
    return std::string(trimmed(folder)) + std::string(name);
}

// A null `epochs` leaves out the line on the geomagnetic tables; otherwise exactly one of the two
// epoch layouts is written.
void write_geophysical(const Scenario& scenario, const Layout& title, const TableEpochs* epochs, TextOutput& out) {
    out.write_line(free_format_line({}));
    out.write(title, {});
    out.write_line(free_format_line({}));
    out.write(geophysical_values, {scenario.flux, scenario.year, scenario.month, scenario.day_of_month});
    if (epochs && epochs->single()) out.write(geomagnetic_epoch, {epochs->earlier});
    // The date printed is the earlier epoch plus the weighted part of a step: weight 0.25 gives a
    // quarter of table_epoch_step after it.
    if (epochs && !epochs->single())
        out.write(geomagnetic_epochs,
                  {epochs->earlier + table_epoch_step * epochs->later_weight, epochs->earlier, epochs->later});
    out.write_line(free_format_line({}));
}

}  // namespace

namespace fs = std::filesystem;

namespace {

// While this folder exists, the run that made it has not been accepted, and its contents are the
// results to restore.
constexpr std::string_view kept_folder_name = "tavo.old";
// The earlier files once the run's own are on the disk, until removed.
constexpr std::string_view discarded_folder_name = "tavo.discarded";

// Names are compared exactly, case included. A new kind of result file must be added here or to a
// pattern below, or it is neither set aside before a run nor removed when a failed run is undone.
constexpr std::array<std::string_view, 16> fixed_result_names{
    "history.txt",   "Summary.txt",   "scintillations_synthesis.txt", "mean_effects_link_budget_synthesis.txt",
    "results.csv",   "TEC map.txt",   "phase_scint map.txt",          "s4 map.txt",
    "TEC_map.wrl",   "phase_map.wrl", "S4_map.wrl",                   "TEC_map.png",
    "phase_map.png", "S4_map.png",    "maps.nc",
    "maps.ionex"};

// STATION_D_M_Y_prn_N_freq_F_mean_effects.txt and _scintillations.txt, and
// the plots STATION_D_M_Y_tec.png and _scintillation.png.
const std::regex track_file_pattern{R"(.*_-?\d+_-?\d+_-?\d+_prn_-?\d+_freq_-?\d+_(mean_effects|scintillations)\.txt)"};
// The synthesis files of the second and later carriers of a run.
const std::regex carrier_synthesis_pattern{R"((scintillations|mean_effects_link_budget)_synthesis_carrier\d+\.txt)"};
const std::regex plot_file_pattern{R"(.*_-?\d+_-?\d+_-?\d+_(tec|scintillation)\.png)"};

// A blank folder becomes "./", so that file names can be appended directly to the result.
std::string folder_path(std::string_view folder) {
    const std::string path = native_path(trimmed(folder));
    return path.empty() ? "./" : path;
}

// The result files in a folder: regular files or links, never a folder.
std::vector<std::string> result_names_in(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overloads do not throw; a failure to open or advance ends the loop and is
    // reported once after it. The names are gathered before the callers move or remove anything,
    // so the folder does not change while it is being read.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // The status is that of the entry itself, so a link is listed even when its target is
        // gone.
        const fs::file_status status = entry->symlink_status(error);
        if (error) break;
        if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
        const std::string name = entry->path().filename().string();
        if (is_result_file_name(name)) found.push_back(name);
    }
    if (error) throw InputError(folder + ": cannot list the folder (" + error.message() + ")");
    // Directory order is unspecified; sorting makes the order of moves and removals repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// The rename replaces a file already at `to`; discard() also uses this to rename a whole folder.
void move_file(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throw InputError(from + ": cannot move it to " + to + " (" + error.message() + ")");
}

// A file that is already gone is not an error here; only a removal that fails throws.
void remove_file(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error) throw InputError(path + ": cannot remove it (" + error.message() + ")");
}

// Puts the files set aside in `kept` back in the project folder, in the
// place of the result files there (those of a run that failed or was
// killed), and removes `kept`.
void remove_emptied_folder(const std::string& folder) {
    std::error_code error;
    // This removes an empty folder only, so a file in it that is not a result file makes the call
    // throw instead of being lost.
    fs::remove(folder, error);
    if (error) throw InputError(folder + ": cannot remove the emptied folder (" + error.message() + ")");
}

void put_back(const std::string& project, const std::string& kept) {
    // The unfinished run's files go first, so that the two runs are not mixed: if it wrote maps.nc
    // and the earlier run did not, no maps.nc remains.
    for (const std::string& name : result_names_in(project)) remove_file(project + name);
    for (const std::string& name : result_names_in(kept)) move_file(kept + name, project + name);
    remove_emptied_folder(kept);
    sync_folder(project);
}

// Removes a folder of result files set aside and no longer wanted.
void remove_set_aside(const std::string& folder) {
    for (const std::string& name : result_names_in(folder)) remove_file(folder + name);
    remove_emptied_folder(folder);
}

// The folder `name` of the project, with its separator.
std::string subfolder(const std::string& project, std::string_view name) {
    std::string folder = project;
    folder.append(name);
    folder.push_back('/');
    return folder;
}

// Drops the last character without looking at it, so the path must be one built by subfolder().
std::string without_separator(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// A path that is missing or cannot be examined counts as no folder.
bool is_folder(const std::string& folder) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error));
}

}  // namespace

// The patterns must match the whole name, so a copy such as history.txt.bak is not a result file
// and stays where it is.
bool is_result_file_name(std::string_view name) {
    if (std::find(fixed_result_names.begin(), fixed_result_names.end(), name) != fixed_result_names.end()) return true;
    const std::string text(name);
    return std::regex_match(text, track_file_pattern) || std::regex_match(text, plot_file_pattern) ||
           std::regex_match(text, carrier_synthesis_pattern);
}

EarlierResults EarlierResults::set_aside(std::string_view project_folder) {
    const std::string project = folder_path(project_folder);
    const std::string kept = subfolder(project, kept_folder_name);
    const std::string discarded = subfolder(project, discarded_folder_name);
    // What a run killed on the way left: the files of the run before it, set
    // aside (they are put back), or those a run that ended was removing.
    if (is_folder(discarded)) remove_set_aside(discarded);
    std::error_code error;
    // The second test strips the separator because a path ending in one does not resolve to a
    // plain file, and the obstacle would go unseen.
    if (is_folder(kept)) put_back(project, kept);
    else if (fs::exists(fs::symlink_status(without_separator(kept), error)))
        throw InputError(without_separator(kept) +
                         ": not a folder; a run keeps the files of the run before here (move it away)");
    // Listed after the recovery above, so files just put back are set aside again with the rest.
    const std::vector<std::string> earlier = result_names_in(project);
    // A file the user made read-only is kept from being replaced: the run
    // stops before anything moves.
    for (const std::string& name : earlier) {
        struct stat status {};
        const std::string path = project + name;
        // Both tests are needed: access() grants root a file of mode 0444, which the mode bits
        // catch, and a 0644 file of another user has a write bit but fails access(). Links are not
        // tested.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0))
            throw InputError(path +
                             ": the result file is read-only; a run replaces it (make it writable or move it away)");
    }
    // Made even when there are no earlier results, so that a failed first run also has its files
    // removed.
    fs::create_directory(kept, error);
    if (error) throw InputError(kept + ": cannot create the folder that keeps the files of the run before (" +
                                error.message() + ")");
    EarlierResults results(project, kept);
    for (const std::string& name : earlier) move_file(project + name, kept + name);
    sync_folder(kept);
    sync_folder(project);
    return results;
}

// An empty kept_folder_ means there is nothing to restore. A moved-from string has no guaranteed
// value, hence the explicit clear; without it both objects could try to put the files back.
EarlierResults::EarlierResults(EarlierResults&& other) noexcept
    : project_folder_(std::move(other.project_folder_)), kept_folder_(std::move(other.kept_folder_)) {
    other.kept_folder_.clear();
}

EarlierResults::~EarlierResults() {
    if (kept_folder_.empty()) return;
    try {
        // Reached when discard() did not complete its rename. An exception must not leave a
        // destructor, as it would end the program.
        put_back(project_folder_, kept_folder_);
    } catch (const std::exception&) {
        // The run is ending with its own error; the next run of the project
        // puts back what is still set aside.
    }
}

// Accepts the new results; the object must still hold its kept folder.
void EarlierResults::discard() {
    // The new files reach the disk before the old ones go.
    for (const std::string& name : result_names_in(project_folder_)) {
        const std::string path = project_folder_ + name;
        if (fs::is_regular_file(fs::symlink_status(path))) sync_file(path);
    }
    sync_folder(project_folder_);
    const std::string discarded = subfolder(project_folder_, discarded_folder_name);
    // This single rename is the turning point: before it the earlier files are restored on
    // failure, after it the next run only finishes removing them. Clearing kept_folder_ straight
    // away stops the destructor from undoing an accepted run if a later step throws.
    move_file(without_separator(kept_folder_), without_separator(discarded));
    kept_folder_.clear();
    sync_folder(project_folder_);
    remove_set_aside(discarded);
    sync_folder(project_folder_);
}

// With `written` false the outputs are discarding ones, yet they still receive the titles, so the
// callers need no separate path. The files are given by position, so their order must follow the
// members of RunFiles.
RunFiles RunFiles::create(std::string_view project_folder, bool written) {
    const auto file = [&](std::string_view name) {
        const std::string path = in_folder(project_folder, name);
        return written ? TextOutput::create(path) : TextOutput::discarding(path);
    };
    RunFiles files{file("scintillations_synthesis.txt"), file("mean_effects_link_budget_synthesis.txt"),
                   file("history.txt"), file("Summary.txt"), std::nullopt, {}};
    files.scintillation_synthesis.write(scintillation_synthesis_title, {});
    files.mean_effects_synthesis.write(mean_effects_synthesis_title, {});
    files.summary.write(summary_title, {});
    return files;
}

// The first carrier uses the files of create(), so numbering starts at 2: a count of 3 adds
// carrier2 and carrier3, and a count of 1 adds none. The names must keep matching
// carrier_synthesis_pattern.
void RunFiles::create_later_carriers(std::string_view project_folder, int carrier_count) {
    for (int carrier = 2; carrier <= carrier_count; ++carrier) {
        const std::string suffix = "_synthesis_carrier" + std::to_string(carrier) + ".txt";
        later_carriers.push_back({TextOutput::create(in_folder(project_folder, "scintillations" + suffix)),
                                  TextOutput::create(in_folder(project_folder, "mean_effects_link_budget" + suffix))});
        later_carriers.back().scintillation_synthesis.write(scintillation_synthesis_title, {});
        later_carriers.back().mean_effects_synthesis.write(mean_effects_synthesis_title, {});
    }
}

void RunFiles::flush_all() {
    for (TextOutput* file : {&scintillation_synthesis, &mean_effects_synthesis, &history, &summary}) file->flush();
    for (CarrierSynthesis& carrier : later_carriers) {
        carrier.scintillation_synthesis.flush();
        carrier.mean_effects_synthesis.flush();
    }
    // link_results is empty after create(), so it is flushed only once something has set it.
    if (link_results) link_results->flush();
}

// Only the history names the geomagnetic epochs; the console block passes null and ends after the
// date.
void write_geophysical_block(const Scenario& scenario, const TableEpochs& geomagnetic_epochs, TextOutput& history,
                             TextOutput& console) {
    write_geophysical(scenario, geophysical_title_history, &geomagnetic_epochs, history);
    write_geophysical(scenario, geophysical_title_console, nullptr, console);
}

}  // namespace tavo
