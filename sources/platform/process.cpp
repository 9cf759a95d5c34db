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

void make_folder(std::string_view path) {
    const std::string folder = native_path(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw InputError("cannot create the folder " + folder + ": " + error.message());
    }
}

}  // namespace tavo
