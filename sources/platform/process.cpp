#include "platform/process.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/text_file.h"

namespace tavo {

float process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<float>(static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9);
}

std::string program_folder_from(std::string_view argument0) {
    const std::size_t slash = argument0.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view{} : argument0.substr(0, slash + 1);
    if (const std::size_t backslash = (slash == std::string_view::npos ? argument0 : folder).rfind('\\');
        backslash != std::string_view::npos)
        folder = argument0.substr(0, backslash + 1);
    return folder.empty() ? "./" : std::string(folder);
}

std::string geophysical_data_file(std::string_view program_folder, std::string_view name) {
    const std::size_t end = program_folder.find_last_not_of(' ');
    const std::string_view folder = program_folder.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return native_path(std::string(folder) + "geophysical data/" + std::string(name));
}

void make_folder(std::string_view path) {
    const std::string folder = native_path(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw InputError("cannot create the folder " + folder + ": " + error.message());
    }
}

}  // namespace tavo
