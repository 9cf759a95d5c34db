// What the program asks of the operating system: process CPU time and folders.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// CPU time of this process, user plus system (seconds).
float process_cpu_seconds();

// CPU time of the calling thread, user plus system (seconds).
float thread_cpu_seconds();

// Asks the allocator to keep the work storage that each thread frees for its
// next use: the scintillation step takes and frees buffers of 16 384 samples
// for every realisation, which the allocator would otherwise hand back to the
// system and fault in again, page after page. Storage of several megabytes
// (tables of a whole map) is still taken from and given back to the system.
void keep_freed_work_storage();

// The folder of a program from its argument 0 as typed, ending with a
// separator: everything up to the last "/", then up to the last "\" of that;
// "./" when it was started by its bare name.
std::string program_folder_from(std::string_view argument0);

// The folder of the running program, ending with a separator: the folder of
// argument 0 when it names one; for a program started through PATH by its
// bare name, the folder of the executable the system reports; else "./".
std::string running_program_folder(std::string_view argument0);

// Where a program looks for the geophysical data, in this order: the folder
// given on its command line (--data-dir), the environment's TAVO_DATA, the
// installed data folder, the program's own folder (the staged build/bin).
// Blank places are not given and are skipped.
struct DataSearch {
    std::string given;        // --data-dir, or blank
    std::string environment;  // TAVO_DATA, or blank
    std::string installed;    // share/tavo of the installation, or blank
    std::string program;      // the program's own folder
};

// The places of a search for the program in `program_folder`: TAVO_DATA from
// the environment and the installed share/tavo found from the program's folder.
DataSearch data_search_for(std::string_view given, std::string_view program_folder);

// Whether `folder` holds a data set: both "CCIR/" and "geophysical data/".
bool holds_data_set(std::string_view folder);

// The data folder of a search, ending with a separator. A folder given
// (--data-dir or TAVO_DATA) is used when it holds the data set and refused
// otherwise, so that a mistyped folder is never passed over; without one, the
// first of the installed and the program's folders that holds the data set.
// Raises an InputError that names every place looked when none does.
std::string data_folder_for(const DataSearch& search);

// The file `name` of the folder "geophysical data" of `program_folder` (which
// ends with a separator; trailing blanks are left out).
std::string geophysical_data_file(std::string_view program_folder, std::string_view name);

// Creates the folder and any missing parent through the filesystem API;
// raises an InputError naming the folder when it cannot be made.
void make_folder(std::string_view path);

}  // namespace tavo
