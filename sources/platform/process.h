// What the program asks of the operating system: process CPU time and folders.
#pragma once

#include <string_view>

namespace tavo {

// CPU time of this process, user plus system (seconds).
float process_cpu_seconds();

// Creates the folder and any missing parent through the filesystem API;
// raises an InputError naming the folder when it cannot be made.
void make_folder(std::string_view path);

}  // namespace tavo
