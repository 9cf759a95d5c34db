// The fuzz input as a file, for the readers that open their files by name.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavo::fuzzing {

// A folder of this process under the system's temporary folder, ending with
// the folder separator as the readers expect a project folder to end.
inline std::string scratch_folder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavo-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

// Writes the input bytes as `file_name` in the scratch folder; returns its path.
inline std::string write_scratch_file(const std::string& file_name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + file_name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

inline std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise of a reader: stops the fuzzer with a report.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace tavo::fuzzing
