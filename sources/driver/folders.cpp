#include "driver/folders.h"

#include "utilities/utilities.h"

namespace tavo {

std::string program_folder_from(std::string_view argument0) {
    std::string folder(argument0);
    if (const std::size_t slash = folder.rfind('/'); slash != std::string::npos) folder.resize(slash + 1);
    if (const std::size_t backslash = folder.rfind('\\'); backslash != std::string::npos) folder.resize(backslash + 1);
    const std::string_view used = trimmed(folder);
    if (used == "tavo" || used == "tavo.exe") return "./";
    return folder;
}

std::string project_folder_for(std::string_view option, std::string_view project_name,
                               std::string_view program_folder) {
    const std::string scenarios = "../scenarios/" + std::string(trimmed(project_name)) + "/";
    if (trimmed(option) == "-d") return scenarios;
    return std::string(trimmed(program_folder)) + scenarios;
}

}  // namespace tavo
