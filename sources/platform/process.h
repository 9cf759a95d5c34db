// What the program asks of the operating system: process CPU time and folders.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// CPU time of this process, user plus system (seconds).
float process_cpu_seconds();

// The folder of a program from its argument 0 as typed, ending with a
// separator: everything up to the last "/", then up to the last "\" of that;
// "./" when it was started by its bare name.
std::string program_folder_from(std::string_view argument0);

// The file `name` of the folder "geophysical data" of `program_folder` (which
// ends with a separator; trailing blanks are left out).
std::string geophysical_data_file(std::string_view program_folder, std::string_view name);

// Creates the folder and any missing parent through the filesystem API;
// raises an InputError naming the folder when it cannot be made.
void make_folder(std::string_view path);

}  // namespace tavo
