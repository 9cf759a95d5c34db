/*
 * Turns a project argument into a folder path and checks, before a run, that the folder can supply
 * a scenario. Paths are built by plain concatenation, so the folders returned here end with a
 * separator and a file name can follow directly. Choosing a folder does not prove that it exists;
 * that is left to the check that throws InputError.
 */
#include "driver/folders.h"

#include <filesystem>

#include "platform/text_file.h"
#include "utilities/text_and_statistics.h"

namespace tavo {

namespace {

// The error_code overload makes a path that cannot be examined count as no folder, where the other
// overload would throw.
bool is_folder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(native_path(path), error);
}

}  // namespace

ProjectPlace project_place_for(std::string_view option, std::string_view project, std::string_view program_folder) {
    const std::string name(trimmed(project));
    if (name.find_first_of("/\\") != std::string::npos)
        return {name.ends_with('/') || name.ends_with('\\') ? name : name + "/", ""};
    const std::string scenarios = "../scenarios/" + name + "/";
    if (trimmed(option) == "-d") {
        // The working folder wins when both folders exist. When neither does, its path is returned
        // too: "tromso" gives "tromso/", which require_project_to_run then refuses by that name.
        if (is_folder(name) || !is_folder(scenarios)) return {name + "/", ""};
        return {scenarios, name + ": no folder " + name + " in the working folder; the project " + scenarios +
                               " is run (as earlier versions did; -d " + scenarios + " names it)"};
    }
    const std::string program(trimmed(program_folder));
    // Nothing is put between the two parts, so the program folder must end with a separator:
    // "bin/" gives "bin/../scenarios/tromso/".
    if (is_folder(program + "../scenarios/")) return {program + scenarios, ""};
    return {name + "/", ""};
}

std::string project_folder_for(std::string_view option, std::string_view project,
                               std::string_view program_folder) {
    return project_place_for(option, project, program_folder).folder;
}

std::string data_file_of(std::string_view project_folder) { return std::string(trimmed(project_folder)) + "data.txt"; }

void require_project_to_run(std::string_view project_folder) {
    namespace fs = std::filesystem;
    const std::string folder = native_path(project_folder);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw InputError(std::string(project_folder) + ": no such project folder (a bare name is a folder of the "
                                                       "working folder, or else of its ../scenarios/)");
    const std::string data_file = data_file_of(project_folder);
    const std::string toml_file = std::string(trimmed(project_folder)) + "scenario.toml";
    // Either file is enough, and a folder that happens to be called data.txt does not count.
    if (!fs::is_regular_file(native_path(data_file), error) && !fs::is_regular_file(native_path(toml_file), error))
        throw InputError(data_file + ": the project folder holds no scenario file data.txt or scenario.toml (-n creates "
                                     "data.txt)");
}

}  // namespace tavo
