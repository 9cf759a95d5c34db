/*
 * Reads CPU clocks, tunes the allocator and settles the folders a program works from. Folder
 * strings are passed around as plain text ending in a separator, so callers join names by
 * appending. The data search runs in two steps: data_search_for only collects the candidate
 * places, and data_folder_for then tests them with holds_data_set and returns one or raises an
 * InputError.
 */
#include "platform/process.h"

#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/text_file.h"

namespace tavo {

float process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Added up in double, since a float keeps only about seven digits; the result still coarsens
    // with size, to steps of 1/128 s near 100 000 s.
    return static_cast<float>(static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9);
}

float thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<float>(static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9);
}

void keep_freed_work_storage() {
    // Fixed thresholds also stop the allocator's own adjustment, which
    // would give the freed top of each thread's heap back again.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // Freed space at the top of a heap stays with the process until it exceeds 64 MiB; requests
    // from 4 MiB up are mapped separately and unmapped when freed.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

std::string program_folder_from(std::string_view argument0) {
    const std::size_t slash = argument0.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view{} : argument0.substr(0, slash + 1);
    // Without any slash the whole argument is searched, so "C:\tavo\run" gives "C:\tavo\".
    if (const std::size_t backslash = (slash == std::string_view::npos ? argument0 : folder).rfind('\\');
        backslash != std::string_view::npos)
        folder = argument0.substr(0, backslash + 1);
    return folder.empty() ? "./" : std::string(folder);
}

std::string running_program_folder(std::string_view argument0) {
    if (argument0.find_first_of("/\\") != std::string_view::npos) return program_folder_from(argument0);
    std::error_code error;
    // The error_code overload reports a failure without throwing, so an unreadable link falls back
    // to "./".
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty() || !executable.has_parent_path()) return "./";
    std::string folder = executable.parent_path().string();
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

namespace {

// An empty path stays empty instead of becoming "/", which would name the root folder.
std::string as_folder(std::string_view path) {
    std::string folder(path);
    if (!folder.empty() && !folder.ends_with('/') && !folder.ends_with('\\')) folder += '/';
    return folder;
}

}  // namespace

DataSearch data_search_for(std::string_view given, std::string_view program_folder) {
    // getenv gives null for an unset variable; it becomes an empty string, which data_folder_for
    // skips just like a variable set to nothing.
    const char* environment = std::getenv("TAVO_DATA");
    // The installed data folder, relative to the installed programs' folder so
    // that an installation moved as a whole keeps finding its data.
    const std::string installed =
        std::filesystem::path(std::string(program_folder) + TAVO_INSTALLED_DATA_FROM_PROGRAMS).lexically_normal().string();
    return {std::string(given), environment ? std::string(environment) : std::string(), as_folder(installed),
            std::string(program_folder)};
}

bool holds_data_set(std::string_view folder) {
    std::error_code error;
    const std::string base = as_folder(folder);
    return std::filesystem::is_directory(native_path(base + "CCIR"), error) &&
           std::filesystem::is_directory(native_path(base + "geophysical data"), error);
}

std::string data_folder_for(const DataSearch& search) {
    const std::string wanted = "geophysical data (the folders CCIR/ and geophysical data/)";
    // The first place that is not empty decides, by returning or by throwing, so TAVO_DATA is not
    // even looked at when --data-dir is given.
    for (const auto& [place, named] : {std::pair{search.given, "--data-dir"}, std::pair{search.environment, "TAVO_DATA"}}) {
        if (place.empty()) continue;
        if (holds_data_set(place)) return as_folder(place);
        throw InputError(as_folder(place) + " (" + named + "): expected the " + wanted + " in it");
    }
    std::string looked;
    for (const std::string& place : {search.installed, search.program}) {
        if (place.empty()) continue;
        if (holds_data_set(place)) return as_folder(place);
        looked += (looked.empty() ? "" : ", ") + as_folder(place);
    }
    throw InputError("no " + wanted + " found; looked in " + looked +
                     " (give the folder with --data-dir or the TAVO_DATA environment variable)");
}

std::string geophysical_data_file(std::string_view program_folder, std::string_view name) {
    // An all-blank folder gives npos and so an empty prefix, which makes the path relative to the
    // current folder.
    const std::size_t end = program_folder.find_last_not_of(' ');
    const std::string_view folder = program_folder.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return native_path(std::string(folder) + "geophysical data/" + std::string(name));
}

void make_folder(std::string_view path) {
    const std::string folder = native_path(path);
    std::error_code error;
    // A folder that already exists is no error here, so repeated calls are harmless.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw InputError("cannot create the folder " + folder + ": " + error.message());
    }
}

}  // namespace tavo
